#!/usr/bin/env bash
# The Slurm script of the README run outside Slurm: mpirun, sbatch and
# scontrol replaced by stand-ins, quartex-batch the built one. Checks what
# the script does after a decided height, a stop at the time limit and a
# failure without a record: its exit status, the record, and whether and how
# it submits the next job.
#
#   search_sbatch_test.sh QUARTEX_BATCH SCRIPT
set -u
qb=$(realpath "$1") script=$(realpath "$2")
bash -n "$script" || { echo "FAIL: $script does not parse"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/jobs"

# mpirun runs the program as one process (the options before the program's
# path dropped), passes SIGTERM on, and ends with 1 when the program did not
# end with 0, as Open MPI's mpirun does. MPIRUN_FAILS=1 makes it a job whose
# rank died before writing anything.
cat >"$work/bin/mpirun" <<'STUB'
#!/bin/bash
[ "${MPIRUN_FAILS:-0}" = 1 ] && { echo "mpirun: rank 1 died" >&2; exit 1; }
while [ $# -gt 0 ] && ! [ -f "$1" -a -x "$1" ]; do shift; done
"$@" &
child=$!
trap 'kill -TERM "$child"' TERM
status=0
wait "$child" || status=$?
while kill -0 "$child" 2>/dev/null; do status=0; wait "$child" || status=$?; done
[ "$status" -eq 0 ] || exit 1
STUB
printf '#!/bin/bash\necho "$*" >>"%s/sbatch.calls"\n' "$work" >"$work/bin/sbatch"
printf '#!/bin/bash\necho "   Command=%s"\n' "$script" >"$work/bin/scontrol"
chmod +x "$work/bin/"*

failures=0
fail() { echo "FAIL ($case): $*"; failures=$((failures + 1)); }

# run CASE JOB_ID [ENV...]: runs the script as job JOB_ID in $work/jobs;
# with STOP_AT set, sends it SIGTERM (the limit's warning) as soon as the
# job's output holds that text (a phase line of quartex-batch), so that the
# signal comes in that phase however fast or loaded the machine. Sets
# $status.
run() {
    case=$1 job=$2
    shift 2
    rm -f "$work/sbatch.calls"
    (cd "$work/jobs" && exec env PATH="$work/bin:$PATH" SLURM_SUBMIT_DIR="$work/jobs" SLURM_JOB_ID="$job" \
        SLURM_JOB_NAME=test SLURM_NNODES=1 SLURM_CPUS_ON_NODE=1 QB="$qb" "$@" \
        bash "$script" >"$work/$job.out" 2>&1) &
    local pid=$!
    if [ -n "${STOP_AT:-}" ]; then
        until grep -qF "$STOP_AT" "$work/$job.out" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
        kill -TERM "$pid"
    fi
    status=0
    wait "$pid" || status=$?
}
verdict() { awk -F'\t' 'NR > 1 { v = $3 } END { print v }' "$work/jobs/$1"; }
calls() { [ -f "$work/sbatch.calls" ] && cat "$work/sbatch.calls"; }

# A height decided in the job: status 0, the record, nothing submitted.
STOP_AT= run decided 101 N=6 H=2
[ "$status" -eq 0 ] || fail "status $status"
[ "$(verdict eq6-h2-101.tsv)" = YES ] || fail "no YES record"
[ -z "$(calls)" ] || fail "submitted $(calls)"

# Stopped at the limit: status 143, an INTERRUPTED record, the checkpoint,
# the next job submitted with the script's own path and no failure counted.
STOP_AT='n = 12 h = 6: preparing the layer' run stopped 102 N=12 H=6
[ "$status" -eq 143 ] || fail "status $status"
[ "$(verdict eq12-h6-102.tsv)" = INTERRUPTED ] || fail "no INTERRUPTED record"
[ -s "$work/jobs/eq12-h6.checkpoint" ] || fail "no checkpoint"
[ "$(calls)" = "--export=ALL,FAILS=0,SCRIPT=$script $script" ] || fail "submitted '$(calls)'"

# The next job resumes from that checkpoint (quartex-batch refuses a
# checkpoint of another search, so an INTERRUPTED record again shows that it
# was taken).
STOP_AT='n = 12 h = 6: preparing the layer' run resumed 103 N=12 H=6
[ "$status" -eq 143 ] || fail "status $status"
[ "$(verdict eq12-h6-103.tsv)" = INTERRUPTED ] || fail "no INTERRUPTED record"

# A failure before any record: mpirun's status, the next job submitted with
# one failure more; after MAX_FAILS failures in a row no more.
STOP_AT= run failed 104 N=6 H=2 MPIRUN_FAILS=1
[ "$status" -eq 1 ] || fail "status $status"
[ "$(calls)" = "--export=ALL,FAILS=1,SCRIPT=$script $script" ] || fail "submitted '$(calls)'"
STOP_AT= run failed-again 105 N=6 H=2 MPIRUN_FAILS=1 FAILS=2
[ "$status" -eq 1 ] || fail "status $status"
[ -z "$(calls)" ] || fail "submitted '$(calls)' after three failures"

# A chain submitted up front (RESUBMIT=no) submits nothing itself.
STOP_AT='n = 12 h = 6: preparing the layer' run chain 106 N=12 H=6 RESUBMIT=no
[ "$status" -eq 143 ] || fail "status $status"
[ -z "$(calls)" ] || fail "submitted '$(calls)'"

if [ "$failures" -ne 0 ]; then
    for f in "$work"/*.out; do echo "== $f"; cat "$f"; done
    exit 1
fi
echo "all cases passed"
