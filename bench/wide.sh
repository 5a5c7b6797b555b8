#!/usr/bin/env bash
# Question (b) beyond nine elements, on the list quartex-batch builds in
# memory: per height the verdict, trial number, set, seconds, candidates per
# second and the share decided without a closure of its own (wide_bench);
# the heights too long to finish here run for a bounded time and print the
# share of the layer decided, the rate and the projection of the whole run.
# Then the memory of quartex-batch on two threads at n = 10 to 12, and the
# time of `generates 11` and `generates 12` for a generating set.
#
#   bench/wide.sh [BUILD_DIR]
# LIMIT: seconds for each bounded height (default 180).
# ELEVEN_LIMIT: when set, also runs heights 3 to 8 of n = 11 for that long.
# TWELVE_LIMIT: when set, also runs heights 4 to 9 of n = 12 for that long.
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
limit=${LIMIT:-180}
bench="$build/bench/wide_bench"
batch="$build/batch/quartex-batch"

echo "n = 10 (targets: heights 1, 2, 8 under 10 s; 3, 7 under a minute):"
for h in 1 2 8 3 7; do "$bench" 10 $h 2 600; done
echo "n = 10, bounded at $limit s (heights 4, 5, 6):"
for h in 4 5 6; do "$bench" 10 $h 2 "$limit"; done
echo "n = 11 (target: heights 1, 2, 9 under 5 minutes):"
for h in 1 2 9; do "$bench" 11 $h 2 600; done
if [ -n "${ELEVEN_LIMIT:-}" ]; then
  echo "n = 11, bounded at $ELEVEN_LIMIT s (heights 3 to 8):"
  for h in 3 4 5 6 7 8; do "$bench" 11 $h 2 "$ELEVEN_LIMIT"; done
fi
echo "n = 12 (target: heights 1, 2, 3 and 10 in seconds):"
for h in 1 2 3 10; do "$bench" 12 $h 2 600; done
if [ -n "${TWELVE_LIMIT:-}" ]; then
  echo "n = 12, bounded at $TWELVE_LIMIT s (heights 4 to 9):"
  for h in 4 5 6 7 8 9; do "$bench" 12 $h 2 "$TWELVE_LIMIT"; done
fi

echo "memory of quartex-batch search, two threads, stopped by SIGINT after 30 s (limits: 300 MB at 10, 1 GB at 11, 4 GB at 12):"
for n in 10 11 12; do
  /usr/bin/time -f "n=$n height 5: max resident %M KB" timeout -s INT 30 \
    "$batch" search $n --height 5 --threads 2 --quiet >/dev/null 2>"$work/time.txt" || true
  grep "max resident" "$work/time.txt"
done

# generates N P1 P2 P3 P4: its size and verdict, and the time of the whole
# run (building the list included).
timed_generates() {
  start=$(date +%s.%N)
  "$batch" generates "$@" | tail -1 | cut -f4-5
  end=$(date +%s.%N)
  awk "BEGIN { printf \"  %.3f s in all\\n\", $end - $start }"
}

# A generating set of Eq(11) of height 8 (found by the search of that layer).
echo "generates 11 (target: under 2 s):"
timed_generates 11 "1 0 2 0 3 4 5 6 7 8 9 10 11 0" "1 2 3 4 5 0 6 7 8 0 9 10 11 0" \
  "1 3 6 9 0 2 4 7 10 0 5 8 11 0" "1 4 6 11 0 2 5 7 9 0 3 8 10 0"

# A generating set of Eq(12) of height 4 (found by the search of that layer).
echo "generates 12 (the list and the check of a generating set):"
timed_generates 12 "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 9 10 11 12 0" "1 0 2 0 3 0 4 5 8 0 6 9 0 7 10 0 11 0 12 0" \
  "1 2 4 0 3 11 0 5 0 6 7 0 8 0 9 0 10 0 12 0" "1 3 6 0 2 12 0 4 0 5 7 0 8 0 9 0 10 0 11 0"
