#!/usr/bin/env bash
# How quartex-batch scales with the cores of one machine: threads of one
# process against processes of one thread under mpirun, on the same cores.
#
#   bench/scale.sh [BUILD_DIR] [SECONDS] [THREADS...]
#
# For each count T of cores (default 1, 2, 4, 8 and every hardware thread):
#   - rate: candidates decided in candidate order per wall second of the
#     search, over a bounded run (SECONDS, default 60, then SIGINT) of
#     search 12 --height 6, a search of years whose candidates are spread
#     evenly enough that a bounded run measures a rate (the record's
#     rejected over its seconds); with T threads, and with mpirun -np T+1
#     (T workers of one thread; rank 0 only hands out the work);
#   - time to solution of search 11 --height all (wall seconds, the whole
#     run with its list and every height), the same two ways.
# Then the speed-up of each against one thread, and MPI's rate over the
# threads' rate. Run it on an otherwise idle machine: every figure is a
# single run, so repeat it to see the spread.
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
shift || true
seconds=${1:-60}
shift || true
cores=$(nproc)
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 2 4 8 "$cores")
qb="$build/batch/quartex-batch"
mpi=(mpirun --oversubscribe --allow-run-as-root --bind-to none)
have_mpi=$("$qb" --version | grep -q "with MPI" && command -v mpirun >/dev/null && echo yes || echo no)

# rate COMMAND...: rejected candidates per second of a bounded run.
rate() {
  local out
  out=$(timeout -s INT "$seconds" "$@" 2>/dev/null | tail -n 1 || true)
  awk -F'\t' '{ if ($9 > 0) printf "%.3g", $6 / $9; else print "-" }' <<<"$out"
}

# wall COMMAND...: wall seconds of a whole run.
wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk "BEGIN { printf \"%.2f\", $end - $start }"
}

printf '%s, nproc %s, bounded runs of %s s\n' "$(date -u +%F)" "$cores" "$seconds"
printf '%6s  %14s  %14s  %8s  %12s  %12s\n' cores "rate threads" "rate mpi" "mpi/thr" "s11 threads" "s11 mpi"
for t in "${counts[@]}"; do
  rt=$(rate "$qb" search 12 --height 6 --threads "$t" --quiet)
  st=$(wall "$qb" search 11 --height all --threads "$t" --quiet)
  rm="-"
  sm="-"
  if [ "$have_mpi" = yes ]; then
    rm=$(rate "${mpi[@]}" -np $((t + 1)) "$qb" search 12 --height 6 --threads 1 --quiet)
    sm=$(wall "${mpi[@]}" -np $((t + 1)) "$qb" search 11 --height all --threads 1 --quiet)
  fi
  ratio=$(awk -v a="$rm" -v b="$rt" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "-" }')
  printf '%6s  %14s  %14s  %8s  %12s  %12s\n' "$t" "$rt" "$rm" "$ratio" "$st" "$sm"
done
