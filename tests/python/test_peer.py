"""The module as a peer of quartex-batch: partitions in Python's own forms,
records as Python values, count() and draw() against quartex-batch count
and draw, progress=True, and messages that name Python's parameters."""
import dataclasses
import inspect
import json
import pickle
import re
import sys
import types

import pytest

import quartex
from conftest import run_batch

P = ((1, 3), (2, 5), (4,))  # {1,3},{2,5},{4} of {1,...,5}

ACCEPTED = [
    "13|25",
    "1,3|2,5",
    "3,1 | 5,2",
    "1 3 0 2 5 0",
    "[[1, 3], [2, 5]]",
    "{{3, 1}, (5, 2)}",
    "2 5 0 1 3 0 4 0 -1",
    [[1, 3], [2, 5]],
    [[3, 1], [5, 2], [4]],
    ((1, 3), (2, 5)),
    [(1, 3), [2, 5]],
    [{1, 3}, {2, 5}],
    [frozenset({1, 3}), {5, 2}],
    {frozenset({1, 3}), frozenset({2, 5})},
    frozenset({frozenset({1, 3}), frozenset({2, 5}), frozenset({4})}),
    [range(1, 4, 2), [2, 5]],
]


@pytest.mark.parametrize("given", ACCEPTED, ids=repr)
def test_every_form_of_a_partition_is_read_by_every_function(given):
    assert quartex.partition(5, given) == P
    assert quartex.rank(5, given) == quartex.rank(5, P)
    assert quartex.height(given) == quartex.height(given, n=5) == 2
    assert quartex.join(5, given, [[1, 2]]) == ((1, 2, 3, 5), (4,))
    assert quartex.meet(5, [[1, 2, 3]], given) == ((1, 3), (2,), (4,), (5,))
    four = [given, "12", "1|23|45", [[1, 4], [2, 5]]]
    assert quartex.generates(5, four).set[0] == P
    assert quartex.draw(5, four) == quartex.draw(5, [P, "12", "1|23|45", [[1, 4], [2, 5]]])


# What is refused, and how the message names the argument at fault.
REFUSED = [
    (5, TypeError, "p: a partition is a string"),
    ([1, 2], TypeError, "p: a partition is a string"),
    (["13", "25"], TypeError, "not list with a block of type str"),
    (b"13|25", TypeError, "not bytes"),
    ({1: 3}, TypeError, "not dict"),
    ([[1, True]], TypeError, "a block with an element of type bool"),
    ([[1.0, 3]], TypeError, "a block with an element of type float"),
    ([{1, 3}, {3, 5}], ValueError, 'p: "1 3 0 3 5 0" is not a partition of {1,...,5}: element 3 is repeated'),
    ([[0, 1]], ValueError, 'p: "0 1 0" is not a partition of {1,...,5}: element 0 is not in {1,...,5}'),
    ({frozenset({6})}, ValueError, 'p: "6 0" is not a partition of {1,...,5}: element 6 is not in {1,...,5}'),
    ("13|2 5", ValueError, 'p: "13|2 5" is not a partition of {1,...,5}: '),
]


@pytest.mark.parametrize("given, error, message", REFUSED, ids=repr)
def test_what_is_refused_names_the_argument(given, error, message):
    with pytest.raises(error) as raised:
        quartex.rank(5, given)
    assert message in str(raised.value)
    # In a set of four, the message names its place.
    with pytest.raises(error) as raised:
        quartex.generates(5, ["12", "13", given, "14"])
    assert str(raised.value).startswith("partitions[2]: ")
    with pytest.raises(error) as raised:
        quartex.join(5, "12", given)
    assert str(raised.value).startswith("q: ")


def test_block_notation_means_bars_between_blocks():
    # "3,2|5" is the block {2,3} and the block {5}; "3,2,5" one block.
    assert quartex.partition(5, "3,2|5") == ((1,), (2, 3), (4,), (5,))
    assert quartex.partition(5, "3,2,5") == ((1,), (2, 3, 5), (4,))
    assert '>>> quartex.partition(5, "3,2|5")\n((1,), (2, 3), (4,), (5,))' in quartex.partition.__doc__


@pytest.mark.parametrize("p, n, height", [
    ("12|34", None, 2),          # digits run together read as for n <= 9
    ("12|34", 4, 2),
    ("123456789", None, 8),
    ("1,10|2,3", None, 2),       # an element above 9: read in {1,...,13}
    ("1,2|3,4", 10, 2),
    ([[1, 12]], None, 1),
    ("1 2 0 3 10 11 0", 11, 3),
])
def test_height_takes_n_or_reads_digits_as_below_ten(p, n, height):
    assert quartex.height(p, n=n) == height


@pytest.mark.parametrize("p, message", [
    ([[0, 1]], 'p: "0 1 0" is not a partition of {1,...,13}: element 0 is not in {1,...,13}'),
    ("1,14", 'p: "1,14" is not a partition of {1,...,13}: element 14 is not in {1,...,13}'),
])
def test_height_without_n_refuses_what_no_n_holds(p, message):
    with pytest.raises(ValueError) as raised:
        quartex.height(p)
    assert str(raised.value) == message


def test_height_with_n_reads_as_every_call_of_that_n_reads():
    with pytest.raises(ValueError) as raised:
        quartex.height("12|34", n=10)
    with pytest.raises(ValueError) as again:
        quartex.rank(10, "12|34")
    assert str(raised.value) == str(again.value)
    assert 'p: "12|34" is not a partition of {1,...,10}: "12" is ambiguous for n >= 10' in str(raised.value)


# ---- Records -------------------------------------------------------------

@pytest.fixture(scope="module")
def records():
    return [
        quartex.generates(5, ["1|2|345", "1|23|45", "12|34", "14|25"]),
        quartex.generates(5, ["1|2|345", "1|23|45", "12|34", "14|25"], certificate=True),
        quartex.search(7, 3, threads=1),
        quartex.search(7, 5, threads=1),
        quartex.search(6, 2, threads=1, certificate=True),
        quartex.count(6, 2, threads=1),
        quartex.count(6, 4, threads=1),
    ]


def test_records_are_frozen_dataclasses_that_round_trip(records):
    for r in records:
        assert dataclasses.is_dataclass(r)
        fields = [f.name for f in dataclasses.fields(r)]
        as_dict = dataclasses.asdict(r)
        assert list(as_dict) == fields
        assert dict(r) == as_dict == {name: r[name] for name in r.keys()}
        assert type(r)(**as_dict) == r
        again = pickle.loads(pickle.dumps(r))
        assert again == r and type(again) is type(r)
        assert hash(again) == hash(r)
        assert again.line() == r.line() and again.line("json") == r.line("json")
        assert dataclasses.replace(r, seconds=r.seconds + 1) != r
        with pytest.raises(dataclasses.FrozenInstanceError):
            r.n = 4
        with pytest.raises(KeyError):
            r["nothing"]
    assert len({r for r in records}) == len(records)


def test_counts_past_64_bits_are_exact_python_ints_in_both_lines(records):
    # n = 13 has trials, candidates and counts past 2**63: the record's line
    # writes them whole, and JSON reads them back as the same ints.
    search, count = records[2], records[5]
    big = dataclasses.replace(search, n=13, h=7, trial=2**64 + 1, candidates=1889760345491756255140,
                              rejected=2**64, decided_by={**search.decided_by, "orbit": 2**64 - 7, "closure": 7},
                              audited=2**70)
    fields = big.line().split("\t")
    assert fields[3:6] == ["18446744073709551617", "1889760345491756255140", "18446744073709551616"]
    again = json.loads(big.line("json"))
    assert (again["trial"], again["candidates"], again["rejected"], again["audited"]) == (
        2**64 + 1, 1889760345491756255140, 2**64, 2**70)
    assert again["decided_by"]["orbit"] == 2**64 - 7
    sets = dataclasses.replace(count, sets=6846681776003009740800, decided=2**80)
    assert json.loads(sets.line("json"))["sets"] == 6846681776003009740800
    assert json.loads(sets.line("json"))["decided"] == 2**80


def test_record_fields_are_those_of_the_written_records_in_their_order(records):
    generation, _, search, _, _, count, _ = records
    assert [f.name for f in dataclasses.fields(generation)] == [
        "n", "set", "ranks", "size", "generates", "seconds", "certificate", "certificate_steps", "certificate_depth"]
    # The shape's fields last, as the records of --heights write them.
    assert [f.name for f in dataclasses.fields(search)] == list(json.loads(search.line("json"))) [:10] + [
        "certificate", "certificate_steps", "certificate_depth", "decided_by", "audited", "audit_disagreements",
        "heights", "constraint", "contains", "candidates_filtered"]
    status, out, _ = run_batch("search", 6, "--heights", "2,2,2,2", "--quiet", "--format", "json")
    assert list(json.loads(out))[-4:] == [f.name for f in dataclasses.fields(search)][-4:]
    status, out, _ = run_batch("count", 6, "--heights", "2,2,2,2", "--quiet")
    assert [f.name for f in dataclasses.fields(count)] == out.splitlines()[0].split("\t")


def test_a_record_shows_its_partitions_in_block_notation(records):
    search = records[2]
    assert repr(search).startswith("SearchRecord(n=7, h=3, verdict='YES', trial=44190, ")
    # quartex-batch's block notation: singletons left out, so that every
    # member reads back.
    assert "set=(4567, 34|567, 13|25|46, 15|24|37), ranks=(9, 19, 439, 706)" in repr(search)
    assert [quartex.partition(7, p) for p in "4567 34|567 13|25|46 15|24|37".split()] == list(search.set)
    assert "certificate=<" in repr(records[1]) and " characters>" in repr(records[1])
    assert "first=(456, 234, 12|35, 13|26)" in repr(records[5])
    assert "set=(), ranks=()" in repr(records[3])
    # From n = 10 on, the elements of a block are separated by commas.
    big = quartex.generates(10, ["1,10", "2,3|4,5", [[6, 7]], "8,9,10"])
    assert "set=(1,10, 2,3|4,5, 6,7, 8,9,10), " in repr(big)
    assert "set=(1, " in repr(quartex.generates(4, ["1", "12", "13", "14"]))


def test_help_shows_the_types():
    assert str(inspect.signature(quartex.SearchRecord)).startswith(
        "(n: int, h: int, verdict: str, trial: int | None, candidates: int, rejected: int, "
        "set: tuple[tuple[tuple[int, ...], ...], ...], ranks: tuple[int, ...], seconds: float")
    assert "decided_by: dict[str, int]" in str(inspect.signature(quartex.SearchRecord))
    for function, head in [
        (quartex.search, "search(n, h=None, threads=None"),
        (quartex.count, "count(n, h=None, threads=None"),
        (quartex.draw, "draw(n, partitions, format=None, file=None, notation=None, layout=None) -> str | None"),
        (quartex.generates, "generates(n, partitions, certificate=False, witness=False, seconds=None, memory=None, free=False)\n    -> GenerationRecord or FreeGenerationRecord"),
        (quartex.height, "height(p, n=None) -> int"),
    ]:
        assert function.__doc__.startswith(head)
        assert "handle" not in function.__doc__.splitlines()[0] and "object" not in function.__doc__.splitlines()[0]


# ---- count() against quartex-batch count --------------------------------

def without_seconds(line, format="tsv"):
    if format == "json":
        fields = json.loads(line)
        del fields["seconds"]
        return fields
    fields = line.split("\t")
    del fields[11]
    return fields


@pytest.mark.parametrize("n, h, arguments", [
    (6, "all", ["--height", "all"]),
    (7, [3, 2], ["--height", "3,2"]),
    (8, 6, ["--height", "6"]),
    (5, 3, ["--height", "3"]),
])
def test_count_gives_the_records_of_quartex_batch_count(n, h, arguments):
    ours = quartex.count(n, h, threads=2)
    ours = ours if isinstance(ours, list) else [ours]
    for format in ("tsv", "json"):
        status, out, _ = run_batch("count", n, *arguments, "--threads", 2, "--quiet", "--format", format)
        assert status == 0
        theirs = out.splitlines()[1:] if format == "tsv" else out.splitlines()
        assert [without_seconds(r.line(format), format) for r in ours] == [without_seconds(t, format) for t in theirs]
    for r in ours:
        assert r.status == "COMPLETE" and r.decided == r.candidates
        assert sum(size * orbits for size, orbits in r.orbit_sizes) == r.sets
        assert sum(orbits for _, orbits in r.by_type) == r.orbits
        if r.first:
            # The first set counted is the one search finds.
            assert r.first == quartex.search(n, r.h, threads=1).set


def test_count_lists_the_orbits_as_quartex_batch_does(tmp_path):
    for notation in ("list", "blocks"):
        ours, theirs = tmp_path / f"ours-{notation}.txt", tmp_path / f"theirs-{notation}.txt"
        records = quartex.count(7, [2, 3], threads=2, list_orbits=ours, notation=notation)
        status, out, _ = run_batch("count", 7, "--height", "2,3", "--threads", 2, "--quiet", "--list-orbits", theirs,
                                   "--notation", notation)
        assert status == 0
        assert ours.read_bytes() == theirs.read_bytes()
        assert [without_seconds(r.line(notation=notation)) for r in records] == \
            [without_seconds(line) for line in out.splitlines()[1:]]
    with pytest.raises(ValueError, match="^list_orbits: cannot write "):
        quartex.count(6, 2, list_orbits=tmp_path / "no-such-folder" / "o.txt")


class Stop(Exception):
    pass


def test_a_count_stopped_and_its_checkpoint_are_those_of_quartex_batch(tmp_path):
    path = tmp_path / "c.cp"
    told = []

    def phase(name, h):
        # Stops the count as it starts: nothing can finish first.
        told.append(name)
        if name == "count":
            raise Stop

    with pytest.raises(Stop) as raised:
        quartex.count(7, 3, threads=2, checkpoint=path, phase=phase)
    assert told == ["layer", "count"]
    stopped = raised.value.record
    assert raised.value.records == [stopped]
    assert stopped.status == "INTERRUPTED" and stopped.decided < stopped.candidates
    # quartex-batch resumes the module's checkpoint to the record of an
    # uninterrupted count; the module then gives that record again, seconds
    # included, from the finished file.
    status, out, _ = run_batch("count", 7, "--height", 3, "--threads", 2, "--quiet", "--checkpoint", path)
    assert status == 0
    theirs = out.splitlines()[1]
    assert quartex.count(7, 3, threads=2, checkpoint=path).line() == theirs
    assert without_seconds(theirs) == without_seconds(quartex.count(7, 3, threads=2).line())
    # A search's checkpoint is refused as quartex-batch refuses it.
    searched = tmp_path / "s.cp"
    quartex.search(7, 3, threads=1, checkpoint=searched)
    with pytest.raises(ValueError) as refused:
        quartex.count(7, 3, checkpoint=searched)
    status, out, err = run_batch("count", 7, "--height", 3, "--checkpoint", searched)
    assert (status, out) == (2, "")
    assert err == f"quartex-batch: {refused.value}\n"


# ---- draw() against quartex-batch draw ----------------------------------

SET = ["1 0 2 3 4 0", "12|34", "123|4", "13|24"]


@pytest.mark.parametrize("n, partitions", [(4, SET), (10, ["1,10|2,3", "10 9 0", "1", [[4, 5, 6]]]),
                                           (12, [[{1, 12}], "1,2", "3,4", {frozenset({5, 6, 7})}])])
def test_draw_gives_the_bytes_of_quartex_batch_draw(n, partitions, tmp_path):
    texts = [quartex.partition(n, p) for p in partitions]
    texts = [" ".join(" ".join(map(str, block)) + " 0" for block in p) for p in texts]
    for format in ("tikz", "svg"):
        for notation in (None, "list", "blocks"):
            for layout in (None, "ring", "rows"):
                options = [f"--{name}={value}" for name, value in (("notation", notation), ("layout", layout)) if value]
                status, out, _ = run_batch("draw", n, *texts, "--format", format, *options)
                assert status == 0
                assert quartex.draw(n, partitions, format=format, notation=notation, layout=layout) == out
    assert quartex.draw(n, partitions) == run_batch("draw", n, *texts)[1]
    for name in ("set.svg", "set.tex", "set.SVG", "set.tikz"):
        ours, theirs = tmp_path / ("ours-" + name), tmp_path / ("theirs-" + name)
        assert quartex.draw(n, partitions, file=ours) is None
        assert run_batch("draw", n, *texts, "--output", theirs)[0] == 0
        assert ours.read_bytes() == theirs.read_bytes()
    svg = tmp_path / "forced.tex"
    quartex.draw(n, partitions, format="svg", file=str(svg))
    assert svg.read_text().startswith("<?xml")


def test_draw_refuses_with_the_parameter_named(tmp_path):
    with pytest.raises(ValueError, match=r"^partitions: four partitions, not 3$"):
        quartex.draw(4, SET[:3])
    with pytest.raises(ValueError, match=r'^file: '):
        quartex.draw(4, SET, file=tmp_path / "no-such-folder" / "x.svg")
    # A file whose extension names no format, without format, is refused
    # as quartex-batch refuses it.
    for name in ("set", "set.png"):
        with pytest.raises(ValueError) as raised:
            quartex.draw(4, SET, file=tmp_path / name)
        status, _, err = run_batch("draw", 4, *SET, "--output", tmp_path / name)
        assert status == 2
        assert err.replace("--output ", "file=").replace("--format tikz|svg", 'format="tikz" or "svg"') == \
            f"quartex-batch: {raised.value}\n"
        assert not (tmp_path / name).exists()
    with pytest.raises(ValueError, match=r'^layout="x" is not ring or rows$'):
        quartex.draw(4, SET, layout="x")
    with pytest.raises(ValueError, match=r'^notation="x" is not list or blocks$'):
        quartex.draw(4, SET, notation="x")
    # The partitions need not be different, as for quartex-batch draw.
    assert quartex.draw(4, ["12"] * 4) == run_batch("draw", 4, "12", "12", "12", "12")[1]


# ---- progress=True -------------------------------------------------------

LINE = re.compile(r"^n=(\d+) h=(\d+): (\d+) of (\d+) candidates decided \(\d+\.\d{3}%\), \S+/s, elapsed \d+:\d\d:\d\d, "
                  r"(about \d+:\d\d:\d\d|--:--) left")


def test_progress_true_prints_the_progress_line_as_the_search_starts(capsys):
    record = quartex.search(8, 3, threads=1, progress=True)
    counted = quartex.count(7, [2, 3], threads=1, progress="line")
    out, err = capsys.readouterr()
    assert out == ""
    lines = err.splitlines()
    # Not a terminal: one line as each search starts (at once, whatever its
    # length), then one every 30 seconds, as quartex-batch writes to a log.
    assert lines and all(LINE.match(line) for line in lines), lines
    # The lines of a start (nothing decided yet), in order; a slow machine
    # may add a line 30 seconds into a run, which decided more.
    starts = [LINE.match(line).groups() for line in lines if LINE.match(line).group(3) == "0"]
    assert [s[:4] for s in starts] == [("8", "3", "0", str(record.candidates)),
                                       ("7", "2", "0", str(counted[0].candidates)),
                                       ("7", "3", "0", str(counted[1].candidates))]


def test_progress_bar_with_tqdm(capsys, monkeypatch):
    pytest.importorskip("tqdm")
    record = quartex.count(7, 3, threads=1, progress="bar")
    err = capsys.readouterr().err
    assert "n=7 h=3" in err and "100%" in err and "candidates" in err
    # In a Jupyter kernel (IPython's shell there has a kernel) progress=True
    # chooses the bar; in a terminal IPython the line.
    for kernel, bar in ((True, True), (False, False)):
        shell = types.SimpleNamespace(kernel=object()) if kernel else types.SimpleNamespace()
        monkeypatch.setitem(sys.modules, "IPython", types.SimpleNamespace(get_ipython=lambda: shell))
        quartex.search(7, 3, threads=1, progress=True)
        err = capsys.readouterr().err
        assert "n=7 h=3" in err and ("candidates decided" not in err) == bar
    assert record.sets > 0


@pytest.mark.parametrize("progress, error", [(5, TypeError), ("dots", TypeError)])
def test_progress_refuses_what_it_cannot_show(progress, error):
    with pytest.raises(error, match="^progress: "):
        quartex.search(7, 3, progress=progress)


def test_the_type_hints_name_what_the_module_has():
    import ast
    import os
    hints = ast.parse(open(os.path.join(os.path.dirname(quartex.__file__), "quartex.pyi")).read())
    classes = {node.name: [item.target.id for item in node.body if isinstance(item, ast.AnnAssign)]
               for node in hints.body if isinstance(node, ast.ClassDef)}
    for record in (quartex.SearchRecord, quartex.GenerationRecord, quartex.CountRecord, quartex.SurveyRecord):
        assert classes[record.__name__] == [f.name for f in dataclasses.fields(record)]
    functions = {node.name for node in hints.body if isinstance(node, ast.FunctionDef)}
    public = {name for name in dir(quartex) if not name.startswith("_") and callable(getattr(quartex, name))}
    assert functions == public - set(classes)


def test_progress_true_on_a_terminal_redraws_one_line_and_clears_it(tmp_path):
    # The child's standard error is a terminal: the line is redrawn in place
    # ("\r", the line, "erase to the end of the line") from the search's
    # start, and cleared before the search returns.
    import os
    import pty
    import subprocess
    leader, follower = pty.openpty()
    script = ("import quartex, sys\n"
              "r = quartex.search(8, 3, threads=1, progress=True)\n"
              "sys.stderr.write('[done ' + r.verdict + ']')\n")
    child = subprocess.Popen([sys.executable, "-c", script], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=follower, env=dict(os.environ, COLUMNS="200"))
    os.close(follower)
    seen = b""
    while True:
        try:
            chunk = os.read(leader, 65536)
        except OSError:  # the child closed the terminal
            break
        if not chunk:
            break
        seen += chunk
    os.close(leader)
    assert child.wait(timeout=240) == 0
    text = seen.decode()
    assert text.startswith("\rn=8 h=3: ") and text.endswith("\r\x1b[K[done YES]")
    first = text[1:text.index("\x1b[K")]
    assert LINE.match(first) and len(first) <= 199
