"""Checkpoints from Python under quartex-batch's rules: the same lock (a
second run on one checkpoint, from either front end, is refused at once),
the same refusals before anything starts, and finished checkpoints and
records that agree byte for byte with those of quartex-batch."""
import os
import subprocess
import threading

import pytest

import quartex
from conftest import run_batch, wait_for_file


def fields_without_seconds(line):
    fields = line.split("\t")
    del fields[8]
    return fields


def checkpoint_without_seconds(text):
    return [line for line in text.splitlines() if not line.startswith(("seconds ", "checksum "))]


def checkpoint_seconds(text):
    [line] = [line for line in text.splitlines() if line.startswith("seconds ")]
    return line.split(" ", 1)[1]


def record_line(out):
    lines = out.splitlines()
    assert len(lines) == 2
    return lines[1]


@pytest.mark.parametrize("n, h, verdict", [(7, 3, "YES"), (7, 5, "NO")])
def test_a_finished_checkpoint_and_its_record_are_those_of_quartex_batch(n, h, verdict, tmp_path):
    theirs, ours = tmp_path / "batch.cp", tmp_path / "python.cp"
    status, out, _ = run_batch("search", n, "--height", h, "--threads", 1, "--quiet", "--checkpoint", theirs)
    assert status == 0
    batch_line = record_line(out)
    record = quartex.search(n, h, threads=1, checkpoint=ours)
    assert record.verdict == verdict
    # The two runs differ in their seconds only, and each checkpoint holds
    # the seconds of its record: the clock is read once for both.
    assert fields_without_seconds(record.line()) == fields_without_seconds(batch_line)
    batch_file, python_file = theirs.read_bytes(), ours.read_bytes()
    assert checkpoint_without_seconds(python_file.decode()) == checkpoint_without_seconds(batch_file.decode())
    assert checkpoint_seconds(batch_file.decode()) == batch_line.split("\t")[8]
    assert checkpoint_seconds(python_file.decode()) == record.line().split("\t")[8]
    # A finished checkpoint gives its record again exactly, seconds
    # included, through either front end, and is not rewritten.
    for path, line in ((theirs, batch_line), (ours, record.line())):
        again = quartex.search(n, h, threads=1, checkpoint=path)
        assert again.line() == line
        status, out, _ = run_batch("search", n, "--height", h, "--threads", 1, "--quiet", "--checkpoint", path)
        assert (status, record_line(out)) == (0, line)
    assert (theirs.read_bytes(), ours.read_bytes()) == (batch_file, python_file)


def test_refusals_come_before_anything_starts(tmp_path):
    told = []
    missing = tmp_path / "no-such-folder" / "h3.cp"
    cases = [
        (dict(checkpoint=missing), ["--checkpoint", missing], None),
        (dict(checkpoint_every=5), ["--checkpoint-every", "5"],
         "checkpoint_every needs checkpoint (it says how often that file is written)"),
        (dict(checkpoint=tmp_path / "h.cp", checkpoint_every=0.001), ["--checkpoint", tmp_path / "h.cp",
                                                                      "--checkpoint-every", "0.001"],
         "checkpoint_every=0.001 is outside 0.01 to 1e9 seconds"),
        (dict(checkpoint=""), ["--checkpoint", ""], 'checkpoint="" is not a file name'),
    ]
    for keywords, arguments, message in cases:
        with pytest.raises(ValueError) as raised:
            quartex.search(8, 3, phase=lambda *a: told.append(a), progress=lambda *a: told.append(a), **keywords)
        status, out, err = run_batch("search", 8, "--height", 3, *arguments)
        assert (status, out) == (2, "")
        # The checkpoint's own refusal is quartex-batch's; the module's
        # checks of its parameters name them.
        assert str(raised.value) == (message or err.removeprefix("quartex-batch: ").rstrip("\n"))
    assert told == [] and not missing.parent.exists()


def test_a_checkpoint_held_by_python_is_refused_to_quartex_batch_and_to_python(tmp_path):
    path = tmp_path / "h3.cp"
    holding, go = threading.Event(), threading.Event()
    outcome = {}

    class Released(Exception):
        pass

    def phase(name, h):
        # The search holds the lock from its start: it waits here until the
        # other runs have been refused, then stops.
        if name == "layer":
            holding.set()
            go.wait(timeout=120)
            raise Released

    def searching():
        try:
            quartex.search(7, 3, threads=1, checkpoint=path, phase=phase)
        except Released as stopped:
            outcome["record"] = stopped.record

    worker = threading.Thread(target=searching)
    worker.start()
    try:
        assert holding.wait(timeout=120)
        status, out, err = run_batch("search", 7, "--height", 3, "--checkpoint", path)
        with pytest.raises(ValueError) as raised:
            quartex.search(7, 3, checkpoint=path)
    finally:
        go.set()
        worker.join()
    assert (status, out) == (2, "")
    assert err == f"quartex-batch: {raised.value}\n"
    assert "is in use by another run" in err
    # Stopped before its search: the record of the start, INTERRUPTED, and
    # the lock free again.
    assert outcome["record"].verdict == "INTERRUPTED" and outcome["record"].rejected == 0
    assert quartex.search(7, 3, threads=1, checkpoint=path).verdict == "YES"


def flock_holders(path):
    """The processes that hold a flock on the file at path (/proc/locks)."""
    inode = os.stat(path).st_ino
    holders = set()
    with open("/proc/locks") as locks:
        for line in locks:
            fields = line.split()
            if "FLOCK" in fields and fields[-3].endswith(f":{inode}"):
                holders.add(int(fields[-4]))
    return holders


def test_a_checkpoint_held_by_quartex_batch_is_refused_to_python(tmp_path):
    path = tmp_path / "h5.cp"
    lock = tmp_path / "h5.cp.lock"
    # A search of days on one thread: it holds the lock until it is killed.
    child = subprocess.Popen([os.environ["QUARTEX_BATCH"], "search", "12", "--height", "5", "--threads", "1",
                              "--quiet", "--checkpoint", str(path), "--checkpoint-every", "0.01"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        # The event: the child's first checkpoint, written while it holds
        # the lock (it takes it before anything else).
        assert wait_for_file(path, child.stderr), child.stderr.read()
        assert child.pid in flock_holders(lock)
        told = []
        with pytest.raises(ValueError) as raised:
            quartex.search(12, 5, checkpoint=path, phase=lambda *a: told.append(a))
        assert str(raised.value) == (f"checkpoint {path} is in use by another run ({lock} is locked); wait for that "
                                     "run to end, or give another FILE")
        assert told == []
    finally:
        child.kill()
        child.communicate(timeout=120)
