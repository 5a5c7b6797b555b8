#!/bin/bash
# One height of `quartex-batch search` on several nodes of a Slurm cluster,
# over as many jobs as it takes: each job resumes from the checkpoint, runs
# until its time limit is near, leaves the checkpoint and an INTERRUPTED
# record, and (unless RESUBMIT=no) submits the next job.
#
# Submit it from a folder on the shared file system; the checkpoint, the
# records (one file per job) and the logs are written there:
#
#   sbatch --job-name=eq11-h5 \
#          --export=ALL,QB=$HOME/quartex/build/batch/quartex-batch,N=11,H=5 \
#          scripts/slurm/search.sbatch
#
# Variables (through --export):
#   QB        path of quartex-batch, as the compute nodes see it (required)
#   N, H      the base set and the height (default 11 and 5)
#   SCRIPT    this file, as the compute nodes see it, for the resubmission
#             (default: the file submitted; Slurm runs a copy of it from the
#             node's spool folder, so $0 is not the file to submit again)
#   RESUBMIT  yes (default): submit the next job when this one was stopped
#             or failed; no: a chain of jobs submitted up front does it
#             (sbatch --dependency=afterany:PREVIOUS ...)
#   FAILS     failures without a record in a row so far (set by the script)
#
# The job's exit status tells what happened, also in
# `sacct -j JOB -o JobID,State,ExitCode`: 0 the height is decided (the
# record has YES or NO); 143 stopped at the time limit, the checkpoint is
# saved (State FAILED, ExitCode 143:0); 3 internal error (see the log);
# anything else a failure before any record (a rank died, a node failed).
#
#SBATCH --nodes=4
#SBATCH --exclusive
#SBATCH --time=12:00:00
#SBATCH --signal=B:TERM@300        # SIGTERM to this script 5 minutes before the limit
#SBATCH --output=%x-%j.log         # progress and messages
set -u
QB=${QB:?set QB to the path of quartex-batch on the compute nodes}
N=${N:-11}
H=${H:-5}
RESUBMIT=${RESUBMIT:-yes}
FAILS=${FAILS:-0}
MAX_FAILS=2
cd "$SLURM_SUBMIT_DIR" || exit 1
SCRIPT=${SCRIPT:-$(scontrol show job "$SLURM_JOB_ID" | sed -n 's/^ *Command=//p')}
name=eq$N-h$H
record=$name-$SLURM_JOB_ID.tsv

# One worker per node on all its cores and rank 0 beside the first one:
# nodes + 1 processes, so more processes than the one slot per node that
# Slurm grants (--oversubscribe), and no binding, so that a worker's threads
# may use every core of its node.
mpirun --oversubscribe --map-by node --bind-to none -np $((SLURM_NNODES + 1)) \
    "$QB" search "$N" --height "$H" --threads "$SLURM_CPUS_ON_NODE" \
    --checkpoint "$name.checkpoint" >"$record" &
run=$!
trap 'kill -TERM "$run"' TERM      # the limit's warning goes on to mpirun
status=0
wait "$run" || status=$?
# A trapped signal ends `wait` early; wait again until mpirun has ended.
while kill -0 "$run" 2>/dev/null; do
    status=0
    wait "$run" || status=$?
done

# mpirun ends with status 1 whenever a rank ended with another than 0, an
# orderly stop at the limit included; the record tells what happened.
verdict=$(awk -F'\t' 'NR > 1 { v = $3 } END { print v }' "$record")
case $verdict in
    YES | NO)
        # Jobs of a chain that come after this one find the finished
        # checkpoint and write the same record at once.
        echo "n=$N h=$H: $verdict (record in $record)"
        exit 0 ;;
    INTERRUPTED)
        echo "n=$N h=$H: stopped at the time limit; the checkpoint $name.checkpoint is saved"
        next_fails=0 exit_status=143 ;;
    *)
        echo "n=$N h=$H: no record, mpirun ended with status $status" >&2
        [ "$status" -eq 3 ] && exit 3    # internal error: no point in going on
        next_fails=$((FAILS + 1)) exit_status=$status
        [ "$exit_status" -eq 0 ] && exit_status=1 ;;
esac
if [ "$RESUBMIT" = yes ]; then
    if [ "$next_fails" -le "$MAX_FAILS" ]; then
        # Needs sbatch on the compute nodes; where a site does not allow it,
        # submit a chain of jobs up front instead (RESUBMIT=no).
        sbatch --export=ALL,FAILS="$next_fails",SCRIPT="$SCRIPT" "$SCRIPT"
    else
        echo "n=$N h=$H: $next_fails failures in a row, not submitted again" >&2
    fi
fi
exit "$exit_status"
