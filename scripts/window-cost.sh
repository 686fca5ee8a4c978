#!/usr/bin/env bash
# What the window costs: peak memory and the CPU time a load adds, measured
# under a virtual X display (or on Wayland, in weston nested in it) beside
# the same load headless, in one run.
#
#   scripts/window-cost.sh [RUNS [x11|wayland [SCALE]]]   (default 5 x11)
#
# wayland: the window in weston (start_weston, a 1600 x 1200 output at the
# whole-number SCALE, default 1) with DISPLAY unset, drawn through EGL and
# Mesa's software rasteriser, as on a Wayland desktop without a GPU.
#
# Builds Release programs in build-cost, writes the benchmark photographs
# (bench-pictures) and, for the 720 x 700 one alone in a folder:
# - window: starts `duoscope` there, waits for the picker to settle, types
#   END, then ENTER, and waits until the picture is drawn and the program is idle
#   again; the CPU time of all its threads (schedstat, nanoseconds) between
#   the idle point before ENTER and the one after is what the load added.
#   A key the picker ignores is typed first, so that the input method's
#   one-time set-up is not counted.
#   VmHWM is read at the end.
# - idle: the CPU time the window program takes in 3 s of waiting for a key.
# - headless: `duoscope-headless` with the script "END ENTER" against the
#   script "END", both timed with perf's task-clock, 60 runs each in turn;
#   the difference of the medians is the same load headless.
# Prints medians and the window's added CPU over the headless load.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
need_packages $DUOSCOPE_BUILD_PACKAGES $DUOSCOPE_WINDOW_PACKAGES libbenchmark-dev xvfb xdotool linux-perf

runs="${1:-5}"
desktop="${2:-x11}"
[ "$desktop" = wayland ] && need_packages $DUOSCOPE_WAYLAND_PACKAGES
configure cost
build cost duoscope duoscope-headless bench-pictures >/dev/null

exe="$PWD/build-cost/duoscope"
scratch_folder /tmp/dcXXXXXX
work=$SCRATCH
app=
at_exit '[ -n "$app" ] && kill "$app" 2>/dev/null'
mkdir -p "$work/all" "$work/pics"
build-cost/bench/bench-pictures "$work/all"
cp "$work/all/photo720.gif" "$work/pics/"

start_display "$work" 1920x1200
export SDL_AUDIODRIVER=dummy
[ "$desktop" = wayland ] && start_weston "$work" "${3:-1}"

# Starts the window program in the picture folder and gives it the keyboard.
start_window() {
  if [ "$desktop" = wayland ]; then
    (cd "$work/pics" && exec env -u DISPLAY "$exe" 2>/dev/null) &
    app=$!
    weston_wait_title "Duoscope - $(echo "C:$work/pics" | tr 'a-z/' 'A-Z\\')" >/dev/null && weston_wait_keyboard
    weston_focus
  else
    (cd "$work/pics" && exec "$exe" 2>/dev/null) &
    app=$!
    window=$(timeout 15 xdotool search --sync --name '^Duoscope' | head -n 1)
    xdotool windowfocus --sync "$window"
  fi
}

# CPU nanoseconds of all threads of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'; }

# Waits until the process has taken no CPU for 0.5 s.
settle() {
  local last now
  last=$(cpu_ns "$1")
  for _ in $(seq 100); do
    sleep 0.5
    now=$(cpu_ns "$1")
    [ "$now" = "$last" ] && return 0
    last=$now
  done
}


: >"$work/added"
: >"$work/idle"
: >"$work/hwm"
for _ in $(seq "$runs"); do
  start_window
  # The first key a program gets makes Xlib set up its input method (the
  # compose tables are read then); F2, which the picker ignores, pays for
  # that before the measure starts.
  xdotool key F2 End
  settle "$app"
  before=$(cpu_ns "$app")
  xdotool key Return
  settle "$app"
  after=$(cpu_ns "$app")
  echo $(((after - before) / 1000)) >>"$work/added"
  sleep 3
  idle=$(cpu_ns "$app")
  echo $(((idle - after) / 1000)) >>"$work/idle"
  awk '/VmHWM/ { print $2 }' /proc/"$app"/status >>"$work/hwm"
  xdotool key Escape Escape
  wait "$app" || true
  app=
done

# The headless load: the same file, END ENTER against END alone, the two
# runs taken in turn so that the machine's changing speed falls on both.
printf 'END ENTER\n' >"$work/loaded.script"
printf 'END\n' >"$work/empty.script"
task_clock_us() {
  perf stat -x, -e task-clock build-cost/duoscope-headless --dir "$work/pics" --out "$work" "$1" \
    2>&1 >/dev/null | awk -F, '/task-clock/ { printf "%d\n", $1 * 1000 }'
}
: >"$work/loaded"
: >"$work/empty"
for _ in $(seq 60); do
  task_clock_us "$work/loaded.script" >>"$work/loaded"
  task_clock_us "$work/empty.script" >>"$work/empty"
done
loaded=$(median <"$work/loaded")
empty=$(median <"$work/empty")
headless=$((loaded - empty))

added=$(median <"$work/added")
echo "window ($desktop${3:+, scale $3}): CPU added by the load (median of $runs): ${added} us"
echo "window: CPU in 3 s idle (median): $(median <"$work/idle") us"
echo "window: peak memory VmHWM (median): $(median <"$work/hwm") kB"
echo "headless: the same load: ${headless} us (${loaded} us with it, ${empty} us without)"
awk -v a="$added" -v h="$headless" 'BEGIN { printf "window load / headless load: %.2f\n", a / h }'
