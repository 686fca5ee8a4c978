# Sourced by every script in scripts/ and by .ci/run: the Debian packages
# the builds need and their installation, the builds by CMake preset
# (CMakePresets.json: its configure, build and test presets), PASS and
# FAIL lines, scratch folders removed on every
# way out, a virtual X display, a Wayland desktop (weston) nested in it,
# waiting for a window's title, and the timing of whole programs.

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
# A Wayland desktop inside that display (start_weston), and what a window
# drawn through EGL needs there without a GPU: libEGL and Mesa's EGL,
# OpenGL ES, Mesa's software rasteriser, and libdecor's title bars.
DUOSCOPE_WAYLAND_PACKAGES="weston libegl1 libegl-mesa0 libgles2 libgl1-mesa-dri libdecor-0-plugin-1-cairo"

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

# configure PRESET [CMAKE_OPTION...]: configures a build quietly; when CMake
# stops, its whole message is shown (the package it found missing).
configure() {
  local preset=$1 log
  shift
  log=$(cmake --preset "$preset" "$@" 2>&1) || {
    echo "$log" >&2
    echo "cmake could not configure the $preset build (cmake --list-presets names them)" >&2
    exit 1
  }
}

# build PRESET [TARGET...]: builds the preset's folder (its build preset),
# every target when none is named.
build() {
  local preset=$1
  shift
  if [ $# -gt 0 ]; then
    cmake --build --preset "$preset" --target "$@" -j "$(build_jobs)"
  else
    cmake --build --preset "$preset" -j "$(build_jobs)"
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

# ---- A Wayland desktop ------------------------------------------------------------------
# start_weston WORK [SCALE [SIZE]]: weston nested in the current $DISPLAY
# (its x11 backend and the pixman renderer, so no GPU is needed), one
# output of SIZE pixels (default 1600x1200) at the whole-number SCALE
# (default 1; the desktop is then SIZE / SCALE in its own units). Waits
# until its socket answers a client (at most 10 s); exports WAYLAND_DISPLAY
# and XDG_RUNTIME_DIR (WORK/weston-runtime, private), and sets WESTON_PID,
# WESTON_WINDOW (weston's X window: screenshots with window_shot, keys with
# xdotool) and WESTON_LOG (its log, with every client's requests in it:
# set_title, set_fullscreen, ..., see weston_wait_title). Weston is ended on
# every way out, and its clients with it. WORK/weston.ini: no panel, no
# screen lock, no on-screen keyboard, no animations, never idle, a plain
# background of WESTON_BACKGROUND (0xAARRGGBB, default 0xff204060).
# Keys typed with xdotool reach the Wayland client weston has activated
# (the window mapped last, or the one clicked) once it has weston's
# keyboard (weston_wait_keyboard) and weston's X window has the X focus
# (weston_focus). Weston keeps drawing its pointer where it last was:
# weston_park_pointer puts it out of the way before a screenshot,
# weston_pointer_to over a window for the wheel or a click. A client's
# title: weston_title, weston_wait_title.
start_weston() {
  local work=$1 scale=${2:-1} size=${3:-1600x1200}
  local width=$((${size%x*} / scale)) height=$((${size#*x} / scale))
  [ -n "${DISPLAY:-}" ] || stop "start_weston: no X display to nest weston in"
  export XDG_RUNTIME_DIR="$work/weston-runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  printf '%s\n' "[core]" "idle-time=0" "" "[shell]" "panel-position=none" "locking=false" \
    "background-image=" "background-color=${WESTON_BACKGROUND:-0xff204060}" "animation=none" \
    "close-animation=none" "startup-animation=none" "" "[input-method]" "path=" >"$work/weston.ini"
  WESTON_LOG="$work/weston.log"
  : >"$WESTON_LOG"
  local socket="duoscope-$$-$RANDOM"
  # Note: --debug and the proto scope put every request of every client
  # into the log, so that a test can read a window's title and state,
  # which the compositor shows to no X tool.
  env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET weston --backend=x11-backend.so --use-pixman \
    --width="$width" --height="$height" --scale="$scale" --socket="$socket" \
    --config="$work/weston.ini" --idle-time=0 --debug --logger-scopes=log,proto \
    --log="$WESTON_LOG" </dev/null >"$work/weston.out" 2>&1 &
  WESTON_PID=$!
  kill_at_exit "$WESTON_PID"
  export WAYLAND_DISPLAY=$socket
  WESTON_WINDOW=
  local answered=
  for _ in $(seq 100); do
    kill -0 "$WESTON_PID" 2>/dev/null || break
    [ -n "$WESTON_WINDOW" ] ||
      WESTON_WINDOW=$(sed -n 's/.*x11 output .*, window id \([0-9]*\).*/\1/p' "$WESTON_LOG" | head -n 1)
    if [ -n "$WESTON_WINDOW" ] && [ -S "$XDG_RUNTIME_DIR/$socket" ] &&
      timeout 2 weston-info >/dev/null 2>&1; then
      answered=1
      break
    fi
    sleep 0.1
  done
  if [ -z "$answered" ]; then
    tail -n 20 "$WESTON_LOG" "$work/weston.out"
    stop "weston did not start on $DISPLAY (scale $scale)"
  fi
}

# weston_focus: the X focus on weston's window, so that its keyboard goes
# to the client weston has activated; asked again until the X server says
# so (at most 5 s), as a window not yet mapped refuses it.
weston_focus() {
  for _ in $(seq 25); do
    timeout 2 xdotool windowfocus "$WESTON_WINDOW" 2>/dev/null
    [ "$(timeout 2 xdotool getwindowfocus 2>/dev/null)" = "$WESTON_WINDOW" ] && return 0
    sleep 0.2
  done
  return 1
}

# weston_park_pointer: weston's pointer into the last pixel of its output,
# where no window reaches (weston places windows inside its output), and
# the X pointer off weston's window. Weston draws its pointer into the
# output where it last was, and follows the X pointer only from where it
# entered weston's window: the X pointer leaves first (the X screen must be
# wider than weston's window). Waits for weston's next repaint.
weston_park_pointer() {
  local width size
  width=$(timeout 5 xdotool getdisplaygeometry 2>/dev/null | cut -d' ' -f1)
  size=$(timeout 5 xdotool getwindowgeometry "$WESTON_WINDOW" 2>/dev/null | sed -n 's/.*Geometry: //p')
  size=${size:-1600x1200}
  timeout 5 xdotool mousemove "$((${width:-1920} - 1))" 0 \
    mousemove --window "$WESTON_WINDOW" "$((${size%x*} - 1))" "$((${size#*x} - 1))" \
    mousemove "$((${width:-1920} - 1))" 0 2>/dev/null
  sleep 0.2  # weston's next repaint draws it there
}

# weston_pointer_to X Y: weston's pointer to X, Y of its output (pixels),
# entering weston's window there.
weston_pointer_to() {
  local width
  width=$(timeout 5 xdotool getdisplaygeometry 2>/dev/null | cut -d' ' -f1)
  timeout 5 xdotool mousemove "$((${width:-1920} - 1))" 0 mousemove --window "$WESTON_WINDOW" "$1" "$2" 2>/dev/null
}

# weston_title: the last title a client of weston gave its window.
weston_title() {
  sed -n 's/.*xdg_toplevel@[0-9]*\.set_title("\(.*\)")$/\1/p' "$WESTON_LOG" | tail -n 1
}

# weston_wait_title TITLE [TENTHS]: waits until the last title a client of
# weston set is TITLE (default up to 10 s); true when it is, else says what
# it is.
weston_wait_title() {
  local want=$1 title=""
  for _ in $(seq "${2:-100}"); do
    title=$(weston_title)
    [ "$title" = "$want" ] && return 0
    sleep 0.1
  done
  echo "  (the last title is \"$title\")"
  return 1
}

# weston_wait_keyboard [TENTHS]: waits until the client that set the last
# title has weston's keyboard on the window it made last (default up to
# 10 s): a window has a title before it is mapped, and keys typed before
# weston gives it the keyboard are lost. (The log names a client by its
# address, which a later client may get again: only what follows its
# window's making counts.)
weston_wait_keyboard() {
  local client
  for _ in $(seq "${1:-100}"); do
    client=$(sed -n 's/.*\] client \(0x[0-9a-f]*\) rq xdg_toplevel@[0-9]*\.set_title(.*/\1/p' "$WESTON_LOG" | tail -n 1)
    [ -n "$client" ] && awk -v c="client $client " '
      index($0, c) && / rq xdg_surface@[0-9]+\.get_toplevel\(/ { state = "" }
      index($0, c) && / ev wl_keyboard@[0-9]+\.enter\(/ { state = "in" }
      index($0, c) && / ev wl_keyboard@[0-9]+\.leave\(/ { state = "" }
      END { exit state != "in" }' "$WESTON_LOG" && return 0
    sleep 0.1
  done
  return 1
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
