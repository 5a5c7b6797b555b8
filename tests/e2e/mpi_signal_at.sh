#!/bin/bash
# Runs an MPI job and signals it when an event of the run happens, not after
# a time: for the end-to-end tests of mpi_stop_test.cpp.
#
#   mpi_signal_at.sh SIGNAL TARGET EVENT VALUE MPIRUN [ARGUMENTS...]
#
# TARGET is "mpirun" (the launcher, which passes the signal on to the ranks
# as SIGTERM a second later) or "ranks" (every rank at once, as srun and
# scancel do). EVENT is one of
#   rank    a rank runs the program VALUE (the name of its process) under mpirun
#   stderr  standard error holds a whole line (VALUE unused)
#   file    the file VALUE exists (the tests start in a fresh folder)
# The job's standard output and standard error are passed through, its
# standard error when the job has ended; the exit status is the job's, or
# 125 when the job ended before the event (nothing was signalled).
signal=$1 target=$2 event=$3 value=$4
shift 4
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
"$@" 2>"$errors" &
job=$!

happened() {
    case $event in
        rank) pgrep -P "$job" -x "$value" >/dev/null ;;
        stderr) [ "$(head -c 65536 "$errors" | tr -cd '\n' | wc -c)" -gt 0 ] ;;
        file) [ -e "$value" ] ;;
        *) echo "mpi_signal_at.sh: unknown event $event" >&2; exit 2 ;;
    esac
}

until happened; do
    if ! kill -0 "$job" 2>/dev/null; then
        wait "$job"
        cat "$errors" >&2
        exit 125
    fi
    sleep 0.002
done
if [ "$target" = ranks ]; then
    kill -"$signal" $(pgrep -P "$job") 2>/dev/null
else
    kill -"$signal" "$job"
fi
wait "$job"
status=$?
cat "$errors" >&2
exit $status
