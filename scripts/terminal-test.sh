#!/usr/bin/env bash
# The terminal screen in real terminals: `duoscope` without a display inside
# terminals under a virtual X display, driven with xdotool and looked at with
# ImageMagick:
#   - xterm as a VT340 (sixel) at 100 x 36 cells of its default font, at
#     132 x 50 cells of a 9-point font (about 1190 x 900 pixels, larger than
#     the largest sixel graphic xterm takes), and maximised on a 1920 x 1080
#     screen;
#   - xterm with a white background (nothing of it may show inside the page);
#   - kitty (its graphics protocol);
#   - tmux inside xterm (block symbols); asked for sixel with tmux's
#     passthrough allowed, in the right one of two panes (the pictures land
#     in that pane, not where tmux's cursor was); asked for sixel where tmux
#     drops them (symbols, and the reason said at the end), and allowed
#     while the program runs (the pictures follow after a resize);
#   - foot, inside weston nested in the X display, on a white background:
#     foot scrolls after a sixel image that reaches its last row, which
#     must never happen (the page's top row lost, white below it).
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
program_under_test "$BUILD_DIR" duoscope terminal-test Xvfb xterm kitty tmux foot weston xdotool import identify convert
SOURCE=$(cd "$(dirname "$0")/.." && pwd)

scratch_folder /tmp/dtXXXXXX
WORK=$SCRATCH
mkdir -p "$WORK/pics"
cp "$SOURCE/samples/spheres.gif" "$SOURCE/samples/drawing.gif" "$WORK/pics/"
DOS_PICS="C:$(echo "$WORK/pics" | tr 'a-z/' 'A-Z\\')"
XTERM_VT340=(xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256')

# Inside the terminal: the modes before and after, the exit status and
# what was said on stderr, written where this script can read them, and the
# program's options from $WORK/args. DISPLAY and WAYLAND_DISPLAY are taken
# away, so the viewer uses the terminal it runs in.
cat >"$WORK/inside.sh" <<EOF
cd "$WORK/pics"
stty -g >"$WORK/modes.before"
env -u DISPLAY -u WAYLAND_DISPLAY "$EXE" \$(cat "$WORK/args") 2>"$WORK/stderr"
echo \$? >"$WORK/status"
stty -g >"$WORK/modes.after"
sleep 30
EOF
: >"$WORK/args"

# The share of the screenshot's pixels that are lit (brighter than a fifth).
lit_share() { convert "$1" -colorspace gray -threshold 20% -format '%[fx:mean]' info:; }
# Pixels of the screenshot, 12 pixels in from its edges, that are light and
# gray (a terminal's white background), not the phosphor's amber.
white_pixels() {
  convert "$1" -shave 12x12 -fx '(r>0.8 && g>0.8 && b>0.8) ? 1 : 0' -format '%[fx:mean*w*h]' info:
}

# The share of the lit pixels in the left or right half of a screenshot.
half_lit_share() {
  convert "$1" -gravity "$2" -crop 50x100%+0+0 +repage -colorspace gray -threshold 20% -format '%[fx:mean]' info:
}

# The terminal's window, screenshots of it and keys for it, for the
# terminals that are X windows (xterm, kitty); for foot in weston
# (WESTON_CASE=1), weston's window, its part of weston's output and
# weston's keyboard.
WESTON_CASE=0
terminal_window() {
  if [ "$WESTON_CASE" -eq 1 ]; then
    weston_wait_title "Duoscope - $DOS_PICS" 100 >/dev/null && weston_wait_keyboard && echo "$WESTON_WINDOW"
  else
    # The terminal's mapped window: kitty makes and destroys a hidden one
    # of its own while it starts, and on a busy machine (its OpenGL in
    # software) takes its time.
    timeout 30 xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -n 1
  fi
}
# shot WINDOW FILE: in weston, the foot window's cells: weston's output
# without the corner its pointer is parked in, trimmed to the window,
# without foot's title bar and border.
shot() {
  if [ "$WESTON_CASE" -eq 1 ]; then
    weston_park_pointer
    window_shot "$1" "$WORK/weston.png" || return 1
    convert "$WORK/weston.png" -gravity NorthWest -crop 1180x880+0+0 +repage -bordercolor '#204060' -border 1 \
      -fuzz 3% -trim +repage -gravity North -chop 0x28 -gravity South -chop 0x2 -gravity West -chop 2x0 \
      -gravity East -chop 2x0 +repage "$2"
  else
    window_shot "$1" "$2"
  fi
}
typing() {
  if [ "$WESTON_CASE" -eq 1 ]; then xdotool key "$@"; else xdotool key --window "$window" "$@"; fi
}

# run_case NAME TITLED [--white] [--lit SHARE] [--antialiased] [--args ARGS]
# [--said TEXT] [--right] [--meanwhile] COMMAND...: the terminal COMMAND
# runs inside.sh; TITLED says whether the terminal's window takes the
# program's title (tmux keeps it for its pane); --white: its background is
# white and must not show; --lit: the share of the window the picture
# lights at least (default 0.3); --antialiased: its font draws in many
# shades, so the picker's colours are not counted; --args: duoscope's
# options; --said: what it says on stderr at the end (where not given it
# says nothing); --right: the program runs in the right half, the left
# stays dark; --meanwhile: tmux's passthrough is allowed while the picture
# shows, then the terminal is resized, and the pictures (three shades, not
# the symbols' two colours) must follow.
run_case() {
  local name=$1 titled=$2 white=0 window="" lit least=0.3 antialiased=0 said="" right=0 meanwhile=0
  shift 2
  : >"$WORK/args"
  while :; do
    case "$1" in
      --white) white=1; shift ;;
      --lit) least=$2; shift 2 ;;
      --antialiased) antialiased=1; shift ;;
      --args) echo "$2" >"$WORK/args"; shift 2 ;;
      --said) said=$2; shift 2 ;;
      --right) right=1; shift ;;
      --meanwhile) meanwhile=1; shift ;;
      *) break ;;
    esac
  done
  rm -f "$WORK/status" "$WORK/modes.before" "$WORK/modes.after" "$WORK/stderr"
  "$@" &
  local pid=$!
  window=$(terminal_window "$pid")
  if [ -z "$window" ]; then
    fail "$name: the terminal did not open"
    kill "$pid" 2>/dev/null
    return
  fi
  if [ "$WESTON_CASE" -eq 1 ]; then
    weston_focus  # its title was waited for with the window
  else
    xdotool windowfocus --sync "$window" 2>/dev/null
    if [ "$titled" = titled ]; then
      wait_title "$window" "Duoscope - $DOS_PICS" 100 >/dev/null ||
        fail "$name: the terminal's title is \"$(xdotool getwindowname "$window")\", not the picker's folder"
    else
      sleep 2
    fi
  fi
  sleep 0.5
  shot "$window" "$SHOTS/$name-picker.png"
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
  typing End Return
  if [ "$WESTON_CASE" -eq 1 ]; then
    weston_wait_title "Duoscope - SPHERES.GIF" 100 >/dev/null || fail "$name: the title does not name the picture"
  elif [ "$titled" = titled ]; then
    wait_title "$window" "Duoscope - SPHERES.GIF" 100 >/dev/null || fail "$name: the title does not name the picture"
  fi
  sleep 2
  if [ "$meanwhile" -eq 1 ]; then
    # tmux's passthrough allowed now; the resize has the viewer ask again.
    TMUX_TMPDIR="$WORK" tmux -L "$name" set -g allow-passthrough on
    xdotool windowsize --sync "$window" 700 500 2>/dev/null
    sleep 3
  fi
  shot "$window" "$SHOTS/$name-viewing.png"
  if [ "$right" -eq 1 ]; then
    local left
    lit=$(half_lit_share "$SHOTS/$name-viewing.png" East)
    left=$(half_lit_share "$SHOTS/$name-viewing.png" West)
    awk -v l="$left" 'BEGIN { exit !(l < 0.02) }' && pass "$name: nothing drawn in the left pane" ||
      fail "$name: $left of the left pane lit ($SHOTS/$name-viewing.png)"
  else
    lit=$(lit_share "$SHOTS/$name-viewing.png")
  fi
  if awk -v l="$lit" -v least="$least" 'BEGIN { exit !(l > least) }'; then
    pass "$name: the picture shows, $(awk -v l="$lit" 'BEGIN { printf "%d", l * 100 }')% of the window lit"
  else
    fail "$name: the picture does not show: $lit of the window lit ($SHOTS/$name-viewing.png)"
  fi
  if [ "$meanwhile" -eq 1 ]; then
    local shades
    shades=$(identify -format '%k' "$SHOTS/$name-viewing.png" 2>/dev/null)
    [ "${shades:-0}" -ge 3 ] && pass "$name: the pictures follow once tmux lets them through ($shades colours)" ||
      fail "$name: still the symbols' two colours after the passthrough was allowed ($SHOTS/$name-viewing.png)"
  fi
  if [ "$white" -eq 1 ]; then
    local whites
    whites=$(white_pixels "$SHOTS/$name-viewing.png")
    [ "${whites%.*}" -eq 0 ] && pass "$name: nothing of the white background shows" ||
      fail "$name: $whites pixels of the white background show through"
  fi
  typing Escape
  sleep 0.3
  typing Escape
  for _ in $(seq 100); do
    [ -s "$WORK/modes.after" ] && break
    sleep 0.1
  done
  local status
  status=$(cat "$WORK/status" 2>/dev/null || echo none)
  [ "$status" = 0 ] && pass "$name: ESC ESC ended the program with status 0" ||
    fail "$name: the program ended with status $status"
  if [ -n "$said" ]; then
    grep -qF "duoscope: $said" "$WORK/stderr" && pass "$name: said at the end: $said" ||
      fail "$name: stderr says \"$(cat "$WORK/stderr")\", want \"$said\""
  elif [ -s "$WORK/stderr" ]; then
    fail "$name: said on stderr: $(head -n 3 "$WORK/stderr")"
  fi
  if [ -s "$WORK/modes.after" ] && cmp -s "$WORK/modes.before" "$WORK/modes.after"; then
    pass "$name: the terminal's modes are as they were"
  else
    fail "$name: the terminal's modes changed"
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # A tmux server of the case's own (tmux -L NAME) ends with it.
  TMUX_TMPDIR="$WORK" tmux -L "$name" kill-server 2>/dev/null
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
  tmux -L tmux -f /dev/null new-session bash "$WORK/inside.sh"
# tmux with its status line off, so that a pane is the window's height;
# each case has a tmux server of its own, started with its configuration.
printf '%s\n' 'set -g status off' 'set -g allow-passthrough on' >"$WORK/passing.conf"
printf '%s\n' 'set -g status off' >"$WORK/dropping.conf"
run_case tmux-sixel-right-pane untitled --args --terminal=sixel --right "${XTERM_VT340[@]}" -bg black -fg white \
  -geometry 200x40 -e env TMUX_TMPDIR="$WORK" tmux -L tmux-sixel-right-pane -f "$WORK/passing.conf" new-session -x 200 -y 40 "sleep 60" \; \
  split-window -h bash "$WORK/inside.sh"
run_case tmux-sixel-dropped untitled --args --terminal=sixel \
  --said "tmux drops the pictures; to let them through: tmux set -g allow-passthrough on" "${XTERM_VT340[@]}" \
  -geometry 100x36 -e env TMUX_TMPDIR="$WORK" tmux -L tmux-sixel-dropped -f "$WORK/dropping.conf" new-session \
  bash "$WORK/inside.sh"
run_case tmux-sixel-allowed-meanwhile untitled --args --terminal=sixel --meanwhile "${XTERM_VT340[@]}" \
  -geometry 100x36 -e env TMUX_TMPDIR="$WORK" tmux -L tmux-sixel-allowed-meanwhile -f "$WORK/dropping.conf" \
  new-session bash "$WORK/inside.sh"

# foot in weston, on white, at 100 x 30 cells.
start_weston "$WORK" 1 1200x900
WESTON_CASE=1
run_case foot-white titled --white --antialiased env -u DISPLAY foot -o colors.background=ffffff \
  -o colors.foreground=000000 -W 100x30 bash "$WORK/inside.sh"
WESTON_CASE=0
kill "$WESTON_PID" 2>/dev/null
kill "$XVFB_PID" 2>/dev/null
wait "$XVFB_PID" 2>/dev/null

start_display "$WORK" 1920x1080
# The largest sixel graphic xterm takes is 1000 x 1000: the whole page, in
# about a third of the screen.
run_case xterm-maximised titled --lit 0.15 "${XTERM_VT340[@]}" -maximized -e bash "$WORK/inside.sh"

finish "terminal test"
