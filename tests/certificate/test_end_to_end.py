"""quartex-batch writes certificates that scripts/check-certificate.py
accepts: generates --certificate on generating sets of n = 5 to 9 (found by
the search: some certificates come from the closure by depth, some from the
descent by pairs), and search --certificate with several heights, one file
each, named in the records. The program is given by QUARTEX_BATCH."""

import json
import os
import pathlib
import subprocess
import sys

import pytest

CHECKER = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-certificate.py"
BATCH = os.environ.get("QUARTEX_BATCH", "")

pytestmark = pytest.mark.skipif(not BATCH, reason="QUARTEX_BATCH names no program")

# Generating sets found by quartex-batch search (n, h, the four partitions);
# those of n = 8 and 9 reach the atoms by the descent by pairs, the others
# by the closure by depth.
SETS = [
    (5, 2, "1 0 2 0 3 4 5 0 ; 1 0 2 3 0 4 5 0 ; 1 2 0 3 4 0 5 0 ; 1 4 0 2 5 0 3 0"),
    (6, 3, "1 0 2 0 3 4 5 6 0 ; 1 0 2 3 5 0 4 6 0 ; 1 2 3 0 4 0 5 6 0 ; 1 5 0 2 6 0 3 4 0"),
    (7, 4, "1 0 2 0 3 4 5 6 7 0 ; 1 0 2 3 4 0 5 6 7 0 ; 1 3 5 0 2 4 6 0 7 0 ; 1 6 0 2 3 7 0 4 5 0"),
    (8, 3, "1 0 2 0 3 0 4 0 5 6 7 8 0 ; 1 0 2 3 4 5 0 6 0 7 0 8 0 ; 1 2 0 3 6 0 4 7 0 5 0 8 0 ; "
           "1 3 0 2 7 0 4 8 0 5 0 6 0"),
    (9, 4, "1 0 2 0 3 0 4 0 5 6 7 8 9 0 ; 1 0 2 0 3 0 4 5 6 0 7 8 9 0 ; 1 2 4 0 3 5 0 6 7 0 8 0 9 0 ; "
           "1 3 8 0 2 6 0 4 9 0 5 0 7 0"),
]


def batch(*arguments, cwd):
    done = subprocess.run([BATCH, *arguments], capture_output=True, text=True, cwd=cwd)
    assert done.returncode == 0, done.stderr
    return [json.loads(line) for line in done.stdout.splitlines()]


def checker(path):
    done = subprocess.run([sys.executable, str(CHECKER), str(path)], capture_output=True, text=True)
    return done.returncode, done.stdout.strip()


@pytest.mark.parametrize("n, h, partitions", SETS, ids=["n%d-h%d" % (n, h) for n, h, _ in SETS])
def test_the_certificate_of_a_generating_set_is_valid(tmp_path, n, h, partitions):
    partitions = partitions.split(" ; ")
    (record,) = batch("generates", str(n), *partitions, "--certificate", "cert.txt", "--format", "json",
                      cwd=tmp_path)
    assert record["generates"] is True and record["certificate"] == "cert.txt"
    assert checker(tmp_path / "cert.txt") == (
        0, "VALID: %d steps, depth %d, n = %d" % (record["certificate_steps"], record["certificate_depth"], n))
    # The generators stand first, as given.
    lines = (tmp_path / "cert.txt").read_text().splitlines()
    assert [line for line in lines if line[:4] in ("a = ", "b = ", "c = ", "d = ")] == [
        "%s = %s" % (name, p) for name, p in zip("abcd", partitions)]


def test_a_search_of_several_heights_writes_one_certificate_per_yes(tmp_path):
    done = subprocess.run([BATCH, "search", "6", "--quiet", "--certificate", "c.txt"], capture_output=True,
                          text=True, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    rows = [line.split("\t") for line in done.stdout.splitlines()]
    assert rows[0][10:13] == ["certificate", "certificate_steps", "certificate_depth"]
    assert all(len(row) == len(rows[0]) for row in rows)
    by_height = {row[1]: dict(zip(rows[0], row)) for row in rows[1:]}
    # Heights 1 and 4 have no generating set, 2 and 3 have one.
    assert [by_height[h]["certificate"] for h in "1234"] == ["", "c.h2.txt", "c.h3.txt", ""]
    assert sorted(p.name for p in tmp_path.iterdir()) == ["c.h2.txt", "c.h3.txt"]
    for h in "23":
        steps, depth = by_height[h]["certificate_steps"], by_height[h]["certificate_depth"]
        assert checker(tmp_path / ("c.h%s.txt" % h)) == (0, "VALID: %s steps, depth %s, n = 6" % (steps, depth))


def test_a_set_that_does_not_generate_has_no_certificate(tmp_path):
    (record,) = batch("generates", "5", "12", "34", "12|34", "5", "--certificate", "cert.txt", "--format", "json",
                      cwd=tmp_path)
    assert record["generates"] is False
    assert (record["certificate"], record["certificate_steps"], record["certificate_depth"]) == (None, None, None)
    assert list(tmp_path.iterdir()) == []


def test_a_certificate_that_cannot_be_written_gives_status_4(tmp_path):
    done = subprocess.run([BATCH, "generates", "4", "1 0 2 3 4 0", "12|34", "123|4", "13|24", "--certificate",
                           str(tmp_path / "no" / "cert.txt")], capture_output=True, text=True)
    assert done.returncode == 4 and done.stdout.splitlines()[1:] == []
    assert "cannot write the certificate" in done.stderr


# A set of mixed heights (and one found under a constraint) has a
# certificate the checker accepts as it is: it checks that the four
# generate, whatever their heights.
@pytest.mark.parametrize("arguments", [
    ["search", "6", "--heights", "2,3,3,4"],
    ["search", "7", "--blocks", "5,4,4,3"],
    ["search", "6", "--heights", "2,3,3,4", "--not-antichain"],
    ["search", "6", "--height", "3", "--containing", "1234"],
], ids=["heights", "blocks", "not-antichain", "containing"])
def test_the_certificate_of_a_set_of_a_profile_is_valid(tmp_path, arguments):
    (record,) = batch(*arguments, "--quiet", "--certificate", "cert.txt", "--format", "json", cwd=tmp_path)
    assert record["verdict"] == "YES" and record["certificate"] == "cert.txt"
    n = int(arguments[1])
    assert checker(tmp_path / "cert.txt") == (
        0, "VALID: %d steps, depth %d, n = %d" % (record["certificate_steps"], record["certificate_depth"], n))
