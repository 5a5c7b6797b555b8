#!/usr/bin/env bash
# quartex-batch against the dialogue program on the same work: question (b)
# for every height of n = 9, by `quartex-batch search 9 --height H` on one
# and on two threads, and by quartex-slim answering "9", "b", H (which runs
# on every hardware thread). Each run is repeated; the table shows the
# median wall-clock seconds per height and their total, the ratio of each
# batch run to the dialogue, and the speed-up of two threads over one.
#
#   bench/batch.sh [BUILD_DIR] [REPEATS]     (defaults: build-bench, 3)
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
repeats=${2:-3}
n=9

# seconds COMMAND...: wall-clock seconds of one run in the list folder, its
# output discarded.
seconds() {
  local start end
  start=$(date +%s.%N)
  (cd "$work" && "$@" >/dev/null)
  end=$(date +%s.%N)
  awk "BEGIN { printf \"%.3f\", $end - $start }"
}

dialogue() { printf '%s\nb\n%s\n\n' "$n" "$1" | "$build/analyser/quartex-slim"; }
batch() { "$build/batch/quartex-batch" search "$n" --height "$1" --threads "$2" --quiet; }

ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }

echo "n=$n, every height; median of $repeats runs, wall-clock seconds"
printf '%-6s %10s %10s %10s %10s %10s %10s\n' height dialogue batch-1T batch-2T 1T/dial 2T/dial 2T-speedup
total_d=0 total_1=0 total_2=0
for h in $(seq 1 $((n - 2))); do
  d=() one=() two=()
  for _ in $(seq "$repeats"); do
    d+=("$(seconds dialogue "$h")")
    one+=("$(seconds batch "$h" 1)")
    two+=("$(seconds batch "$h" 2)")
  done
  md=$(median "${d[@]}") m1=$(median "${one[@]}") m2=$(median "${two[@]}")
  printf '%-6s %10s %10s %10s %10s %10s %10s\n' "$h" "$md" "$m1" "$m2" \
    "$(ratio "$m1" "$md")" "$(ratio "$m2" "$md")" "$(ratio "$m1" "$m2")"
  total_d=$(awk "BEGIN { print $total_d + $md }")
  total_1=$(awk "BEGIN { print $total_1 + $m1 }")
  total_2=$(awk "BEGIN { print $total_2 + $m2 }")
done
printf '%-6s %10.3f %10.3f %10.3f %10s %10s %10s\n' total "$total_d" "$total_1" "$total_2" \
  "$(ratio "$total_1" "$total_d")" "$(ratio "$total_2" "$total_d")" "$(ratio "$total_1" "$total_2")"
