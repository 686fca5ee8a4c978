# Sourced by the set-up scripts: makes sure the Debian packages named in
# "$@" are installed. As root it installs what is missing with apt-get;
# otherwise it prints the one apt-get line to run and stops.

# Every package a build needs, each named directly, as a brand-new Debian
# system has none of them. libchafa-dev does not bring libglib2.0-dev,
# though chafa's pkg-config file asks for glib-2.0. libpng, libjpeg-turbo
# and libwebp read the picture formats; libchafa draws the terminal.
DUOSCOPE_BUILD_PACKAGES="cmake ninja-build g++ pkg-config libpng-dev libjpeg62-turbo-dev libwebp-dev libchafa-dev libglib2.0-dev"
# The window: SDL2 and Xlib.
DUOSCOPE_WINDOW_PACKAGES="libsdl2-dev libx11-dev"
DUOSCOPE_TEST_PACKAGES="libgtest-dev"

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

# configure BUILD_DIR CMAKE_OPTIONS...: configures a build quietly; when
# CMake stops, its whole message is shown (the package it found missing).
configure() {
  local builddir=$1 log
  shift
  log=$(cmake -S . -B "$builddir" -G Ninja "$@" 2>&1) || {
    echo "$log" >&2
    echo "cmake could not configure $builddir" >&2
    exit 1
  }
}

build_jobs() {
  nproc 2>/dev/null || echo 2
}
