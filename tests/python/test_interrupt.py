"""Ctrl-C during a search: KeyboardInterrupt, and a checkpoint that a
later search resumes from to the record of an uninterrupted run."""
import os
import signal
import subprocess
import sys

import quartex

# Height 4 of n = 10: some seconds on one thread, its set at 5 % of the layer.
N10H4_TRIAL = 503706837002
N10H4_RANKS = (24, 5273, 24250, 45836)

CHILD = """
import sys, quartex
announced = []
def progress(fraction, rate):
    if not announced:
        announced.append(True)
        print("searching", flush=True)
try:
    quartex.search(10, 4, threads=1, checkpoint=sys.argv[1], progress=progress)
    print("finished")
except KeyboardInterrupt:
    print("interrupted")
"""


def test_ctrl_c_raises_keyboard_interrupt_and_leaves_a_checkpoint_to_resume(tmp_path):
    path = tmp_path / "h4.cp"
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(path)], stdout=subprocess.PIPE, text=True,
                             env=dict(os.environ))
    assert child.stdout.readline() == "searching\n"
    child.send_signal(signal.SIGINT)
    out, _ = child.communicate(timeout=60)
    assert (out, child.returncode) == ("interrupted\n", 0)
    saved = dict(line.split(" ", 1) for line in path.read_text().splitlines()[1:])
    # The first tasks of this layer are costly: the point may still be the
    # beginning when the signal comes.
    assert saved["found"] == "none" and 0 <= int(saved["rejected"]) < N10H4_TRIAL - 1
    resumed = quartex.search(10, 4, threads=2, checkpoint=path)
    assert (resumed.trial, resumed.ranks) == (N10H4_TRIAL, N10H4_RANKS)
    assert resumed.rejected == N10H4_TRIAL - 1
