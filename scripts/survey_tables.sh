#!/bin/bash
# The survey tables of results/ (results/README.md): each survey run with a
# checkpoint, so that running this again resumes every unfinished one and
# gives the finished ones back at once. Usage, from the source tree:
#
#   scripts/survey_tables.sh QUARTEX_BATCH THREADS PART [N...]
#
# PART is one of: all (every profile of n = 4 to 9), consecutive (four
# consecutive block counts, n = 4 to 12), width (block counts differing by
# at most 2, n = 10 to 12), not-antichain (n = 4 to 10), containing (each
# type of partition of heights 1 and 2, its lowest-ranked one, n = 4 to 10);
# the N given after PART, if any, in place of those.
# Each survey writes results/survey-NAME.tsv, its checkpoint
# results/survey-NAME.checkpoint, its certificates under
# results/survey-certificates/, and one line with its wall-clock and CPU
# seconds to results/surveys-time.tsv when it ends (a name outside survey-*.tsv, the glob of the atlas).
set -u
qb=$1
threads=$2
part=$3
shift 3
# The sizes of PART: those given, else its own.
sizes() {
    if [ -n "$given" ]; then echo "$given"; else echo "$*"; fi
}
given="$*"
out=results
mkdir -p "$out/survey-certificates"

# The list syntax of the partition of {1,...,n} whose only blocks of more
# than one element are the last ones given by sizes: atom = the last two
# elements together, "3" the last three, "2-2" the last four in two pairs.
partition() {
    local n=$1 kind=$2 text="" e=1 last
    case $kind in
        atom) last=2 ;;
        3) last=3 ;;
        2-2) last=4 ;;
    esac
    while [ $e -le $((n - last)) ]; do text+="$e 0 "; e=$((e + 1)); done
    case $kind in
        atom) text+="$((n - 1)) $n 0" ;;
        3) text+="$((n - 2)) $((n - 1)) $n 0" ;;
        2-2) text+="$((n - 3)) $((n - 2)) 0 $((n - 1)) $n 0" ;;
    esac
    echo "$text"
}

# survey NAME ARGUMENTS...: one survey, resumed from its checkpoint.
survey() {
    local name=$1
    shift
    /usr/bin/time -f "%e %U %S" -o "$out/survey-$name.time" \
        "$qb" survey "$@" --threads "$threads" --checkpoint "$out/survey-$name.checkpoint" \
        --certificates "$out/survey-certificates" > "$out/survey-$name.tsv" 2> "$out/survey-$name.err"
    local status=$?
    echo -e "$name\t$status\t$(cat "$out/survey-$name.time")\t$threads" >> "$out/surveys-time.tsv"
    rm -f "$out/survey-$name.time"
    [ $status -eq 0 ] && rm -f "$out/survey-$name.err"
    return $status
}

case $part in
    all)
        for n in $(sizes 4 5 6 7 8 9); do survey "$n" "$n" || exit; done ;;
    consecutive)
        for n in $(sizes 4 5 6 7 8 9 10 11 12); do survey "$n-consecutive" "$n" --consecutive || exit; done ;;
    width)
        for n in $(sizes 10 11 12); do survey "$n-width2" "$n" --width 2 || exit; done ;;
    not-antichain)
        for n in $(sizes 4 5 6 7 8 9 10); do survey "$n-not-antichain" "$n" --not-antichain || exit; done ;;
    containing)
        for n in $(sizes 4 5 6 7 8 9 10); do
            for kind in atom 3 2-2; do
                [ "$kind" = 2-2 ] && [ "$n" -lt 4 ] && continue
                survey "$n-containing-$kind" "$n" --containing "$(partition "$n" "$kind")" || exit
            done
        done ;;
    *)
        echo "unknown part $part" >&2
        exit 2 ;;
esac
