#!/usr/bin/env bash
# Builds the loading fuzzers with clang in build-fuzz and runs them for
# SECONDS in all (default 120), one after the other: the GIF reader
# (load_fuzzer) for two fifths of the time, the readers of PNG, JPEG, WebP
# and BMP (--all-formats) and the EXIF orientation parser for the rest, in
# equal parts:
#   scripts/fuzz.sh [SECONDS]
# Seeds: the sample pictures and the test corpus for GIF; for the others a
# file of every kind made by make-format-pictures (the phone-style files of
# every orientation among them, and the phones' EXIF blocks for the EXIF
# parser), and the test pictures Debian's packages ship (libpng's
# pngtest.png). The corpora grow in
# build-fuzz/fuzz-work, never in the repo. Every crash, timeout or
# out-of-memory input is copied into fuzz/regressions/ and the script then
# exits non-zero. FUZZ_JOBS sets the number of fuzzing processes (default:
# the number of processors, at most 8).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
need_packages cmake ninja-build clang libclang-rt-14-dev pkg-config libpng-dev libjpeg62-turbo-dev libwebp-dev

seconds="${1:-120}"
jobs="${FUZZ_JOBS:-$(build_jobs)}"
[ "$jobs" -gt 8 ] && jobs=8
targets=(load_fuzzer png_fuzzer jpeg_fuzzer webp_fuzzer bmp_fuzzer exif_fuzzer)

configure fuzz
build fuzz "${targets[@]}" make-format-pictures

work="$PWD/build-fuzz/fuzz-work"
findings="$work/findings"
rm -rf "$findings"
mkdir -p "$findings"
# The fuzzers' scratch folders (libFuzzer's fork files; the picture is a
# memory file) go into one folder of this run's own, a short path, removed
# at the end: the processes still running when time is up leave theirs
# behind.
scratch_folder /tmp/dfXXXXXX
scratch=$SCRATCH
shopt -s nullglob
made="$work/made"
rm -rf "$made"
mkdir -p "$made"
build-fuzz/make-format-pictures "$made"
for target in "${targets[@]}"; do mkdir -p "$work/corpus-$target"; done
[ -d "$work/corpus" ] && cp -n "$work"/corpus/* "$work/corpus-load_fuzzer/" 2>/dev/null || true
seed_gif=(samples/*.gif tests/fixtures/corpus/*.gif)
seed_png=("$made"/*.png /usr/share/doc/libpng-dev/examples/*.png /usr/share/doc/libpng*/examples/*.png)
seed_jpeg=("$made"/*.jpg)
seed_webp=("$made"/*.webp)
seed_bmp=("$made"/*.bmp)
seed_exif=("$made"/*.tiff)
seed() {
  local target=$1
  shift
  [ $# -gt 0 ] && cp "$@" "$work/corpus-$target/" 2>/dev/null || true
  echo $#
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}:halt_on_error=1"
gif_seconds=$((seconds * 2 / 5))
[ "$gif_seconds" -lt 1 ] && gif_seconds=1
other_seconds=$(((seconds - gif_seconds) / (${#targets[@]} - 1)))
[ "$other_seconds" -lt 1 ] && other_seconds=1
status=0
for target in "${targets[@]}"; do
  case "$target" in
    load_fuzzer) n=$(seed "$target" "${seed_gif[@]}"); t=$gif_seconds ;;
    png_fuzzer) n=$(seed "$target" "${seed_png[@]}"); t=$other_seconds ;;
    jpeg_fuzzer) n=$(seed "$target" "${seed_jpeg[@]}"); t=$other_seconds ;;
    webp_fuzzer) n=$(seed "$target" "${seed_webp[@]}"); t=$other_seconds ;;
    bmp_fuzzer) n=$(seed "$target" "${seed_bmp[@]}"); t=$other_seconds ;;
    exif_fuzzer) n=$(seed "$target" "${seed_exif[@]}"); t=$other_seconds ;;
  esac
  echo "== $target for $t s with $jobs processes, seeds: $n"
  target_status=0
  TMPDIR="$scratch" build-fuzz/fuzz/"$target" -fork="$jobs" -max_total_time="$t" -max_len=65536 \
    -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/$target-" -print_final_stats=1 \
    "$work/corpus-$target" >"$work/$target.log" 2>&1 || target_status=$?
  grep -E "^#[0-9]+: cov|INFO: fuzzed|stat::|DONE|ERROR|==ERROR|SUMMARY" "$work/$target.log" | tail -n 12 || true
  [ "$target_status" -ne 0 ] && status=$target_status
done

found=0
for input in "$findings"/*crash-* "$findings"/*timeout-* "$findings"/*oom-* "$findings"/*leak-*; do
  # Note: with -fork, a job still running when the time is up is stopped,
  # and libFuzzer may leave an empty "crash" file for it that no input
  # causes. A finding counts when it fails again run alone.
  name=$(basename "$input")
  target=${name%%-*}
  if TMPDIR="$scratch" build-fuzz/fuzz/"$target" -timeout=10 -rss_limit_mb=2048 "$input" >"$work/replay.log" 2>&1; then
    echo "finding dropped, it passes run alone: $name ($(stat -c %s "$input") bytes)"
    continue
  fi
  cp "$input" fuzz/regressions/
  echo "finding kept: fuzz/regressions/$name"
  found=$((found + 1))
done
if [ "$found" -gt 0 ] || [ "$status" -ne 0 ]; then
  echo "FAIL: the loading fuzzers found $found input(s) (status $status); logs in $work/*.log" >&2
  exit 1
fi
echo "PASS: no crash, timeout or out-of-memory input in $seconds s"
