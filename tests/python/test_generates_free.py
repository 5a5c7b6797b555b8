"""generates() without the list: the same verdicts, records, certificates and
witnesses as quartex-batch generates by that path, the checkers' verdicts on
them, and the arguments refused."""
import json
import subprocess
import sys
from pathlib import Path

import pytest

import quartex
from conftest import run_batch

ROOT = Path(__file__).resolve().parents[2]


def path_construction(n):
    return ["|".join("%d,%d" % (i, i + 1) for i in range(1, n, 2)),
            "|".join("%d,%d" % (i, i + 1) for i in range(2, n, 2)),
            ",".join(str(i) for i in range(1, n + 1, 2)),
            ",".join(str(i) for i in range(2, n + 1, 2))]


# A YES past 12 elements, a NO of each kind the command line's tests use, and
# one of n = 6 decided without the list because witness=True is asked.
CASES = [
    (20, path_construction(20)),
    (16, ["1,2|3,4|5,6|7,8|9,10|11,12|13,14|15,16", "2,3|4,5|6,7|8,9|10,11|12,13|14,15", "1,3|2,5", "1,16"]),
    (6, ["1 2 0 3 0 4 0 5 0 6 0", "1 2 6 0 3 4 0 5 0", "1 0 2 0 3 5 6 0 4 0", "1 5 0 2 3 0 4 6 0"]),
]


def without_seconds(record):
    del record["seconds"]
    return record


@pytest.mark.parametrize("n, four", CASES, ids=["n%d" % n for n, _ in CASES])
def test_the_record_and_files_are_quartex_batchs(tmp_path, n, four):
    r = quartex.generates(n, four, certificate=True, witness=True)
    assert isinstance(r, quartex.FreeGenerationRecord)
    status, out, err = run_batch("generates", n, *four, "--certificate", tmp_path / "c.txt", "--witness",
                                 tmp_path / "w.txt", "--format", "json")
    assert status == 0, err
    (batch,) = [json.loads(line) for line in out.splitlines()]
    mine = json.loads(r.line("json"))
    # line() names no files: the certificate's fields are the record's own.
    assert (r.certificate_steps, r.certificate_depth) == (batch["certificate_steps"], batch["certificate_depth"])
    for field in ("certificate", "certificate_steps", "certificate_depth", "witness"):
        batch[field] = mine[field] = None
    assert without_seconds(mine) == without_seconds(batch)
    assert (r.verdict, r.method, r.ranks) == (batch["verdict"], batch["method"], None)
    if r.verdict == "YES":
        assert r.generates is True and r.witness is None
        assert r.certificate == (tmp_path / "c.txt").read_text()
        checker, expected = "check-certificate.py", "VALID: %d steps" % r.certificate_steps
        text = r.certificate
    else:
        assert r.generates is False and r.certificate is None
        assert r.witness == (tmp_path / "w.txt").read_text()
        checker, expected = "check-witness.py", "VALID: %s, n = %d" % (r.method, n)
        text = r.witness
    (tmp_path / "proof.txt").write_text(text)
    done = subprocess.run([sys.executable, str(ROOT / "scripts" / checker), str(tmp_path / "proof.txt")],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0 and done.stdout.startswith(expected), done.stdout
    assert len(r.set) == 4 and all(isinstance(p, tuple) for p in r.set)


def test_the_list_path_stays_below_thirteen():
    r = quartex.generates(4, ["1 0 2 3 4 0", "12|34", "123|4", "13|24"])
    assert isinstance(r, quartex.GenerationRecord) and r.size == 15
    assert isinstance(quartex.generates(4, ["1 0 2 3 4 0", "12|34", "123|4", "13|24"], free=True),
                      quartex.FreeGenerationRecord)


def test_a_spent_budget_gives_unknown():
    r = quartex.generates(40, path_construction(40), memory=1 << 20)
    assert (r.verdict, r.generates, r.budget) == ("UNKNOWN", None, "memory")


@pytest.mark.parametrize(
    "n, four, options, error, message",
    [
        (65, path_construction(20), {}, ValueError, "n=65 is outside 4 to 64"),
        (13, ["1,2", "3,4", "5,6", "2,1"], {}, ValueError, "are the same partition"),
        (13, ["1,2", "12", "3,4", "5,6"], {}, ValueError, "ambiguous"),
        (13, ["1,2", "3,4", "5,6"], {}, ValueError, "four partitions, not 3"),
        (13, ["1,2", "3,4", "5,6", "7,8"], {"seconds": 0}, ValueError, "seconds=0 is outside"),
        (13, ["1,2", "3,4", "5,6", "7,8"], {"memory": 1000}, ValueError, "memory=1000 is outside"),
    ],
    ids=["n", "same", "syntax", "three", "seconds", "memory"],
)
def test_bad_arguments_are_refused(n, four, options, error, message):
    with pytest.raises(error, match=message):
        quartex.generates(n, four, **options)


def test_the_record_is_a_frozen_dataclass_like_the_others():
    n, four = CASES[0]
    r = quartex.generates(n, four, certificate=True, witness=True)
    import dataclasses
    import pickle
    fields = dataclasses.asdict(r)
    assert list(fields)[:6] == ["n", "set", "ranks", "size", "generates", "seconds"]
    assert pickle.loads(pickle.dumps(r)) == r
    assert hash(pickle.loads(pickle.dumps(r))) == hash(r)
    assert dict(r) == fields
    assert pickle.loads(pickle.dumps(r)).line("json") == r.line("json")
    with pytest.raises(dataclasses.FrozenInstanceError):
        r.verdict = "NO"
    assert repr(r).startswith("FreeGenerationRecord(n=%d, set=(" % n)


def test_the_repr_writes_every_element_past_twelve():
    n = 20
    pairs = [[x, x + 1] for x in range(1, n, 2)]
    shifted = [[x, x + 1] for x in range(2, n, 2)]
    r = quartex.generates(n, [pairs, shifted, [list(range(1, n + 1, 2))], [list(range(2, n + 1, 2))]])
    assert "set=(1,2|3,4|5,6|7,8|9,10|11,12|13,14|15,16|17,18|19,20, 2,3|4,5|" in repr(r)
    assert json.loads(r.line("json"))["set"][0] == "1 2 0 3 4 0 5 6 0 7 8 0 9 10 0 11 12 0 13 14 0 15 16 0 17 18 0 19 20 0"
