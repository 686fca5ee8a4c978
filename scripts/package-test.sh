#!/usr/bin/env bash
# The package's CI test: builds a Release .deb with the window program, installs
# it with apt-get, runs the installed programs from their installed paths,
# checks the manual page, the desktop entry and the icons, then removes the
# package and checks that its files are gone.
#
#   scripts/package-test.sh [BUILD_DIR]     (default: build-package)
#
# Runs as root (it installs and removes the package duoscope). Every step is
# bounded by a timeout; each prints PASS or FAIL. The package is removed again
# on every way out once it was installed.
set -u
cd "$(dirname "$0")/.."
. scripts/need-packages.sh

BUILD_DIR=${1:-build-package}
FAILED=0
INSTALLED=0

pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; FAILED=1; }
stop() {
  echo "FAIL: $*"
  echo "FAIL: package test"
  exit 1
}

if [ "$(id -u)" -ne 0 ]; then
  stop "the package test installs a package: run it as root"
fi
need_packages cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libjpeg62-turbo-dev libwebp-dev libchafa-dev dpkg-dev desktop-file-utils man-db

WORK=$(mktemp -d)
cleanup() {
  if [ "$INSTALLED" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive timeout 300 apt-get remove -y -qq duoscope >/dev/null 2>&1
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# Builds share the machine: at most 8 jobs.
jobs=$(build_jobs)
[ "$jobs" -gt 8 ] && jobs=8

# -- Build the package.
if ! timeout 300 cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DDUOSCOPE_WINDOW=ON -DDUOSCOPE_TESTS=OFF >"$WORK/configure.log" 2>&1; then
  cat "$WORK/configure.log"
  stop "cmake could not configure $BUILD_DIR"
fi
if ! timeout 900 cmake --build "$BUILD_DIR" -j "$jobs" >"$WORK/build.log" 2>&1; then
  tail -n 40 "$WORK/build.log"
  stop "the Release build failed"
fi
pass "Release build with the window program in $BUILD_DIR"

rm -f "$BUILD_DIR"/duoscope_*.deb
if ! (cd "$BUILD_DIR" && timeout 300 cpack -G DEB) >"$WORK/cpack.log" 2>&1; then
  cat "$WORK/cpack.log"
  stop "cpack -G DEB failed"
fi
debs=("$BUILD_DIR"/duoscope_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  stop "cpack wrote no single duoscope_*.deb in $BUILD_DIR"
fi
DEB=$(basename "${debs[0]}")
depends=$(dpkg-deb -f "${debs[0]}" Depends)
missing=
# The C++ runtime is linked into the Release programs, so it is no dependency.
for lib in libsdl2 libpng libjpeg62-turbo libwebp libc6; do
  case "$depends" in *"$lib"*) ;; *) missing="$missing $lib" ;; esac
done
if [ -z "$missing" ]; then
  pass "$DEB depends on: $depends"
else
  fail "$DEB does not name$missing among its dependencies: $depends"
fi

# -- Install it as a user would.
if ! (cd "$BUILD_DIR" && DEBIAN_FRONTEND=noninteractive timeout 300 apt-get install -y "./$DEB") \
    >"$WORK/install.log" 2>&1; then
  cat "$WORK/install.log"
  stop "apt-get install ./$DEB failed"
fi
INSTALLED=1
if dpkg-query -W -f='${Status}' duoscope 2>/dev/null | grep -q "install ok installed"; then
  pass "apt-get installed $DEB"
else
  stop "apt-get ran, but dpkg does not list duoscope as installed"
fi
# The package's files, to check later that removing it takes them away.
dpkg-query -L duoscope | while read -r path; do [ -f "$path" ] && echo "$path"; done >"$WORK/files"

for program in /usr/bin/duoscope /usr/bin/duoscope-headless; do
  if [ -x "$program" ]; then pass "$program is installed"; else fail "$program is not installed"; fi
done

# -- duoscope --version needs no display.
env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 /usr/bin/duoscope --version \
  >"$WORK/version.out" 2>"$WORK/version.err" </dev/null
status=$?
first=$(head -n 1 "$WORK/version.out")
if [ "$status" -eq 0 ] && [ "$first" = "duoscope 1.31" ]; then
  pass "duoscope --version: $first"
else
  fail "duoscope --version: have status $status and \"$first\", want status 0 and \"duoscope 1.31\" ($(head -n 1 "$WORK/version.err"))"
fi

# -- The headless runner views an installed sample and saves the screen.
SAMPLES=/usr/share/duoscope/samples
mkdir -p "$WORK/out"
echo 'END ENTER @snap s @png s ESC ESC' |
  timeout 60 /usr/bin/duoscope-headless --dir "$SAMPLES" --out "$WORK/out" - \
    >"$WORK/transcript" 2>"$WORK/headless.err"
status=$?
last=$(tail -n 1 "$WORK/transcript")
header=$(head -c 11 "$WORK/out/s.pbm" 2>/dev/null | tr '\n' ' ')
signature=$(head -c 4 "$WORK/out/s.png" 2>/dev/null | tail -c 3)
if [ "$status" -eq 0 ] && [ "$last" = "exit 0" ] && [ "$header" = "P4 720 348 " ] && [ "$signature" = "PNG" ]; then
  pass "duoscope-headless viewed the last sample of $SAMPLES: transcript ends \"exit 0\", s.pbm and s.png written"
else
  fail "duoscope-headless on $SAMPLES: have status $status, last line \"$last\", s.pbm header \"$header\", s.png signature \"$signature\""
  cat "$WORK/transcript" "$WORK/headless.err"
fi

# -- The manual page is found and renders without warnings.
page=$(timeout 10 man -w duoscope 2>/dev/null)
if [ "$page" = /usr/share/man/man1/duoscope.1.gz ]; then
  pass "man -w duoscope finds $page"
else
  fail "man -w duoscope: have \"$page\", want /usr/share/man/man1/duoscope.1.gz"
fi
MANWIDTH=80 LC_ALL=C.UTF-8 timeout 30 man --warnings -l /usr/share/man/man1/duoscope.1.gz \
  >"$WORK/man.out" 2>"$WORK/man.err"
status=$?
if [ "$status" -eq 0 ] && [ ! -s "$WORK/man.err" ] && grep -q 'duoscope-headless' "$WORK/man.out"; then
  pass "man --warnings -l renders the page ($(wc -l <"$WORK/man.out") lines) without warnings"
else
  fail "man --warnings -l: status $status, warnings:"
  cat "$WORK/man.err"
fi

# -- The desktop entry and its icons.
ENTRY=/usr/share/applications/duoscope.desktop
if [ ! -f "$ENTRY" ]; then
  fail "$ENTRY is not installed"
elif timeout 10 desktop-file-validate "$ENTRY" >"$WORK/validate.out" 2>&1 && [ ! -s "$WORK/validate.out" ]; then
  pass "desktop-file-validate $ENTRY: no complaints"
else
  fail "desktop-file-validate $ENTRY:"
  cat "$WORK/validate.out"
fi
# The PNG header's width and height, big endian at bytes 16..23.
png_size() {
  od -An -tu1 -j16 -N8 "$1" 2>/dev/null |
    awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
}
for size in 48 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/duoscope.png
  have=$(png_size "$icon")
  if [ "$have" = "${size}x${size}" ]; then
    pass "icon $icon is ${have}"
  else
    fail "icon $icon: have \"$have\", want ${size}x${size}"
  fi
done

# -- Remove the package; its files go with it.
if DEBIAN_FRONTEND=noninteractive timeout 300 apt-get remove -y duoscope >"$WORK/remove.log" 2>&1; then
  INSTALLED=0
  if dpkg-query -W -f='${Status}' duoscope 2>/dev/null | grep -q "install ok installed"; then
    fail "apt-get remove ran, but duoscope is still installed"
  else
    left=0
    while read -r path; do
      if [ -e "$path" ]; then
        echo "  still there: $path"
        left=$((left + 1))
      fi
    done <"$WORK/files"
    if [ "$left" -eq 0 ] && [ -s "$WORK/files" ]; then
      pass "apt-get remove duoscope took away all $(wc -l <"$WORK/files") of its files"
    else
      fail "after apt-get remove, $left of the package's files are still there"
    fi
  fi
else
  cat "$WORK/remove.log"
  fail "apt-get remove -y duoscope failed"
fi

if [ "$FAILED" -ne 0 ]; then
  echo "FAIL: package test"
  exit 1
fi
echo "PASS: package test"
