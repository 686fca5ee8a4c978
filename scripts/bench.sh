#!/usr/bin/env bash
# Builds the loading benchmark (Release, in build-bench) and runs it: the
# viewer's loading path and giflib's decoder on the same pictures, in pixels
# per second, with a table of the ratios at the end. Extra arguments go to
# the benchmark, e.g. --benchmark_filter=720 or --benchmark_repetitions=5.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/need-packages.sh
need_packages cmake ninja-build g++ libbenchmark-dev libgif-dev
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUOSCOPE_BENCH=ON \
  -DDUOSCOPE_TESTS=OFF -DDUOSCOPE_WINDOW=OFF >/dev/null
cmake --build build-bench --target load_bench -j "$(build_jobs)"
exec build-bench/bench/load_bench "$@"
