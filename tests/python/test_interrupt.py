"""Ctrl-C during a search: KeyboardInterrupt with the record of the height
stopped, and a checkpoint that a later search resumes from to the record
of an uninterrupted run; a stop during the independent check keeps the set
found."""
import os
import signal
import subprocess
import sys

import pytest

import quartex
from conftest import wait_for_file

# Height 4 of n = 10: some seconds on one thread, its set at 5 % of the layer.
N10H4_TRIAL = 503706837002
N10H4_RANKS = (24, 5273, 24250, 45836)

CHILD = """
import sys, quartex
n, h, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
try:
    record = quartex.search(n, h, threads=1, checkpoint=path, checkpoint_every=0.01)
    print("finished", record.verdict, record.rejected)
except KeyboardInterrupt as stopped:
    print("interrupted", stopped.record.verdict, stopped.record.rejected)
"""


def interrupt_after_first_checkpoint(n, h, path):
    """Runs search(n, h) in a child, sends SIGINT once its first checkpoint
    is written, and gives what it printed: (how it ended, verdict, rejected)."""
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(n), str(h), str(path)], stdout=subprocess.PIPE,
                             text=True, env=dict(os.environ))
    try:
        # The checkpoint, or the end of the child (its output then closes).
        assert wait_for_file(path, child.stdout), "the child ended without a checkpoint"
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=240)
    finally:
        child.kill()
    assert child.returncode == 0
    ended, verdict, rejected = out.split()
    return ended, verdict, int(rejected)


def saved_fields(path):
    return dict(line.split(" ", 1) for line in path.read_text().splitlines()[1:])


def test_ctrl_c_raises_keyboard_interrupt_with_the_record_and_leaves_the_checkpoint(tmp_path):
    # Height 5 of n = 12 takes days on one thread.
    path = tmp_path / "h5.cp"
    assert interrupt_after_first_checkpoint(12, 5, path)[:2] == ("interrupted", "INTERRUPTED")
    saved = saved_fields(path)
    assert saved["found"] == "none"


def test_a_search_resumed_after_ctrl_c_gives_the_record_of_an_uninterrupted_run(tmp_path):
    # Some seconds on one thread: the signal may come after the end, and then
    # the finished checkpoint gives the record again.
    path = tmp_path / "h4.cp"
    ended, verdict, rejected = interrupt_after_first_checkpoint(10, 4, path)
    assert (ended, verdict) in (("interrupted", "INTERRUPTED"), ("finished", "YES"))
    saved = saved_fields(path)
    assert int(saved["rejected"]) == rejected
    if ended == "interrupted":
        assert saved["found"] == "none" and rejected < N10H4_TRIAL - 1
    resumed = quartex.search(10, 4, threads=2, checkpoint=path)
    assert (resumed.trial, resumed.ranks) == (N10H4_TRIAL, N10H4_RANKS)
    assert resumed.rejected == N10H4_TRIAL - 1


class Stop(Exception):
    pass


def ctrl_c():
    signal.raise_signal(signal.SIGINT)


def raise_stop():
    raise Stop


@pytest.mark.parametrize("stop, raised", [(ctrl_c, KeyboardInterrupt), (raise_stop, Stop)])
def test_a_stop_during_the_check_keeps_the_set_in_the_record_and_the_checkpoint(stop, raised, tmp_path):
    whole = quartex.search(8, 3, threads=1)
    path = tmp_path / "h3.cp"

    def phase(name, h):
        if name == "check":
            stop()

    with pytest.raises(raised) as stopped:
        quartex.search(8, 3, threads=1, checkpoint=path, phase=phase)
    record = stopped.value.record
    # Found, not yet checked: no answer, but the set and its trial are kept.
    assert record.verdict == "INTERRUPTED"
    assert (record.trial, record.ranks, record.set) == (whole.trial, whole.ranks, whole.set)
    assert record.line().split("\t")[3:8] == whole.line().split("\t")[3:8]
    assert len(saved_fields(path)["found"].split()) == 4
    # The next run checks it and gives the record of an uninterrupted run.
    resumed = quartex.search(8, 3, threads=1, checkpoint=path)
    assert resumed.verdict == "YES"
    assert resumed.line().split("\t")[:8] == whole.line().split("\t")[:8]
