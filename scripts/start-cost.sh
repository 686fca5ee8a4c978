#!/usr/bin/env bash
# What starting costs as a whole process: `duoscope-headless` with the script
# "ESC" (start, the picker's listing, goodbye) in a one-picture folder `pics`
# whose parent holds 3 entries, and in the same folder under a parent of
# 50,000 entries; then the script "DOWN ENTER" (start, picker, loading the
# 160 x 100 benchmark photograph, its first redraw) beside giflib's
# `gif2rgb -1 -o /dev/null` of the same file. Each figure for the build
# measured now and, with BEFORE=path, for another build of duoscope-headless
# (one built from main, say) in the same rounds.
#
#   scripts/start-cost.sh [ROUNDS]                   (default 20)
#   BEFORE=/tmp/old/duoscope-headless scripts/start-cost.sh 40
#
# Builds the Release programs in build-bench, makes the folders under
# build-bench/start-cost (the 50,000 entries are empty files with long names,
# which need aliases if they are ever named), lets them stand 3 s (so the file
# layer keeps what it learns of them, as of any folder a user starts in), then
# takes perf's task-clock: ROUNDS rounds of 5 runs of each command in turn,
# the median of the rounds. Snapshots go to a folder in /dev/shm where there
# is one: rewriting final.txt on ext4 costs about a millisecond of its own.
# System calls are counted by strace -f -c, page faults by perf, once each.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
rounds="${1:-20}"
build_timed_programs strace -- duoscope-headless bench-pictures
after="$PWD/build-bench/duoscope-headless"
before="${BEFORE:-}"

bench_folder start-cost
# The script's own files go to logs/, so that writing them never changes a
# folder on the measured paths (start-cost itself is listed for "small").
mkdir -p "$work/all" "$work/small/pics" "$work/big/pics" "$work/logs"
build-bench/bench/bench-pictures "$work/all" >/dev/null
cp "$work/all/photo160.gif" "$work/small/pics/"
cp "$work/all/photo160.gif" "$work/big/pics/"
touch "$work/small/notes.txt" "$work/small/Old Pictures"
(cd "$work/big" && seq -f "holiday photograph %05g.gif" 1 49999 | xargs -d '\n' touch)
echo "ESC" >"$work/esc.txt"
echo "DOWN ENTER" >"$work/load.txt"
out="$work/logs/out"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then out=$(mktemp -d /dev/shm/duoscope-start-cost.XXXXXX); fi
at_exit "rm -rf '$out'"
sleep 3

syscalls() { strace -f -c -o logs/strace.txt "$@" >/dev/null 2>&1; awk '/total/ { print $4 }' logs/strace.txt; }
faults() { perf stat -x, -e page-faults "$@" 2>&1 >/dev/null | awk -F, '/page-faults/ { print $1 }'; }

cd "$work"
builds=(after)
[ -n "$before" ] && builds=(before after)
declare -A cmd
for b in "${builds[@]}"; do
  exe=$after
  [ "$b" = before ] && exe=$before
  cmd[$b.small]="$exe --dir small/pics --out $out esc.txt"
  cmd[$b.big]="$exe --dir big/pics --out $out esc.txt"
  cmd[$b.load]="$exe --dir small/pics --out $out load.txt"
done
cmd[gif2rgb]="gif2rgb -1 -o /dev/null small/pics/photo160.gif"
keys=("${!cmd[@]}")
for k in "${keys[@]}"; do : >"logs/t.$k"; done
for _ in $(seq "$rounds"); do
  for k in "${keys[@]}"; do
    # shellcheck disable=SC2086
    task_clock ${cmd[$k]} >>"logs/t.$k"
  done
done
declare -A ms sc pf
for k in "${keys[@]}"; do
  ms[$k]=$(median <"logs/t.$k")
  # shellcheck disable=SC2086
  sc[$k]=$(syscalls ${cmd[$k]})
  # shellcheck disable=SC2086
  pf[$k]=$(faults ${cmd[$k]})
done

row() {  # label, key suffix
  local line="| $1 |"
  for b in "${builds[@]}"; do
    line+=$(awk -v t="${ms[$b.$2]}" -v s="${sc[$b.$2]}" -v p="${pf[$b.$2]}" \
      'BEGIN { printf " %.2f ms, %d calls, %d faults |", t, s, p }')
  done
  echo "$line"
}
ratio() {  # label, numerator key suffix, denominator key (suffix or gif2rgb)
  local line="| $1 |"
  for b in "${builds[@]}"; do
    local den="${ms[$b.$3]:-${ms[$3]}}"
    line+=$(awk -v a="${ms[$b.$2]}" -v d="$den" 'BEGIN { printf " %.2f |", a / d }')
  done
  echo "$line"
}
header="| Whole process |"
rule="|---|"
for b in "${builds[@]}"; do
  header+=" $b |"
  rule+="---:|"
done
echo "$header"
echo "$rule"
row "ESC, pics beside 2 other entries" small
row "ESC, pics beside 49,999 other entries" big
ratio "50,000 over 3" big small
row "DOWN ENTER, photo160.gif (160 x 100)" load
awk -v t="${ms[gif2rgb]}" -v s="${sc[gif2rgb]}" -v p="${pf[gif2rgb]}" -v n="${#builds[@]}" \
  'BEGIN { printf "| gif2rgb -1 -o /dev/null photo160.gif |"; for (i = 0; i < n; ++i) printf " %.2f ms, %d calls, %d faults |", t, s, p; print "" }'
ratio "DOWN ENTER over gif2rgb" load gif2rgb
