# Sourced by the scripts that time whole processes (load-cost.sh,
# format-cost.sh): the median of the numbers on standard input, and the
# milliseconds of perf's task-clock of a command, the mean of 5 runs.
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
task_clock() { perf stat -r 5 -x, -e task-clock "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ { print $1 }'; }
