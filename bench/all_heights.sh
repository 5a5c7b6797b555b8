#!/usr/bin/env bash
# Every height of question (b) for n = 4 to 9, wall-clock seconds: quartex
# as the sum of one run per height (answers piped, no table, and with the
# table where it is offered, n <= 8), and quartex-batch search N --height all
# in one run on two threads and on one; then n = 10, where only
# quartex-batch runs (the dialogue stops at 9). Each figure is the median of REPEATS
# runs (default 3); the table is the one of docs/performance.md.
#
#   bench/all_heights.sh [BUILD_DIR] [REPEATS]
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
repeats=${2:-3}

# seconds COMMAND...: wall-clock seconds of one run in the list folder, its
# output discarded.
seconds() {
  local start end
  start=$(date +%s.%N)
  (cd "$work" && "$@" >/dev/null)
  end=$(date +%s.%N)
  awk "BEGIN { printf \"%.3f\", $end - $start }"
}

# dialogue N TABLE: every height of n, one quartex run each; TABLE is y or n.
dialogue() {
  local n=$1 table=$2 h
  for h in $(seq 1 $((n - 2))); do
    if [ "$n" -le 8 ]; then
      printf '%s\nb\n%s\n%s\n\n' "$n" "$table" "$h" | "$build/analyser/quartex"
    else
      printf '%s\nb\n%s\n\n' "$n" "$h" | "$build/analyser/quartex"
    fi
  done
}
batch() { "$build/batch/quartex-batch" search "$1" --height all --threads "$2" --quiet; }

echo "every height of n, median of $repeats runs, wall-clock seconds ($(nproc) hardware threads)"
printf '%-3s %10s %12s %10s %10s\n' n quartex "with table" batch-2T batch-1T
for n in 4 5 6 7 8 9; do
  plain=() table=() two=() one=()
  for _ in $(seq "$repeats"); do
    plain+=("$(seconds dialogue "$n" n)")
    [ "$n" -le 8 ] && table+=("$(seconds dialogue "$n" y)")
    two+=("$(seconds batch "$n" 2)")
    one+=("$(seconds batch "$n" 1)")
  done
  with=$([ "$n" -le 8 ] && median "${table[@]}" || echo "(not offered)")
  printf '%-3s %10s %12s %10s %10s\n' "$n" "$(median "${plain[@]}")" "$with" \
    "$(median "${two[@]}")" "$(median "${one[@]}")"
done
two=() one=()
for _ in $(seq "$repeats"); do
  two+=("$(seconds batch 10 2)")
  one+=("$(seconds batch 10 1)")
done
printf '%-3s %10s %12s %10s %10s\n' 10 "(n <= 9)" "(n <= 8)" "$(median "${two[@]}")" "$(median "${one[@]}")"
