#!/usr/bin/env bash
# Builds Duoscope and starts it in a window on the sample pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/need-packages.sh
need_packages cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libjpeg62-turbo-dev libwebp-dev libglib2.0-dev libchafa-dev libgtest-dev
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUOSCOPE_WINDOW=ON >/dev/null
cmake --build build --target duoscope -j "$(build_jobs)"
cd samples
exec ../build/duoscope
