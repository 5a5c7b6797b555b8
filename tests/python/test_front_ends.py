"""One height through both front ends: quartex-batch and the module run the
same procedure for a height (runSearchHeight, runCountHeight), so a height
resumed from the same checkpoint ends with the same record and the same
checkpoint in both, and a finished checkpoint gives the same record, to the
byte, through either of them, whichever wrote it."""
import shutil

import pytest

import quartex
from conftest import batch_stopped_at_first_checkpoint, run_batch

# Each takes some seconds on one thread, so that the signal sent at the
# first checkpoint write usually stops it; a run that ended first leaves a
# finished checkpoint, which the rest of the test takes as well.
CASES = [
    pytest.param("search", 10, 4, id="search-10-4"),
    pytest.param("count", 9, 3, id="count-9-3"),
]


def python_run(command, n, h, checkpoint):
    return getattr(quartex, command)(n, h, threads=2, checkpoint=checkpoint)


def batch_run(command, n, h, checkpoint):
    """quartex-batch's header and record line for the height."""
    status, out, err = run_batch(command, n, "--height", h, "--threads", 2, "--quiet", "--checkpoint", checkpoint)
    assert status == 0, err
    header, line = out.splitlines()
    return header, line


def stopped_checkpoint(command, n, h, path):
    """The checkpoint of quartex-batch's run of the height, stopped by SIGINT
    once the run has written its first checkpoint (or finished)."""
    batch_stopped_at_first_checkpoint([command, str(n), "--height", str(h), "--threads", "1", "--quiet"], path)


def without(line, header, field):
    fields = line.split("\t")
    del fields[header.split("\t").index(field)]
    return fields


def without_seconds(checkpoint):
    return [line for line in checkpoint.read_text().splitlines() if not line.startswith(("seconds ", "checksum "))]


@pytest.mark.parametrize("command, n, h", CASES)
def test_a_height_resumed_and_finished_ends_alike_in_both_front_ends(command, n, h, tmp_path):
    stopped = tmp_path / "stopped.cp"
    stopped_checkpoint(command, n, h, stopped)
    theirs, ours = tmp_path / "batch.cp", tmp_path / "python.cp"
    shutil.copyfile(stopped, theirs)
    shutil.copyfile(stopped, ours)

    # Resumed from the same file: the same record and the same checkpoint,
    # but for the seconds each run spent (and the checksum over them).
    header, batch_line = batch_run(command, n, h, theirs)
    python_line = python_run(command, n, h, ours).line()
    assert without(python_line, header, "seconds") == without(batch_line, header, "seconds")
    assert without_seconds(ours) == without_seconds(theirs)
    batch_file, python_file = theirs.read_bytes(), ours.read_bytes()

    # Finished: each front end gives each file's record again to the byte,
    # and rewrites neither file.
    for written, line in ((theirs, batch_line), (ours, python_line)):
        assert batch_run(command, n, h, written)[1] == line
        assert python_run(command, n, h, written).line() == line
    assert (theirs.read_bytes(), ours.read_bytes()) == (batch_file, python_file)
