#!/usr/bin/env python3
"""Random sets of four partitions for the generates benchmarks.

    random_sets.py N COUNT SEED HEIGHT|mixed|horizontal|both

A partition of height h (n - h blocks) is made from the singletons by h
merges of two blocks drawn at random (not uniform among the partitions of
that height, but every one can come). "mixed" draws each member's height
from 1 to N-1 on its own; "horizontal" draws one height from 1 to N-2 for
all four members of a set; "both" alternates the two. Writes COUNT lines in the syntax of
generates --sets (list syntax, " ; " between members); members of one set
are all different.
"""

import random
import sys


def partition(n, h, rng):
    blocks = [[x] for x in range(1, n + 1)]
    for _ in range(h):
        i, j = rng.sample(range(len(blocks)), 2)
        blocks[i] += blocks[j]
        blocks.pop(j)
    blocks = sorted(sorted(b) for b in blocks)
    return " ".join(" ".join(map(str, b)) + " 0" for b in blocks)


def main(argv):
    n, count, seed, height = int(argv[1]), int(argv[2]), int(argv[3]), argv[4]
    rng = random.Random(seed)
    done = []
    for _ in range(count):
        while True:
            mode = height
            if mode == "both":
                mode = "mixed" if len(done) % 2 == 0 else "horizontal"
            if mode == "mixed":
                heights = [rng.randint(1, n - 1) for _ in range(4)]
            elif mode == "horizontal":
                heights = [rng.randint(1, n - 2)] * 4
            else:
                heights = [int(mode)] * 4
            members = [partition(n, h, rng) for h in heights]
            if len(set(members)) == 4:
                break
        done.append(1)
        print(" ; ".join(members))


if __name__ == "__main__":
    main(sys.argv)
