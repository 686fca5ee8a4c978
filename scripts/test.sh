#!/usr/bin/env bash
# Builds Duoscope with its tests and runs them. Pass a build folder and extra
# CMake options to build another flavour, e.g. the sanitizer build:
#   scripts/test.sh build-asan -DDUOSCOPE_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/need-packages.sh
need_packages cmake ninja-build g++ pkg-config libpng-dev libjpeg62-turbo-dev libwebp-dev libglib2.0-dev libchafa-dev libgtest-dev
builddir="${1:-build}"
shift || true
cmake -S . -B "$builddir" -G Ninja -DDUOSCOPE_WINDOW=OFF "$@" >/dev/null
cmake --build "$builddir" -j "$(build_jobs)"
cd "$builddir"
ctest --output-on-failure -j "$(build_jobs)"
