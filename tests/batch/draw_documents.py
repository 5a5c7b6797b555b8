#!/usr/bin/env python3
"""The pictures of quartex-batch draw as their readers take them.

    draw_documents.py QUARTEX_BATCH svg   every SVG parses as XML, with four
                                          panels of n dots and n numbers each
    draw_documents.py QUARTEX_BATCH tikz  every TikZ picture compiles in a
                                          plain LaTeX document with pdflatex;
                                          exit status 77 (skipped) without it

The cases: every n from 4 to 12, all singletons, one block, six blocks of
two (every colour), and a long caption, each in both layouts (ring and
rows).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

CASES = [
    (4, ["1 0 2 3 4 0", "12|34", "123|4", "13|24"]),
    (5, ["1", "2", "3", "4"]),
    (6, ["123456", "1", "12|34|56", "16|25|34"]),
    (7, ["17|26|35", "1234567", "1357|246", "7"]),
    (8, ["15|26|37|48", "1,2,3,4|5,6,7,8", "18", "2,3|4,5|6,7"]),
    (9, ["147|258|369", "1,9", "123|456|789", "19|28|37|46"]),
    (10, ["1,10|2,9|3,8|4,7|5,6", "1,2,3,4,5,6,7,8,9,10", "1,6|2,7", "3,8,10"]),
    (11, ["1,2|3,4|5,6|7,8|9,10,11", "1,6,11|2,7|3,8|4,9|5,10", "1,2,3,4,5,6,7,8,9,10,11", "11 0"]),
    (12, ["1,2|3,4|5,6|7,8|9,10|11,12", "1,7|2,8|3,9|4,10|5,11|6,12", "1,2,3,4,5,6,7,8,9,10,11,12", "12 0"]),
]

SVG = "{http://www.w3.org/2000/svg}"
LAYOUTS = ["ring", "rows"]


def draw(program, n, partitions, form, layout):
    run = subprocess.run([program, "draw", str(n), *partitions, "--format", form, "--layout", layout],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0:
        sys.exit(f"draw {n} {partitions} --format {form}: status {run.returncode}: {run.stderr}")
    return run.stdout


def check_svg(program):
    for (n, partitions), layout in ((case, layout) for case in CASES for layout in LAYOUTS):
        root = ElementTree.fromstring(draw(program, n, partitions, "svg", layout).encode())
        assert root.tag == SVG + "svg", root.tag
        panels = root.findall(SVG + "g")
        assert [panel.get("id") for panel in panels] == ["a", "b", "c", "d"], n
        for panel in panels:
            dots = [c for c in panel.findall(SVG + "circle") if c.get("fill") == "#000000"]
            numbers = [t.text for t in panel.findall(SVG + "text")]
            assert len(dots) == n, (n, panel.get("id"), len(dots))
            assert all(str(e) in numbers for e in range(1, n + 1)), (n, numbers)
            assert panel.get("id") in numbers, (n, numbers)
    print(f"{len(CASES) * len(LAYOUTS)} SVG pictures parse")
    return 0


def check_tikz(program):
    pdflatex = shutil.which("pdflatex")
    if pdflatex is None:
        print("pdflatex is not installed: skipped")
        return 77
    with tempfile.TemporaryDirectory() as folder:
        body = "".join(f"\\noindent {draw(program, n, partitions, 'tikz', layout)}\\par\\bigskip\n"
                       for n, partitions in CASES for layout in LAYOUTS)
        with open(os.path.join(folder, "pictures.tex"), "w", encoding="utf-8") as document:
            document.write("\\documentclass{article}\n\\usepackage{tikz}\n\\begin{document}\n"
                           + body + "\\end{document}\n")
        run = subprocess.run([pdflatex, "-interaction=nonstopmode", "-halt-on-error", "pictures.tex"],
                             cwd=folder, capture_output=True, text=True, check=False)
        if run.returncode != 0 or not os.path.exists(os.path.join(folder, "pictures.pdf")):
            print(run.stdout[-3000:])
            sys.exit(f"pdflatex failed with status {run.returncode}")
        with open(os.path.join(folder, "pictures.log"), encoding="latin-1") as log:
            overfull = [line for line in log if line.startswith("Overfull \\hbox")]
        assert not overfull, overfull  # each picture fits the text width
        if os.environ.get("QUARTEX_DRAW_PDF"):  # a copy to look at, when asked for
            shutil.copy(os.path.join(folder, "pictures.pdf"), os.environ["QUARTEX_DRAW_PDF"])
    print(f"{len(CASES) * len(LAYOUTS)} TikZ pictures compile")
    return 0


def main():
    program, form = sys.argv[1], sys.argv[2]
    return check_svg(program) if form == "svg" else check_tikz(program)


if __name__ == "__main__":
    sys.exit(main())
