#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and runs them, each with its
# table at the end: load_bench (the loading path beside giflib), redraw_bench
# (every display mode at three cell sizes beside clearing the picture area),
# tools_bench (scroll step, histogram, reduce, mirror, beside the clear),
# scale_bench (the window's frame scaled to several sizes, beside composing
# it) and listing_bench (the picker's first screen of a folder of 10,000
# names).
#   scripts/bench.sh                          all five, one after the other
#   scripts/bench.sh redraw tools             only those (load, redraw, tools, scale, listing)
#   scripts/bench.sh load --benchmark_filter=720 --benchmark_repetitions=5
# Arguments after the names go to every benchmark run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

names=()
while [ $# -gt 0 ]; do
  case "$1" in
    load | redraw | tools | scale | listing) names+=("$1"); shift ;;
    *) break ;;
  esac
done
[ ${#names[@]} -eq 0 ] && names=(load redraw tools scale listing)

packages=($DUOSCOPE_BUILD_PACKAGES libbenchmark-dev)
targets=()
for name in "${names[@]}"; do
  targets+=("${name}_bench")
  [ "$name" = load ] && packages+=(libgif-dev)
done

need_packages "${packages[@]}"
# Scratch files (the loading benchmark's picture) go into a folder of the
# build's own unless TMPDIR names another: where other programs keep
# changing /tmp, the file layer would list it again at every open.
mkdir -p build-bench/scratch
export TMPDIR="${TMPDIR:-$PWD/build-bench/scratch}"
configure bench
build bench "${targets[@]}"
for target in "${targets[@]}"; do
  echo
  echo "==== $target"
  build-bench/bench/"$target" "$@"
done
