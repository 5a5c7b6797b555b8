#!/usr/bin/env python3
"""Checks a certificate that four partitions generate the partition lattice Eq(n).

    python3 check-certificate.py FILE

A certificate is a straight-line program of joins and meets that starts from
four partitions a, b, c, d of {1,...,n} and yields every atom of Eq(n) (every
partition whose only block of more than one element is a pair). Since every
partition is the join of the atoms below it, and the bottom is the meet of two
atoms, a set that yields every atom generates Eq(n).

This script shares nothing with the program that writes certificates: it
works from the definitions alone, slowly and plainly. A partition is a set of
blocks, each block a set of elements; the meet of two partitions has for
blocks the nonempty intersections of a block of one with a block of the
other; their join is the finest partition that both refine, whose blocks are
the classes of the relation "lie in one block of either", found by
union-find.

The file, line by line (blank lines and lines starting with # are skipped):

    n N                         the base set {1,...,N}, first
    a = P                       the generators a, b, c, d, in this order
    tK = X OP Y : P             step K (1, 2, 3, ...): X and Y are a to d or
                                earlier steps, OP is v (join) or ^ (meet), P
                                the partition the step yields
    term tK = TERM              optional: a step as a term of a to d and other
                                steps; each compound operand in parentheses,
                                e.g. (a v b) ^ t3
    atom I J = TERM             the atom whose pair is {I, J}, as a term; one
                                line for each pair I < J

Partitions P are written in the list syntax: the elements of each block
followed by 0 ("1 2 0 3 0" is {{1,2},{3}}); a final -1 may follow.

It prints "VALID: K steps, depth D, n = N" and exits with 0 when every step
gives the partition it states, every atom of Eq(N) is a generator or a step,
and every term line evaluates to what it names. Otherwise it prints
"INVALID: line L: REASON" for the first fault, in the order of the file
(the missing atoms after all lines), and exits with 1. A file that cannot
be read, or wrong usage, gives exit status 2.
"""

import re
import sys


def parse_partition(text, n):
    """The partition written in the list syntax, as a frozenset of blocks.
    Raises ValueError with the reason when it is not a partition of {1,...,n}."""
    numbers = []
    for word in text.split():
        if not re.fullmatch(r"-?[0-9]+", word):
            raise ValueError('"%s" is not a number' % word)
        numbers.append(int(word))
    if numbers and numbers[-1] == -1:
        numbers.pop()
    if not numbers or numbers[-1] != 0:
        raise ValueError("the last block is not closed by 0")
    blocks = []
    block = []
    seen = set()
    for x in numbers:
        if x == 0:
            if not block:
                raise ValueError("an empty block")
            blocks.append(frozenset(block))
            block = []
        elif 1 <= x <= n:
            if x in seen:
                raise ValueError("element %d is repeated" % x)
            seen.add(x)
            block.append(x)
        else:
            raise ValueError("%d is not an element of {1,...,%d}" % (x, n))
    missing = sorted(set(range(1, n + 1)) - seen)
    if missing:
        raise ValueError("element %d is missing" % missing[0])
    return frozenset(blocks)


def meet(p, q):
    """The blocks are the nonempty intersections of a block of p with a block of q."""
    return frozenset(b & c for b in p for c in q if b & c)


def join(p, q):
    """Union-find: elements that share a block of p or of q end in one class."""
    parent = {}

    def find(x):
        while parent.setdefault(x, x) != x:
            x = parent[x]
        return x

    for partition in (p, q):
        for block in partition:
            first = min(block)
            for x in block:
                parent[find(x)] = find(first)
    classes = {}
    for x in parent:
        classes.setdefault(find(x), set()).add(x)
    return frozenset(frozenset(c) for c in classes.values())


def atom(i, j, n):
    return frozenset([frozenset([i, j])] + [frozenset([x]) for x in range(1, n + 1) if x not in (i, j)])


def show(p):
    """The list syntax, blocks by least element, elements ascending."""
    return " ".join(" ".join(str(x) for x in sorted(b)) + " 0" for b in sorted(p, key=min))


class Invalid(Exception):
    pass


def evaluate_term(text, values):
    """The value of a term over the names in values. A term is NAME,
    or OPERAND OP OPERAND with each operand a name or a term in parentheses."""
    tokens = re.findall(r"\(|\)|[a-z][0-9]*|\^|v|\S", text)

    def operand(pos):
        if pos >= len(tokens):
            raise Invalid("the term ends early")
        token = tokens[pos]
        if token == "(":
            value, pos = term(pos + 1)
            if pos >= len(tokens) or tokens[pos] != ")":
                raise Invalid('a "(" is not closed')
            return value, pos + 1
        if token in values:
            return values[token], pos + 1
        raise Invalid('"%s" is not a generator or an earlier step' % token)

    def term(pos):
        left, pos = operand(pos)
        if pos < len(tokens) and tokens[pos] in ("v", "^"):
            op = tokens[pos]
            right, pos = operand(pos + 1)
            return (join(left, right) if op == "v" else meet(left, right)), pos
        return left, pos

    value, pos = term(0)
    if pos != len(tokens):
        raise Invalid('unexpected "%s" in the term' % tokens[pos])
    return value


def check(lines):
    """Checks the lines of a certificate; returns (steps, depth, n) or raises
    Invalid with the message for the first fault."""
    n = None
    values = {}  # name -> partition
    depth = {}  # name -> depth of its term
    steps = 0
    atom_lines = set()
    for number, raw in enumerate(lines, start=1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue

        def fault(reason):
            return Invalid("line %d: %s" % (number, reason))

        if n is None:
            m = re.fullmatch(r"n\s+([0-9]+)", line)
            if not m or int(m.group(1)) < 2:
                raise fault('the first line must be "n N" with N at least 2')
            n = int(m.group(1))
            continue
        m = re.fullmatch(r"([a-d])\s*=\s*([-0-9 ]+)", line)
        if m:
            name = m.group(1)
            given = len([g for g in "abcd" if g in values])
            if given == 4 or name != "abcd"[given]:
                raise fault("generator %s out of order (a, b, c, d come first, in this order)" % name)
            try:
                values[name] = parse_partition(m.group(2), n)
            except ValueError as e:
                raise fault("%s is not a partition of {1,...,%d}: %s" % (name, n, e))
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
            named = {k: v for k, v in values.items() if k != name}
            try:
                value = evaluate_term(m.group(2), named)
            except Invalid as e:
                raise fault("term of %s: %s" % (name, e))
            if value != values[name]:
                raise fault("the term of %s is %s, not %s" % (name, show(value), show(values[name])))
            continue
        m = re.fullmatch(r"atom\s+([0-9]+)\s+([0-9]+)\s*=\s*(.+)", line)
        if m:
            i, j = int(m.group(1)), int(m.group(2))
            if not 1 <= i < j <= n:
                raise fault("atom %d %d: a pair i < j of {1,...,%d} is needed" % (i, j, n))
            if (i, j) in atom_lines:
                raise fault("atom %d %d is given twice" % (i, j))
            try:
                value = evaluate_term(m.group(3), values)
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


def main(argv):
    if len(argv) != 2:
        print("usage: check-certificate.py FILE", file=sys.stderr)
        return 2
    try:
        with open(argv[1], encoding="utf-8") as f:
            lines = f.read().splitlines()
    except (OSError, UnicodeDecodeError) as e:
        print("check-certificate.py: cannot read %s: %s" % (argv[1], e), file=sys.stderr)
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
