#!/usr/bin/env bash
# How far the list-free path of generates reaches: for n = 13, 16, 20, 24,
# 32, 48 and 64, random horizontal sets of every height 2 <= h <= n-3 and
# random sets of mixed heights (bench/random_sets.py, seed h), PER_ROW sets a
# row, each under --seconds S and --memory M. One row per (n, h): the shares
# of YES, NO and UNKNOWN, the median and the largest seconds of a decided
# set, and the largest peak_bytes of a set; then one summary row per n
# (h = all).
#
#   bench/generates_reach.sh [PER_ROW [S [M [PROGRAM]]]]
#
# Defaults: 200 sets, 60 seconds, 4G, build/batch/quartex-batch; rows run
# as their own jobs, JOBS (default 4) at once. Try a small budget first
# (bench/generates_reach.sh 20 1): a row of UNKNOWN sets takes PER_ROW * S.
# SIZES overrides the list of n.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
per=${1:-200}
seconds=${2:-60}
memory=${3:-4G}
program=${4:-$here/../build/batch/quartex-batch}
jobs=${JOBS:-4}
sizes=${SIZES:-"13 16 20 24 32 48 64"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

row() {
    local n=$1 h=$2
    local seed=$h
    [ "$h" = mixed ] && seed=0
    python3 "$here/random_sets.py" "$n" "$per" "$seed" "$h" > "$work/sets-$n-$h.txt"
    "$program" generates "$n" --sets "$work/sets-$n-$h.txt" --seconds "$seconds" --memory "$memory" \
        > "$work/out-$n-$h.tsv"
}
export -f row
export work here per seconds memory program

rows=()
for n in $sizes; do
    for ((h = 2; h <= n - 3; ++h)); do rows+=("$n $h"); done
    rows+=("$n mixed")
done
printf '%s\n' "${rows[@]}" | xargs -P "$jobs" -L 1 bash -c 'row $0 $1'

python3 - "$work" $sizes <<'PYTHON'
import statistics
import sys
work, sizes = sys.argv[1], sys.argv[2:]
print("n\th\tsets\tYES\tNO\tUNKNOWN\tmedian_s\tmax_s\tpeak_MB\tmethods")


def summary(n, h, rows):
    verdicts = [r[6] for r in rows]
    decided = [float(r[5]) for r in rows if r[6] != "UNKNOWN"]
    methods = {}
    for r in rows:
        key = r[7] if r[6] != "UNKNOWN" else "unknown:" + r[10]
        methods[key] = methods.get(key, 0) + 1
    share = lambda v: "%.1f%%" % (100.0 * verdicts.count(v) / len(rows))
    print("%s\t%s\t%d\t%s\t%s\t%s\t%s\t%s\t%.1f\t%s" % (
        n, h, len(rows), share("YES"), share("NO"), share("UNKNOWN"),
        "%.3f" % statistics.median(decided) if decided else "",
        "%.3f" % max(decided) if decided else "",
        max(int(r[11]) for r in rows) / 1e6,
        ",".join("%s:%d" % kv for kv in sorted(methods.items()))))


for n in sizes:
    every = []
    heights = [str(h) for h in range(2, int(n) - 2)] + ["mixed"]
    for h in heights:
        rows = [line.split("\t") for line in open("%s/out-%s-%s.tsv" % (work, n, h)).read().splitlines()[1:]]
        summary(n, h, rows)
        every += rows
    summary(n, "all", every)
PYTHON
