#!/usr/bin/env bash
# Question (b) for every height of n = 8 and n = 9, one after the other, with
# the search engine on one and on all hardware threads: verdict, trial number,
# seconds, candidates per second and the share decided without a closure;
# then the totals and the speed-up from one thread to all.
#
#   bench/heights.sh [BUILD_DIR]
set -euo pipefail
source "$(dirname "$0")/prepare.sh"

for n in 8 9; do
  for threads in 1 0; do
    total=0
    label=$([ $threads = 1 ] && echo "1 thread" || echo "all threads")
    echo "n=$n, $label:"
    for h in $(seq 1 $((n - 2))); do
      line=$("$build/bench/search_bench" "$work" $n $h fast $threads 2>&1)
      echo "  $line"
      s=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")
      total=$(awk "BEGIN { print $total + $s }")
    done
    echo "  total seconds: $total"
    eval "total_${n}_${threads}=$total"
  done
  one=$(eval echo \$total_${n}_1)
  all=$(eval echo \$total_${n}_0)
  echo "n=$n speed-up from one thread to all: $(awk "BEGIN { printf \"%.2f\", $one / $all }")"
  echo
done
