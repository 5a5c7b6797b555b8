#!/usr/bin/env bash
# quartex-batch across processes against one process: n = 9, heights 3 and
# 5, under mpirun with three processes (rank 0 coordinates, two workers on
# one thread each) and as one process on two threads, each run ROUNDS times
# (default 3). Prints the seconds of every run, the medians and the speed of
# MPI relative to one process, and for the MPI runs rank 0's report of the
# work units: their number, the quantiles and a histogram of their times,
# the workers' busy share, their waits for a unit (the messages' share) and
# rank 0's processor time.
#
#   bench/mpi.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
rounds=${2:-3}
batch=$build/batch/quartex-batch
if ! "$batch" --version | grep -q "with MPI"; then
  echo "quartex-batch is built without MPI" >&2
  exit 1
fi
mpirun=(mpirun --oversubscribe -np 3)
[ "$(id -u)" -eq 0 ] && mpirun+=(--allow-run-as-root)

# The seconds field of the record of height h in a run's output.
seconds() { awk -F'\t' -v h="$1" '$2 == h { print $9 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for h in 3 5; do
  echo "n=9 h=$h"
  : >"$work/alone" && : >"$work/mpi"
  for r in $(seq "$rounds"); do
    "$batch" search 9 --height "$h" --threads 2 --quiet | seconds "$h" >>"$work/alone"
    "${mpirun[@]}" "$batch" search 9 --height "$h" --threads 1 --quiet --unit-times \
      2>"$work/units-$r" | seconds "$h" >>"$work/mpi"
  done
  echo "  one process, 2 threads: $(tr '\n' ' ' <"$work/alone")s"
  echo "  mpirun -np 3, 2 workers: $(tr '\n' ' ' <"$work/mpi")s"
  alone=$(median <"$work/alone")
  mpi=$(median <"$work/mpi")
  echo "  medians: one process ${alone}s, MPI ${mpi}s; MPI speed relative to one process: $(awk "BEGIN { printf \"%.2f\", $alone / $mpi }")"
  echo "  units of the median MPI run:"
  r=$(awk -v m="$mpi" '$1 == m { print NR; exit }' "$work/mpi")
  sed 's/^quartex-batch: */    /' "$work/units-$r"
  echo
done
