#!/usr/bin/env bash
# The window on a Wayland desktop without X: `duoscope` with DISPLAY unset
# inside weston, which is nested in a virtual X display (start_weston),
# driven with xdotool through weston's X window and looked at in
# screenshots of weston's output.
#
#   scripts/wayland-test.sh [BUILD_DIR]     (default: build)
#
# At output scale 1 and again at scale 2 (a 200 % desktop):
# - the window opens through SDL's Wayland driver with nothing on stderr,
#   and its title names the picker's folder;
# - the picker is painted, and is PrtSc's PNG scaled by 2 x 3 in the
#   output's own pixels, pixel for pixel: at scale 2 drawn at the output's
#   pixels, never enlarged by the compositor;
# - Down and the mouse wheel move the highlight, typed letters choose a file;
# - Alt+Enter asks for full screen and the page is laid out for the whole
#   output; a picture viewed there is drawn sharp: its dots are Ctrl+F5's
#   one-bit PNG, dot for dot, each a whole 2 x 3 block of output pixels;
# - Esc Esc ends with status 0.
# Once: WAYLAND_DISPLAY alone is a display even with a terminal at hand;
# SDL_VIDEODRIVER=wayland takes Wayland where X is there too; a window
# without EGL or without Mesa's drivers is one line of reasons, the
# terminal tried too, nothing of the libraries'; the title bar's close
# button ends with status 0; a fatal stop keeps the window on its message
# and the compositor going away then ends with status 1.
#
# Needs Xvfb, weston, xdotool and ImageMagick, and what a window drawn
# through EGL needs without a GPU (DUOSCOPE_WAYLAND_PACKAGES in lib.sh).
# Leaves its screenshots, and weston's logs with every request and event of
# its clients, in BUILD_DIR/wayland-test/. Every wait is bounded.
set -u

BUILD_DIR=${1:-build}
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
. "$(dirname "$0")/lib.sh"
program_under_test "$BUILD_DIR" duoscope wayland-test Xvfb weston weston-info xdotool import identify compare convert script

# An 8.3 name for the scratch folder, so its DOS path is its host path in
# upper case.
scratch_folder /tmp/dwXXXXXX
WORK=$SCRATCH
APP_PID=
at_exit '[ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null'

# The folder the viewer starts in: a sample photograph and a file that is
# no GIF.
PICS="$WORK/pics"
mkdir -p "$PICS"
cp "$SOURCE/samples/spheres.gif" "$PICS/sph.gif"
printf 'hello, world\n' >"$PICS/bad.gif"
DOS_PICS="C:$(echo "$PICS" | tr 'a-z/' 'A-Z\\')"

start_display "$WORK" 1920x1200
export SDL_AUDIODRIVER=dummy
# weston's output: 1600 x 1200 pixels at every scale. Full screen, the
# exact look of 1440 x 1050 (2 x 3) then stands at 80, 75 in it.
OUTPUT=1600x1200
FULL_AT=80,75

# start_app TITLE ARG...: starts the viewer in the picture folder with
# DISPLAY unset (the X server is weston's alone) and waits until its window
# has the title TITLE; weston's X window then has the X focus.
start_app() {
  local title=$1
  shift
  (cd "$PICS" && exec env -u DISPLAY timeout 90 "$EXE" "$@" >"$WORK/app.out" 2>"$WORK/app.err" </dev/null) &
  APP_PID=$!
  if ! weston_wait_title "$title" 150 || ! weston_wait_keyboard; then
    fail "no window titled \"$title\" with the keyboard in weston within 25 s ($*)"
    cat "$WORK/app.err"
    kill "$APP_PID" 2>/dev/null
    APP_PID=
    return 1
  fi
  weston_focus || fail "weston's X window does not take the X focus"
  return 0
}

app_ends() {
  expect_exit "$APP_PID" "$1" "$2"
  APP_PID=
}

press() { timeout 5 xdotool key --clearmodifiers "$@" 2>/dev/null; }

# shot NAME: a screenshot of weston's output into SHOTS/NAME.png, with
# weston's pointer out of the way.
shot() {
  weston_park_pointer
  window_shot "$WESTON_WINDOW" "png:$SHOTS/$1.png"
}

# Waits for a screenshot that differs from the one named $1 (into after.png).
changed_from() {
  local differing
  for _ in $(seq 20); do
    sleep 0.2
    shot after || continue
    differing=$(compare -metric AE "$SHOTS/$1.png" "$SHOTS/after.png" null: 2>&1 | cut -d' ' -f1)
    [ "${differing:-0}" != 0 ] && return 0
  done
  return 1
}

wait_file() {
  for _ in $(seq 50); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# weston_requested TEXT: a client asked weston for TEXT (a request of the
# protocol log, such as "set_fullscreen") since the log's line LOG_MARK.
weston_requested() {
  for _ in $(seq 50); do
    tail -n "+$LOG_MARK" "$WESTON_LOG" | grep -q "rq xdg_toplevel@[0-9]*\.$1(" && return 0
    sleep 0.1
  done
  return 1
}
mark_log() { LOG_MARK=$(($(wc -l <"$WESTON_LOG") + 1)); }

# The most frequent colour of a picture but black, as ImageMagick names it.
main_colour() {
  convert "$1" -format %c histogram:info:- | grep -v '#000000' | sort -rn | head -n 1 |
    sed 's/.*\(#[0-9A-F]\{6\}\).*/\1/'
}

# The bounding box (WxH+X+Y) of the pixels of colour $2 in picture $1.
colour_box() {
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%@' info: 2>/dev/null
}

# find_frame SHOT WANT: where the picture WANT (the frame as the window
# should draw it) stands in the screenshot, found by the bounding box of
# WANT's main colour in both; FRAME_AT is X,Y in the screenshot.
find_frame() {
  local colour have want
  colour=$(main_colour "$2")
  have=$(colour_box "$1" "$colour")
  want=$(colour_box "$2" "$colour")
  [ -n "$have" ] && [ -n "$want" ] && [ "${have%%+*}" = "${want%%+*}" ] || return 1
  have=${have#*+}
  want=${want#*+}
  FRAME_AT="$((${have%+*} - ${want%+*})),$((${have#*+} - ${want#*+}))"
}

# same_at SHOT WANT X,Y LABEL: the screenshot, cut at X,Y to WANT's size,
# is WANT pixel for pixel.
same_at() {
  local size differing
  size=$(identify -format '%wx%h' "$2")
  convert "$1" -crop "${size}+${3%,*}+${3#*,}" +repage "$SHOTS/cut.png"
  differing=$(compare -metric AE "$SHOTS/cut.png" "$2" null: 2>&1 | cut -d' ' -f1)
  if [ "$differing" = 0 ]; then
    pass "$4"
  else
    fail "$4: $differing pixels differ"
  fi
}

# ---- The window at each output scale ------------------------------------------------
run_at_scale() {
  local scale=$1 at="at scale $1" width height
  start_weston "$WORK/scale$scale" "$scale" "$OUTPUT"
  at_exit "cp '$WESTON_LOG' '$SHOTS/weston-scale$scale.log'"
  rm -f "$PICS"/duoscope-*.png
  start_app "Duoscope - $DOS_PICS" || return
  sleep 0.5
  [ -s "$WORK/app.err" ] && fail "$at: stderr: $(head -n 3 "$WORK/app.err")"
  pass "$at: the picker's window opened, titled Duoscope - $DOS_PICS"

  # PrtSc's PNG of the text screen, scaled by 2 x 3: the window's first
  # size at either scale shows exactly that in the output's pixels.
  press Print
  if wait_file "$PICS/duoscope-001.png" && weston_wait_title "saved duoscope-001.png"; then
    pass "$at: PrtSc saved duoscope-001.png and says so in the title"
  else
    fail "$at: PrtSc saved nothing or said nothing"
    return
  fi
  convert "$PICS/duoscope-001.png" -sample '1440x1050!' "$SHOTS/picker-want.png"
  shot "picker-$scale"
  if find_frame "$SHOTS/picker-$scale.png" "$SHOTS/picker-want.png"; then
    same_at "$SHOTS/picker-$scale.png" "$SHOTS/picker-want.png" "$FRAME_AT" \
      "$at: the picker in the window is PrtSc's PNG scaled by 2 x 3 in output pixels (at $FRAME_AT)"
  else
    fail "$at: the picker is not in weston's output as PrtSc's PNG at 2 x 3 output pixels a dot"
    return
  fi
  local frame_at=$FRAME_AT

  press Down
  changed_from "picker-$scale" && pass "$at: Down moves the highlight" || fail "$at: Down left the screen unchanged"
  cp "$SHOTS/after.png" "$SHOTS/moved-$scale.png"
  # The wheel over the window (the X pointer entering weston's window
  # places weston's pointer there), a notch away from the user: Up.
  weston_pointer_to "$((${frame_at%,*} + 720))" "$((${frame_at#*,} + 525))"
  timeout 5 xdotool click 4 2>/dev/null
  changed_from "moved-$scale" && pass "$at: the mouse wheel moves the highlight" ||
    fail "$at: the mouse wheel left the screen unchanged"
  weston_focus || fail "weston's X window does not take the X focus"

  # Full screen: the page laid out for the whole output, in its pixels.
  mark_log
  press alt+Return
  if weston_requested set_fullscreen; then
    pass "$at: Alt+Enter asks weston for full screen"
  else
    fail "$at: Alt+Enter sent no set_fullscreen"
  fi
  sleep 1
  shot "full-$scale"
  same_at "$SHOTS/full-$scale.png" "$SHOTS/picker-want.png" "$FULL_AT" \
    "$at: full screen, the picker stands exactly at $FULL_AT of the ${OUTPUT}-pixel output"

  # A picture, chosen by typing its first letter, viewed full screen.
  press Home s Return
  if weston_wait_title "Duoscope - SPH.GIF"; then
    pass "$at: typed letters reach the picker: viewing SPH.GIF"
  else
    fail "$at: viewing: the title is not \"Duoscope - SPH.GIF\""
  fi
  sleep 1
  press ctrl+F5
  if ! wait_file "$PICS/duoscope-002.png"; then
    fail "$at: Ctrl+F5 saved no page"
  else
    sleep 0.5
    shot "viewing-$scale"
    # The frame's 720 x 350 dots, each read from its 2 x 3 block, are the
    # page's one-bit PNG between the frame's spare rows; and blown up again
    # they are the screenshot: every block is one colour.
    convert "$SHOTS/viewing-$scale.png" -crop "1440x1050+${FULL_AT%,*}+${FULL_AT#*,}" +repage \
      "$SHOTS/viewing-cut.png"
    convert "$SHOTS/viewing-cut.png" -sample '720x350!' "$SHOTS/viewing-dots.png"
    convert "$SHOTS/viewing-dots.png" -sample '1440x1050!' "$SHOTS/viewing-blocks.png"
    convert "$SHOTS/viewing-dots.png" -crop 720x348+0+1 +repage -colorspace gray -threshold 25% \
      "$SHOTS/viewing-lit.png"
    convert "$PICS/duoscope-002.png" -colorspace gray -threshold 50% "$SHOTS/page-lit.png"
    blocks=$(compare -metric AE "$SHOTS/viewing-cut.png" "$SHOTS/viewing-blocks.png" null: 2>&1 | cut -d' ' -f1)
    dots=$(compare -metric AE "$SHOTS/viewing-lit.png" "$SHOTS/page-lit.png" null: 2>&1 | cut -d' ' -f1)
    if [ "$blocks" = 0 ] && [ "$dots" = 0 ]; then
      pass "$at: the picture is drawn sharp: Ctrl+F5's page dot for dot, each dot 2 x 3 output pixels"
    else
      fail "$at: the picture is not drawn sharp: $blocks pixels off their 2 x 3 blocks, $dots dots differ from the page"
    fi
  fi
  press Escape
  weston_wait_title "Duoscope - $DOS_PICS" || fail "$at: ESC did not lead back to the picker"
  mark_log
  press alt+Return
  weston_requested unset_fullscreen || fail "$at: the second Alt+Enter sent no unset_fullscreen"
  press Escape
  app_ends 0 "$at: ESC in the picker"
  [ -s "$WORK/app.err" ] && fail "$at: stderr: $(head -n 3 "$WORK/app.err")"
  kill "$WESTON_PID" 2>/dev/null
  wait "$WESTON_PID" 2>/dev/null
}

run_at_scale 1
run_at_scale 2

# ---- Choosing the window, and a window that cannot be had -----------------------------
start_weston "$WORK/once" 1 "$OUTPUT"
at_exit "cp '$WESTON_LOG' '$SHOTS/weston-once.log'"

# With a terminal at hand too (a pseudo-terminal made by script), the
# window is chosen on WAYLAND_DISPLAY alone; nothing reaches the terminal.
(cd "$PICS" && exec env -u DISPLAY timeout 60 script -qfec "$EXE" /dev/null >"$WORK/pty.out" 2>&1 </dev/null) &
APP_PID=$!
if weston_wait_title "Duoscope - $DOS_PICS" 150 && weston_wait_keyboard; then
  weston_focus || fail "weston's X window does not take the X focus"
  press Escape
  app_ends 0 "WAYLAND_DISPLAY alone, a terminal at hand: the window, then ESC"
  if [ -s "$WORK/pty.out" ]; then
    fail "WAYLAND_DISPLAY alone, a terminal at hand: the terminal got $(wc -c <"$WORK/pty.out") bytes"
  else
    pass "WAYLAND_DISPLAY alone, a terminal at hand: the window is chosen, the terminal untouched"
  fi
else
  fail "WAYLAND_DISPLAY alone, a terminal at hand: no window in weston"
  kill "$APP_PID" 2>/dev/null
  APP_PID=
fi

# SDL_VIDEODRIVER=wayland with the X display set too: the window is
# weston's, none opens on X.
(cd "$PICS" && exec env SDL_VIDEODRIVER=wayland timeout 60 "$EXE" >"$WORK/app.out" 2>"$WORK/app.err" </dev/null) &
APP_PID=$!
if weston_wait_title "Duoscope - $DOS_PICS" 150 && weston_wait_keyboard; then
  if [ -z "$(xdotool search --name '^Duoscope' 2>/dev/null)" ]; then
    pass "SDL_VIDEODRIVER=wayland with DISPLAY set: the window is weston's, none on X"
  else
    fail "SDL_VIDEODRIVER=wayland with DISPLAY set: a Duoscope window opened on X"
  fi
  weston_focus || fail "weston's X window does not take the X focus"
  press Escape
  app_ends 0 "SDL_VIDEODRIVER=wayland: ESC"
else
  fail "SDL_VIDEODRIVER=wayland with DISPLAY set: no window in weston"
  kill "$APP_PID" 2>/dev/null
  APP_PID=
fi

# No EGL (SDL's EGL library not found), or EGL without Mesa's drivers,
# also where Wayland is asked for beside X: one line with the window's
# reason (naming the Wayland display) and the terminal's, status 1,
# nothing of Mesa's or SDL's own.
for broken in "-u DISPLAY SDL_VIDEO_EGL_DRIVER=/nonexistent/libEGL.so.1" "-u DISPLAY LIBGL_DRIVERS_PATH=/nonexistent" \
  "SDL_VIDEODRIVER=wayland LIBGL_DRIVERS_PATH=/nonexistent"; do
  # shellcheck disable=SC2086
  (cd "$PICS" && env $broken timeout 20 "$EXE" </dev/null >"$WORK/said.out" 2>"$WORK/said.err")
  status=$?
  line=$(head -n 1 "$WORK/said.err")
  if [ "$status" -eq 1 ] && [ "$(wc -l <"$WORK/said.err")" -eq 1 ] &&
    [[ "$line" == "duoscope: cannot open a window on Wayland display $WAYLAND_DISPLAY: "*"; cannot use the terminal"* ]]; then
    pass "$broken: status 1, one line: $line"
  else
    fail "$broken: have status $status and stderr: $(head -n 3 "$WORK/said.err")"
  fi
done

# The title bar's close button (libdecor's, as weston draws no title bars):
# the window's close, status 0.
if start_app "Duoscope - $DOS_PICS"; then
  rm -f "$PICS"/duoscope-*.png
  press Print
  wait_file "$PICS/duoscope-001.png" || fail "PrtSc saved nothing for the window to close"
  convert "$PICS/duoscope-001.png" -sample '1440x1050!' "$SHOTS/picker-want.png"
  shot close
  if find_frame "$SHOTS/close.png" "$SHOTS/picker-want.png"; then
    # The close button is the title bar's last, at its right end, above
    # the window's top right corner.
    weston_pointer_to "$((${FRAME_AT%,*} + 1440 - 12))" "$((${FRAME_AT#*,} - 12))"
    timeout 5 xdotool click 1 2>/dev/null
    app_ends 0 "the title bar's close button"
  else
    fail "the window to close is not painted"
  fi
fi

# Last, as it takes the compositor away: weston ended while the window
# lingers after a fatal stop keeps status 1.
if start_app "Duoscope - BAD.GIF" bad.gif; then
  sleep 1
  want="duoscope: $DOS_PICS\\BAD.GIF: not a GIF87a file."
  if kill -0 "$APP_PID" 2>/dev/null && [ "$(cat "$WORK/app.err")" = "$want" ]; then
    pass "a fatal stop keeps the window open and says on stderr: $want"
  else
    fail "a fatal stop: have stderr \"$(cat "$WORK/app.err")\", want \"$want\", and a window still open"
  fi
  kill "$WESTON_PID" 2>/dev/null
  wait "$WESTON_PID" 2>/dev/null
  app_ends 1 "weston gone after a fatal stop"
fi

finish "Wayland window test"
