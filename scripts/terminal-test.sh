#!/usr/bin/env bash
# The terminal backend in real terminals: `duoscope` without a display inside
# terminals under a virtual X display, driven with xdotool and looked at with
# ImageMagick:
#   - xterm as a VT340 (sixel) at 100 x 36 cells of its default font, at
#     132 x 50 cells of a 9-point font (about 1190 x 900 pixels, larger than
#     the largest sixel graphic xterm takes), and maximised on a 1920 x 1080
#     screen;
#   - xterm with a white background (nothing of it may show inside the page);
#   - kitty (its graphics protocol);
#   - tmux inside xterm (block symbols).
# In each: the picker shows as text, the picture as a screen that is largely
# lit, ESC ESC ends the program with status 0, and the terminal's modes are
# as they were.
#
#   scripts/terminal-test.sh [BUILD_DIR]     (default: build)
#
# Leaves the screenshots in BUILD_DIR/terminal-test/.
set -u

BUILD_DIR=${1:-build}
. "$(dirname "$0")/lib.sh"
program_under_test "$BUILD_DIR" duoscope terminal-test Xvfb xterm kitty tmux xdotool import identify convert
SOURCE=$(cd "$(dirname "$0")/.." && pwd)

scratch_folder /tmp/dtXXXXXX
WORK=$SCRATCH
mkdir -p "$WORK/pics"
cp "$SOURCE/samples/spheres.gif" "$SOURCE/samples/drawing.gif" "$WORK/pics/"
DOS_PICS="C:$(echo "$WORK/pics" | tr 'a-z/' 'A-Z\\')"
XTERM_VT340=(xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256')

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

# The share of the screenshot's pixels that are lit (brighter than a fifth).
lit_share() { convert "$1" -colorspace gray -threshold 20% -format '%[fx:mean]' info:; }
# Pixels of the screenshot, 12 pixels in from its edges, that are light and
# gray (a terminal's white background), not the phosphor's amber.
white_pixels() {
  convert "$1" -shave 12x12 -fx '(r>0.8 && g>0.8 && b>0.8) ? 1 : 0' -format '%[fx:mean*w*h]' info:
}

# run_case NAME TITLED [--white] [--lit SHARE] [--antialiased] COMMAND...:
# the terminal COMMAND runs inside.sh; TITLED says whether the terminal's
# window takes the program's title (tmux keeps it for its pane); --white:
# its background is white and must not show; --lit: the share of the window
# the picture lights at least (default 0.3); --antialiased: its font draws
# in many shades, so the picker's colours are not counted.
run_case() {
  local name=$1 titled=$2 white=0 window="" lit least=0.3 antialiased=0
  shift 2
  while :; do
    case "$1" in
      --white) white=1; shift ;;
      --lit) least=$2; shift 2 ;;
      --antialiased) antialiased=1; shift ;;
      *) break ;;
    esac
  done
  rm -f "$WORK/status" "$WORK/modes.before" "$WORK/modes.after"
  "$@" &
  local pid=$!
  # The terminal's mapped window: kitty makes and destroys a hidden one of
  # its own while it starts.
  window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  if [ -z "$window" ]; then
    fail "$name: the terminal did not open"
    kill "$pid" 2>/dev/null
    return
  fi
  xdotool windowfocus --sync "$window" 2>/dev/null
  if [ "$titled" = titled ]; then
    wait_title "$window" "Duoscope - $DOS_PICS" 100 >/dev/null ||
      fail "$name: the terminal's title is \"$(xdotool getwindowname "$window")\", not the picker's folder"
  else
    sleep 2
  fi
  sleep 0.5
  window_shot "$window" "$SHOTS/$name-picker.png"
  local colours
  colours=$(identify -format '%k' "$SHOTS/$name-picker.png" 2>/dev/null)
  if [ -z "$colours" ]; then
    fail "$name: no screenshot of the picker"
  elif [ "$antialiased" -eq 1 ]; then
    pass "$name: the picker is shown ($colours colours of an antialiased font)"
  elif [ "$colours" -ge 2 ] && [ "$colours" -le 16 ]; then
    pass "$name: the picker is text ($colours colours)"
  else
    fail "$name: the picker shows $colours colours, want the few of text"
  fi
  xdotool key --window "$window" End Return
  if [ "$titled" = titled ]; then
    wait_title "$window" "Duoscope - SPHERES.GIF" 100 >/dev/null || fail "$name: the title does not name the picture"
  fi
  sleep 2
  window_shot "$window" "$SHOTS/$name-viewing.png"
  lit=$(lit_share "$SHOTS/$name-viewing.png")
  if awk -v l="$lit" -v least="$least" 'BEGIN { exit !(l > least) }'; then
    pass "$name: the picture shows, $(awk -v l="$lit" 'BEGIN { printf "%d", l * 100 }')% of the window lit"
  else
    fail "$name: the picture does not show: $lit of the window lit ($SHOTS/$name-viewing.png)"
  fi
  if [ "$white" -eq 1 ]; then
    local whites
    whites=$(white_pixels "$SHOTS/$name-viewing.png")
    [ "${whites%.*}" -eq 0 ] && pass "$name: nothing of the white background shows" ||
      fail "$name: $whites pixels of the white background show through"
  fi
  xdotool key --window "$window" Escape
  sleep 0.3
  xdotool key --window "$window" Escape
  for _ in $(seq 100); do
    [ -s "$WORK/modes.after" ] && break
    sleep 0.1
  done
  local status
  status=$(cat "$WORK/status" 2>/dev/null || echo none)
  [ "$status" = 0 ] && pass "$name: ESC ESC ended the program with status 0" ||
    fail "$name: the program ended with status $status"
  if [ -s "$WORK/modes.after" ] && cmp -s "$WORK/modes.before" "$WORK/modes.after"; then
    pass "$name: the terminal's modes are as they were"
  else
    fail "$name: the terminal's modes changed"
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

start_display "$WORK" 1280x1024
run_case xterm-100x36 titled "${XTERM_VT340[@]}" -geometry 100x36 -e bash "$WORK/inside.sh"
run_case xterm-132x50 titled --antialiased "${XTERM_VT340[@]}" -fa 'DejaVu Sans Mono' -fs 9 -geometry 132x50 \
  -e bash "$WORK/inside.sh"
run_case xterm-white titled --white "${XTERM_VT340[@]}" -bg white -fg black -geometry 100x36 \
  -e bash "$WORK/inside.sh"
run_case kitty titled --antialiased kitty -o remember_window_size=no -o initial_window_width=1000 \
  -o initial_window_height=700 bash "$WORK/inside.sh"
run_case tmux untitled xterm -geometry 120x40 -e env TMUX_TMPDIR="$WORK" \
  tmux -f /dev/null new-session bash "$WORK/inside.sh"
kill "$XVFB_PID" 2>/dev/null
wait "$XVFB_PID" 2>/dev/null

start_display "$WORK" 1920x1080
# The largest sixel graphic xterm takes is 1000 x 1000: the whole page, in
# about a third of the screen.
run_case xterm-maximised titled --lit 0.15 "${XTERM_VT340[@]}" -maximized -e bash "$WORK/inside.sh"

finish "terminal test"
