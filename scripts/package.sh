#!/usr/bin/env bash
# Builds the Debian package of Duoscope from the Release build with the
# window and the terminal (the preset "package"):
# build-release/duoscope_<version>_<arch>.deb. Its dependencies are read off
# the programs by dpkg-shlibdeps (dpkg-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
need_packages $DUOSCOPE_BUILD_PACKAGES $DUOSCOPE_WINDOW_PACKAGES dpkg-dev file
configure package
build package
rm -f build-release/duoscope_*.deb
(cd build-release && cpack -G DEB >/dev/null)
ls build-release/duoscope_*.deb
