#!/usr/bin/env bash
# The window program's CI test: starts a virtual X display, runs `duoscope` in
# a scratch folder holding a picture and a subfolder, checks that its window
# shows the picker (not a blank screen), that ESC leaves with status 0, and
# that it says so on one line and exits 1 when there is no display at all.
#
#   scripts/window-test.sh [BUILD_DIR]     (default: build)
#
# Needs Xvfb, xdotool and ImageMagick. Leaves the screenshot in
# BUILD_DIR/window-test.png. Every wait is bounded.
set -u

BUILD_DIR=${1:-build}
EXE="$BUILD_DIR/duoscope"
SHOT="$BUILD_DIR/window-test.png"
FAILED=0

pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; FAILED=1; }

if [ ! -x "$EXE" ]; then
  echo "FAIL: no program at $EXE (build it first)"
  exit 1
fi
for tool in Xvfb xdotool import identify compare; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "FAIL: $tool is not installed (apt-get install xvfb xdotool imagemagick)"
    exit 1
  fi
done
EXE=$(cd "$(dirname "$EXE")" && pwd)/$(basename "$EXE")
SHOT=$(cd "$(dirname "$SHOT")" && pwd)/$(basename "$SHOT")

WORK=$(mktemp -d)
XVFB_PID=
APP_PID=
cleanup() {
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then kill "$APP_PID" 2>/dev/null; fi
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then kill "$XVFB_PID" 2>/dev/null; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# The folder the viewer starts in: a one-pixel GIF87a picture and a subfolder.
mkdir -p "$WORK/pics/sub"
printf 'GIF87a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff' >"$WORK/pics/a.gif"
printf '\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b' >>"$WORK/pics/a.gif"

# No display at all: one line on stderr, status 1.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 20 "$EXE" \
  >"$WORK/nodisplay.out" 2>"$WORK/nodisplay.err" </dev/null
status=$?
lines=$(wc -l <"$WORK/nodisplay.err")
if [ "$status" -eq 1 ] && [ "$lines" -eq 1 ] && [ ! -s "$WORK/nodisplay.out" ]; then
  pass "without a display: status 1, one line: $(cat "$WORK/nodisplay.err")"
else
  fail "without a display: have status $status and $lines stderr lines, want status 1 and 1 line"
fi

# A virtual display on a free number: Xvfb picks it and writes it once ready.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/display" ] && break
  kill -0 "$XVFB_PID" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$WORK/display" ]; then
  echo "FAIL: Xvfb did not start"
  cat "$WORK/xvfb.log"
  exit 1
fi
export DISPLAY=":$(head -n 1 "$WORK/display")"

(cd "$WORK/pics" && SDL_AUDIODRIVER=dummy exec timeout 60 "$EXE" >"$WORK/app.out" 2>"$WORK/app.err") &
APP_PID=$!

WINDOW=$(timeout 15 xdotool search --sync --name '^Duoscope$' 2>/dev/null | head -n 1)
if [ -z "$WINDOW" ]; then
  fail "no window named Duoscope appeared within 15 s"
  cat "$WORK/app.err"
  exit 1
fi
pass "window $WINDOW is open on $DISPLAY"

# The first frame is painted when the picker waits for its first key; give it
# a few tries before calling the screen blank.
deviation=0
for _ in $(seq 20); do
  sleep 0.25
  import -window "$WINDOW" "png:$SHOT" 2>/dev/null || continue
  deviation=$(identify -format '%[fx:standard_deviation]' "$SHOT" 2>/dev/null || echo 0)
  awk -v d="$deviation" 'BEGIN { exit !(d > 0.01) }' && break
done
size=$(identify -format '%wx%h' "$SHOT" 2>/dev/null || echo none)
if awk -v d="$deviation" 'BEGIN { exit !(d > 0.01) }'; then
  pass "screenshot $size is not blank (standard deviation $deviation), kept in $SHOT"
else
  fail "screenshot $size is blank (standard deviation $deviation)"
fi

# A cursor key reaches the picker as the PC's extended key and moves its
# highlight, so the screen changes.
xdotool windowfocus --sync "$WINDOW" 2>/dev/null
timeout 5 xdotool key --window "$WINDOW" Down
changed=0
for _ in $(seq 20); do
  sleep 0.25
  import -window "$WINDOW" "png:$WORK/after.png" 2>/dev/null || continue
  differing=$(compare -metric AE "$SHOT" "$WORK/after.png" null: 2>&1 | cut -d' ' -f1)
  if [ "${differing:-0}" != 0 ]; then changed=1; break; fi
done
if [ "$changed" -eq 1 ]; then
  pass "the Down key changed the screen ($differing pixels)"
else
  fail "the Down key left the screen unchanged"
fi

# The window may be gone before the key is released: xdotool then complains.
timeout 5 xdotool key --window "$WINDOW" Escape 2>/dev/null
for _ in $(seq 200); do
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$APP_PID" 2>/dev/null; then
  fail "still running 20 s after ESC"
else
  wait "$APP_PID"
  status=$?
  APP_PID=
  if [ "$status" -eq 0 ]; then
    pass "ESC ended the program with status 0"
  else
    fail "ESC ended the program with status $status, want 0"
    cat "$WORK/app.err"
  fi
fi

if [ "$FAILED" -ne 0 ]; then
  echo "FAIL: window test"
  exit 1
fi
echo "PASS: window test"
