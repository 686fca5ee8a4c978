#!/usr/bin/env bash
# The README's set-up proven on a brand-new Debian system, in minimal Debian
# bookworm roots made with debootstrap:
#
# 1. In a fresh root, a clone of this checkout runs the README's two set-up
#    commands exactly as written: the tests pass, and the run command opens
#    the window on the samples (Xvfb on this machine, its socket folder bound
#    into the root; the window found by its title and closed by xdotool:
#    status 0). The .deb is then built there as the README's Install section
#    says, and lintian looks at it.
# 2. The .deb goes into a second fresh root that has nothing else and is
#    installed with apt-get, so that its Depends alone must bring every
#    library: --version, a headless session on the installed samples, the
#    terminal in a pseudo-terminal (libchafa and GLib from the Depends), the
#    window on X, the window on Wayland (weston nested in Xvfb, its socket
#    folder bound into the root, DISPLAY unset: EGL, OpenGL ES and Mesa's
#    drivers from the Depends), the desktop entry's own command on a GIF89a file, the manual
#    pages (man-db installed first), AppStream and desktop-file checks; then
#    apt-get remove --purge must leave no file of the package behind.
#
#   scripts/fresh-system-test.sh
#
# Runs as root. The roots live under a scratch folder and are always
# unmounted and removed on the way out, after a failure or a signal too. A
# pristine root (nothing installed in it yet) is kept as a tarball in
# $DUOSCOPE_ROOT_CACHE (default /var/cache/duoscope/fresh-roots) for a week;
# a root that has had packages installed is never reused.
set -u
cd "$(dirname "$0")/.."
SOURCE=$PWD
. scripts/lib.sh

if [ "$(id -u)" -ne 0 ]; then
  echo "FAIL: the fresh-system test makes Debian roots: run it as root"
  exit 1
fi
need_packages debootstrap xvfb xdotool lintian appstream desktop-file-utils git weston imagemagick

SUITE=bookworm
CACHE=${DUOSCOPE_ROOT_CACHE:-/var/cache/duoscope/fresh-roots}
MOUNTS=()   # mount points, in the order they were made
ROOTS=()    # root folders to remove
APP_PID=

# Everything started inside a root is ended, every bind undone (the last
# first) and every root removed, staying on its own file system.
cleanup() {
  local root pid i
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  for root in "${ROOTS[@]}"; do
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
      [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null
    done
  done
  for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do
    umount "${MOUNTS[$i]}" 2>/dev/null || umount -l "${MOUNTS[$i]}" 2>/dev/null
  done
  MOUNTS=()
  for root in "${ROOTS[@]}"; do
    rm -rf --one-file-system "$root"
  done
  ROOTS=()
}
scratch_folder /var/tmp/duoscope-fresh.XXXXXX
WORK=$SCRATCH
# After the scratch folder's removal is registered, so that it runs first:
# the roots inside it are unmounted before anything is removed.
at_exit cleanup

# The Debian mirror this machine's apt uses, read off its own sources: the
# first URI that serves the suite.
host_mirror() {
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk -v suite="$SUITE" '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i == suite) { u = $(i - 1); sub(/^\[.*\]$/, "", u); if (u != "") print u } }'
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk -v suite="$SUITE" 'BEGIN { RS = ""; FS = "\n" }
        { uri = ""; ok = 0
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^URIs:/) { split($i, a, /[ \t]+/); uri = a[2] }
            if ($i ~ /^Suites:/) { n = split($i, s, /[ \t]+/); for (j = 2; j <= n; j++) if (s[j] == suite) ok = 1 }
          }
          if (ok && uri != "") print uri }' "$f"
    done
  } | head -n 1
}

# A pristine root as a tarball (TARBALL): the cached one while it is young,
# else made now with debootstrap.
pristine_tarball() {
  TARBALL="$CACHE/$SUITE-minbase.tar"
  if [ -s "$TARBALL" ] && [ -n "$(find "$TARBALL" -mtime -7 2>/dev/null)" ]; then
    return 0
  fi
  local mirror
  mirror=$(host_mirror)
  [ -n "$mirror" ] || stop "no Debian mirror for $SUITE in this machine's apt sources"
  local root="$WORK/pristine"
  ROOTS+=("$root")
  if ! timeout 900 debootstrap --variant=minbase "$SUITE" "$root" "$mirror" >"$WORK/debootstrap.log" 2>&1; then
    tail -n 20 "$WORK/debootstrap.log" >&2
    stop "debootstrap --variant=minbase $SUITE failed"
  fi
  mkdir -p "$CACHE"
  tar -C "$root" -cf "$TARBALL.new" . && mv "$TARBALL.new" "$TARBALL"
  rm -rf --one-file-system "$root"
}

# make_root NAME: a fresh root (ROOT) from the pristine tarball, with this
# machine's apt sources, apt configuration and name resolution copied in,
# and /proc, /dev, /dev/pts, /sys and the X socket folder bound.
make_root() {
  local root="$WORK/$1"
  ROOT=$root
  mkdir -p "$root"
  ROOTS+=("$root")
  tar -C "$root" -xf "$TARBALL" || stop "cannot unpack the pristine root"
  rm -f "$root/etc/apt/sources.list"
  cp -a /etc/apt/sources.list "$root/etc/apt/" 2>/dev/null
  local part
  for part in sources.list.d apt.conf.d preferences.d auth.conf.d trusted.gpg.d keyrings; do
    [ -d "/etc/apt/$part" ] && mkdir -p "$root/etc/apt/$part" && cp -a "/etc/apt/$part/." "$root/etc/apt/$part/"
  done
  rm -f "$root/etc/resolv.conf"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  mkdir -p "$root/tmp/.X11-unix"
  local point
  for point in proc dev dev/pts sys tmp/.X11-unix; do
    mount --bind "/$point" "$root/$point" || stop "cannot bind /$point into $root"
    MOUNTS+=("$root/$point")
  done
}

# in_root ROOT COMMAND...: a login-like shell in the root, with nothing of
# this machine's environment but the display.
in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb DISPLAY="${DISPLAY:-}" SDL_AUDIODRIVER=dummy /bin/bash -c "$*"
}

# run_window ROOT LABEL COMMAND TITLE: starts COMMAND in the root, waits for
# a window whose title is TITLE, closes it as another program would and
# expects status 0.
run_window() {
  local root=$1 label=$2 command=$3 title=$4
  in_root "$root" "$command" </dev/null >"$WORK/window.out" 2>"$WORK/window.err" &
  APP_PID=$!
  local window
  window=$(timeout 900 xdotool search --sync --name "^$title\$" 2>/dev/null | head -n 1)
  if [ -z "$window" ]; then
    fail "$label: no window titled \"$title\""
    tail -n 20 "$WORK/window.out" "$WORK/window.err"
    kill "$APP_PID" 2>/dev/null
    APP_PID=
    return
  fi
  sleep 0.5
  timeout 10 xdotool windowclose "$window" 2>/dev/null
  wait_exit "$APP_PID" 100
  local status=$STATUS
  APP_PID=
  local shown=${title//\\\\/\\}
  if [ "$status" -eq 0 ]; then
    pass "$label: the window \"$shown\" opened, and closing it ended with status 0"
  else
    fail "$label: closing the window \"$shown\" ended with status $status"
    tail -n 5 "$WORK/window.err"
  fi
}

# The README's commands, exactly as it writes them in its set-up section.
readme_command() {
  awk -v want="$1" '/^## Set-up on a fresh machine/ { on = 1; next } /^## / { on = 0 }
    on && /^    bash scripts\// { n++; if (n == want) { sub(/^    /, ""); print; exit } }' "$SOURCE/README.md"
}
RUN_COMMAND=$(readme_command 1)
TEST_COMMAND=$(readme_command 2)
[ -n "$RUN_COMMAND" ] && [ -n "$TEST_COMMAND" ] || stop "the README's set-up section has no two commands"
PACKAGE_COMMAND=$(awk '/^## Install/ { on = 1; next } /^## / { on = 0 } on && /^    bash scripts\// { sub(/^    /, ""); print; exit }' "$SOURCE/README.md")
[ -n "$PACKAGE_COMMAND" ] || stop "the README's Install section has no command that builds the package"

start_display "$WORK" 1920x1200
pristine_tarball
pass "a pristine $SUITE root ($(du -h "$TARBALL" | cut -f1) as a tarball)"

# ---- 1. The README's set-up on a brand-new system ------------------------------
make_root first
ROOT1=$ROOT
git clone -q "$SOURCE" "$ROOT1/root/duoscope" || stop "cannot clone $SOURCE into the root"

if in_root "$ROOT1" "cd /root/duoscope && $TEST_COMMAND" </dev/null >"$WORK/test.log" 2>&1; then
  pass "README: \"$TEST_COMMAND\" passes ($(grep -E 'tests passed' "$WORK/test.log" | tail -n 1))"
else
  tail -n 40 "$WORK/test.log"
  fail "README: \"$TEST_COMMAND\" fails on a brand-new system"
fi

run_window "$ROOT1" "README: \"$RUN_COMMAND\"" "cd /root/duoscope && $RUN_COMMAND" \
  'Duoscope - C:\\ROOT\\DUOSCOPE\\SAMPLES'

if in_root "$ROOT1" "cd /root/duoscope && $PACKAGE_COMMAND" </dev/null >"$WORK/package.log" 2>&1; then
  pass "README: \"$PACKAGE_COMMAND\" builds the package"
else
  tail -n 40 "$WORK/package.log"
  stop "README: \"$PACKAGE_COMMAND\" fails on a brand-new system"
fi
debs=("$ROOT1"/root/duoscope/build-release/duoscope_*.deb)
[ -f "${debs[0]}" ] || stop "no duoscope_*.deb in build-release"
DEB=$(basename "${debs[0]}")
cp "${debs[0]}" "$WORK/$DEB"
pass "$DEB depends on: $(dpkg-deb -f "$WORK/$DEB" Depends)"
# The C++ runtime is Debian's shared one, as for every C++ program there:
# the package depends on it and no program carries a copy of its own.
depends=$(dpkg-deb -f "$WORK/$DEB" Depends)
if grep -q "libstdc++6" <<<"$depends" && grep -q "libgcc-s1" <<<"$depends"; then
  pass "the package depends on the shared C++ runtime (libstdc++6, libgcc-s1)"
else
  fail "the package does not depend on libstdc++6 and libgcc-s1: $depends"
fi
dpkg-deb -x "$WORK/$DEB" "$WORK/unpacked"
for program in duoscope duoscope-headless; do
  needed=$(readelf -d "$WORK/unpacked/usr/bin/$program")
  if grep -q "NEEDED.*\[libstdc++.so.6\]" <<<"$needed" && grep -q "NEEDED.*\[libgcc_s.so.1\]" <<<"$needed"; then
    pass "$program uses the shared libstdc++ and carries none of its own"
  else
    fail "$program carries a static C++ runtime"
  fi
done
# The picture libraries are loaded with dlopen, so the package names them
# itself; a JPEG and a WebP picture made here are viewed in the second root.
if in_root "$ROOT1" "cd /root/duoscope && cmake --build --preset package --target make-format-pictures >/dev/null &&
    mkdir -p /root/pictures && build-release/make-format-pictures /root/pictures" </dev/null >"$WORK/pictures.log" 2>&1; then
  mkdir -p "$WORK/pictures"
  cp "$ROOT1/root/pictures/jpeg-baseline.jpg" "$ROOT1/root/pictures/webp-lossy.webp" "$WORK/pictures/"
else
  tail -n 20 "$WORK/pictures.log"
  stop "make-format-pictures failed"
fi

lintian --tag-display-limit 0 "$WORK/$DEB" >"$WORK/lintian.out" 2>&1
if grep -Eq '^[EW]: ' "$WORK/lintian.out"; then
  fail "lintian finds errors or warnings in $DEB:"
  grep -E '^[EW]: ' "$WORK/lintian.out"
else
  pass "lintian: no error and no warning in $DEB"
fi

# The first root has had packages installed: it goes now.
for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do umount "${MOUNTS[$i]}" || umount -l "${MOUNTS[$i]}"; done
MOUNTS=()
rm -rf --one-file-system "$ROOT1"

# ---- 2. The package alone on another brand-new system ---------------------------
make_root second
ROOT2=$ROOT
cp "$WORK/$DEB" "$ROOT2/tmp/$DEB"
if in_root "$ROOT2" "export DEBIAN_FRONTEND=noninteractive; apt-get -o DPkg::Lock::Timeout=300 update -qq &&
    apt-get -o DPkg::Lock::Timeout=300 install -y -qq /tmp/$DEB" </dev/null >"$WORK/install.log" 2>&1; then
  pass "apt-get install ./$DEB in a root that had nothing else"
else
  tail -n 20 "$WORK/install.log"
  stop "apt-get install ./$DEB failed"
fi
in_root "$ROOT2" "dpkg-query -L duoscope" | while read -r path; do
  [ -f "$ROOT2$path" ] || [ -L "$ROOT2$path" ] && echo "$path"
done >"$WORK/files"

version=$(in_root "$ROOT2" "duoscope --version" </dev/null 2>&1 | head -n 1)
[ "$version" = "duoscope 1.31" ] && pass "duoscope --version: $version" || fail "duoscope --version: \"$version\""

SAMPLES=/usr/share/duoscope/samples
transcript=$(echo 'END ENTER @snap s @png s ESC ESC' |
  in_root "$ROOT2" "mkdir -p /tmp/out && duoscope-headless --dir $SAMPLES --out /tmp/out -" 2>&1)
header=$(head -c 11 "$ROOT2/tmp/out/s.pbm" 2>/dev/null | tr '\n' ' ')
if [ "$(echo "$transcript" | tail -n 1)" = "exit 0" ] && [ "$header" = "P4 720 348 " ] && [ -s "$ROOT2/tmp/out/s.png" ]; then
  pass "duoscope-headless viewed the last sample of $SAMPLES and saved it"
else
  fail "duoscope-headless on $SAMPLES: transcript \"$transcript\", s.pbm header \"$header\""
fi

# Each picture alone in a folder: DOWN ENTER views it (libjpeg, libwebp),
# @png saves it (libpng), all loaded from the package's dependencies.
for picture in "$WORK"/pictures/*; do
  name=$(basename "$picture")
  mkdir -p "$ROOT2/tmp/formats/$name" && cp "$picture" "$ROOT2/tmp/formats/$name/"
  transcript=$(echo 'DOWN ENTER @store held @png shown ESC ESC' |
    in_root "$ROOT2" "cd /tmp/formats/$name && duoscope-headless --all-formats --out . -" 2>&1)
  if [ "$transcript" = "$(printf 'snap held\nsnap shown\nexit 0')" ] && [ -s "$ROOT2/tmp/formats/$name/held.pgm" ] &&
    [ -s "$ROOT2/tmp/formats/$name/shown.png" ]; then
    pass "duoscope-headless --all-formats viewed $name and saved it as PNG"
  else
    fail "duoscope-headless --all-formats on $name: transcript \"$transcript\""
  fi
done

# The terminal with the package's Depends alone (libchafa and GLib, loaded
# when the terminal is first opened): duoscope in the pseudo-terminal
# script(1) makes, ESC typed once the picker is drawn, status 0 after the
# goodbye.
rm -f "$WORK/keys"
mkfifo "$WORK/keys"
in_root "$ROOT2" "TERM=xterm-256color script -qfec 'duoscope --terminal=symbols $SAMPLES' /dev/null" \
  <"$WORK/keys" >"$WORK/terminal.out" 2>&1 &
APP_PID=$!
exec 7>"$WORK/keys"  # held open until the end, so that script never reads the end of its input
for _ in $(seq 300); do
  grep -q 'F10:Drive' "$WORK/terminal.out" && break
  kill -0 "$APP_PID" 2>/dev/null || break
  sleep 0.1
done
(trap '' PIPE; printf '\033' >&7) 2>/dev/null  # a program already ended is no reason to stop here
wait_exit "$APP_PID" 100
APP_PID=
exec 7>&-
if [ "$STATUS" -eq 0 ] && grep -q 'F10:Drive' "$WORK/terminal.out" && grep -q 'Goodbye from DUOSCOPE' "$WORK/terminal.out"; then
  pass "the installed duoscope --terminal=symbols drew the picker in a pseudo-terminal, ESC ended it with status 0"
else
  fail "the installed duoscope --terminal=symbols: status $STATUS, output: $(tr -d '\033' <"$WORK/terminal.out" | tail -c 300)"
fi

run_window "$ROOT2" "the installed duoscope" "duoscope $SAMPLES" 'Duoscope - C:\\USR\\SHARE\\DUOSCOPE\\SAMPLES'

# The window on Wayland with the package's Depends alone: EGL, OpenGL ES
# and Mesa's drivers (here its software rasteriser, as there is no GPU).
missing=""
for pkg in libegl1 libegl-mesa0 libgles2 libgl1-mesa-dri; do
  in_root "$ROOT2" "dpkg-query -W -f='\${Status}' $pkg 2>/dev/null" | grep -q "install ok installed" || missing+=" $pkg"
done
[ -z "$missing" ] && pass "the package's Depends brought libegl1, libegl-mesa0, libgles2 and libgl1-mesa-dri" ||
  fail "the package's Depends did not bring:$missing"
start_weston "$WORK/weston" 1
mkdir -p "$ROOT2/run/wayland"
mount --bind "$XDG_RUNTIME_DIR" "$ROOT2/run/wayland" || stop "cannot bind weston's socket folder into $ROOT2"
MOUNTS+=("$ROOT2/run/wayland")
chroot "$ROOT2" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 TERM=dumb XDG_RUNTIME_DIR=/run/wayland WAYLAND_DISPLAY="$WAYLAND_DISPLAY" SDL_AUDIODRIVER=dummy \
  duoscope "$SAMPLES" </dev/null >"$WORK/wayland.out" 2>"$WORK/wayland.err" &
APP_PID=$!
if weston_wait_title 'Duoscope - C:\USR\SHARE\DUOSCOPE\SAMPLES' 300 && weston_wait_keyboard 300; then
  sleep 0.5
  weston_park_pointer
  window_shot "$WESTON_WINDOW" "png:$WORK/wayland.png"
  # The share of weston's output that is not its background: the window.
  shown=$(convert "$WORK/wayland.png" -fill white +opaque "#204060" -fill black -opaque "#204060" \
    -format '%[fx:round(100*mean)]' info: 2>/dev/null)
  weston_focus
  timeout 5 xdotool key Escape 2>/dev/null
  wait_exit "$APP_PID" 100
  if [ "$STATUS" -eq 0 ] && [ "${shown:-0}" -ge 50 ] && [ ! -s "$WORK/wayland.err" ]; then
    pass "the installed duoscope on Wayland without X: its window fills ${shown} % of weston's output, ESC ends with 0, stderr empty"
  else
    fail "the installed duoscope on Wayland: status $STATUS, ${shown:-0} % of the output shown, stderr: $(head -n 3 "$WORK/wayland.err")"
  fi
else
  fail "the installed duoscope on Wayland: no window in weston"
  tail -n 5 "$WORK/wayland.err"
  kill "$APP_PID" 2>/dev/null
fi
APP_PID=
kill "$WESTON_PID" 2>/dev/null
wait "$WESTON_PID" 2>/dev/null

# The desktop entry's own command, as a file manager runs it, on a GIF89a
# file: the Exec line with %f the file's path.
ENTRY=/usr/share/applications/duoscope.desktop
mkdir -p "$ROOT2/tmp/pics"
{ printf 'GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff'
  printf '\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b'; } >"$ROOT2/tmp/pics/new.gif"
exec_line=$(sed -n 's/^Exec=//p' "$ROOT2$ENTRY" | head -n 1)
run_window "$ROOT2" "the desktop entry (Exec=$exec_line)" "${exec_line//%f//tmp/pics/new.gif}" 'Duoscope - NEW.GIF'

if desktop-file-validate "$ROOT2$ENTRY" >"$WORK/validate.out" 2>&1 && [ ! -s "$WORK/validate.out" ]; then
  pass "desktop-file-validate $ENTRY: no complaints"
else
  fail "desktop-file-validate $ENTRY: $(cat "$WORK/validate.out")"
fi
for metainfo in "$ROOT2"/usr/share/metainfo/*.metainfo.xml; do
  if appstreamcli validate --no-net "$metainfo" >"$WORK/appstream.out" 2>&1; then
    pass "appstreamcli validate --no-net ${metainfo#"$ROOT2"}: $(tail -n 1 "$WORK/appstream.out")"
  else
    fail "appstreamcli validate --no-net ${metainfo#"$ROOT2"}:"
    cat "$WORK/appstream.out"
  fi
done
for size in 48 128 256; do
  icon="$ROOT2/usr/share/icons/hicolor/${size}x${size}/apps/duoscope.png"
  have=$(od -An -tu1 -j16 -N8 "$icon" 2>/dev/null |
    awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }')
  [ "$have" = "${size}x${size}" ] && pass "icon ${size}x${size}" || fail "icon $icon: have \"$have\""
done

if in_root "$ROOT2" "DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq man-db" \
    </dev/null >"$WORK/man-db.log" 2>&1; then
  for page in duoscope duoscope-headless; do
    in_root "$ROOT2" "MANWIDTH=80 man --warnings $page" </dev/null >"$WORK/man.out" 2>"$WORK/man.err"
    if [ -s "$WORK/man.out" ] && [ ! -s "$WORK/man.err" ] && grep -q 'duoscope-headless' "$WORK/man.out"; then
      pass "man $page: $(wc -l <"$WORK/man.out") lines, no warnings"
    else
      fail "man $page: $(head -n 3 "$WORK/man.err")"
    fi
  done
else
  tail -n 5 "$WORK/man-db.log"
  fail "apt-get install man-db failed"
fi

if in_root "$ROOT2" "DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 remove --purge -y -qq duoscope" \
    </dev/null >"$WORK/remove.log" 2>&1; then
  left=0
  while read -r path; do
    if [ -e "$ROOT2$path" ] || [ -L "$ROOT2$path" ]; then
      echo "  still there: $path"
      left=$((left + 1))
    fi
  done <"$WORK/files"
  if [ "$left" -eq 0 ] && [ -s "$WORK/files" ]; then
    pass "apt-get remove --purge duoscope took away all $(wc -l <"$WORK/files") of its files"
  else
    fail "after apt-get remove --purge, $left of the package's files are still there"
  fi
else
  tail -n 5 "$WORK/remove.log"
  fail "apt-get remove --purge duoscope failed"
fi

finish "fresh-system test"
