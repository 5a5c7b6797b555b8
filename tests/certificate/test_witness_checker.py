"""scripts/check-witness.py on hand-made witnesses: one sound witness of each
kind, and faulty ones (a hypothesis that fails, a malformed file), each
refused with exit status 1 (2 for a file that cannot be read)."""

import pathlib
import subprocess
import sys

import pytest

CHECKER = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-witness.py"


def witness(n, four, kind, members=()):
    lines = ["# a hand-made witness", "n %d" % n]
    lines += ["%s = %s" % (name, p) for name, p in zip("abcd", four)]
    lines.append("kind " + kind)
    lines += ["member " + m for m in members]
    return "\n".join(lines) + "\n"


def run(tmp_path, text):
    path = tmp_path / "witness.txt"
    path.write_text(text)
    done = subprocess.run([sys.executable, str(CHECKER), str(path)], capture_output=True, text=True)
    return done.returncode, done.stdout.strip()


# The four partitions of each case, in the list syntax, and a kind line that
# holds for them.
JOIN = ["1 2 0 3 0 4 0 5 0", "1 0 2 3 0 4 0 5 0", "1 0 2 0 3 0 4 5 0", "1 3 0 2 0 4 0 5 0"]  # 123|45
PAIR = ["1 2 0 3 4 5 0", "1 2 3 0 4 0 5 0", "1 2 5 0 3 0 4 0", "1 2 0 3 5 0 4 0"]         # 1 ~ 2 in each
ANCHORED = ["1 2 0 3 4 0 5 0", "1 0 2 3 5 0 4 0", "1 2 5 0 3 0 4 0", "1 0 2 4 0 3 5 0"]   # 1 alone or with 2
MAP = ["1 2 0 3 4 5 0", "1 3 0 2 0 4 5 0", "1 4 5 0 2 3 0", "1 0 2 4 5 0 3 0"]            # respect 5 -> 4
SPLIT = ["1 2 0 3 4 0", "1 3 0 2 4 0", "1 2 3 0 4 0", "1 3 4 0 2 0"]                      # a; b ^ c ^ d = 13
CHAIN = ["1 0 2 0 3 0 4 0", "1 2 0 3 0 4 0", "1 2 0 3 4 0", "1 2 3 4 0"]                 # a chain of Eq(4)

SOUND = [
    ("join", 5, JOIN, "join", ()),
    ("pair", 5, PAIR, "pair 1 2", ()),
    ("anchored", 5, ANCHORED, "anchored 1 2", ()),
    ("map", 5, MAP, "map 1 2 3 4 4", ()),
    ("split", 4, SPLIT, "split a", ()),
    ("closure", 4, CHAIN, "closure 4", CHAIN),
]


@pytest.mark.parametrize("name, n, four, kind, members", SOUND, ids=[s[0] for s in SOUND])
def test_a_sound_witness_is_valid(tmp_path, name, n, four, kind, members):
    status, out = run(tmp_path, witness(n, four, kind, members))
    assert (status, out) == (0, "VALID: %s, n = %d" % (name, n))


ATOMS_OF_3 = ["1 0 2 0 3 0", "1 2 0 3 0", "1 3 0 2 0", "2 3 0 1 0"]

FAULTY = [
    ("the join is the top", 5, PAIR[:3] + ["1 0 2 0 3 4 0 5 0"], "join", (), "the join of the four is the top"),
    ("the pair is apart", 5, PAIR, "pair 1 3", (), "1 and 3 are in different blocks of a"),
    ("a pair of one element", 5, PAIR, "pair 2 2", (), "two different elements"),
    ("not anchored", 5, ANCHORED, "anchored 3 4", (), "3 is neither alone nor with 4 in b"),
    ("the identity", 5, MAP, "map 1 2 3 4 5", (), "the map is the identity"),
    ("a constant", 5, MAP, "map 3 3 3 3 3", (), "the map is constant"),
    ("a map that breaks a block", 5, MAP, "map 2 1 3 4 5", (), "sends the block 1 3 of b into no block"),
    ("a short map", 5, MAP, "map 1 2 3 4", (), "the images of 1 to 5"),
    ("a split meeting in the bottom", 4, SPLIT, "split b", (), "the meet of the others is the bottom"),
    ("a split joining to the top", 4, SPLIT, "split a b", (), "the join of a, b is the top"),
    ("a split of all four", 4, SPLIT, "split a b c d", (), "one to three of a, b, c, d"),
    ("a family not closed", 4, SPLIT, "closure 4", SPLIT, "the family is not closed"),
    ("a family without d", 4, CHAIN, "closure 3", CHAIN[:3], "d is not a member"),
    ("a family with every atom", 3, ATOMS_OF_3, "closure 5", ATOMS_OF_3 + ["1 2 3 0"],
     "the family holds every atom"),
    ("a count that is wrong", 4, CHAIN, "closure 5", CHAIN, "kind closure 5 lists 4 members"),
    ("an unknown kind", 4, CHAIN, "lucky", (), 'unknown kind "lucky"'),
]


@pytest.mark.parametrize("name, n, four, kind, members, reason", FAULTY, ids=[f[0] for f in FAULTY])
def test_a_faulty_witness_is_refused(tmp_path, name, n, four, kind, members, reason):
    status, out = run(tmp_path, witness(n, four, kind, members))
    assert status == 1
    assert out.startswith("INVALID: ") and reason in out, out


@pytest.mark.parametrize(
    "text, reason",
    [
        ("a = 1 2 0\n", 'the first line must be "n N"'),
        ("n 4\nb = 1 2 3 4 0\n", "partition b out of order"),
        ("n 4\na = 1 2 3 0\n", "element 4 is missing"),
        ("n 4\n" + "\n".join("%s = 1 2 3 4 0" % g for g in "abcd") + "\n", "no kind line"),
        ("n 4\na = 1 2 3 4 0\nkind join\n", "the kind comes after the four partitions"),
    ],
    ids=["no n", "order", "not a partition", "no kind", "kind too early"],
)
def test_a_malformed_file_is_refused(tmp_path, text, reason):
    status, out = run(tmp_path, text)
    assert status == 1 and reason in out, out


def test_a_missing_file_is_status_2(tmp_path):
    done = subprocess.run([sys.executable, str(CHECKER), str(tmp_path / "none.txt")], capture_output=True, text=True)
    assert done.returncode == 2
