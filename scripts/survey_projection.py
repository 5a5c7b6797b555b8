#!/usr/bin/env python3
"""The projection of an unfinished survey of results/ (results/README.md):

    scripts/survey_projection.py results/survey-NAME.tsv [...]
    scripts/survey_projection.py --total N SELECTION [CONSTRAINT]


For each survey: the profiles decided (YES, NO), the CPU seconds they took
(each record's seconds times its threads), and an upper bound of the CPU
time left: the candidates not yet decided (every profile not decided, the
one being decided less its decided ones, read from the checkpoint beside
the table) at the rate of the NO profiles decided so far (candidates per
CPU second), as if every profile left were a NO searched to its end; a YES
ends earlier. The candidate totals are the closed form of the README's
"Height profiles" (the same as the records' unfiltered candidates), so
--not-antichain and --containing are bounded by the profiles' own totals.
"""
import itertools
import math
import sys
from functools import lru_cache


@lru_cache(None)
def stirling(n, k):
    if n == 0 and k == 0:
        return 1
    if n == 0 or k == 0:
        return 0
    return k * stirling(n - 1, k) + stirling(n - 1, k - 1)


@lru_cache(None)
def parts(m, k):
    """Partitions of m into exactly k parts: the types of a layer."""
    if m == 0 and k == 0:
        return 1
    if m <= 0 or k <= 0:
        return 0
    return parts(m - 1, k - 1) + parts(m - k, k)


def candidates(n, heights):
    runs = [[h, len(list(g))] for h, g in itertools.groupby(sorted(heights))]
    first, m1 = runs[0]
    size = stirling(n, n - first)
    total = sum(math.comb(size - i, m1 - 1) for i in range(1, parts(n, n - first) + 1))
    for h, m in runs[1:]:
        total *= math.comb(stirling(n, n - h), m)
    return total


def question(checkpoint):
    """n, the selection and the constraint from the checkpoint's second line."""
    with open(checkpoint, encoding="utf-8") as f:
        lines = f.read().splitlines()
    _, n, selection, constraint, _ = lines[1].split("\t")
    current = [line.split("\t") for line in lines[2:] if line.startswith("current\t")]
    return int(n), selection, constraint, (current[0] if current else None)


def profiles(n, selection, constraint):
    chosen = []
    for p in itertools.combinations_with_replacement(range(1, n - 1), 4):
        if selection.startswith("width ") and p[3] - p[0] > int(selection.split()[1]):
            continue
        if selection == "consecutive" and not (p[1] == p[0] + 1 and p[2] == p[1] + 1 and p[3] == p[2] + 1):
            continue
        if constraint == "not-antichain" and p[0] == p[3]:
            continue
        if constraint.startswith("containing "):
            # P in the list syntax: a 0 closes each of its blocks.
            height = n - constraint.split()[1:].count("0")
            if height not in p:
                continue
        chosen.append(p)
    return chosen


def project(table):
    checkpoint = table[:-len(".tsv")] + ".checkpoint"
    n, selection, constraint, current = question(checkpoint)
    with open(table, encoding="utf-8") as f:
        rows = [line.split("\t") for line in f.read().splitlines()[1:]]
    done = {}
    for r in rows:
        if r[4] in ("YES", "NO"):
            done[tuple(int(h) for h in r[1].split(","))] = r
    yes = sum(1 for r in done.values() if r[4] == "YES")
    cpu = sum(float(r[11]) * int(r[12]) for r in done.values())
    no_candidates = sum(int(r[8]) for r in done.values() if r[4] == "NO")
    no_cpu = sum(float(r[11]) * int(r[12]) for r in done.values() if r[4] == "NO")
    chosen = profiles(n, selection, constraint)
    left = 0
    for p in chosen:
        if p in done:
            continue
        left += candidates(n, p)
        if current and tuple(map(int, current[1].split(","))) == p:
            left -= int(current[3])
    rate = no_candidates / no_cpu if no_cpu > 0 else float("nan")
    bound = left / rate if no_cpu > 0 else float("nan")
    return (f"{table}\tn = {n}\t{selection}\t{constraint}\t{len(done)} of {len(chosen)} profiles decided "
            f"({yes} YES, {len(done) - yes} NO)\t{cpu:.0f} CPU s\t{left:.3e} candidates left\t"
            f"NO rate {rate:.3e}/CPU s\tat most {bound / 3600:.1f} CPU hours left")


if __name__ == "__main__":
    if sys.argv[1:2] == ["--total"]:
        # A survey not yet started: the candidates of its profiles in all
        # (SELECTION "all", "width W" or "consecutive"; CONSTRAINT
        # "not-antichain" or none), the work it has at most.
        n, selection = int(sys.argv[2]), sys.argv[3]
        constraint = sys.argv[4] if len(sys.argv) > 4 else "none"
        chosen = profiles(n, selection, constraint)
        print(f"n = {n}\t{selection}\t{constraint}\t{len(chosen)} profiles\t"
              f"{sum(candidates(n, p) for p in chosen):.3e} candidates")
    else:
        for name in sys.argv[1:]:
            print(project(name))
