#!/usr/bin/env bash
# quartex-batch across processes against one process: the searches of
# n = 9, heights 3 and 5 (a tenth of a second each, so the costs of handing
# out work dominate), and the count of n = 9, h = 3 (some seconds of work),
# under mpirun with three processes (rank 0 coordinates, two workers on one
# thread each) and as one process on two threads, each run ROUNDS times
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

# The seconds field of the record of height h in a run's output (the header
# names it).
seconds() { awk -F'\t' -v h="$1" 'NR == 1 { for (f = 1; f <= NF; ++f) if ($f == "seconds") s = f } $2 == h { print $s }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for job in "search 3" "search 5" "count 3"; do
  read -r command h <<<"$job"
  echo "$command n=9 h=$h"
  : >"$work/alone" && : >"$work/mpi"
  report=()  # count has no report of its units
  [ "$command" = search ] && report=(--unit-times)
  for r in $(seq "$rounds"); do
    "$batch" "$command" 9 --height "$h" --threads 2 --quiet | seconds "$h" >>"$work/alone"
    "${mpirun[@]}" "$batch" "$command" 9 --height "$h" --threads 1 --quiet "${report[@]}" \
      2>"$work/units-$r" | seconds "$h" >>"$work/mpi"
  done
  echo "  one process, 2 threads: $(tr '\n' ' ' <"$work/alone")s"
  echo "  mpirun -np 3, 2 workers: $(tr '\n' ' ' <"$work/mpi")s"
  alone=$(median <"$work/alone")
  mpi=$(median <"$work/mpi")
  echo "  medians: one process ${alone}s, MPI ${mpi}s; MPI speed relative to one process: $(awk "BEGIN { printf \"%.2f\", $alone / $mpi }")"
  if [ "$command" = search ]; then
    echo "  units of the median MPI run:"
    r=$(awk -v m="$mpi" '$1 == m { print NR; exit }' "$work/mpi")
    sed 's/^quartex-batch: */    /' "$work/units-$r"
  fi
  echo
done
