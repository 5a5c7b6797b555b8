"""The atlas (scripts/atlas) as its readers take it.

It is built from the repository's own results/: every page parses as HTML,
every link and picture resolves to a file of the site, the index gives the
published verdict and trial of every height of n = 4 to 12, each YES page
writes its set in two notations that quartex-batch reads as the same set,
with the certificate and the steps and depth the checker finds. Records
that disagree stop it before it writes anything. Headless Chromium takes
screenshots of the index and of one set's page (skipped where chromium is
not installed; ATLAS_SCREENSHOTS names a folder to keep them in).

QUARTEX_BATCH names the program for the tests that compare with it (they
are skipped without it)."""

import csv
import os
import pathlib
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from html.parser import HTMLParser

import pytest

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
ATLAS = REPOSITORY / "scripts" / "atlas"
CHECKER = REPOSITORY / "scripts" / "check-certificate.py"
RESULTS = REPOSITORY / "results"
BATCH = os.environ.get("QUARTEX_BATCH", "")
needs_batch = pytest.mark.skipif(not BATCH, reason="QUARTEX_BATCH names no program")

# The published answers of question (b) (results/README.md, "Question (b):
# every height of n = 4 to 12"), n -> one entry per height 1 to n - 2: the trial of the YES,
# "NO", or None for a height open when this was written (5 to 7 of n = 12,
# whose records may since have been decided).
ANSWERS = {
    4: [5, 2],
    5: ["NO", 129, 103],
    6: ["NO", 16241, 16059, "NO"],
    7: ["NO", 214027, 44190, 78622, "NO"],
    8: ["NO", "NO", 58858671, 4404947, 4473445, "NO"],
    9: ["NO", "NO", 717717001, 37082509, 130704045, 24514236, "NO"],
    10: ["NO", "NO", 6266968626, 503706837002, 3928638642, 1364393371, 18494483295, "NO"],
    11: ["NO", "NO", "NO", 4229311684741, 24469825089, 162086378290, 66232297042, 376007257975, "NO"],
    12: ["NO", "NO", "NO", 29322794768115, None, None, None, 1558233824757, 115199433648643, "NO"],
    13: ["NO", "NO", "NO", 1447553741305714, None, 24566243033947, None, 90635650242477, 33218175495902, 6104684663439446, "NO"],
}

VOID = {"meta", "link", "img", "br", "hr", "input", "source", "col", "area", "base", "wbr"}


class Page(HTMLParser):
    """One page read by html.parser: its faults of nesting, the targets of
    its links and pictures, its ids, and its tables as rows of cell texts."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.stack, self.faults, self.targets, self.ids, self.tables = [], [], [], set(), []
        self.doctype = False
        self.cell = None
        self.data = []
        self.feed(text)
        self.close()
        if self.stack:
            self.faults.append(f"not closed: {self.stack}")

    def handle_decl(self, decl):
        self.doctype = self.doctype or decl.lower() == "doctype html"

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            if attrs["id"] in self.ids:
                self.faults.append(f"id {attrs['id']} twice")
            self.ids.add(attrs["id"])
        for name in ("href", "src"):
            if name in attrs:
                self.targets.append(attrs[name])
        if tag == "table":
            self.tables.append([])
        elif tag == "tr":
            self.tables[-1].append([])
        elif tag in ("td", "th"):
            self.cell = []
        if tag not in VOID:
            self.stack.append(tag)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.faults.append(f"</{tag}> closes {self.stack[-1:] or 'nothing'}")
            return
        self.stack.pop()
        if tag in ("td", "th"):
            self.tables[-1][-1].append(" ".join("".join(self.cell).split()))
            self.cell = None

    def handle_data(self, data):
        self.data.append(data)
        if self.cell is not None:
            self.cell.append(data)

    def text(self):
        """The text a reader sees, blanks and line breaks as single blanks."""
        return " ".join("".join(self.data).split())


def build(results, output):
    """Runs the atlas on the folder results into output: the finished run."""
    return subprocess.run([sys.executable, str(ATLAS), "--results", str(results), "--output", str(output)],
                          capture_output=True, text=True, timeout=280)


@pytest.fixture(scope="module")
def site(tmp_path_factory):
    """The atlas of the repository's results/, built once: (folder, pages by name)."""
    output = tmp_path_factory.mktemp("atlas") / "atlas"
    run = build(RESULTS, output)
    assert run.returncode == 0, run.stderr
    pages = {p.name: Page(p.read_text(encoding="utf-8")) for p in output.glob("*.html")}
    return output, pages


def table_rows(page, header_start):
    """The rows of the page's table whose header starts with header_start."""
    for rows in page.tables:
        if rows and rows[0][:len(header_start)] == header_start:
            return rows[1:]
    raise AssertionError(f"no table with the header {header_start}")


def set_pages(pages):
    """The names of the pages of sets, in name order."""
    return sorted(name for name in pages if name.startswith("set-"))


def read_records(path):
    """The rows of the TSV record at path, as dicts."""
    with open(path, newline="", encoding="utf-8") as stream:
        return list(csv.DictReader(stream, delimiter="\t", quoting=csv.QUOTE_NONE))


def blocks_of_list(text):
    """The blocks of the list syntax, sorted, for comparing partitions."""
    blocks, block = [], []
    for word in text.split():
        if word == "0":
            blocks.append(block)
            block = []
        else:
            block.append(int(word))
    return sorted(sorted(b) for b in blocks)


def blocks_of_notation(text, n):
    """The blocks of block notation read here by its definition, with the
    elements not written as singletons."""
    blocks = [[int(e) for e in (b.split(",") if n >= 10 else list(b))] for b in text.split("|")]
    written = {e for b in blocks for e in b}
    return sorted(sorted(b) for b in blocks + [[e] for e in range(1, n + 1) if e not in written])


def test_every_page_parses_and_every_link_resolves(site):
    output, pages = site
    assert {"index.html", "counts.html"} <= set(pages)
    for name, page in pages.items():
        assert page.doctype, name
        assert page.faults == [], name
        for target in page.targets:
            assert "://" not in target, (name, target)
            path, _, fragment = target.partition("#")
            file = output / path if path else output / name
            assert file.is_file(), (name, target)
            if fragment:
                assert fragment in pages[file.name].ids, (name, target)
    assert ElementTree.parse(output / "counts.svg").getroot().tag == "{http://www.w3.org/2000/svg}svg"


def test_index_gives_every_published_answer(site):
    _, pages = site
    rows = table_rows(pages["index.html"], ["n", "h", "verdict", "trial"])
    found = {(int(r[0]), int(r[1])): r for r in rows}
    assert set(found) == {(n, h) for n, answers in ANSWERS.items() for h in range(1, len(answers) + 1)}
    for n, answers in ANSWERS.items():
        for h, answer in enumerate(answers, start=1):
            verdict, trial = found[(n, h)][2], found[(n, h)][3]
            if answer == "NO":
                assert (verdict, trial) == ("NO", ""), (n, h)
            elif answer is not None:
                assert (verdict, trial) == ("YES", str(answer)), (n, h)
                assert f"set-n{n}-h{h}.html" in pages
    # A page for each YES, and none else.
    assert set_pages(pages) == sorted(f"set-n{n}-h{h}.html" for (n, h), r in found.items() if r[2] == "YES")
    # An open height shows the share of its candidates decided.
    if found[(12, 5)][2].startswith("open"):
        assert "% decided" in found[(12, 5)][2]


def test_set_pages_write_the_set_in_both_notations_with_its_certificate(site):
    _, pages = site
    for name in set_pages(pages):
        n, h = (int(x[1:]) for x in name[len("set-"):-len(".html")].split("-"))
        page = pages[name]
        rows = table_rows(page, ["", "list syntax", "block notation"])
        assert [r[0] for r in rows] == ["a", "b", "c", "d"], name
        for _, listed, notation, sizes, _ in rows:
            assert blocks_of_notation(notation, n) == blocks_of_list(listed), (name, notation)
            assert ("," in notation) == (n >= 10 and any(len(b) > 1 for b in blocks_of_list(listed))), name
            assert sizes == "+".join(str(len(b)) for b in sorted(blocks_of_list(listed), key=len, reverse=True))
        assert f"files/n{n}-h{h}.svg" in page.targets, name
        certificates = [t for t in page.targets if t.endswith(".certificate")]
        assert len(certificates) == 1, name
        checked = subprocess.run([sys.executable, str(CHECKER), str(RESULTS / certificates[0][len("files/"):])],
                                 capture_output=True, text=True, timeout=120)
        assert checked.returncode == 0, (name, checked.stdout)
        steps, depth = checked.stdout.split(":")[1].split(",")[:2]
        assert f"{steps.split()[0]} steps of joins and meets, of depth {depth.split()[1]}" in page.text(), name


@needs_batch
def test_quartex_batch_reads_both_notations_as_the_set(site):
    _, pages = site
    by_n = {}
    for name in set_pages(pages):
        by_n.setdefault(int(name.split("-")[1][1:]), []).append(
            table_rows(pages[name], ["", "list syntax", "block notation"]))
    for n, sets in by_n.items():
        # One run for each n, each set twice: in the list syntax, then in
        # block notation.
        lines = [" ; ".join(r[column] for r in rows) for rows in sets for column in (1, 2)]
        run = subprocess.run([BATCH, "generates", str(n), "--sets", "-"], input="\n".join(lines) + "\n",
                             capture_output=True, text=True, timeout=280)
        assert run.returncode == 0, (n, run.stderr)
        records = list(csv.DictReader(run.stdout.splitlines(), delimiter="\t"))
        assert len(records) == len(lines), n
        listed = [line for line in lines[0::2] for _ in (0, 1)]
        for record, line in zip(records, listed):
            assert record["set"] == line, (n, record["set"])
            assert record["generates"] == "true", (n, line)


@needs_batch
def test_stored_pictures_are_those_quartex_batch_draws():
    for path in sorted(RESULTS.glob("n*-h*.svg")):
        n, h = (int(x[1:]) for x in path.stem.split("-"))
        records = [r for f in (RESULTS / f"n{n}-h{h}.tsv", RESULTS / f"search-{n}.tsv") if f.exists()
                   for r in read_records(f) if r["h"] == str(h) and r["verdict"] == "YES"]
        assert records, path.name
        drawn = subprocess.run([BATCH, "draw", str(n), *records[0]["set"].split(" ; "), "--format", "svg"],
                               capture_output=True, text=True, timeout=120)
        assert drawn.stdout == path.read_text(encoding="utf-8"), path.name


@needs_batch
@pytest.mark.parametrize("n", range(4, 10))
def test_stored_search_records_are_those_the_search_gives(n):
    stored = read_records(RESULTS / f"search-{n}.tsv")
    run = subprocess.run([BATCH, "search", str(n), "--height", "all", "--threads", "2", "--quiet"],
                         capture_output=True, text=True, timeout=280)
    assert run.returncode == 0, run.stderr
    fresh = list(csv.DictReader(run.stdout.splitlines(), delimiter="\t"))
    fields = ("n", "h", "verdict", "trial", "candidates", "rejected", "set", "ranks")
    assert [[r[f] for f in fields] for r in stored] == [[r[f] for f in fields] for r in fresh]


# Counts as results/README.md gives them: (n, h, sets, orbits).
COUNTS = [(4, 1, "3", "1"), (6, 4, "0", "0"), (8, 4, "17509652160", "435431"),
          (9, 5, "8381999556000", "23110688"), (10, 4, "65452875465600", "18047716")]


def test_counts_page_gives_the_counts(site):
    _, pages = site
    rows = {(int(r[0]), int(r[1])): r for r in table_rows(pages["counts.html"], ["n", "h", "status", "sets"])}
    for n, h, sets, orbits in COUNTS:
        assert rows[(n, h)][2:5] == ["complete", sets, orbits], (n, h)
    for n, h in ((10, 5), (10, 6)):
        if rows[(n, h)][2] != "complete":
            assert rows[(n, h)][2].startswith("under way: "), (n, h)
    assert "counts.svg" in pages["counts.html"].targets


def copy_results(tmp_path):
    """A copy of results/ without the checkpoints, to change for one test."""
    copy = tmp_path / "results"
    shutil.copytree(RESULTS, copy, ignore=shutil.ignore_patterns("*.checkpoint", "*.lock"))
    return copy


def replace_in(path, old, new):
    """Replaces old, which must be there, by new in the file at path."""
    text = path.read_text(encoding="utf-8")
    assert old in text, (path, old)
    path.write_text(text.replace(old, new), encoding="utf-8")


def second_record_of_9_3(results):
    """A second record of n = 9, h = 3 with another trial."""
    lines = (results / "search-9.tsv").read_text(encoding="utf-8").splitlines()
    row = next(line for line in lines if line.startswith("9\t3\t"))
    (results / "n9-h3.tsv").write_text(lines[0] + "\n" + row.replace("717717001", "717717002") + "\n",
                                       encoding="utf-8")


# Records that disagree, as a slip in results/ could leave them: (what,
# the change, words of the message).
DISAGREEMENTS = [
    ("two records of one height", second_record_of_9_3, "n9-h3.tsv and search-9.tsv differ in trial"),
    ("a count with sets for a NO",
     lambda r: replace_in(r / "count.tsv", "7\t5\tCOMPLETE\t0\t0\t", "7\t5\tCOMPLETE\t5040\t1\t5040:1"),
     "the search says NO, the count 5040 sets"),
    ("a count whose first set is not the search's",
     lambda r: replace_in(r / "count.tsv", "1 3 5 0 2 4 6 0 7 0 ; 1 6 0 2 3 7 0 4 5 0",
                          "1 3 5 0 2 4 6 0 7 0 ; 1 6 0 2 3 0 4 5 7 0"), "first set is not the search's"),
    ("orbit sizes that miss a set", lambda r: replace_in(r / "count.tsv", "3:1\t2+1+1", "2:1\t2+1+1"),
     "add up to 2, not to the 3 sets"),
    ("the certificate of another set",
     lambda r: shutil.copyfile(r / "n11-h5.certificate", r / "n11-h4.certificate"),
     "n11-h4.certificate is of another set"),
    ("a certificate of other steps than its record",
     lambda r: replace_in(r / "search-10.tsv", "search-10.h3.certificate\t152", "search-10.h3.certificate\t151"),
     "certificate_steps 151"),
]


@pytest.mark.parametrize("what, change, message", DISAGREEMENTS, ids=[d[0] for d in DISAGREEMENTS])
def test_records_that_disagree_stop_the_atlas(tmp_path, what, change, message):
    results = copy_results(tmp_path)
    change(results)
    run = build(results, tmp_path / "atlas")
    assert run.returncode == 1, (what, run.stderr)
    assert message in run.stderr, (what, run.stderr)
    assert not (tmp_path / "atlas").exists(), what


def test_surveys_are_listed_and_shown(tmp_path, site):
    _, pages = site
    if not list(RESULTS.glob("survey-*.tsv")):
        assert "No survey records yet" in pages["index.html"].text()
    results = copy_results(tmp_path)
    (results / "survey-shapes.tsv").write_text("shape\tn\tverdict\nchain\t6\tYES\nantichain\t7\tNO\n",
                                               encoding="utf-8")
    assert build(results, tmp_path / "atlas").returncode == 0
    index = Page((tmp_path / "atlas" / "index.html").read_text(encoding="utf-8"))
    rows = table_rows(index, ["record", "rows", "fields"])
    assert ["survey-shapes.tsv", "2", "shape n verdict"] in rows
    assert len(rows) == len(list(results.glob("survey-*.tsv")))
    survey = Page((tmp_path / "atlas" / "survey-shapes.html").read_text(encoding="utf-8"))
    assert table_rows(survey, ["shape", "n", "verdict"]) == [["chain", "6", "YES"], ["antichain", "7", "NO"]]
    assert (tmp_path / "atlas" / "files" / "survey-shapes.tsv").is_file()


def test_output_folder_of_other_files_is_left_alone(tmp_path):
    output = tmp_path / "site"
    output.mkdir()
    (output / "notes.txt").write_text("mine\n", encoding="utf-8")
    run = build(RESULTS, output)
    assert run.returncode == 2 and "not an atlas" in run.stderr
    assert [p.name for p in output.iterdir()] == ["notes.txt"]
    # An earlier atlas is rebuilt in place, without the pages of sets gone since.
    (output / "notes.txt").unlink()
    assert build(RESULTS, output).returncode == 0
    (output / "set-n4-h9.html").write_text("stale\n", encoding="utf-8")
    assert build(RESULTS, output).returncode == 0
    assert not (output / "set-n4-h9.html").exists()


CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")


@pytest.mark.skipif(not CHROMIUM, reason="chromium is not installed")
@pytest.mark.parametrize("page", ["index.html", "set-n12-h9.html"])
def test_screenshot(site, tmp_path, page):
    """Chromium draws the page: the index with its stylesheet (the green of
    a YES cell), the set's page with its picture (the orange of a block)."""
    image = pytest.importorskip("matplotlib.image")
    output, _ = site
    folder = pathlib.Path(os.environ.get("ATLAS_SCREENSHOTS", tmp_path))
    folder.mkdir(parents=True, exist_ok=True)
    png = folder / (page.replace(".html", ".png"))
    run = subprocess.run([CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                          "--window-size=1280,1400", f"--screenshot={png}", (output / page).as_uri()],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0 and png.is_file(), run.stderr
    pixels = (image.imread(png)[:, :, :3] * 255).round().astype(int)
    assert pixels.shape[:2] == (1400, 1280)
    if page == "index.html":
        # td.yes: #d9efd9
        assert ((pixels == (0xd9, 0xef, 0xd9)).all(axis=2)).sum() > 1000
    else:
        red, green, blue = pixels[:, :, 0], pixels[:, :, 1], pixels[:, :, 2]
        assert ((red > 180) & (green > 100) & (blue < 80)).sum() > 100
