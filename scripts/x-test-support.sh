# Sourced by the tests that run a program under a virtual X display
# (window-test.sh, terminal-test.sh): PASS and FAIL lines, the check for the
# program and the tools, and the display itself.

FAILED=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; FAILED=1; }

# need_program EXE TOOL...: the program is built and the tools are there;
# otherwise one FAIL line and the script ends.
need_program() {
  local exe=$1 tool
  shift
  if [ ! -x "$exe" ]; then
    echo "FAIL: no program at $exe (build it first)"
    exit 1
  fi
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "FAIL: $tool is not installed (apt-get install xvfb xterm xdotool imagemagick)"
      exit 1
    fi
  done
}

# start_display WORK SIZE: Xvfb on a free display number of the given screen
# size (it writes the number once ready); sets XVFB_PID and exports DISPLAY.
start_display() {
  local work=$1 size=$2
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# finish NAME: the last line, and the status, of the whole test.
finish() {
  if [ "$FAILED" -ne 0 ]; then
    echo "FAIL: $1"
    exit 1
  fi
  echo "PASS: $1"
}
