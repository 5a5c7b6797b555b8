#!/usr/bin/env bash
# The Python module quartex against quartex-batch: the same search (every
# height of n = 9 on the same threads) in both, each run REPEATS times, the
# median wall-clock seconds and the module's overhead; then the module's
# import time and the set-up of its first call for n = 9, 10 and 11 (the
# list and lattice built in memory), each in a fresh interpreter, medians;
# then the delay from Ctrl-C to KeyboardInterrupt during a search, and the
# memory a session holds after a search of n = 10 and then of n = 9.
#
#   bench/python.sh [BUILD_DIR] [REPEATS] [THREADS]    (defaults: build-bench, 3, 2)
set -euo pipefail
source "$(dirname "$0")/prepare.sh"
repeats=${2:-3}
threads=${3:-2}
python=$(sed -n 's/^QUARTEX_PYTHON_EXECUTABLE:INTERNAL=//p' "$build/CMakeCache.txt")
[ -f "$build/python/quartex.pyi" ] || { echo "the module is not built (pybind11 missing?)" >&2; exit 1; }
export PYTHONPATH=$build/python

# Whole runs from the start of the process, so that both pay their list.
batch_runs=() module_runs=()
for _ in $(seq "$repeats"); do
  start=$(date +%s.%N)
  "$build/batch/quartex-batch" search 9 --threads "$threads" --quiet >/dev/null
  end=$(date +%s.%N)
  batch_runs+=("$(awk "BEGIN { print $end - $start }")")
  start=$(date +%s.%N)
  "$python" -c "import quartex; quartex.search(9, 'all', threads=$threads)"
  end=$(date +%s.%N)
  module_runs+=("$(awk "BEGIN { print $end - $start }")")
done
b=$(median "${batch_runs[@]}")
m=$(median "${module_runs[@]}")
echo "search 9, every height, $threads threads, median of $repeats runs (seconds):"
echo "  quartex-batch $b   module $m   overhead $(awk "BEGIN { printf \"%+.1f\", 100 * ($m / $b - 1) }") %"

imports=()
for _ in $(seq "$repeats"); do
  imports+=("$("$python" -c "import time; t = time.perf_counter(); import quartex; print(time.perf_counter() - t)")")
done
echo "import quartex: $(median "${imports[@]}") s (median of $repeats)"
for n in 9 10 11; do
  setups=()
  for _ in $(seq "$repeats"); do
    setups+=("$("$python" -c "import quartex, time; t = time.perf_counter(); quartex.partitions($n); print(time.perf_counter() - t)")")
  done
  echo "first call of n = $n (list and lattice): $(median "${setups[@]}") s (median of $repeats)"
done

# Ctrl-C: a child announces its search, gets SIGINT and reports when
# KeyboardInterrupt reached it.
delays=()
for _ in $(seq "$repeats"); do
  delays+=("$("$python" - <<'PY'
import os, signal, subprocess, sys, time
child = subprocess.Popen([sys.executable, "-c", """
import quartex, time, sys
def phase(name, h):
    if name == "search":
        print("searching", flush=True)
try:
    quartex.search(9, 3, threads=1, phase=phase)
except KeyboardInterrupt:
    print(time.time(), flush=True)
"""], stdout=subprocess.PIPE, text=True)
child.stdout.readline()
sent = time.time()
child.send_signal(signal.SIGINT)
for line in child.stdout:
    if line.strip() != "searching":
        print(float(line) - sent)
child.wait()
PY
)")
done
echo "Ctrl-C to KeyboardInterrupt: $(median "${delays[@]}") s (median of $repeats)"

"$python" - <<'PY'
import quartex
def rss():
    with open("/proc/self/status") as status:
        return next(int(l.split()[1]) // 1024 for l in status if l.startswith("VmRSS"))
print(f"resident memory: at import {rss()} MB", end="")
quartex.search(10, 1, threads=1)
print(f", after a search of n = 10 {rss()} MB", end="")
quartex.search(9, 1, threads=1)
print(f", after one of n = 9 next {rss()} MB")
PY
