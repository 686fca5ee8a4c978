# Sourced by the scripts that time whole programs (load-cost.sh, format-cost.sh,
# start-cost.sh), after need-packages.sh: the packages and the Release build
# of the programs in build-bench, and perf's task-clock in milliseconds.

# The packages every such script needs, and those named.
need_process_cost_packages() {
  need_packages $DUOSCOPE_BUILD_PACKAGES libbenchmark-dev libgif-dev giflib-tools linux-perf "$@"
}

build_release_programs() {  # targets
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUOSCOPE_BENCH=ON -DDUOSCOPE_TESTS=OFF \
    -DDUOSCOPE_WINDOW=OFF >/dev/null
  cmake --build build-bench --target "$@" -j "$(build_jobs)" >/dev/null
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# Milliseconds of task-clock of a command, the mean of 5 runs.
task_clock() { perf stat -r 5 -x, -e task-clock "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ { print $1 }'; }
