#!/usr/bin/env python3
"""The table of the surveys of results/ for results/README.md, from the
tables and checkpoints alone:

    scripts/survey_summary.py results

One row per survey table (results/survey-NAME.tsv): its command, the
profiles decided of those it asks about, YES and NO, the CPU seconds of
the profiles decided (each record's seconds times its threads), and for an
unfinished one the profile being decided and the bound of
scripts/survey_projection.py. Then, for each finished survey, the profiles
of the rarer verdict (the sets and trials of the YES are in the table).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import survey_projection as sp  # noqa: E402


def command(n, selection, constraint):
    words = [f"quartex-batch survey {n}"]
    if selection.startswith("width "):
        words.append("--width " + selection.split()[1])
    if selection == "consecutive":
        words.append("--consecutive")
    if constraint == "not-antichain":
        words.append("--not-antichain")
    if constraint.startswith("containing "):
        words.append('--containing "' + constraint[len("containing "):] + '"')
    return " ".join(words)


def order(name):
    stem = name[len("survey-"):-len(".tsv")]
    n, _, rest = stem.partition("-")
    kinds = ["", "consecutive", "width2", "not-antichain", "containing-atom", "containing-3", "containing-2-2"]
    return (kinds.index(rest) if rest in kinds else 9, int(n))


def main(folder):
    names = sorted((f for f in os.listdir(folder) if f.startswith("survey-") and f.endswith(".tsv")), key=order)
    print("| Table | Command | Decided | YES | NO | CPU s | State |")
    print("|---|---|---|---|---|---|---|")
    finished = []
    for name in names:
        table = os.path.join(folder, name)
        if not os.path.exists(table[:-4] + ".checkpoint"):
            # A selection without a profile of n (four consecutive block
            # counts need n >= 6) decides nothing and keeps no checkpoint.
            print(f"| `{name}` | | 0 of 0 | 0 | 0 | 0 | no profile of n |")
            continue
        n, selection, constraint, current = sp.question(table[:-4] + ".checkpoint")
        with open(table, encoding="utf-8") as f:
            rows = [line.split("\t") for line in f.read().splitlines()[1:]]
        decided = [r for r in rows if r[4] in ("YES", "NO")]
        chosen = sp.profiles(n, selection, constraint)
        yes = sum(1 for r in decided if r[4] == "YES")
        cpu = sum(float(r[11]) * int(r[12]) for r in decided)
        if len(decided) == len(chosen):
            state = "finished"
            finished.append((name, [r[1] for r in decided if r[4] == "YES"], [r[1] for r in decided if r[4] == "NO"]))
        else:
            bound = sp.project(table).split("\t")[-1]
            at = f"at {current[1]}, {int(current[3]):,} candidates decided" if current else "between profiles"
            state = f"open: {at}; {bound}"
        print(f"| `{name}` | `{command(n, selection, constraint)}` | {len(decided)} of {len(chosen)} | {yes} | "
              f"{len(decided) - yes} | {cpu:.0f} | {state} |")
    print()
    for name, yes, no in finished:
        if not yes and not no:
            continue
        verdict, shown = ("YES", yes) if len(yes) < len(no) else ("NO", no)
        print(f"- `{name}`, {verdict}: " + ("; ".join(shown) if shown else "none"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "results")
