#!/usr/bin/env bash
# How soon quartex-batch answers a stop in each phase of a run: the run is
# started once to read its phase lines (with the time each came), then once
# per phase line, SIGINT is sent as soon as that line is read, and the time
# from the signal to the end of the program is printed, with its status.
# A last run is signalled a second into the search proper.
#
#   bench/stop_latency.sh [BUILD_DIR [ARGUMENTS...]]
#   (default arguments: search 12 --height 6 --threads 1; a BUILD_DIR given
#   is used as it is, without it the release build of prepare.sh)
set -euo pipefail
if [ $# -gt 0 ]; then
  build=$(cd "$1" && pwd)
  shift
else
  source "$(dirname "$0")/prepare.sh"
fi
arguments=("$@")
[ ${#arguments[@]} -gt 0 ] || arguments=(search 12 --height 6 --threads 1)

python3 - "$build/batch/quartex-batch" "${arguments[@]}" <<'PY'
import os, signal, subprocess, sys, time

program, arguments = sys.argv[1], sys.argv[2:]

def run(stop_at_line, stop_after=None, horizon=60.0):
    """Runs the program; sends SIGINT right after its stop_at_line-th line on
    standard error (counted from 1; 0: never), or stop_after seconds after
    the last phase line. Returns the lines with their times, the time from
    the signal to the exit and the status."""
    start = time.monotonic()
    child = subprocess.Popen([program] + arguments, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    lines, signalled = [], None
    os.set_blocking(child.stderr.fileno(), True)
    for line in child.stderr:
        now = time.monotonic()
        lines.append((now - start, line.rstrip("\n")))
        if signalled is None and stop_at_line and len(lines) == stop_at_line:
            if stop_after:
                time.sleep(stop_after)
            signalled = time.monotonic()
            child.send_signal(signal.SIGINT)
        if signalled is None and time.monotonic() - start > horizon:
            signalled = time.monotonic()
            child.send_signal(signal.SIGINT)
    status = child.wait()
    return lines, (time.monotonic() - signalled) if signalled else None, status

phases, _, _ = run(0, horizon=float(os.environ.get("HORIZON", "25")))
print("phase lines of", " ".join(arguments) + ":")
phase_lines = [(t, l) for t, l in phases if "interrupted" not in l]
for t, l in phase_lines:
    print(f"  {t:7.3f} s  {l}")
print("SIGINT right after each phase line: seconds from the signal to the exit")
for k, (_, l) in enumerate(phase_lines, 1):
    _, latency, status = run(k)
    print(f"  {latency:6.3f} s  status {status}  after: {l}")
_, latency, status = run(len(phase_lines), stop_after=1.0)
print(f"  {latency:6.3f} s  status {status}  one second after the last phase line")
PY
