#!/usr/bin/env python3
"""Checks a certificate that four partitions generate the partition lattice Eq(n).

    python3 check-certificate.py FILE

A certificate is a straight-line program of joins and meets that starts from
four different partitions a, b, c, d of {1,...,n} and yields every atom of
Eq(n) (every partition whose only block of more than one element is a pair).
Since every partition is the join of the atoms below it, and for n >= 3 the
bottom is the meet of two different atoms, a set that yields every atom
generates Eq(n).

This script shares nothing with the program that writes certificates: it
works from the definitions alone, slowly and plainly. A partition is a set of
blocks, each block a set of elements; the meet of two partitions has for
blocks the nonempty intersections of a block of one with a block of the
other; their join is the finest partition that both refine, whose blocks are
the classes of the relation "lie in one block of either", found by
union-find.

The file, line by line (blank lines and lines starting with # are skipped):

    n N                         the base set {1,...,N}, N at least 3, first
    a = P                       the generators a, b, c, d, in this order, all
                                different
    tK = X OP Y : P             step K (1, 2, 3, ...): X and Y are a to d or
                                earlier steps, OP is v (join) or ^ (meet), P
                                the partition the step yields
    term tK = TERM              optional, at most one per step: a step as a
                                term of a to d and of earlier steps tJ (J < K)
                                whose term lines stand above it; each compound
                                operand in parentheses, e.g. (a v b) ^ t3
    atom I J = TERM             the atom whose pair is {I, J}, as a term of a
                                to d and of steps whose term lines stand above
                                it; one line for each pair I < J

So the term lines and atom lines alone are a system of equations that
resolves every atom to the generators, without the step lines, as a paper's
appendix gives it.

Partitions P are written in the list syntax: the elements of each block
followed by 0 ("1 2 0 3 0" is {{1,2},{3}}); a final -1 (or several) may
follow.

It prints "VALID: K steps, depth D, n = N" and exits with 0 when every step
gives the partition it states, every atom of Eq(N) is a generator or a step,
and every term line evaluates to what it names. Otherwise it prints
"INVALID: line L: REASON" for the first fault, in the order of the file
(the missing atoms after all lines), and exits with 1. A file that cannot
be read, or wrong usage, gives exit status 2.
"""

import os
import re
import sys

# The partition syntax and the two operations, shared with check-witness.py
# and nothing else; found beside this script (also when it is installed).
sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from plain_partitions import atom, join, meet, parse_partition, read_number  # noqa: E402

USAGE = "usage: check-certificate.py FILE"

def show(p):
    """The list syntax, blocks by least element, elements ascending."""
    return " ".join(" ".join(str(x) for x in sorted(b)) + " 0" for b in sorted(p, key=min))


class Invalid(Exception):
    pass


def evaluate_term(text, lookup):
    """The value of a term; lookup(name) gives the value of a name or raises
    Invalid. A term is OPERAND or OPERAND OP OPERAND, each operand a name or
    a term in parentheses.

    The term is read left to right with an explicit stack of the terms
    still open (one for each "(" not yet closed, and the whole term at the
    bottom) instead of by recursion, so that parentheses of any depth are
    read and no depth exhausts Python's stack. Each open term holds its
    left operand's value and operator once they are read."""
    tokens = re.findall(r"\(|\)|[a-z][0-9]*|\^|v|\S", text)
    pos = 0
    open_terms = [[None, None]]  # [left value, operator] of each open term
    while True:
        # An operand starts at pos: open a parenthesis, or read a name.
        if pos >= len(tokens):
            raise Invalid("the term ends early")
        token = tokens[pos]
        pos += 1
        if token == "(":
            open_terms.append([None, None])
            continue
        value = lookup(token)
        # The operand's value goes to the innermost open term; each term it
        # completes (no operator follows its left operand, or it was the
        # right operand) is itself the operand of the term around it,
        # after its ")".
        while True:
            left, op = open_terms[-1]
            if left is None and pos < len(tokens) and tokens[pos] in ("v", "^"):
                open_terms[-1] = [value, tokens[pos]]
                pos += 1
                break
            if left is not None:
                value = join(left, value) if op == "v" else meet(left, value)
            open_terms.pop()
            if not open_terms:
                if pos != len(tokens):
                    raise Invalid('unexpected "%s" in the term' % tokens[pos])
                return value
            if pos >= len(tokens) or tokens[pos] != ")":
                raise Invalid('a "(" is not closed')
            pos += 1


def term_name(token, values, termed, before=None):
    """Reads values (name -> partition of the generators and steps so far)
    and termed (the steps with a term line so far); gives the value of a
    name that a term may use, or raises Invalid. A term may use a generator,
    or a step with a term line above it, and the term of step t`before` only
    steps before it. So each term line uses only names defined above it by
    other term lines: the system has no cycle, and every name in it resolves
    to the generators."""
    if token in ("a", "b", "c", "d") and token in values:
        return values[token]
    earlier = token in values and (before is None or int(token[1:]) < before)
    if not earlier:
        raise Invalid('"%s" is not a generator or an earlier step' % token)
    if token not in termed:
        raise Invalid('"%s" has no term line above' % token)
    return values[token]


def check(lines):
    """Checks the lines of a certificate; returns (steps, depth, n) or raises
    Invalid with the message for the first fault."""
    n = None
    values = {}  # name -> partition, of the generators and the steps so far
    depth = {}  # name -> depth of its term
    steps = 0
    termed = set()  # the steps with a term line so far
    atom_lines = set()
    for number, raw in enumerate(lines, start=1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue

        def fault(reason):
            return Invalid("line %d: %s" % (number, reason))

        if n is None:
            # N >= 3: the argument that the atoms suffice needs the bottom
            # as the meet of two different atoms. Eq(2) has one atom, the
            # top, so four copies of the top would pass every other check
            # while they generate {top} alone. From N = 3 on (three atoms,
            # five partitions) four different generators exist and the
            # argument holds.
            m = re.fullmatch(r"n\s+([0-9]+)", line)
            if not m or read_number(m.group(1)) is None or int(m.group(1)) < 3:
                raise fault('the first line must be "n N" with N at least 3')
            n = int(m.group(1))
            continue
        m = re.fullmatch(r"([a-d])\s*=\s*([-0-9 ]+)", line)
        if m:
            name = m.group(1)
            given = len([g for g in "abcd" if g in values])
            if given == 4 or name != "abcd"[given]:
                raise fault("generator %s out of order (a, b, c, d come first, in this order)" % name)
            try:
                value = parse_partition(m.group(2), n)
            except ValueError as e:
                raise fault("%s is not a partition of {1,...,%d}: %s" % (name, n, e))
            # The claim is about a set of four partitions, as quartex-batch
            # answers it (it refuses four that are not all different).
            for other in "abcd"[:given]:
                if values[other] == value:
                    raise fault("%s is the same partition as %s: the four generators must be different"
                                % (name, other))
            values[name] = value
            depth[name] = 0
            continue
        m = re.fullmatch(r"(t[0-9]+)\s*=\s*([a-z][0-9]*)\s*([v^])\s*([a-z][0-9]*)\s*:\s*([-0-9 ]+)", line)
        if m:
            name, x, op, y, stated = m.groups()
            if "d" not in values:
                raise fault("a step before the four generators")
            if name != "t%d" % (steps + 1):
                raise fault("step %s out of order: t%d expected" % (name, steps + 1))
            for operand in (x, y):
                if operand not in values:
                    raise fault('"%s" is not a generator or an earlier step' % operand)
            try:
                claimed = parse_partition(stated, n)
            except ValueError as e:
                raise fault("the partition of %s is not one of {1,...,%d}: %s" % (name, n, e))
            value = join(values[x], values[y]) if op == "v" else meet(values[x], values[y])
            if value != claimed:
                raise fault(
                    "%s = %s %s %s is %s, not %s" % (name, x, op, y, show(value), show(claimed))
                )
            values[name] = value
            depth[name] = 1 + max(depth[x], depth[y])
            steps += 1
            continue

        m = re.fullmatch(r"term\s+(t[0-9]+)\s*=\s*(.+)", line)
        if m:
            name = m.group(1)
            if name not in values:
                raise fault("term of %s, which is no step before it" % name)
            if name in termed:
                raise fault("the term of %s is given twice" % name)
            k = int(name[1:])
            try:
                value = evaluate_term(m.group(2), lambda token: term_name(token, values, termed, k))
            except Invalid as e:
                raise fault("term of %s: %s" % (name, e))
            if value != values[name]:
                raise fault("the term of %s is %s, not %s" % (name, show(value), show(values[name])))
            termed.add(name)
            continue
        m = re.fullmatch(r"atom\s+([0-9]+)\s+([0-9]+)\s*=\s*(.+)", line)
        if m:
            i, j = read_number(m.group(1)), read_number(m.group(2))
            if i is None or j is None or not 1 <= i < j <= n:
                raise fault("atom %s %s: a pair i < j of {1,...,%d} is needed"
                            % (m.group(1) if i is None else i, m.group(2) if j is None else j, n))
            if (i, j) in atom_lines:
                raise fault("atom %d %d is given twice" % (i, j))
            try:
                value = evaluate_term(m.group(3), lambda token: term_name(token, values, termed))
            except Invalid as e:
                raise fault("term of atom %d %d: %s" % (i, j, e))
            if value != atom(i, j, n):
                raise fault("the term of atom %d %d is %s, not %s" % (i, j, show(value), show(atom(i, j, n))))
            atom_lines.add((i, j))
            continue
        raise fault('not a line of a certificate: "%s"' % line)

    if n is None:
        raise Invalid('no line "n N"')
    if "d" not in values:
        raise Invalid("fewer than four generators")
    reached = set(values.values())
    for i in range(1, n + 1):
        for j in range(i + 1, n + 1):
            if atom(i, j, n) not in reached:
                raise Invalid("atom %d %d (%s) is not reached by any step" % (i, j, show(atom(i, j, n))))
            if (i, j) not in atom_lines:
                raise Invalid("atom %d %d has no term line" % (i, j))
    return steps, max(depth.values()), n


HELP = USAGE + """

Checks that the certificate FILE, written by quartex-batch search or
generates with --certificate FILE, proves that its four partitions a, b, c, d
generate Eq(N): every step recomputed, every atom of Eq(N) reached, and every
term line a term of the generators and of steps with term lines above it
that evaluates to what it names.

Prints "VALID: K steps, depth D, n = N" (exit status 0), or
"INVALID: line L: REASON" for the first fault (status 1). A file that cannot
be read, or wrong usage, gives status 2. A file whose name starts with "-"
is given as ./-NAME.

  -h, --help  this text"""


def main(argv):
    arguments = argv[1:]
    if arguments in (["-h"], ["--help"]):
        print(HELP)
        return 0
    if len(arguments) != 1:
        print(USAGE, file=sys.stderr)
        return 2
    if arguments[0].startswith("-") and arguments[0] != "-":
        print('check-certificate.py: unknown option "%s" (a file whose name starts with "-" is given as ./%s)'
              % (arguments[0], arguments[0]), file=sys.stderr)
        print(USAGE, file=sys.stderr)
        return 2
    try:
        # Lines end at newlines alone (splitlines would also end them at
        # form feeds and other separators), so that "line L" is the line an
        # editor and the writer count.
        with open(arguments[0], encoding="utf-8") as f:
            lines = f.read().split("\n")
    except (OSError, UnicodeDecodeError) as e:
        print("check-certificate.py: cannot read %s: %s" % (arguments[0], e), file=sys.stderr)
        return 2
    try:
        steps, depth, n = check(lines)
    except Invalid as e:
        print("INVALID: %s" % e)
        return 1
    print("VALID: %d steps, depth %d, n = %d" % (steps, depth, n))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
