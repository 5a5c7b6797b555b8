#!/usr/bin/env bash
# quartex-batch count on the layers it counts in seconds, on one thread:
# n = 7 h = 3 and 4, n = 8 h = 3 and 5, n = 9 h = 3. Each count is repeated;
# the table shows the median wall-clock seconds and peak memory. Given a
# second build folder (another version of the program, say the last
# release), it runs that one's count too, alternating with this one's, and
# shows the ratio: the way to show what a change to the count gains. The
# records of the two must agree but for their seconds; the script stops
# when they do not.
#
#   bench/count.sh [BUILD_DIR] [REPEATS] [OTHER_BUILD_DIR]   (defaults: build-bench, 3, none)
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
repeats=${2:-3}
other=${3:-}

# run PROGRAM N H: one count on one thread; prints "SECONDS PEAK_KB" and
# leaves the record without its seconds in $work/record.
run() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/peak" "$1" count "$2" --height "$3" --threads 1 --quiet \
    | cut -f1-11 >"$work/record"
  end=$(date +%s.%N)
  awk "BEGIN { printf \"%.3f %d\\n\", $end - $start, $(cat "$work/peak") }"
}


echo "quartex-batch count, one thread; median of $repeats runs, wall-clock seconds and peak MiB"
if [[ -n "$other" ]]; then
  printf '%-8s %10s %8s %10s %8s %8s\n' "n h" this MiB other MiB ratio
else
  printf '%-8s %10s %8s\n' "n h" this MiB
fi
for nh in "7 3" "7 4" "8 3" "8 5" "9 3"; do
  set -- $nh
  this=() this_kb=() that=() that_kb=()
  for _ in $(seq "$repeats"); do
    read -r s kb < <(run "$build/batch/quartex-batch" "$1" "$2")
    this+=("$s") this_kb+=("$kb")
    if [[ -n "$other" ]]; then
      cp "$work/record" "$work/record-this"
      read -r s kb < <(run "$other/batch/quartex-batch" "$1" "$2")
      that+=("$s") that_kb+=("$kb")
      cmp -s "$work/record" "$work/record-this" || { echo "n = $1 h = $2: the records differ" >&2; exit 1; }
    fi
  done
  m=$(median "${this[@]}") mk=$(median "${this_kb[@]}")
  if [[ -n "$other" ]]; then
    o=$(median "${that[@]}") ok=$(median "${that_kb[@]}")
    printf '%-8s %10s %8.0f %10s %8.0f %8.2f\n' "$1 $2" "$m" "$(awk "BEGIN { print $mk / 1024 }")" \
      "$o" "$(awk "BEGIN { print $ok / 1024 }")" "$(awk "BEGIN { print $m / $o }")"
  else
    printf '%-8s %10s %8.0f\n' "$1 $2" "$m" "$(awk "BEGIN { print $mk / 1024 }")"
  fi
done
