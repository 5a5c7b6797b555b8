"""why-no (tools/whyno), the second argument for a NO, against the search.

Its verdicts are compared with the search's records in results/search-N.tsv
on every height of n = 6 to 9 that it decides in about a second; its orbits
with all n! permutations (--check) on small layers; its whole transcript of
n = 8, h = 2 (the NO that the counting bound leaves open) with a stored one;
and its closures, and the generating sets it reports, with quartex-batch's
own closure (`generates`), which shares no code with it.

WHY_NO names the program; QUARTEX_BATCH quartex-batch (the tests that
compare with it are skipped without it)."""

import csv
import os
import pathlib
import re
import subprocess

import pytest

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
RESULTS = REPOSITORY / "results"
HERE = pathlib.Path(__file__).resolve().parent
WHY_NO = os.environ.get("WHY_NO", "")
BATCH = os.environ.get("QUARTEX_BATCH", "")
needs_batch = pytest.mark.skipif(not BATCH, reason="QUARTEX_BATCH names no program")
pytestmark = pytest.mark.skipif(not WHY_NO, reason="WHY_NO names no program")


def why_no(*args):
    return subprocess.run([WHY_NO, *map(str, args)], capture_output=True, text=True, check=False)


def searched(n):
    """The search's verdict of each height of n, from its stored records."""
    with open(RESULTS / f"search-{n}.tsv", newline="") as records:
        return {int(row["h"]): row["verdict"] for row in csv.DictReader(records, delimiter="\t")}


def verdict_of(output):
    found = re.findall(r"^verdict: (YES|NO)$", output, re.MULTILINE)
    assert len(found) == 1, output
    return found[0]


# Every height of n = 6 to 9 in the search's records that why-no decides in
# about a second: the NO heights by the whole enumeration, the YES heights
# with --first (the whole enumeration of a YES layer of n = 7 and more takes
# from seconds to hours). Heights 3 to 5 of n = 8 and 3 to 6 of n = 9 are
# left out: --first closes thousands of sets there before a generating one.
QUICK = [
    (6, 1), (6, 2), (6, 3), (6, 4),
    (7, 1), (7, 2), (7, 3), (7, 4), (7, 5),
    (8, 1), (8, 2), (8, 6),
    (9, 1), (9, 2), (9, 7),
]


@pytest.mark.parametrize("n,h", QUICK)
def test_verdict_agrees_with_the_search(n, h):
    expected = searched(n)[h]
    result = why_no(n, h, *(["--first"] if expected == "YES" else []))
    assert result.returncode == 0, result.stderr
    assert verdict_of(result.stdout) == expected


# Small layers where every orbit's size can be had from all n! permutations:
# the sizes must add up to the number of 4-sets passing (A) one by one, so an
# orbit missed or counted twice shows. Both verdicts, every kind of first
# member (more than one type of height h), and the prunes by moved elements
# (heights 2 of n = 6 to 8).
CHECKED = [(5, 2), (5, 3), (6, 2), (6, 3), (6, 4), (7, 2), (7, 5), (8, 2), (8, 6)]


@pytest.mark.parametrize("n,h", CHECKED)
def test_orbits_agree_with_all_permutations(n, h):
    result = why_no(n, h, "--check")
    assert result.returncode == 0, result.stdout + result.stderr
    line = re.search(r"^check: 4-sets passing \(A\) one by one: (\d+); sum of the orbit sizes: (\d+); (\w+)$",
                     result.stdout, re.MULTILINE)
    assert line is not None, result.stdout
    assert line.group(1) == line.group(2) and line.group(3) == "agree"
    assert verdict_of(result.stdout) == searched(n)[h]


@pytest.mark.parametrize("n,h", [(6, 3), (7, 2), (8, 6), (9, 7), (10, 8)])
def test_the_visits_agree_with_the_orbits(n, h):
    # Every n: each orbit found stands for 6 m1 |K| / |Aut| visits (ordered
    # representatives), and these add up to the visits. A canonical form that
    # merged two orbits or split one would break the sum.
    result = why_no(n, h, "--threads", 2)
    assert result.returncode == 0, result.stdout + result.stderr
    line = re.search(r"^visits passing \(A\): (\d+); the orbits stand for (\d+) of them .*: (\w+)$",
                     result.stdout, re.MULTILINE)
    assert line is not None, result.stdout
    assert line.group(1) == line.group(2) and line.group(3) == "agree"


def test_eight_elements_height_two_says_no_with_its_counts():
    # The transcript but its times: the layer, the first members, the orbits
    # after each condition, the five closures and the NO.
    result = why_no(8, 2)
    assert result.returncode == 0, result.stderr
    lines = [line for line in result.stdout.splitlines() if not re.match(r"^(time|enumeration): ", line)]
    assert lines == (HERE / "why-no-8-2.txt").read_text().splitlines()
    assert searched(8)[2] == "NO"


def test_the_conditions_only_shrink():
    # Each count of orbits after a condition is at most the one before, and
    # the sets closed are those passing all three.
    result = why_no(7, 2)
    counts = [int(x) for x in re.findall(r"(?:\(A\) no anchored pair|\(B\) the join is the top|"
                                         r"\(C\) fixed by no permutation but the identity): (\d+)", result.stdout)]
    closed = int(re.search(r"^closed: (\d+);", result.stdout, re.MULTILINE).group(1))
    assert len(counts) == 3 and counts[0] >= counts[1] >= counts[2] == closed > 0


@needs_batch
@pytest.mark.parametrize("n,h", [(8, 2), (6, 4), (7, 5), (6, 2)])
def test_closures_agree_with_quartex_batch(tmp_path, n, h):
    # Every set why-no closed, with the size of its closure, closed again by
    # quartex-batch generates: the same size and the same answer.
    sets = tmp_path / "sets.txt"
    result = why_no(n, h, "--sets", sets)
    assert result.returncode == 0, result.stderr
    # Before each set its closure's size, or "generates" (that closure stops
    # once it holds every atom).
    notes = [line[2:] for line in sets.read_text().splitlines()[1:] if line.startswith("# ")]
    assert len(notes) == int(re.search(r"^closed: (\d+);", result.stdout, re.MULTILINE).group(1)) > 0
    generating = int(re.search(r"generating: (\d+);", result.stdout).group(1))
    assert notes.count("generates") == generating
    answered = subprocess.run([BATCH, "generates", str(n), "--sets", str(sets)], capture_output=True, text=True,
                              check=True)
    records = list(csv.DictReader(answered.stdout.splitlines(), delimiter="\t"))
    assert [("generates" if r["generates"] == "true" else f"size {r['size']}") for r in records] == notes


@needs_batch
@pytest.mark.parametrize("n,h", [(6, 3), (7, 3), (7, 4)])
def test_first_generating_set_generates(n, h):
    result = why_no(n, h, "--first", "--threads", 2)
    assert verdict_of(result.stdout) == "YES"
    line = re.search(r"^generating set: (.*)$", result.stdout, re.MULTILINE).group(1)
    parts = [part.strip() for part in line.split(";")]
    answered = subprocess.run([BATCH, "generates", str(n), *parts], capture_output=True, text=True, check=True)
    record = next(csv.DictReader(answered.stdout.splitlines(), delimiter="\t"))
    assert record["generates"] == "true"


@pytest.mark.parametrize("args", [
    [], ["8"], ["8", "2", "3"], ["3", "1"], ["13", "3"], ["8", "0"], ["8", "8"], ["8", "x"],
    ["9", "2", "--check"], ["8", "2", "--first", "--check"], ["8", "2", "--first", "--sets", "f"],
    ["8", "2", "--sets"], ["8", "2", "--sets", ""], ["8", "2", "--threads", "0"], ["8", "2", "--threads"],
    ["8", "2", "--bogus"],
])
def test_usage_errors(args):
    result = why_no(*args)
    assert result.returncode == 2
    assert result.stdout == ""
    assert result.stderr.startswith(("usage: why-no", "why-no: "))
