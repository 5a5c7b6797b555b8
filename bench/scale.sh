#!/usr/bin/env bash
# How quartex-batch scales with the cores of one machine: threads of one
# process against processes of one thread under mpirun, on the same cores.
#
#   bench/scale.sh [BUILD_DIR] [SECONDS] [THREADS...]
#
# For each count T of cores (default 1, 2, 4, 8 and every hardware thread):
#   - range: the wall seconds of the engine on one fixed range of the
#     candidate order, the first 2e13 candidates of n = 12 h = 5
#     (range_bench; the layer's preparation not counted): the same work
#     whatever T, so its speed-up is the engine's own;
#   - rate: candidates decided in candidate order per wall second of the
#     search, over a bounded run (SECONDS, default 60, then SIGINT) of
#     search 12 --height 5 from its start: the record's rejected over its
#     seconds, which count the layer's preparation but not the list; with T
#     threads, and with mpirun -np T+1 (T workers of one thread; rank 0 only
#     hands out the work). The cost of a candidate changes along the order
#     by orders of magnitude, and more cores reach further, into other
#     stretches: such a rate says how far a run of that length comes, and
#     its ratios are no speed-up;
#   - time to solution of search 11 --height all (wall seconds, the whole
#     run with its list, every height and the independent check of each
#     YES), and of search 12 --height 6 (its set at trial 4.7e12), the same
#     two ways.
# Then the speed-up of each against one thread (T = 1 of the same kind),
# and MPI's rate over the threads' rate. Every figure is a single run; the
# load average before and after is printed, since a machine shared with
# other jobs gives fewer cores than asked for: repeat on a quiet machine to
# compare. Under mpirun every process builds its own list (about 1 GB at
# n = 12): mind the memory before asking for many processes.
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

# span T: the engine's search seconds on the fixed range, on T threads.
span() { "$build/bench/range_bench" 12 5 "$1" 0 20000000000000 | cut -f9; }

# wall COMMAND...: wall seconds of a whole run.
wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk "BEGIN { printf \"%.2f\", $end - $start }"
}

# ratio A B: A / B to two places, "-" when either is missing.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "-" }'; }

load() { cut -d' ' -f1-3 /proc/loadavg; }

printf '%s, nproc %s, bounded runs of %s s of search 12 --height 5, load average %s\n' \
  "$(date -u '+%F %H:%M UTC')" "$cores" "$seconds" "$(load)"
printf '%5s  %8s %7s  %10s %10s %7s  %8s %7s  %8s  %8s %7s  %8s\n' cores "range s" "speedup" "rate thr" \
  "rate mpi" "mpi/thr" "s11 thr" "speedup" "s11 mpi" "h6 thr" "speedup" "h6 mpi"
range1=""
wall1t=""
six1t=""
for t in "${counts[@]}"; do
  ft=$(span "$t")
  rt=$(rate "$qb" search 12 --height 5 --threads "$t" --quiet)
  st=$(wall "$qb" search 11 --height all --threads "$t" --quiet)
  xt=$(wall "$qb" search 12 --height 6 --threads "$t" --quiet)
  rm="-"
  sm="-"
  xm="-"
  if [ "$have_mpi" = yes ]; then
    rm=$(rate "${mpi[@]}" -np $((t + 1)) "$qb" search 12 --height 5 --threads 1 --quiet)
    sm=$(wall "${mpi[@]}" -np $((t + 1)) "$qb" search 11 --height all --threads 1 --quiet)
    xm=$(wall "${mpi[@]}" -np $((t + 1)) "$qb" search 12 --height 6 --threads 1 --quiet)
  fi
  [ -n "$range1" ] || range1=$ft
  [ -n "$wall1t" ] || wall1t=$st
  [ -n "$six1t" ] || six1t=$xt
  printf '%5s  %8s %7s  %10s %10s %7s  %8s %7s  %8s  %8s %7s  %8s\n' "$t" "$ft" "$(ratio "$range1" "$ft")" "$rt" \
    "$rm" "$(ratio "$rm" "$rt")" "$st" "$(ratio "$wall1t" "$st")" "$sm" "$xt" "$(ratio "$six1t" "$xt")" "$xm"
done
printf 'load average at the end %s\n' "$(load)"
