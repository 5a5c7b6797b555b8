"""Partitions of {1,...,n} as the checkers of certificates and witnesses
read them: the list syntax, and join and meet on sets of blocks.

Plain Python, sharing nothing with the program whose files they check:
partitions are frozensets of blocks, joins are found by union-find, meets by
intersecting blocks. Imported by check-certificate.py and check-witness.py
from the folder they stand in.
"""

import re

# A number of more than MAX_DIGITS digits is refused before int() reads it:
# Python refuses to read one of more than 4300 digits, and no certificate
# needs one (its partitions list every element of {1,...,N}, so N is below
# the size of the file).
MAX_DIGITS = 4000


def read_number(word):
    """The whole number written by word (digits with an optional leading
    minus), or None when it has more than MAX_DIGITS digits."""
    digits = word.lstrip("-").lstrip("0")
    if len(digits) > MAX_DIGITS:
        return None
    return int(word)


def parse_partition(text, n):
    """The partition written in the list syntax, as a frozenset of blocks.
    Raises ValueError with the reason when it is not a partition of {1,...,n}."""
    numbers = []
    for word in text.split():
        if not re.fullmatch(r"-?[0-9]+", word):
            raise ValueError('"%s" is not a number' % word)
        x = read_number(word)
        if x is None:
            raise ValueError("a number of more than %d digits is not an element of {1,...,%d}" % (MAX_DIGITS, n))
        numbers.append(x)
    # The list syntax allows any number of end markers after the last block.
    while numbers and numbers[-1] == -1:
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
    # The elements seen are distinct and in {1,...,n}, so the least missing
    # one is at most len(seen) + 1; found without listing {1,...,n}, which
    # a huge N in a faulty file would make too large.
    if len(seen) != n:
        missing = next(x for x in range(1, n + 1) if x not in seen)
        raise ValueError("element %d is missing" % missing)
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
