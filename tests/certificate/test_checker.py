"""scripts/check-certificate.py on hand-made certificates of n = 4: one that
is right, and one fault of each kind, each reported at its line with exit
status 1."""

import importlib.machinery
import pathlib
import re
import subprocess
import sys
import types
from random import Random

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


# The three atoms of Eq(3) and its top: four different partitions; the
# meet of two atoms is the bottom, so they generate Eq(3) with no step.
N3 = """\
n 3
a = 1 2 0 3 0
b = 1 3 0 2 0
c = 1 0 2 3 0
d = 1 2 3 0
atom 1 2 = a
atom 1 3 = b
atom 2 3 = c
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
    ("no size first", without("n 4"), 'INVALID: line 2: the first line must be "n N" with N at least 3'),
    ("wrong term of a shared step", changed("term t4 = a ^ d", "term t4 = a v d"),
     "INVALID: line 17: the term of t4 is 1 2 3 4 0, not 1 0 2 4 0 3 0"),
    ("wrong term of an atom", changed("atom 2 3 = a ^ c", "atom 2 3 = a ^ b"),
     "INVALID: line 22: the term of atom 2 3 is 1 0 2 0 3 4 0, not 1 0 2 3 0 4 0"),
    ("unbalanced term", changed("atom 1 4 = (t3 v t4) ^ (t1 v t5)", "atom 1 4 = (t3 v t4) ^ (t1 v t5"),
     'INVALID: line 21: term of atom 1 4: a "(" is not closed'),
    ("atom without a term line", without("atom 3 4 = t1"), "INVALID: atom 3 4 has no term line"),
    ("atom given twice", VALID + "atom 3 4 = t1\n", "INVALID: line 25: atom 3 4 is given twice"),
    # The term lines and atom lines must be a system that resolves every atom
    # to a to d by itself: a term names only generators and steps whose term
    # lines stand above it, and a step's term only earlier steps. Each term
    # below has the right value (t7 ^ b = 134|2 ^ 12|34 = 1|2|34 = t1).
    ("term of a later step", changed("term t1 = a ^ b", "term t1 = t7 ^ b"),
     'INVALID: line 15: term of t1: "t7" is not a generator or an earlier step'),
    ("terms in a cycle", changed("term t1 = a ^ b", "term t7 = t1 v t5\nterm t1 = t7 ^ b"),
     'INVALID: line 15: term of t7: "t1" has no term line above'),
    ("term of a step by steps without term lines", VALID + "term t8 = t6 ^ t7\n",
     'INVALID: line 25: term of t8: "t6" has no term line above'),
    ("term line of a step an atom uses deleted", without("term t4 = a ^ d"),
     'INVALID: line 20: term of atom 1 4: "t4" has no term line above'),
    ("atom by a step without a term line", changed("atom 2 3 = a ^ c", "atom 2 3 = t2"),
     'INVALID: line 22: term of atom 2 3: "t2" has no term line above'),
    ("term line below the atom that uses it", without("term t5 = c ^ d") + "term t5 = c ^ d\n",
     'INVALID: line 19: term of atom 1 3: "t5" has no term line above'),
    ("term given twice", VALID + "term t4 = a ^ d\n", "INVALID: line 25: the term of t4 is given twice"),
    # Eq(2) = {bottom, top} has one atom, the top: four copies of it reach
    # every atom and generate only {top}.
    ("n = 2, four copies of the top", "n 2\na = 1 2 0\nb = 1 2 0\nc = 1 2 0\nd = 1 2 0\natom 1 2 = a\n",
     'INVALID: line 1: the first line must be "n N" with N at least 3'),
    ("repeated generator", N3.replace("d = 1 2 3 0", "d = 1 0 2 3 0"),
     "INVALID: line 5: d is the same partition as c: the four generators must be different"),
    ("1000-deep unclosed parentheses", changed("atom 2 3 = a ^ c", "atom 2 3 = " + "(" * 1000 + "a ^ c" + ")" * 999),
     'INVALID: line 22: term of atom 2 3: a "(" is not closed'),
    # Numbers beyond what int() reads (4300 digits), and an N whose set
    # {1,...,N} is far too large to list.
    ("n of 5000 digits", "n " + "9" * 5000 + "\n", 'INVALID: line 1: the first line must be "n N" with N at least 3'),
    ("element of 5000 digits", changed("b = 1 2 0 3 4 0", "b = 1 2 0 3 4 0 " + "7" * 5000 + " 0"),
     "INVALID: line 4: b is not a partition of {1,...,4}: a number of more than 4000 digits is not an element of "
     "{1,...,4}"),
    ("atom of 5000 digits", changed("atom 3 4 = t1", "atom 3 " + "4" * 5000 + " = t1"),
     "INVALID: line 24: atom 3 %s: a pair i < j of {1,...,4} is needed" % ("4" * 5000)),
    ("huge n", "n 1000000000000000\na = 1 0\n",
     "INVALID: line 2: a is not a partition of {1,...,1000000000000000}: element 2 is missing"),
    # A form feed ends no line: the line numbers are those of the newlines.
    ("form feed in a comment", changed("# a certificate of n = 4", "# a certificate of n = 4\f(page 1)")
     .replace("t7 = t1 v t5 : 1 3 4 0 2 0", "t7 = t1 v t5 : 1 2 0 3 4 0"),
     "INVALID: line 13: t7 = t1 v t5 is 1 3 4 0 2 0, not 1 2 0 3 4 0"),
]


@pytest.mark.parametrize("text, message", [(t, m) for _, t, m in FAULTS], ids=[name for name, _, _ in FAULTS])
def test_a_fault_is_reported_at_its_line(tmp_path, text, message):
    assert run(text, tmp_path) == (1, message)


# Certificates that differ from VALID and are still right.
STILL_VALID = [
    ("end markers", changed("a = 1 0 2 3 4 0", "a = 1 0 2 3 4 0 -1 -1").replace(
        "t8 = t6 ^ t7 : 1 4 0 2 0 3 0", "t8 = t6 ^ t7 : 1 4 0 2 0 3 0 -1 -1 -1"), "VALID: 8 steps, depth 3, n = 4"),
    ("1000-deep parentheses", changed("atom 2 3 = a ^ c", "atom 2 3 = " + "(" * 1000 + "a ^ c" + ")" * 1000),
     "VALID: 8 steps, depth 3, n = 4"),
    ("1000 nested right operands", changed("atom 2 3 = a ^ c", "atom 2 3 = " + "(a ^ " * 1000 + "c" + ")" * 1000),
     "VALID: 8 steps, depth 3, n = 4"),
    ("term lines in another order", changed("term t1 = a ^ b\nterm t3 = b ^ c", "term t3 = b ^ c\nterm t1 = a ^ b"),
     "VALID: 8 steps, depth 3, n = 4"),
    ("a term by earlier named steps",
     changed("atom 1 4 = (t3 v t4) ^ (t1 v t5)", "term t6 = t3 v t4\natom 1 4 = t6 ^ (t1 v t5)"),
     "VALID: 8 steps, depth 3, n = 4"),
    ("n = 3", N3, "VALID: 0 steps, depth 0, n = 3"),
]


@pytest.mark.parametrize("text, message", [(t, m) for _, t, m in STILL_VALID], ids=[name for name, _, _ in STILL_VALID])
def test_a_right_variant_is_valid(tmp_path, text, message):
    assert run(text, tmp_path) == (0, message)


def test_the_stored_certificates_are_valid():
    """Every certificate in results/ checks VALID, with the steps and depth
    its writer stated on its last line and the n of its first."""
    files = sorted((CHECKER.parents[1] / "results").glob("*.certificate"))
    assert files
    for path in files:
        lines = path.read_text().splitlines()
        n = next(line.split()[1] for line in lines if line.startswith("n "))
        steps, depth = re.fullmatch(r"# ([0-9]+) steps, depth ([0-9]+)", lines[-1]).groups()
        done = subprocess.run([sys.executable, str(CHECKER), str(path)], capture_output=True, text=True)
        assert (done.returncode, done.stdout) == (0, "VALID: %s steps, depth %s, n = %s\n" % (steps, depth, n)), path


def checker_module():
    # The script is loaded as a module of its own, by path (its name has a dash).
    loader = importlib.machinery.SourceFileLoader("check_certificate", str(CHECKER))
    module = types.ModuleType(loader.name)
    module.__file__ = str(CHECKER)
    loader.exec_module(module)
    return module


def test_no_input_ends_in_a_traceback():
    """Random edits of VALID (characters changed, lines dropped, repeated or
    moved, long numbers and deep parentheses put in) are all answered VALID
    or INVALID: check() returns or raises Invalid, nothing else."""
    module = checker_module()
    pieces = list("abcdtv^()0123456789- :=#\f\x0b") + [
        "-1", " t13", "term ", "atom ", "(" * 2000, ")" * 2000, "9" * 5000, "\u2028", "\x00"]
    base = VALID.split("\n")
    random = Random(20270103)
    for _ in range(3000):
        lines = list(base)
        for _ in range(random.randint(1, 4)):
            k = random.randrange(len(lines))
            edit = random.randrange(4)
            if edit == 0 and lines[k]:
                at = random.randrange(len(lines[k]))
                lines[k] = lines[k][:at] + random.choice(pieces) + lines[k][at + random.randint(0, 2):]
            elif edit == 1:
                del lines[k]
            elif edit == 2:
                lines.insert(k, random.choice(base))
            else:
                lines[k], lines[-1] = lines[-1], lines[k]
        try:
            module.check(lines)
        except module.Invalid:
            pass


def run_with(arguments, cwd):
    done = subprocess.run([sys.executable, str(CHECKER), *arguments], capture_output=True, text=True, cwd=cwd)
    return done.returncode, done.stdout, done.stderr


USAGE = "usage: check-certificate.py FILE\n"

# Arguments, exit status, and a check of standard output and standard error.
USAGES = [
    ("--help", ["--help"], 0, lambda out, err: out.startswith(USAGE) and "-h, --help" in out and err == ""),
    ("-h", ["-h"], 0, lambda out, err: out.startswith(USAGE) and err == ""),
    ("no argument", [], 2, lambda out, err: out == "" and err == USAGE),
    ("two files", ["c.txt", "c.txt"], 2, lambda out, err: out == "" and err == USAGE),
    ("help and a file", ["-h", "c.txt"], 2, lambda out, err: out == "" and err == USAGE),
    ("unknown option", ["--version"], 2,
     lambda out, err: out == "" and err.startswith('check-certificate.py: unknown option "--version"')
     and err.endswith(USAGE)),
    ("a file named -h", ["./-h"], 0, lambda out, err: out == "VALID: 8 steps, depth 3, n = 4\n" and err == ""),
]


@pytest.mark.parametrize("arguments, status, looks_right", [u[1:] for u in USAGES], ids=[u[0] for u in USAGES])
def test_usage(tmp_path, arguments, status, looks_right):
    (tmp_path / "c.txt").write_text(VALID)
    (tmp_path / "-h").write_text(VALID)
    code, out, err = run_with(arguments, tmp_path)
    assert code == status and looks_right(out, err), (code, out, err)


@pytest.mark.parametrize("make", [lambda p: p.mkdir(), lambda p: p.write_bytes(b"n 4\n\xff\n")],
                         ids=["a folder", "not UTF-8"])
def test_a_file_that_cannot_be_read_is_no_verdict(tmp_path, make):
    make(tmp_path / "c.txt")
    code, out, err = run_with(["c.txt"], tmp_path)
    assert (code, out) == (2, "") and err.startswith("check-certificate.py: cannot read c.txt: ")


def test_an_unreadable_file_is_no_verdict(tmp_path):
    done = subprocess.run([sys.executable, str(CHECKER), str(tmp_path / "absent.txt")], capture_output=True,
                          text=True)
    assert done.returncode == 2 and done.stdout == ""
