#!/usr/bin/env bash
# Certificates through the list-free path of generates (no budget), each
# checked by scripts/check-certificate.py:
#  - the path construction for every n from 4 to 64: a = {1,2},{3,4},...,
#    b = {2,3},{4,5},..., c = the odd elements in one block, d = the even
#    elements in one block (the rest singletons);
#  - the first generating sets the searches found at n = 8 to 12 (the YES
#    records of results/search-8.tsv to search-11.tsv and results/n1*-h*.tsv).
#
#   bench/construction.sh OUT_CONSTRUCTION OUT_FOUND [PROGRAM]
#
# Writes the two tables (n, h for found sets, the record's verdict, method,
# seconds, certificate steps and depth, members, operations, peak bytes, the
# checker's line); results/construction.tsv and results/found-sets-free.tsv
# were made so. The certificates go to a temporary folder. PARTS=found (or
# construction) makes the one table only.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${3:-$here/../build/batch/quartex-batch}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
header='verdict\tmethod\tseconds\tcertificate_steps\tcertificate_depth\tmembers\toperations\tpeak_bytes\tcheck'

certify() {  # n a b c d: one row of the record's fields and the check
    local n=$1
    shift
    local line check
    line=$("$program" generates "$n" "$@" --free --certificate "$work/cert.txt" | tail -1)
    check=$(python3 "$here/../scripts/check-certificate.py" "$work/cert.txt" || true)
    echo "$line" | awk -F'\t' -v check="$check" 'BEGIN { OFS = "\t" } { print $10, $11, $6, $8, $9, $12, $13, $15, check }'
}

parts=${PARTS:-construction found}
if [[ " $parts " == *" construction "* ]]; then
printf "n\t$header\n" > "$1"
for ((n = 4; n <= 64; ++n)); do
    a=$(for ((i = 1; i < n; i += 2)); do printf '%d,%d|' $i $((i + 1)); done)
    b=$(for ((i = 2; i < n; i += 2)); do printf '%d,%d|' $i $((i + 1)); done)
    c=$(seq -s, 1 2 "$n")
    d=$(seq -s, 2 2 "$n")
    printf '%d\t%s\n' "$n" "$(certify "$n" "${a%|}" "${b%|}" "$c" "$d")" >> "$1"
done
fi
[[ " $parts " == *" found "* ]] || exit 0

printf "n\th\t$header\tset\n" > "$2"
for record in "$here"/../results/search-{8,9,10,11}.tsv "$here"/../results/n1*-h*.tsv; do
    awk -F'\t' '$3 == "YES" && $1 >= 8 { print $1 "\t" $2 "\t" $7 }' "$record"
done | sort -t$'\t' -k1,1n -k2,2n -u | while IFS=$'\t' read -r n h set; do
    IFS=';' read -r a b c d <<< "$set"
    printf '%d\t%d\t%s\t%s\n' "$n" "$h" "$(certify "$n" "$a" "$b" "$c" "$d")" "$set" >> "$2"
done
