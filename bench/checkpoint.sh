#!/usr/bin/env bash
# The cost of checkpoints: quartex-batch search 9 --height 3 (a few seconds)
# without a checkpoint and with one written every second, several runs each;
# the cost of one checkpoint (the file written, flushed to disk and renamed)
# alone (checkpoint_bench), and its share of the time at the default interval of
# 60 seconds.
#
#   bench/checkpoint.sh [BUILD_DIR] [RUNS]
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
runs=${2:-5}
batch="$build/batch/quartex-batch"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }

plain=() checked=()
for run in $(seq 1 "$runs"); do
  plain+=("$(seconds "$batch" search 9 --height 3 --quiet)")
  rm -f "$work/cp"
  checked+=("$(seconds "$batch" search 9 --height 3 --quiet --checkpoint "$work/cp" --checkpoint-every 1)")
done
p=$(printf '%s\n' "${plain[@]}" | median)
c=$(printf '%s\n' "${checked[@]}" | median)
echo "n=9 h=3, median of $runs runs:"
echo "  without checkpoint:         $p s"
echo "  checkpoint every second:    $c s ($(awk "BEGIN { printf \"%+.2f%%\", 100 * ($c - $p) / $p }"))"
# One write alone, in the folder the checkpoints went to.
line=$("$build/bench/checkpoint_bench" "$work" 200)
echo "  one checkpoint written:     $line"
per=$(sed -n 's/.*median_ms=\([0-9.]*\).*/\1/p' <<<"$line")
echo "  share at the default 60 s:  $(awk "BEGIN { printf \"%.5f%%\", 100 * $per / 1000 / 60 }")"
