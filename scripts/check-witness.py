#!/usr/bin/env python3
"""Checks a witness that four partitions do NOT generate the partition lattice Eq(n).

    python3 check-witness.py FILE

A witness names a proper sublattice of Eq(n) (one that misses an atom) that
holds the four partitions a, b, c, d; the sublattice they generate lies in it,
so it is not Eq(n). The script checks, from the four partitions alone, the
hypothesis of the kind named; why each kind is a proper sublattice is said
beside its check (and in the README). It shares nothing with the program that
writes witnesses: partitions are sets of blocks, joins are found by
union-find, meets by intersecting blocks.

The file, line by line (blank lines and lines starting with # are skipped):

    n N                     the base set {1,...,N}, first (N at least 3)
    a = P                   the four partitions a, b, c, d, in this order,
                            in the list syntax ("1 2 0 3 0")
    kind join               the join of the four is not the top
    kind pair X Y           X and Y share a block in each of the four
    kind anchored X Y       X is a singleton block, or lies with Y, in each
    kind map F1 ... FN      the map i -> Fi, neither the identity nor
                            constant, sends each block of each of the four
                            into a block of the same partition
    kind split S            S is some of the names a to d (e.g. "a c"): the
                            join of those is not the top, the meet of the
                            others not the bottom
    kind closure M          followed by M lines "member P": a family that
                            holds the four, is closed under join and meet,
                            and lacks an atom

It prints "VALID: KIND, n = N" and exits with 0 when the hypothesis holds;
otherwise "INVALID: REASON" and exits with 1. A file that cannot be read, or
wrong usage, gives exit status 2.
"""

import os
import re
import sys

# The partition syntax and the two operations, shared with
# check-certificate.py and nothing else; found beside this script.
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from plain_partitions import atom, join, meet, parse_partition  # noqa: E402


def block_of(p, x):
    for b in p:
        if x in b:
            return b
    raise ValueError("no block holds %d" % x)


class Invalid(Exception):
    pass


def check_join(n, four, data):
    # Every partition below J = a v b v c v d: a sublattice (joins and meets
    # of partitions below J stay below J) that misses the atoms joining two
    # blocks of J, when J is not the top.
    if data:
        raise Invalid("kind join takes no data")
    j = four[0]
    for p in four[1:]:
        j = join(j, p)
    if len(j) == 1:
        raise Invalid("the join of the four is the top")


def two_elements(n, data):
    if len(data) != 2 or not all(re.fullmatch(r"[0-9]+", d) for d in data):
        raise Invalid("two elements X Y are needed")
    x, y = int(data[0]), int(data[1])
    if not (1 <= x <= n and 1 <= y <= n) or x == y:
        raise Invalid("X and Y must be two different elements of {1,...,%d}" % n)
    return x, y


def check_pair(n, four, data):
    # The partitions with x ~ y: a sublattice (x ~ y survives a meet of two
    # that have it and any join) missing every atom but {x, y}.
    x, y = two_elements(n, data)
    for name, p in zip("abcd", four):
        if y not in block_of(p, x):
            raise Invalid("%d and %d are in different blocks of %s" % (x, y, name))


def check_anchored(n, four, data):
    # D(x, y): the partitions where x is alone or with y. A meet has x's
    # block the intersection of x's blocks, so {x} or holding y; a join has
    # x's block a chain of such blocks, so {x} or holding y. It misses the
    # atom {x, z} for z neither x nor y (n >= 3).
    x, y = two_elements(n, data)
    for name, p in zip("abcd", four):
        b = block_of(p, x)
        if b != frozenset([x]) and y not in b:
            raise Invalid("%d is neither alone nor with %d in %s" % (x, y, name))


def check_map(n, four, data):
    # Con(f): the partitions whose blocks f sends into blocks. A meet: x ~ y
    # in both gives f(x) ~ f(y) in both; a join: f sends a chain of blocks to
    # a chain of blocks. An atom {x, y} is in it exactly when f(x) = f(y) or
    # {f(x), f(y)} = {x, y}; for n >= 3 only the identity and the constants
    # keep every atom, so for any other f, Con(f) misses one.
    if len(data) != n or not all(re.fullmatch(r"[0-9]+", d) for d in data):
        raise Invalid("a map gives the images of 1 to %d" % n)
    f = {i + 1: int(d) for i, d in enumerate(data)}
    if any(not 1 <= v <= n for v in f.values()):
        raise Invalid("an image is not an element of {1,...,%d}" % n)
    if all(f[x] == x for x in f):
        raise Invalid("the map is the identity")
    if len(set(f.values())) == 1:
        raise Invalid("the map is constant")
    for name, p in zip("abcd", four):
        for b in p:
            images = {f[x] for x in b}
            if not any(images <= c for c in p):
                raise Invalid("the map sends the block %s of %s into no block of it"
                              % (" ".join(map(str, sorted(b))), name))


def check_split(n, four, data):
    # The partitions below P = join(S) or above Q = meet(T): joins of two
    # below P stay below P, meets of two above Q above Q, a join with one
    # above Q is above Q and a meet with one below P below P. Its only atom
    # above Q is Q itself; were all the other atoms below P, so would be their
    # join, which for n >= 3 is the top. So it misses an atom when P is not
    # the top and Q not the bottom.
    names = set(data)
    if not data or len(names) != len(data) or not names <= set("abcd") or names == set("abcd"):
        raise Invalid("a split names one to three of a, b, c, d, each once")
    below = [p for name, p in zip("abcd", four) if name in names]
    above = [p for name, p in zip("abcd", four) if name not in names]
    p = below[0]
    for q in below[1:]:
        p = join(p, q)
    q = above[0]
    for r in above[1:]:
        q = meet(q, r)
    if len(p) == 1:
        raise Invalid("the join of %s is the top" % ", ".join(sorted(names)))
    if len(q) == n:
        raise Invalid("the meet of the others is the bottom")


def check_closure(n, four, members):
    # A listed family that holds the four and is closed under join and meet
    # holds the sublattice they generate; lacking an atom, it is proper.
    family = set(members)
    if len(family) != len(members):
        raise Invalid("a member is listed twice")
    for name, p in zip("abcd", four):
        if p not in family:
            raise Invalid("%s is not a member" % name)
    listed = list(family)
    for i, p in enumerate(listed):
        for q in listed[i:]:
            for r, op in ((meet(p, q), "meet"), (join(p, q), "join")):
                if r not in family:
                    raise Invalid("the family is not closed: a %s of two members is not listed" % op)
    if all(atom(i, j, n) in family for i in range(1, n + 1) for j in range(i + 1, n + 1)):
        raise Invalid("the family holds every atom")


def check(lines):
    n = None
    four = []
    kind = None
    data = []
    expected = None
    members = []
    for number, raw in enumerate(lines, start=1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue

        def fault(reason):
            return Invalid("line %d: %s" % (number, reason))

        if n is None:
            m = re.fullmatch(r"n\s+([0-9]+)", line)
            if not m or int(m.group(1)) < 3:
                raise fault('the first line must be "n N" with N at least 3')
            n = int(m.group(1))
            continue
        m = re.fullmatch(r"([a-d])\s*=\s*([-0-9 ]+)", line)
        if m and kind is None:
            if len(four) == 4 or m.group(1) != "abcd"[len(four)]:
                raise fault("partition %s out of order (a, b, c, d, in this order)" % m.group(1))
            try:
                four.append(parse_partition(m.group(2), n))
            except ValueError as e:
                raise fault("%s is not a partition of {1,...,%d}: %s" % (m.group(1), n, e))
            continue
        m = re.fullmatch(r"kind\s+([a-z]+)(.*)", line)
        if m:
            if len(four) != 4:
                raise fault("the kind comes after the four partitions")
            if kind is not None:
                raise fault("a second kind line")
            kind, data = m.group(1), m.group(2).split()
            if kind not in ("join", "pair", "anchored", "map", "split", "closure"):
                raise fault('unknown kind "%s"' % kind)
            if kind == "closure":
                if len(data) != 1 or not re.fullmatch(r"[0-9]+", data[0]):
                    raise fault("kind closure M: the number of members")
                expected = int(data[0])
            continue
        m = re.fullmatch(r"member\s+([-0-9 ]+)", line)
        if m and kind == "closure":
            try:
                members.append(parse_partition(m.group(1), n))
            except ValueError as e:
                raise fault("the member is not a partition of {1,...,%d}: %s" % (n, e))
            continue
        raise fault('not a line of a witness: "%s"' % line)
    if n is None:
        raise Invalid('no line "n N"')
    if len(four) != 4:
        raise Invalid("fewer than four partitions")
    if kind is None:
        raise Invalid("no kind line")
    if kind == "closure":
        if len(members) != expected:
            raise Invalid("kind closure %d lists %d members" % (expected, len(members)))
        check_closure(n, four, members)
    else:
        {"join": check_join, "pair": check_pair, "anchored": check_anchored, "map": check_map,
         "split": check_split}[kind](n, four, data)
    return kind, n


def main(argv):
    if len(argv) != 2:
        print("usage: check-witness.py FILE", file=sys.stderr)
        return 2
    try:
        with open(argv[1], encoding="utf-8") as f:
            lines = f.read().splitlines()
    except (OSError, UnicodeDecodeError) as e:
        print("check-witness.py: cannot read %s: %s" % (argv[1], e), file=sys.stderr)
        return 2
    try:
        kind, n = check(lines)
    except Invalid as e:
        print("INVALID: %s" % e)
        return 1
    print("VALID: %s, n = %d" % (kind, n))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
