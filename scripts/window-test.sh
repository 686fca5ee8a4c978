#!/usr/bin/env bash
# The window program's test, run for real: `duoscope` under a virtual X
# display, driven with xdotool and looked at with ImageMagick.
#
#   scripts/window-test.sh [BUILD_DIR]     (default: build)
#
# What it checks:
# - the command line without a display: --help, --version, an unknown
#   option, a PATH that does not exist, and no display at all;
# - the picker in the window: its title names the folder, the picture is
#   exactly the PNG export scaled by whole multiples, PrtSc and Ctrl+F5 save
#   numbered PNG files (the text screen, then the one-bit page), the cursor
#   keys and the mouse wheel reach the picker; a file dropped on the picker
#   (xdnd-drop, the test's stand-in for a file manager) is opened;
# - a picture named on the command line is opened at once, ESC leads to its
#   folder's picker and ESC leaves with status 0;
# - a fatal stop keeps the window open on its message until a key, says it
#   on stderr and ends with status 1; --gif89a opens a GIF89a file;
# - another program destroying the window ends the viewer with status 0, and
#   with 1 after a fatal stop, as does the display lost then;
# - a display that does not answer, and the bell without a sound device,
#   print nothing of the libraries'; Alt+Enter with no window manager keeps
#   the picture laid out for the window;
# - --phosphor green, and a window resized to a size no whole multiple fits.
#
# Needs Xvfb, xdotool and ImageMagick. Leaves its screenshots in
# BUILD_DIR/window-test/. Every wait is bounded.
set -u

BUILD_DIR=${1:-build}
. "$(dirname "$0")/lib.sh"
program_under_test "$BUILD_DIR" duoscope window-test Xvfb xdotool import identify compare convert

# An 8.3 name for the scratch folder, so its DOS path is its host path in
# upper case.
scratch_folder /tmp/dwXXXXXX
WORK=$SCRATCH
APP_PID=
at_exit '[ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null'

# The folder the viewer starts in: a one-pixel GIF87a picture, its GIF89a
# twin, a file that is no GIF and a subfolder.
PICS="$WORK/pics"
mkdir -p "$PICS/sub"
printf 'GIF87a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff' >"$PICS/a.gif"
printf '\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b' >>"$PICS/a.gif"
{ printf 'GIF89a'; tail -c +7 "$PICS/a.gif"; } >"$PICS/b89.gif"
printf 'hello, world\n' >"$PICS/bad.gif"
DOS_PICS="C:$(echo "$PICS" | tr 'a-z/' 'A-Z\\')"

# ---- Without a display -------------------------------------------------------
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 20 "$EXE" "$@" </dev/null; }

nodisplay --help >"$WORK/help.out" 2>"$WORK/help.err"
status=$?
if [ "$status" -eq 0 ] && grep -q '^usage: duoscope \[OPTIONS\] \[PATH\]' "$WORK/help.out" && [ ! -s "$WORK/help.err" ]; then
  pass "--help: usage on stdout, status 0"
else
  fail "--help: have status $status; stdout: $(head -n 1 "$WORK/help.out")"
fi

nodisplay --version >"$WORK/version.out" 2>&1
status=$?
if [ "$status" -eq 0 ] && [ "$(head -n 1 "$WORK/version.out")" = "duoscope 1.31" ]; then
  pass "--version: $(tr '\n' ' ' <"$WORK/version.out")"
else
  fail "--version: have status $status and \"$(head -n 1 "$WORK/version.out")\""
fi

# says_one_line WANT LABEL COMMAND...: the command ends with status WANT,
# writes nothing on stdout and one line on stderr ($WORK/said.err).
says_one_line() {
  local want=$1 label=$2 status lines
  shift 2
  "$@" >"$WORK/said.out" 2>"$WORK/said.err"
  status=$?
  lines=$(wc -l <"$WORK/said.err")
  if [ "$status" -eq "$want" ] && [ "$lines" -eq 1 ] && [ ! -s "$WORK/said.out" ]; then
    pass "$label: status $want, one line: $(cat "$WORK/said.err")"
    return 0
  fi
  fail "$label: have status $status and $lines stderr lines, want status $want and 1 line: $(head -n 3 "$WORK/said.err")"
  return 1
}

for args in "--bogus" "$WORK/nothing.gif" "--phosphor blue"; do
  # shellcheck disable=SC2086
  says_one_line 2 "\"$args\"" nodisplay $args
done
says_one_line 1 "without a display" nodisplay

# A display named but not answering: one line that names it, nothing from
# the libraries the window probes, status 1.
free=9
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done
if says_one_line 1 "a display that does not answer" \
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$free" timeout 20 "$EXE" </dev/null &&
  ! grep -q "cannot open a window on display :$free" "$WORK/said.err"; then
  fail "a display that does not answer: the line does not name the display :$free"
fi

# ---- A virtual display ---------------------------------------------------------
# Xvfb picks a free display number and writes it once it is ready.
start_display "$WORK" 1920x1200
export SDL_AUDIODRIVER=dummy

WINDOW=
# Starts the viewer in the picture folder with the given arguments and waits
# for its window.
start_app() {
  (cd "$PICS" && exec timeout 60 "$EXE" "$@" >"$WORK/app.out" 2>"$WORK/app.err") &
  APP_PID=$!
  WINDOW=$(timeout 15 xdotool search --sync --name '^(Duoscope|saved )' 2>/dev/null | head -n 1)
  if [ -z "$WINDOW" ]; then
    fail "no Duoscope window appeared within 15 s ($*)"
    cat "$WORK/app.err"
    return 1
  fi
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null
  return 0
}

# Waits for the viewer to end (up to 20 s) and says whether its status is
# the one wanted; STATUS is the status it ended with (124 when it did not).
app_ends() {
  expect_exit "$APP_PID" "$1" "$2"
  APP_PID=
}

# Waits for the viewer to end; STATUS as for app_ends.
wait_app() {
  wait_exit "$APP_PID"
  APP_PID=
}

press() { timeout 5 xdotool key --clearmodifiers "$@" 2>/dev/null; }

# A screenshot of the window once it has been painted (not blank).
shoot() {
  local file="$SHOTS/$1.png"
  for _ in $(seq 20); do
    if window_shot "$WINDOW" "png:$file"; then
      awk -v d="$(identify -format '%[fx:standard_deviation]' "$file" 2>/dev/null || echo 0)" \
        'BEGIN { exit !(d > 0.01) }' && return 0
    fi
    sleep 0.25
  done
  return 1
}

# Waits for a screenshot that differs from the one named $1.
changed_from() {
  for _ in $(seq 20); do
    sleep 0.2
    window_shot "$WINDOW" "png:$SHOTS/after.png" || continue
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

# same_picture SHOT WANT LABEL: the screenshots SHOT and WANT (in SHOTS) are
# the same pixel for pixel.
same_picture() {
  local differing
  differing=$(compare -metric AE "$SHOTS/$1.png" "$SHOTS/$2.png" null: 2>&1 | cut -d' ' -f1)
  if [ "$differing" = 0 ]; then
    pass "$3"
  else
    fail "$3: $differing pixels differ"
  fi
}

# Bit depth and colour type of a PNG, from its header.
png_kind() { od -An -tu1 -j24 -N2 "$1" | tr -s ' ' | sed 's/^ //'; }

# ---- The picker --------------------------------------------------------------------
if start_app; then
  if wait_title "$WINDOW" "Duoscope - $DOS_PICS"; then
    pass "the picker's title names its folder: Duoscope - $DOS_PICS"
  else
    fail "the picker's title is not \"Duoscope - $DOS_PICS\""
  fi
  if shoot picker; then
    pass "the picker is painted ($(identify -format '%wx%h' "$SHOTS/picker.png"))"
  else
    fail "the picker's window stays blank"
  fi

  press Print
  if wait_file "$PICS/duoscope-001.png" && wait_title "$WINDOW" "saved duoscope-001.png"; then
    pass "PrtSc saved duoscope-001.png and says so in the title"
  else
    fail "PrtSc: no duoscope-001.png in the start folder, or no notice in the title"
  fi
  size=$(identify -format '%wx%h' "$PICS/duoscope-001.png" 2>/dev/null)
  [ "$size" = 720x350 ] && pass "the text screen's PNG is 720 x 350" || fail "the text screen's PNG is $size"
  # The window at its first size shows each pixel as 2 x 3, with no border:
  # the same as the PNG sampled up.
  convert "$PICS/duoscope-001.png" -sample '1440x1050!' "$SHOTS/picker-sampled.png"
  shoot picker
  same_picture picker picker-sampled "the window is the PNG scaled by 2 x 3, pixel for pixel"
  if wait_title "$WINDOW" "Duoscope - $DOS_PICS"; then
    pass "the notice leaves the title after a few seconds"
  else
    fail "the notice stays in the title"
  fi

  press Down
  changed_from picker && pass "Down moves the highlight" || fail "Down left the screen unchanged"
  shoot moved
  xdotool click --window "$WINDOW" 4 2>/dev/null
  changed_from moved && pass "the mouse wheel moves the highlight" || fail "the mouse wheel left the screen unchanged"

  # Home, then "a" finds the file a.gif; ENTER views it.
  press Home a Return
  if wait_title "$WINDOW" "Duoscope - A.GIF"; then
    pass "viewing: the title names the picture"
  else
    fail "viewing: the title is not \"Duoscope - A.GIF\""
  fi
  sleep 0.3
  press ctrl+F5
  if wait_file "$PICS/duoscope-002.png"; then
    kind=$(png_kind "$PICS/duoscope-002.png")
    size=$(identify -format '%wx%h' "$PICS/duoscope-002.png" 2>/dev/null)
    if [ "$size" = 720x348 ] && [ "$kind" = "1 3" ]; then
      pass "Ctrl+F5 saved the page as a 720 x 348 one-bit PNG"
    else
      fail "Ctrl+F5 saved a $size PNG of bit depth and colour type $kind"
    fi
  else
    fail "Ctrl+F5 saved nothing"
  fi

  # Full screen asked for with no window manager to obey: the window keeps
  # its size, and the page is laid out for that size, not the screen's.
  press Escape
  wait_title "$WINDOW" "Duoscope - $DOS_PICS" || fail "ESC did not lead back to the picker"
  press alt+Return
  sleep 0.5
  shoot fullscreen
  same_picture fullscreen picker-sampled "Alt+Enter with no window manager: the window keeps its size and its picture"
  press alt+Return

  timeout 5 xdotool windowclose "$WINDOW" 2>/dev/null
  app_ends 0 "a window destroyed by another program"
  grep -q . "$WORK/app.err" && fail "stderr after windowclose: $(head -n 2 "$WORK/app.err")"
fi

# ---- A picture dropped on the picker ---------------------------------------------
DROP="$(cd "$BUILD_DIR" && pwd)/xdnd-drop"
if [ ! -x "$DROP" ]; then
  fail "no $DROP to drop a file with (build the target xdnd-drop)"
elif start_app; then
  wait_title "$WINDOW" "Duoscope - $DOS_PICS" || fail "the picker did not come up for the drop"
  if "$DROP" "$WINDOW" "$PICS/a.gif" && wait_title "$WINDOW" "Duoscope - A.GIF"; then
    pass "a file dropped on the picker is opened as if chosen"
  else
    fail "a file dropped on the picker was not opened (title \"$(xdotool getwindowname "$WINDOW")\")"
  fi
  press Escape
  wait_title "$WINDOW" "Duoscope - $DOS_PICS" || fail "ESC after the dropped picture did not lead to the picker"
  press Escape
  app_ends 0 "the dropped picture's run"
fi

# ---- A picture named on the command line -----------------------------------------
if start_app a.gif; then
  wait_title "$WINDOW" "Duoscope - A.GIF" && pass "PATH a file: it is opened at once" ||
    fail "PATH a file: the title is not \"Duoscope - A.GIF\""
  press Escape
  wait_title "$WINDOW" "Duoscope - $DOS_PICS" && pass "ESC leads to the picker of the file's folder" ||
    fail "ESC did not lead to the picker of $DOS_PICS"
  press Escape
  app_ends 0 "ESC in the picker"
fi

# ---- Fatal stops and GIF89a ----------------------------------------------------------
if start_app bad.gif; then
  sleep 1
  want="duoscope: $DOS_PICS\\BAD.GIF: not a GIF87a file."
  if kill -0 "$APP_PID" 2>/dev/null && [ "$(cat "$WORK/app.err")" = "$want" ]; then
    pass "a fatal stop keeps the window open and says on stderr: $want"
  else
    fail "a fatal stop: have stderr \"$(cat "$WORK/app.err")\", want \"$want\", and a window still open"
  fi
  shoot fatal || fail "the fatal stop's screen is blank"
  press space
  app_ends 1 "a key after the fatal stop"
fi

if start_app b89.gif; then
  sleep 1
  grep -q "not a GIF87a file" "$WORK/app.err" && pass "a GIF89a file without --gif89a is the system's own stop" ||
    fail "a GIF89a file without --gif89a: stderr \"$(cat "$WORK/app.err")\""
  timeout 5 xdotool windowclose "$WINDOW" 2>/dev/null
  app_ends 1 "closing the window after a fatal stop"
fi

if start_app b89.gif; then
  sleep 1
  timeout 5 xdotool windowkill "$WINDOW" 2>/dev/null
  app_ends 1 "the window's connection cut by another program after a fatal stop"
  if grep -q -- "--gif89a opens it" "$WORK/app.err"; then
    pass "a GIF89a file without --gif89a: stderr names the option ($(tail -n 1 "$WORK/app.err"))"
  else
    fail "a GIF89a file without --gif89a: stderr does not name --gif89a: $(cat "$WORK/app.err")"
  fi
fi

# No sound device here: the bell is silent, and nothing reaches stderr.
unset SDL_AUDIODRIVER
if start_app a.gif && wait_title "$WINDOW" "Duoscope - A.GIF"; then
  press z
  sleep 0.5
  press Escape Escape
  wait_app
  if [ "$STATUS" -eq 0 ] && [ ! -s "$WORK/app.err" ]; then
    pass "the bell without a sound device: silent, stderr empty"
  else
    fail "the bell without a sound device: status $STATUS, stderr: $(head -n 3 "$WORK/app.err")"
  fi
fi
export SDL_AUDIODRIVER=dummy

if start_app --gif89a b89.gif; then
  if wait_title "$WINDOW" "Duoscope - B89.GIF" && sleep 0.5 && [ ! -s "$WORK/app.err" ]; then
    pass "--gif89a opens a GIF89a file"
  else
    fail "--gif89a: stderr \"$(cat "$WORK/app.err")\""
  fi
  press Escape Escape
  app_ends 0 "--gif89a run"
fi

# ---- Phosphor and sizes ----------------------------------------------------------------
if start_app --phosphor green; then
  if shoot green && [ "$(identify -format '%[fx:mean.g>2*mean.r]' "$SHOTS/green.png")" = 1 ]; then
    pass "--phosphor green paints in green"
  else
    fail "--phosphor green: the window is not green"
  fi
  xdotool windowsize --sync "$WINDOW" 1000 700 2>/dev/null
  sleep 0.5
  if shoot resized && [ "$(identify -format '%wx%h' "$SHOTS/resized.png")" = 1000x700 ]; then
    pass "a window of 1000 x 700 (no whole multiple fits) is painted"
  else
    fail "a window of 1000 x 700 is not painted"
  fi
  # Made larger than any screen by another program (no window manager
  # keeps it to its largest size): sized back to 8192 x 8192, never a
  # surface of a gigabyte.
  xdotool windowsize "$WINDOW" 16000 16000 2>/dev/null
  sleep 1.5
  geometry=$(xdotool getwindowgeometry "$WINDOW" 2>/dev/null | sed -n 's/.*Geometry: //p')
  if [ "$geometry" = 8192x8192 ] && kill -0 "$APP_PID" 2>/dev/null; then
    pass "a window made 16000 x 16000 is sized back to 8192 x 8192"
  else
    fail "a window made 16000 x 16000 is $geometry"
  fi
  press Escape
  app_ends 0 "ESC"
fi

# Last, as it takes the display away: the X server lost while the window
# lingers after a fatal stop keeps status 1.
if start_app bad.gif; then
  sleep 1
  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
  app_ends 1 "the display lost after a fatal stop"
fi

finish "window test"
