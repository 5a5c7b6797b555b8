"""quartex.survey() against quartex-batch survey: the same records (but
their seconds), the constraints and selections, the checkpoint either of
them can resume, and the arguments refused."""
import dataclasses
import pickle

import pytest

import quartex
from conftest import run_batch


def without_seconds(line):
    fields = line.split("\t")
    del fields[11]
    return fields


@pytest.mark.parametrize("n, options, arguments", [
    (6, {}, []),
    (6, {"not_antichain": True}, ["--not-antichain"]),
    (7, {"width": 1}, ["--width", "1"]),
    (8, {"consecutive": True}, ["--consecutive"]),
    (6, {"containing": [[5, 6]]}, ["--containing", "56"]),
    (6, {"containing": "12|34"}, ["--containing", "12|34"]),
])
def test_records_equal_those_of_quartex_batch(n, options, arguments):
    status, out, _ = run_batch("survey", n, *arguments, "--threads", 2, "--quiet")
    assert status == 0
    theirs = [without_seconds(line) for line in out.splitlines()[1:]]
    records = quartex.survey(n, threads=2, **options)
    assert [without_seconds(r.line()) for r in records] == theirs
    for r in records:
        assert r.verdict in ("YES", "NO") and r.threads == 2
        assert (r.trial is None) == (r.verdict == "NO")
        if r.trial:
            assert r.rejected == r.trial - 1
        elif r.candidates_filtered:
            assert r.rejected == r.candidates
        assert len(r.set) == len(r.ranks) == (4 if r.trial else 0)
        assert r.blocks == tuple(n - h for h in r.heights)
        assert [quartex.rank(n, p) for p in r.set] == list(r.ranks)
        assert r.line("json").startswith('{"n": %d, "heights": [' % n)


def test_records_are_frozen_dataclasses():
    r = quartex.survey(5, width=0)[1]
    assert (r.heights, r.trial, r.ranks) == ((2, 2, 2, 2), 129, (4, 7, 18, 45))
    assert dataclasses.asdict(r)["constraint"] == "none" and dict(r)["verdict"] == "YES"
    assert pickle.loads(pickle.dumps(r)) == r and hash(r) == hash(pickle.loads(pickle.dumps(r)))


def test_checkpoint_is_quartex_batchs(tmp_path):
    path = tmp_path / "s.cp"
    status, out, _ = run_batch("survey", 6, "--width", 1, "--threads", 1, "--quiet", "--checkpoint", path)
    assert status == 0
    # The finished profiles come back from the file with their seconds.
    records = quartex.survey(6, width=1, threads=1, checkpoint=path)
    assert [r.line() for r in records] == out.splitlines()[1:]
    with pytest.raises(ValueError, match="is of another survey"):
        quartex.survey(6, width=2, checkpoint=path)


def test_certificates_are_written(tmp_path):
    records = quartex.survey(5, width=0, certificates=tmp_path)
    yes = [r for r in records if r.verdict == "YES"]
    assert len(yes) == 2
    for r in yes:
        assert r.certificate_steps > 0 and (tmp_path / r.certificate.split("/")[-1]).is_file()
    assert records[0].certificate is None


@pytest.mark.parametrize("arguments, error, message", [
    ({"n": 3}, ValueError, "n=3"),
    ({"n": 13}, ValueError, "n=13 is outside 4 to 12"),
    ({"n": 6, "width": 4}, ValueError, "width=4 is outside 0 to 3"),
    ({"n": 6, "width": 1, "consecutive": True}, ValueError, "width or consecutive"),
    ({"n": 6, "not_antichain": True, "containing": "12"}, ValueError, "not_antichain or containing"),
    ({"n": 6, "containing": "1|2"}, ValueError, "is the bottom"),
    ({"n": 6, "checkpoint_every": 5}, ValueError, "checkpoint_every needs checkpoint"),
])
def test_arguments_refused(arguments, error, message):
    with pytest.raises(error, match=message):
        quartex.survey(**arguments)
