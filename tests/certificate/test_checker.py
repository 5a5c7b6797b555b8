"""scripts/check-certificate.py on hand-made certificates of n = 4: one that
is right, and one fault of each kind, each reported at its line with exit
status 1."""

import pathlib
import subprocess
import sys

import pytest

CHECKER = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-certificate.py"

# a = 1|234, b = 12|34, c = 123|4, d = 13|24 generate Eq(4); checked by hand.
VALID = """\
# a certificate of n = 4
n 4
a = 1 0 2 3 4 0
b = 1 2 0 3 4 0
c = 1 2 3 0 4 0
d = 1 3 0 2 4 0
t1 = a ^ b : 1 0 2 0 3 4 0
t2 = a ^ c : 1 0 2 3 0 4 0
t3 = b ^ c : 1 2 0 3 0 4 0
t4 = a ^ d : 1 0 2 4 0 3 0
t5 = c ^ d : 1 3 0 2 0 4 0
t6 = t3 v t4 : 1 2 4 0 3 0
t7 = t1 v t5 : 1 3 4 0 2 0
t8 = t6 ^ t7 : 1 4 0 2 0 3 0
term t1 = a ^ b
term t3 = b ^ c
term t4 = a ^ d
term t5 = c ^ d
atom 1 2 = t3
atom 1 3 = t5
atom 1 4 = (t3 v t4) ^ (t1 v t5)
atom 2 3 = a ^ c
atom 2 4 = t4
atom 3 4 = t1
"""


def run(text, tmp_path):
    path = tmp_path / "certificate.txt"
    path.write_text(text)
    done = subprocess.run([sys.executable, str(CHECKER), str(path)], capture_output=True, text=True)
    return done.returncode, done.stdout.strip()


def test_a_right_certificate_is_valid(tmp_path):
    assert run(VALID, tmp_path) == (0, "VALID: 8 steps, depth 3, n = 4")


def changed(old, new):
    assert old in VALID
    return VALID.replace(old, new)


def without(line):
    return changed(line + "\n", "")


# Each fault, and the message the checker must give for it.
FAULTS = [
    # A step whose stated partition is not what it computes: 1|2|34 v 13|2|4 is 134|2.
    ("wrong step", changed("t7 = t1 v t5 : 1 3 4 0 2 0", "t7 = t1 v t5 : 1 2 0 3 4 0"),
     "INVALID: line 13: t7 = t1 v t5 is 1 3 4 0 2 0, not 1 2 0 3 4 0"),
    ("meet for join", changed("t6 = t3 v t4", "t6 = t3 ^ t4"),
     "INVALID: line 12: t6 = t3 ^ t4 is 1 0 2 0 3 0 4 0, not 1 2 4 0 3 0"),
    # Without t8 nothing yields {1,4}; its atom line then names a missing step.
    ("missing atom", without("t8 = t6 ^ t7 : 1 4 0 2 0 3 0").replace("atom 1 4 = (t3 v t4) ^ (t1 v t5)\n", ""),
     "INVALID: atom 1 4 (1 4 0 2 0 3 0) is not reached by any step"),
    ("generator of another n", changed("b = 1 2 0 3 4 0", "b = 1 2 0 3 4 0 5 0"),
     "INVALID: line 4: b is not a partition of {1,...,4}: 5 is not an element of {1,...,4}"),
    ("generator of a smaller n", changed("c = 1 2 3 0 4 0", "c = 1 2 3 0"),
     "INVALID: line 5: c is not a partition of {1,...,4}: element 4 is missing"),
    ("malformed line", changed("t2 = a ^ c : 1 0 2 3 0 4 0", "t2 = a & c : 1 0 2 3 0 4 0"),
     'INVALID: line 8: not a line of a certificate: "t2 = a & c : 1 0 2 3 0 4 0"'),
    ("unclosed block", changed("t2 = a ^ c : 1 0 2 3 0 4 0", "t2 = a ^ c : 1 0 2 3 0 4"),
     "INVALID: line 8: the partition of t2 is not one of {1,...,4}: the last block is not closed by 0"),
    ("operand not yet defined", changed("t6 = t3 v t4", "t6 = t3 v t7"),
     'INVALID: line 12: "t7" is not a generator or an earlier step'),
    ("steps out of order", changed("t3 = b ^ c", "t4 = b ^ c"),
     "INVALID: line 9: step t4 out of order: t3 expected"),
    ("generators out of order", changed("a = 1 0 2 3 4 0\nb = 1 2 0 3 4 0", "b = 1 2 0 3 4 0\na = 1 0 2 3 4 0"),
     "INVALID: line 3: generator b out of order (a, b, c, d come first, in this order)"),
    ("no size first", without("n 4"), 'INVALID: line 2: the first line must be "n N" with N at least 2'),
    ("wrong term of a shared step", changed("term t4 = a ^ d", "term t4 = a v d"),
     "INVALID: line 17: the term of t4 is 1 2 3 4 0, not 1 0 2 4 0 3 0"),
    ("wrong term of an atom", changed("atom 2 3 = a ^ c", "atom 2 3 = a ^ b"),
     "INVALID: line 22: the term of atom 2 3 is 1 0 2 0 3 4 0, not 1 0 2 3 0 4 0"),
    ("unbalanced term", changed("atom 1 4 = (t3 v t4) ^ (t1 v t5)", "atom 1 4 = (t3 v t4) ^ (t1 v t5"),
     'INVALID: line 21: term of atom 1 4: a "(" is not closed'),
    ("atom without a term line", without("atom 3 4 = t1"), "INVALID: atom 3 4 has no term line"),
    ("atom given twice", VALID + "atom 3 4 = t1\n", "INVALID: line 25: atom 3 4 is given twice"),
]


@pytest.mark.parametrize("text, message", [(t, m) for _, t, m in FAULTS], ids=[name for name, _, _ in FAULTS])
def test_a_fault_is_reported_at_its_line(tmp_path, text, message):
    assert run(text, tmp_path) == (1, message)


def test_an_unreadable_file_is_no_verdict(tmp_path):
    done = subprocess.run([sys.executable, str(CHECKER), str(tmp_path / "absent.txt")], capture_output=True,
                          text=True)
    assert done.returncode == 2 and done.stdout == ""
