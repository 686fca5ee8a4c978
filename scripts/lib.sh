# Sourced by every script in scripts/ and by .ci/run: the Debian packages
# the builds need and their installation, the builds by CMake preset
# (CMakePresets.json), PASS and FAIL lines, scratch folders removed on every
# way out, a virtual X display, waiting for a window's title, and the
# timing of whole programs.

# ---- Packages ------------------------------------------------------------------
# Every package a build needs, each named directly, as a brand-new Debian
# system has none of them. libchafa-dev does not bring libglib2.0-dev,
# though chafa's pkg-config file asks for glib-2.0. libpng, libjpeg-turbo
# and libwebp read the picture formats; libchafa draws the terminal.
DUOSCOPE_BUILD_PACKAGES="cmake ninja-build g++ pkg-config libpng-dev libjpeg62-turbo-dev libwebp-dev libchafa-dev libglib2.0-dev"
# The window: SDL2 and Xlib.
DUOSCOPE_WINDOW_PACKAGES="libsdl2-dev libx11-dev"
# GoogleTest, and the terminal emulator library that reads the symbols'
# screen as a user sees it.
DUOSCOPE_TEST_PACKAGES="libgtest-dev python3-pyte"
# What the programs that run others under a virtual display use.
DUOSCOPE_DISPLAY_PACKAGES="xvfb xdotool imagemagick"

# need_packages PACKAGE...: as root, installs what is missing with apt-get;
# otherwise prints the one apt-get line to run and stops.
need_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing ${missing[*]} ..."
    export DEBIAN_FRONTEND=noninteractive
    # Another apt at work (an update, another build) is waited for.
    apt-get -o DPkg::Lock::Timeout=300 update -qq &&
      apt-get -o DPkg::Lock::Timeout=300 install -y -qq "${missing[@]}" >/dev/null || {
      echo "apt-get could not install: ${missing[*]}" >&2
      exit 1
    }
  else
    echo "Missing packages. Run this once, then try again:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

# ---- Builds ----------------------------------------------------------------------
build_jobs() {
  nproc 2>/dev/null || echo 2
}

# preset_dir PRESET: the build folder CMakePresets.json gives the preset.
preset_dir() {
  case "$1" in
    tests | run) echo build ;;
    package) echo build-release ;;
    *) echo "build-$1" ;;
  esac
}

# configure PRESET [CMAKE_OPTION...]: configures a build quietly; when CMake
# stops, its whole message is shown (the package it found missing).
configure() {
  local preset=$1 log
  shift
  log=$(cmake --preset "$preset" "$@" 2>&1) || {
    echo "$log" >&2
    echo "cmake could not configure the $preset build ($(preset_dir "$preset"))" >&2
    exit 1
  }
}

# build PRESET [TARGET...]: builds the preset's folder, every target when
# none is named.
build() {
  local preset=$1
  shift
  if [ $# -gt 0 ]; then
    cmake --build "$(preset_dir "$preset")" --target "$@" -j "$(build_jobs)"
  else
    cmake --build "$(preset_dir "$preset")" -j "$(build_jobs)"
  fi
}

# ---- Results ------------------------------------------------------------------------
FAILED=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; FAILED=1; }
# finish NAME: the last line, and the status, of the whole check.
finish() {
  if [ "$FAILED" -ne 0 ]; then
    echo "FAIL: $1"
    exit 1
  fi
  echo "PASS: $1"
}
# stop MESSAGE: a failure the check cannot go on after.
stop() {
  echo "FAIL: $*"
  exit 1
}

# need_program EXE TOOL...: the program is built and the tools are there;
# otherwise one FAIL line and the script ends.
need_program() {
  local exe=$1 tool
  shift
  [ -x "$exe" ] || stop "no program at $exe (build it first)"
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || stop "$tool is not installed (apt-get install xvfb xterm xdotool imagemagick)"
  done
}

# wait_exit PID [TENTHS]: waits for a child to end (default up to 20 s);
# sets STATUS, 124 when it did not (it is then ended).
wait_exit() {
  STATUS=124
  for _ in $(seq "${2:-200}"); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
  else
    wait "$1"
    STATUS=$?
  fi
}

# expect_exit PID WANT WHAT: waits for the child and says whether it ended
# with status WANT.
expect_exit() {
  wait_exit "$1"
  if [ "$STATUS" -eq "$2" ]; then
    pass "$3: status $2"
  else
    fail "$3: have status $STATUS, want $2"
  fi
}

# ---- Scratch folders and cleaning up ----------------------------------------------
# at_exit COMMAND: run on every way out (the end, a failure, a signal), the
# last registered first.
AT_EXIT=()
at_exit() { AT_EXIT+=("$1"); }
run_at_exit() {
  local i
  for ((i = ${#AT_EXIT[@]} - 1; i >= 0; i--)); do eval "${AT_EXIT[$i]}" || true; done
  AT_EXIT=()
}
trap run_at_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# scratch_folder [TEMPLATE]: a new folder in SCRATCH, removed on every way out
# (TEMPLATE as for mktemp -d; an 8.3 name such as /tmp/dwXXXXXX keeps its
# DOS path its host path in upper case).
scratch_folder() {
  SCRATCH=$(mktemp -d "${1:-/tmp/duoscope.XXXXXX}")
  at_exit "rm -rf --one-file-system '$SCRATCH'"
}

# kill_at_exit PID: the process is ended on every way out.
kill_at_exit() { at_exit "kill $1 2>/dev/null"; }

# ---- A virtual display ----------------------------------------------------------------
# start_display FOLDER SIZE: Xvfb on a free display number of the given
# screen size (it writes the number once ready); sets XVFB_PID and exports
# DISPLAY. The display is ended on every way out.
start_display() {
  local work=$1 size=$2
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  XVFB_PID=$!
  kill_at_exit "$XVFB_PID"
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    cat "$work/xvfb.log"
    stop "Xvfb did not start"
  fi
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# window_shot WINDOW FILE: a screenshot of the window into FILE; false where
# the window has gone or the X server does not answer within 10 s, never a
# wait without end (import waits for ever on a window destroyed under it).
window_shot() { timeout 10 import -window "$1" "$2" 2>/dev/null; }

# wait_title WINDOW TITLE [TENTHS]: waits until the window's title is TITLE
# (default up to 10 s); true when it is, else says what it is.
wait_title() {
  local window=$1 want=$2 title=""
  for _ in $(seq "${3:-100}"); do
    title=$(xdotool getwindowname "$window" 2>/dev/null)
    [ "$title" = "$want" ] && return 0
    sleep 0.1
  done
  echo "  (title is \"$title\")"
  return 1
}

# program_under_test BUILD_DIR PROGRAM NAME TOOL...: EXE, the program's
# absolute path in BUILD_DIR, and SHOTS, a fresh folder BUILD_DIR/NAME for
# the check's screenshots; the program built and the tools there, or stop.
program_under_test() {
  local dir=$1 program=$2 name=$3
  shift 3
  need_program "$dir/$program" "$@"
  EXE=$(cd "$dir" && pwd)/$program
  SHOTS=$(cd "$dir" && pwd)/$name
  rm -rf "$SHOTS"
  mkdir -p "$SHOTS"
}

# ---- Timing whole programs ---------------------------------------------------------------
# build_timed_programs [PACKAGE...] -- TARGET...: the packages every script
# that times programs needs and those named, and the Release build of the
# targets in build-bench.
build_timed_programs() {
  local packages=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    packages+=("$1")
    shift
  done
  shift
  need_packages $DUOSCOPE_BUILD_PACKAGES libbenchmark-dev libgif-dev giflib-tools linux-perf "${packages[@]}"
  configure bench
  build bench "$@" >/dev/null
}

# bench_folder NAME: work, a fresh folder build-bench/NAME for the pictures
# and runs of a timing.
bench_folder() {
  work="$PWD/build-bench/$1"
  rm -rf "$work"
  mkdir -p "$work"
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# Milliseconds of task-clock of a command, the mean of 5 runs.
task_clock() { perf stat -r 5 -x, -e task-clock "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ { print $1 }'; }
