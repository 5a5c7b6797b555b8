#!/usr/bin/env bash
# The certificate of every YES of n = 4 to 10 in results/search-N.tsv and of
# the set of n = 11, h = 8 (results/search-11.tsv): its steps and depth and
# the median seconds of building it (certificate_bench: the closure by term
# depth, the backward slice and the text, the list itself not timed), then
# the seconds of scripts/check-certificate.py on the stored certificate.
#
#   bench/certificates.sh [BUILD_DIR] [RUNS]     (defaults: build-bench, 5)
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
runs=${2:-5}

printf '%-3s %-3s %6s %6s %10s %10s\n' n h steps depth build-s check-s
for n in 4 5 6 7 8 9 10 11; do
  # The YES records: h, the set (four partitions separated by " ; ") and
  # the certificate file the record names.
  awk -F'\t' 'NR > 1 && $3 == "YES" { print $2 "\t" $7 "\t" $11 }' "$root/results/search-$n.tsv" |
    while IFS=$'\t' read -r h set certificate; do
      IFS=';' read -r a b c d <<<"$set"
      read -r _ steps depth seconds _ < <("$build/bench/certificate_bench" "$n" "$a" "$b" "$c" "$d" "$runs")
      start=$(date +%s.%N)
      python3 "$root/scripts/check-certificate.py" "$root/results/$certificate" >/dev/null
      end=$(date +%s.%N)
      printf '%-3s %-3s %6s %6s %10s %10.3f\n' "$n" "$h" "$steps" "$depth" "$seconds" "$(awk "BEGIN { print $end - $start }")"
    done
done
