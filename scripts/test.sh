#!/usr/bin/env bash
# Builds Duoscope with its tests and runs them. Pass a build folder and extra
# CMake options to build another flavour, e.g. the sanitizer build:
#   scripts/test.sh build-asan -DDUOSCOPE_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/need-packages.sh
need_packages $DUOSCOPE_BUILD_PACKAGES $DUOSCOPE_TEST_PACKAGES
builddir="${1:-build}"
shift || true
configure "$builddir" -DDUOSCOPE_WINDOW=OFF "$@"
cmake --build "$builddir" -j "$(build_jobs)"
cd "$builddir"
ctest --output-on-failure -j "$(build_jobs)"
