#!/usr/bin/env bash
# How soon the window shows a picture given on the command line, beside
# feh on the same file and screen: from exec to the first complete frame,
# found from the X server's DAMAGE reports on the root window (first-frame:
# the last change before the screen stays still for 500 ms), under Xvfb,
# with a session bus (a dbus-daemon of its own) and without one.
#
#   scripts/window-start.sh [ROUNDS]      (default 12)
#
# Builds Release programs in build-cost, writes the benchmark photographs
# (bench-pictures) and times duoscope and feh on photo640.gif (640 x 480)
# in turn, ROUNDS rounds each way; prints the medians and their ratio, and
# the window's private memory once the picture is drawn (smaps_rollup).
# WINDOW=path times another build of duoscope instead.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
need_packages $DUOSCOPE_BUILD_PACKAGES $DUOSCOPE_WINDOW_PACKAGES libbenchmark-dev xvfb feh dbus-daemon libxdamage-dev
rounds="${1:-12}"
configure cost
build cost duoscope bench-pictures first-frame >/dev/null
exe="${WINDOW:-$PWD/build-cost/duoscope}"
timer="$PWD/build-cost/bench/first-frame"

scratch_folder /tmp/dfXXXXXX
work=$SCRATCH
mkdir -p "$work/all" "$work/pics"
build-cost/bench/bench-pictures "$work/all" >/dev/null
cp "$work/all/photo640.gif" "$work/pics/"
start_display "$work" 1920x1200
export SDL_AUDIODRIVER=dummy
picture="$work/pics/photo640.gif"

# One round each, in turn: the milliseconds into d.BUS and f.BUS.
time_both() {
  local bus=$1
  "$timer" 500 "$exe" "$picture" 2>/dev/null | awk '{ print $2 }' >>"$work/d.$bus"
  "$timer" 500 feh "$picture" 2>/dev/null | awk '{ print $2 }' >>"$work/f.$bus"
}

printf '| Session bus | duoscope | feh | duoscope / feh |\n|---|---:|---:|---:|\n'
for bus in none own; do
  : >"$work/d.$bus"
  : >"$work/f.$bus"
  if [ "$bus" = own ]; then
    address=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$work/dbus.pid")
    kill_at_exit "$(cat "$work/dbus.pid")"
    export DBUS_SESSION_BUS_ADDRESS=$address
  else
    unset DBUS_SESSION_BUS_ADDRESS
  fi
  for _ in $(seq "$rounds"); do time_both "$bus"; done
  d=$(median <"$work/d.$bus")
  f=$(median <"$work/f.$bus")
  awk -v b="$bus" -v d="$d" -v f="$f" 'BEGIN { printf "| %s | %.1f ms | %.1f ms | %.2f |\n", b, d, f, d / f }'
done

# Private memory with the picture drawn: the window left standing 2 s.
"$exe" "$picture" 2>/dev/null &
app=$!
kill_at_exit "$app"
sleep 2
awk '/^Private_(Clean|Dirty)/ { p += $2 } END { printf "window private memory, picture drawn: %d kB\n", p }' \
  "/proc/$app/smaps_rollup"
