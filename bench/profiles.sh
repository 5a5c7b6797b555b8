#!/usr/bin/env bash
# The search and the count of height profiles (engine/profile_search.h):
# for each case below, quartex-batch on one thread and on THREADS threads,
# with the seconds of each run (the median of three) and the candidates a
# second; the records' verdicts and counts are printed once, so that a
# change that claims speed shows the same answers.
#
#   bench/profiles.sh [BUILD_DIR] [THREADS]   (default: build-bench, 4 threads)
set -euo pipefail
threads=${2:-4}
source "$(dirname "$0")/prepare.sh" "${1:-}"
batch=$build/batch/quartex-batch

cases=(
  "count 7 --heights 3,3,4,4"
  "count 7 --heights 2,3,4,5"
  "count 8 --heights 4,5,5,5"
  "search 9 --heights 3,4,4,5"
  "search 8 --heights 3,4,5,6 --not-antichain"
  "search 8 --height 2 --containing 12|34"
)
for c in "${cases[@]}"; do
  read -r -a args <<<"$c"
  for t in 1 "$threads"; do
    times=()
    for run in 1 2 3; do
      start=$(date +%s.%N)
      out=$("$batch" "${args[@]}" --threads "$t" --quiet --format json)
      end=$(date +%s.%N)
      times+=("$(awk "BEGIN { print $end - $start }")")
    done
    s=$(median "${times[@]}")
    decided=$(python3 -c 'import json,sys; r=json.loads(sys.argv[1]); print(r.get("decided", r.get("rejected")))' "$out")
    echo "$c, $t thread(s): $s s, $(awk "BEGIN { printf \"%.3g\", $decided / $s }") candidates a second"
  done
  python3 -c 'import json,sys; r=json.loads(sys.argv[1]); print("  ", {k: r[k] for k in ("verdict", "trial", "status", "sets", "orbits", "candidates") if k in r})' "$out"
done
