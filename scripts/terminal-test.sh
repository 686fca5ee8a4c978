#!/usr/bin/env bash
# The terminal backend in a real terminal: `duoscope` without a display,
# inside `xterm -ti vt340` (which shows sixel graphics) under a virtual X
# display, driven with xdotool and looked at with ImageMagick.
#
#   scripts/terminal-test.sh [BUILD_DIR]     (default: build)
#
# It checks that the picker shows as text (the frame's characters, a few
# colours), that the picture shows as pixels (a sixel picture of many
# shades filling the terminal), that ESC ESC ends the program with status 0,
# and that the terminal is left on its own screen with its modes as before.
# Leaves the screenshots in BUILD_DIR/terminal-test/.
set -u

BUILD_DIR=${1:-build}
. "$(dirname "$0")/lib.sh"
program_under_test "$BUILD_DIR" duoscope terminal-test Xvfb xterm xdotool import identify convert
SOURCE=$(cd "$(dirname "$0")/.." && pwd)

scratch_folder /tmp/dtXXXXXX
WORK=$SCRATCH
mkdir -p "$WORK/pics"
cp "$SOURCE/samples/spheres.gif" "$SOURCE/samples/drawing.gif" "$WORK/pics/"

start_display "$WORK" 1280x1024

# Inside the terminal: the modes before and after, and the exit status,
# written where this script can read them. DISPLAY is taken away, so the
# viewer uses the terminal it runs in.
cat >"$WORK/inside.sh" <<EOF
cd "$WORK/pics"
stty -g >"$WORK/modes.before"
env -u DISPLAY "$EXE"
echo \$? >"$WORK/status"
stty -g >"$WORK/modes.after"
sleep 30
EOF
xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' \
  -geometry 100x36 -e bash "$WORK/inside.sh" &
XTERM_PID=$!
kill_at_exit "$XTERM_PID"

WINDOW=
for _ in $(seq 100); do
  WINDOW=$(xdotool search --sync --class xterm 2>/dev/null | head -n 1)
  [ -n "$WINDOW" ] && break
  sleep 0.1
done
if [ -z "$WINDOW" ]; then
  echo "FAIL: xterm did not open"
  exit 1
fi
xdotool windowfocus --sync "$WINDOW" 2>/dev/null

if wait_title "$WINDOW" "Duoscope - C:$(echo "$WORK/pics" | tr 'a-z/' 'A-Z\\')"; then
  pass "the terminal's title names the picker's folder"
else
  fail "the terminal's title is \"$(xdotool getwindowname "$WINDOW")\""
fi
sleep 0.5
import -window "$WINDOW" "$SHOTS/picker.png"
colours=$(identify -format '%k' "$SHOTS/picker.png")
if [ "$colours" -ge 2 ] && [ "$colours" -le 12 ]; then
  pass "the picker is text: $colours colours ($SHOTS/picker.png)"
else
  fail "the picker shows $colours colours, want the few of text"
fi

xdotool key End Return
wait_title "$WINDOW" "Duoscope - SPHERES.GIF" || fail "viewing: the title does not name the picture"
sleep 1.5
import -window "$WINDOW" "$SHOTS/viewing.png"
colours=$(identify -format '%k' "$SHOTS/viewing.png")
lit=$(convert "$SHOTS/viewing.png" -colorspace gray -threshold 20% -format '%[fx:mean]' info:)
if [ "$colours" -ge 3 ] && awk -v l="$lit" 'BEGIN { exit !(l > 0.3) }'; then
  pass "the picture is pixels: $colours colours, $(awk -v l="$lit" 'BEGIN { printf "%d", l * 100 }')% lit ($SHOTS/viewing.png)"
else
  fail "the picture: have $colours colours and a lit share of $lit"
fi

xdotool key Escape
sleep 0.3
xdotool key Escape
for _ in $(seq 100); do
  [ -s "$WORK/modes.after" ] && break
  sleep 0.1
done
status=$(cat "$WORK/status" 2>/dev/null || echo none)
[ "$status" = 0 ] && pass "ESC ESC ended the program with status 0" || fail "the program ended with status $status"
if [ -s "$WORK/modes.after" ] && cmp -s "$WORK/modes.before" "$WORK/modes.after"; then
  pass "the terminal's modes are as they were"
else
  fail "the terminal's modes changed: $(cat "$WORK/modes.before") / $(cat "$WORK/modes.after" 2>/dev/null)"
fi

finish "terminal test"
