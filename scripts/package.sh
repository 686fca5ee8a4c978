#!/usr/bin/env bash
# Builds the Debian package of Duoscope from a Release build with the window
# and the terminal: build-release/duoscope_<version>_<arch>.deb. Its
# dependencies are read off the programs by dpkg-shlibdeps (dpkg-dev).
#
#   bash scripts/package.sh [BUILD_DIR]     (default: build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/need-packages.sh
need_packages $DUOSCOPE_BUILD_PACKAGES $DUOSCOPE_WINDOW_PACKAGES dpkg-dev file
builddir="${1:-build-release}"
configure "$builddir" -DCMAKE_BUILD_TYPE=Release -DDUOSCOPE_WINDOW=ON -DDUOSCOPE_TESTS=OFF
cmake --build "$builddir" -j "$(build_jobs)"
rm -f "$builddir"/duoscope_*.deb
(cd "$builddir" && cpack -G DEB >/dev/null)
ls "$builddir"/duoscope_*.deb
