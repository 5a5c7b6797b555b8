#!/usr/bin/env bash
# Times the analysers on fixed answers and prints the figures.
#
#   bench/run.sh [BUILD_DIR]
#
# Question (b) for n = 6 height 3 and n = 7 height 5, and the n = 8 table
# fill, each for quartex (with and without the table) and quartex-slim; then
# the search engine alone against the plain closure by passes, and with one
# and two threads.
set -euo pipefail
source "$(dirname "$0")/prepare.sh"

# seconds PROGRAM ANSWERS: wall-clock seconds of one run in the list folder.
seconds() {
  local start end
  start=$(date +%s.%N)
  (cd "$work" && printf "$2" | "$build/analyser/$1" >/dev/null)
  end=$(date +%s.%N)
  awk "BEGIN { printf \"%.3f\", $end - $start }"
}

printf '%-34s %10s\n' "run" "seconds"
for program in quartex quartex-slim; do
  for case in "6 3" "7 5"; do
    set -- $case
    if [ $program = quartex ]; then
      printf '%-34s %10s\n' "$program n=$1 h=$2 (no table)" "$(seconds $program "$1\nb\nn\n$2\n\n")"
      printf '%-34s %10s\n' "$program n=$1 h=$2 (table)" "$(seconds $program "$1\nb\ny\n$2\n\n")"
    else
      printf '%-34s %10s\n' "$program n=$1 h=$2" "$(seconds $program "$1\nb\n$2\n\n")"
    fi
  done
done
# The n = 8 table fill, then the quick height 6 search.
printf '%-34s %10s\n' "quartex n=8 table fill + h=6" "$(seconds quartex "8\nb\ny\n6\n\n")"
printf '%-34s %10s\n' "quartex n=8 h=6 (no table)" "$(seconds quartex "8\nb\nn\n6\n\n")"

echo
echo "search engine against the plain closure by passes (on words: passes; on the table: table):"
for case in "6 3 passes" "7 5 passes" "7 2 table" "7 3 table" "7 4 table"; do
  set -- $case
  "$build/bench/search_bench" "$work" "$1" "$2" "$3" 2>&1
  "$build/bench/search_bench" "$work" "$1" "$2" fast 1 2>&1
  "$build/bench/search_bench" "$work" "$1" "$2" fast 2 2>&1
done
