#!/usr/bin/env bash
# Builds the loading fuzzer with clang in build-fuzz and runs it for SECONDS
# (default 120) from the sample pictures and the test corpus:
#   scripts/fuzz.sh [SECONDS]
# The corpus grows in build-fuzz/fuzz-work, never in the repo. Every crash,
# timeout or out-of-memory input is copied into fuzz/regressions/ and the
# script then exits non-zero. FUZZ_JOBS sets the number of fuzzing processes
# (default: the number of processors, at most 8).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/need-packages.sh
need_packages cmake ninja-build clang libclang-rt-14-dev libpng-dev

seconds="${1:-120}"
jobs="${FUZZ_JOBS:-$(build_jobs)}"
[ "$jobs" -gt 8 ] && jobs=8

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDUOSCOPE_FUZZ=ON -DDUOSCOPE_TESTS=OFF -DDUOSCOPE_WINDOW=OFF -DDUOSCOPE_TERMINAL=OFF >/dev/null
cmake --build build-fuzz --target load_fuzzer -j "$(build_jobs)"

work="$PWD/build-fuzz/fuzz-work"
corpus="$work/corpus"
findings="$work/findings"
rm -rf "$findings"
mkdir -p "$corpus" "$findings"
# The fuzzer's scratch folders (its picture file, libFuzzer's fork files) go
# into one folder of this run's own, a short path, removed at the end: the
# processes still running when time is up leave theirs behind.
scratch=$(mktemp -d /tmp/dfXXXXXX)
trap 'rm -rf "$scratch"' EXIT
shopt -s nullglob
seeds=(samples/*.gif tests/fixtures/corpus/*.gif)
[ ${#seeds[@]} -gt 0 ] && cp "${seeds[@]}" "$corpus/"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}:halt_on_error=1"
echo "fuzzing the loader for $seconds s with $jobs processes, seeds: ${#seeds[@]}"
status=0
TMPDIR="$scratch" build-fuzz/fuzz/load_fuzzer -fork="$jobs" -max_total_time="$seconds" -max_len=65536 \
  -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 \
  "$corpus" >"$work/fuzz.log" 2>&1 || status=$?
grep -E "^#[0-9]+: cov|INFO: fuzzed|stat::|DONE|ERROR|==ERROR|SUMMARY" "$work/fuzz.log" | tail -n 30 || true

found=0
for input in "$findings"/crash-* "$findings"/timeout-* "$findings"/oom-* "$findings"/leak-*; do
  cp "$input" fuzz/regressions/
  echo "finding kept: fuzz/regressions/$(basename "$input")"
  found=$((found + 1))
done
if [ "$found" -gt 0 ] || [ "$status" -ne 0 ]; then
  echo "FAIL: the loading fuzzer found $found input(s) (status $status); log in $work/fuzz.log" >&2
  exit 1
fi
echo "PASS: no crash, timeout or out-of-memory input in $seconds s"
