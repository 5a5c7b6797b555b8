"""quartex-batch generates by the list-free path: its records, its witnesses
through scripts/check-witness.py and its certificates through
scripts/check-certificate.py, one set for each way a set is decided, at
n = 6 (where the list answers too) and past 12. The program is given by
QUARTEX_BATCH."""

import json
import os
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
WITNESS_CHECKER = ROOT / "scripts" / "check-witness.py"
CERTIFICATE_CHECKER = ROOT / "scripts" / "check-certificate.py"
BATCH = os.environ.get("QUARTEX_BATCH", "")

pytestmark = pytest.mark.skipif(not BATCH, reason="QUARTEX_BATCH names no program")

# (method, n, the four partitions); random sets that the path decides that way.
SETS = [
    ("join", 6, "1 0 2 5 0 3 4 0 6 0 ; 1 4 0 2 0 3 5 0 6 0 ; 1 2 3 0 4 0 5 0 6 0 ; 1 4 0 2 0 3 0 5 0 6 0"),
    ("pair", 6, "1 2 3 4 5 6 0 ; 1 2 0 3 4 6 0 5 0 ; 1 2 0 3 6 0 4 5 0 ; 1 0 2 3 4 5 6 0"),
    ("anchored", 6, "1 0 2 5 6 0 3 0 4 0 ; 1 0 2 6 0 3 0 4 5 0 ; 1 3 0 2 5 0 4 6 0 ; 1 3 4 0 2 5 0 6 0"),
    ("split", 6, "1 3 0 2 4 0 5 6 0 ; 1 6 0 2 3 0 4 0 5 0 ; 1 0 2 0 3 0 4 5 0 6 0 ; 1 4 0 2 0 3 0 5 0 6 0"),
    ("map", 6, "1 2 0 3 0 4 0 5 0 6 0 ; 1 2 6 0 3 4 0 5 0 ; 1 0 2 0 3 5 6 0 4 0 ; 1 5 0 2 3 0 4 6 0"),
    ("closure", 6, "1 0 2 3 4 0 5 6 0 ; 1 0 2 5 0 3 4 6 0 ; 1 6 0 2 0 3 0 4 5 0 ; 1 2 5 0 3 6 0 4 0"),
    ("descent", 6, "1 2 3 4 5 0 6 0 ; 1 2 0 3 0 4 0 5 6 0 ; 1 6 0 2 3 0 4 5 0 ; 1 4 6 0 2 0 3 5 0"),
    ("split", 13, "1 12 0 2 4 0 3 7 8 0 5 0 6 9 0 10 0 11 13 0 ; 1 2 3 10 0 4 6 7 0 5 11 0 8 9 12 13 0 ; "
                  "1 8 0 2 3 5 6 13 0 4 12 0 7 0 9 10 0 11 0 ; 1 6 7 0 2 3 8 9 11 13 0 4 5 10 0 12 0"),
    ("descent", 16, "1 6 0 2 4 9 0 3 10 12 16 0 5 0 7 13 14 15 0 8 11 0 ; "
                    "1 6 12 13 15 16 0 2 10 0 3 11 0 4 7 9 0 5 8 0 14 0 ; "
                    "1 5 0 2 16 0 3 8 11 0 4 10 12 13 0 6 7 14 15 0 9 0 ; "
                    "1 2 5 0 3 6 9 12 0 4 14 0 7 0 8 10 15 0 11 13 16 0"),
    ("descent", 24, "1 17 23 0 2 14 15 0 3 4 8 10 18 20 0 5 7 9 22 0 6 11 0 12 0 13 0 16 0 19 21 0 24 0 ; "
                    "1 0 2 4 21 22 23 0 3 7 9 10 13 20 0 5 0 6 11 15 17 19 0 8 0 12 0 14 24 0 16 0 18 0 ; "
                    "1 6 15 22 0 2 17 0 3 12 16 0 4 14 18 20 21 23 0 5 9 0 7 13 0 8 19 0 10 0 11 0 24 0 ; "
                    "1 3 21 0 2 5 6 14 0 4 11 0 7 0 8 12 13 17 0 9 22 0 10 23 0 15 18 24 0 16 19 0 20 0"),
]


def batch(*arguments, cwd):
    done = subprocess.run([BATCH, *arguments], capture_output=True, text=True, cwd=cwd)
    assert done.returncode == 0, done.stderr
    return done.stdout


def check(checker, path):
    done = subprocess.run([sys.executable, str(checker), str(path)], capture_output=True, text=True)
    return done.returncode, done.stdout.strip()


@pytest.mark.parametrize("method, n, partitions", SETS, ids=["%s-n%d" % (m, n) for m, n, _ in SETS])
def test_each_answer_carries_a_valid_proof(tmp_path, method, n, partitions):
    four = partitions.split(" ; ")
    out = batch("generates", str(n), *four, "--free", "--certificate", "cert.txt", "--witness", "witness.txt",
                "--format", "json", cwd=tmp_path)
    (record,) = [json.loads(line) for line in out.splitlines()]
    assert record["method"] == method
    assert record["set"] == four and record["ranks"] is None
    if method in ("descent", "closure") and record["verdict"] == "YES":
        assert record["generates"] is True and record["certificate"] == "cert.txt"
        assert record["witness"] is None and not (tmp_path / "witness.txt").exists()
        status, text = check(CERTIFICATE_CHECKER, tmp_path / "cert.txt")
        assert status == 0, text
        assert text == "VALID: %d steps, depth %d, n = %d" % (record["certificate_steps"], record["certificate_depth"], n)
    else:
        assert record["verdict"] == "NO" and record["generates"] is False
        assert record["witness"] == "witness.txt" and record["certificate"] is None
        status, text = check(WITNESS_CHECKER, tmp_path / "witness.txt")
        assert (status, text) == (0, "VALID: %s, n = %d" % (method, n))
    # At n = 6 the list's closure answers the same.
    if n <= 12:
        (listed,) = [json.loads(line) for line in batch("generates", str(n), *four, "--format", "json",
                                                          cwd=tmp_path).splitlines()]
        assert listed["generates"] == record["generates"]
        if method == "closure" and record["verdict"] == "NO":
            assert listed["size"] == record["size"]


def test_a_file_of_sets_gives_one_record_and_file_each(tmp_path):
    lines = [p for m, n, p in SETS if n == 6]
    (tmp_path / "sets.txt").write_text("# sets of n = 6\n" + "\n".join(lines) + "\n")
    out = batch("generates", "6", "--sets", "sets.txt", "--free", "--witness", "w.txt", "--certificate", "c.txt",
                cwd=tmp_path).splitlines()
    assert out[0].split("\t") == ["n", "set", "ranks", "size", "generates", "seconds", "certificate",
                                  "certificate_steps", "certificate_depth", "verdict", "method", "members",
                                  "operations", "budget", "peak_bytes", "witness"]
    rows = [line.split("\t") for line in out[1:]]
    assert [r[10] for r in rows] == [m for m, n, p in SETS if n == 6]
    for k, row in enumerate(rows, start=1):
        if row[9] == "NO":
            assert row[15] == "w.s%d.txt" % k and row[6] == ""
            assert check(WITNESS_CHECKER, tmp_path / row[15])[0] == 0
        else:
            assert row[6] == "c.s%d.txt" % k and row[15] == ""
            assert check(CERTIFICATE_CHECKER, tmp_path / row[6])[0] == 0


def path_construction(n):
    """The matchings {1,2},{3,4},... and {2,3},{4,5},..., the odd elements
    and the even elements: a generating set of Eq(n) (results/construction.tsv)."""
    return [
        "|".join("%d,%d" % (i, i + 1) for i in range(1, n, 2)),
        "|".join("%d,%d" % (i, i + 1) for i in range(2, n, 2)),
        ",".join(str(i) for i in range(1, n + 1, 2)),
        ",".join(str(i) for i in range(2, n + 1, 2)),
    ]


def test_a_spent_budget_gives_unknown(tmp_path):
    # The descent of n = 40 holds about 1.6 MB.
    out = batch("generates", "40", *path_construction(40), "--memory", "1M", cwd=tmp_path).splitlines()
    row = out[1].split("\t")
    assert (row[4], row[6], row[7], row[10]) == ("unknown", "UNKNOWN", "descent", "memory")


@pytest.mark.parametrize(
    "arguments, message",
    [
        (["65", "1", "2", "3", "4"], "N: 65 is outside 4 to 64"),
        (["13", "1", "2", "3", "4", "--seconds", "0"], "--seconds: 0 is outside 0.001 to 1e9 seconds"),
        (["13", "1", "2", "3", "4", "--memory", "12Q"], "--memory: \"12Q\" is not a size"),
        (["13", "1,2", "3,4", "5,6", "2,1"], "\"1,2\" and \"2,1\" are the same partition"),
        (["13", "1,2", "12", "3", "4"], "\"12\" is not a partition of {1,...,13}: \"12\" is ambiguous"),
    ],
    ids=["n", "seconds", "memory", "same", "syntax"],
)
def test_bad_arguments_are_refused(tmp_path, arguments, message):
    done = subprocess.run([BATCH, "generates", *arguments], capture_output=True, text=True, cwd=tmp_path)
    assert done.returncode == 2 and message in done.stderr, done.stderr
