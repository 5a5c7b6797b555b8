#!/usr/bin/env bash
# The list-free path of generates against the list's closure at n = 5 to 12:
# every set stored in results/ (the sets of the n*-h*.tsv records) and COUNT
# random sets per n (half with four random heights, half horizontal sets of
# one random height; bench/random_sets.py, seed 1). For each n: how many
# sets, how many verdicts agree and differ, the free path's YES, NO and
# UNKNOWN (under --seconds S), and the time of each path for all of them.
#
#   bench/generates_agreement.sh [COUNT [S [PROGRAM]]]
#
# Defaults: 10000 sets, 10 seconds, build/batch/quartex-batch. Each n runs
# as its own job, at most JOBS (default 4) at once.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
count=${1:-10000}
seconds=${2:-10}
program=${3:-$here/../build/batch/quartex-batch}
jobs=${JOBS:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

one() {
    local n=$1
    local sets=$work/sets-$n.txt
    # The stored sets of n first: the set column of every record that has one.
    for record in "$here"/../results/n"$n"-h*.tsv; do
        [ -e "$record" ] || continue
        awk -F'\t' 'NR > 1 && $7 != "" { print $7 }' "$record"
    done > "$sets"
    local stored
    stored=$(wc -l < "$sets")
    python3 "$here/random_sets.py" "$n" "$count" 1 both >> "$sets"
    local t0 t1 t2
    t0=$(date +%s.%N)
    "$program" generates "$n" --sets "$sets" > "$work/list-$n.tsv"
    t1=$(date +%s.%N)
    "$program" generates "$n" --sets "$sets" --free --seconds "$seconds" > "$work/free-$n.tsv"
    t2=$(date +%s.%N)
    python3 - "$n" "$stored" "$work/list-$n.tsv" "$work/free-$n.tsv" \
        "$(echo "$t1 - $t0" | bc)" "$(echo "$t2 - $t1" | bc)" > "$work/row-$n.txt" <<'PYTHON'
import sys
n, stored, list_file, free_file, list_seconds, free_seconds = sys.argv[1:]
listed = [line.split("\t") for line in open(list_file).read().splitlines()[1:]]
free = [line.split("\t") for line in open(free_file).read().splitlines()[1:]]
assert len(listed) == len(free), (len(listed), len(free))
agree = differ = unknown = yes = no = 0
for l, f in zip(listed, free):
    assert l[1] == f[1]
    if f[4] == "unknown":
        unknown += 1
    elif f[4] == l[4]:
        agree += 1
    else:
        differ += 1
        print("DIFFERENT n = %s: %s list %s free %s" % (n, l[1], l[4], f[4]), file=sys.stderr)
    yes += f[6] == "YES"
    no += f[6] == "NO"
print("%s\t%d\t%s\t%d\t%d\t%d\t%d\t%d\t%.1f\t%.1f" % (n, len(listed), stored, agree, differ, yes, no, unknown,
                                                    float(list_seconds), float(free_seconds)))
PYTHON
}

export -f one
export work here count seconds program
printf 'n\tsets\tstored\tagree\tdiffer\tYES\tNO\tUNKNOWN\tlist_seconds\tfree_seconds\n'
printf '%s\n' 5 6 7 8 9 10 11 12 | xargs -P "$jobs" -I{} bash -c 'one {}'
for n in 5 6 7 8 9 10 11 12; do cat "$work/row-$n.txt"; done
