"""Height profiles and constraints from Python: search(heights=, blocks=,
not_antichain=, containing=) and count(heights=, blocks=, all=True) run the
procedure of quartex-batch's --heights, --blocks, --not-antichain,
--containing and --all, so they give its records field for field (but for
the seconds each run spent), refuse what it refuses with its messages in
Python's names, and leave and read the same checkpoints."""
import dataclasses
import json
import os
import pickle
import shutil

import pytest

import quartex
from conftest import batch_stopped_at_first_checkpoint, run_batch


def batch_lines(command, n, arguments, extra=()):
    """quartex-batch's record lines (TSV header dropped) for the question."""
    status, out, err = run_batch(command, n, *arguments, "--threads", 2, "--quiet", *extra)
    assert status == 0, err
    return out.splitlines()


def without_seconds_tsv(line, header):
    fields = line.split("\t")
    del fields[header.split("\t").index("seconds")]
    return fields


def without_seconds_json(line):
    record = json.loads(line)
    del record["seconds"]
    return record


# (n, the module's keywords, quartex-batch's options): every kind of
# profile and constraint, YES and NO, in both units and both spellings.
SEARCHES = [
    pytest.param(6, dict(heights=(4, 3, 2, 3)), ["--heights", "2,3,3,4"], id="heights-mixed"),
    pytest.param(6, dict(blocks="4,3,3,2"), ["--blocks", "4,3,3,2"], id="blocks-mixed"),
    pytest.param(6, dict(heights=[3, 3, 3, 3]), ["--heights", "3,3,3,3"], id="heights-equal"),
    pytest.param(5, dict(heights="1,2,2,3"), ["--heights", "1,2,2,3"], id="heights-no"),
    pytest.param(6, dict(heights=(1, 2, 3, 3), not_antichain=True), ["--heights", "1,2,3,3", "--not-antichain"],
                 id="not-antichain"),
    pytest.param(6, dict(h=2, containing="12|34"), ["--height", "2", "--containing", "12|34"], id="h-containing"),
    pytest.param(6, dict(heights=(1, 2, 2, 3), containing=[[1, 2]]), ["--heights", "1,2,2,3", "--containing", "12"],
                 id="heights-containing"),
    pytest.param(5, dict(heights=(1, 1, 2, 2), containing="12"), ["--heights", "1,1,2,2", "--containing", "12"],
                 id="containing-no"),
]


@pytest.mark.parametrize("n, keywords, options", SEARCHES)
def test_a_profile_search_gives_quartex_batch_record(n, keywords, options):
    record = quartex.search(n, threads=2, **keywords)
    header, tsv = batch_lines("search", n, options)
    (json_line,) = batch_lines("search", n, options, ("--format", "json"))
    assert without_seconds_tsv(record.line(), header) == without_seconds_tsv(tsv, header)
    assert without_seconds_json(record.line("json")) == without_seconds_json(json_line)
    # The fields as Python holds them: the heights a tuple, P a partition.
    theirs = json.loads(json_line)
    assert list(record.heights) == theirs["heights"] and record.h == record.heights[0]
    assert record.constraint == theirs["constraint"]
    assert record.candidates_filtered == theirs["candidates_filtered"]
    if theirs["contains"] is None:
        assert record.contains is None
    else:
        assert record.contains == quartex.partition(n, theirs["contains"])
        assert record.contains in record.set or record.verdict == "NO"
    # The record reads back as any other: by its fields and through pickle.
    again = pickle.loads(pickle.dumps(record))
    assert again == record and type(record)(**dataclasses.asdict(record)) == record
    assert again.line("json", notation="blocks") == record.line("json", notation="blocks")


@pytest.mark.parametrize("keywords, options", [
    (dict(heights=(2, 3, 3, 4)), ["--heights", "2,3,3,4"]),
    (dict(h=2, containing="12|34"), ["--height", "2", "--containing", "12|34"]),
])
def test_a_profile_certificate_is_quartex_batch_file(keywords, options, tmp_path):
    # A set of mixed heights (or one with P) comes with the file that
    # search --certificate writes, character for character.
    record = quartex.search(6, threads=2, certificate=True, **keywords)
    batch_lines("search", 6, options, ("--certificate", tmp_path / "c.txt"))
    assert record.certificate == (tmp_path / "c.txt").read_text()
    assert record.certificate_steps > 0


def test_a_search_of_one_height_has_no_shape():
    record = quartex.search(6, 2, threads=2)
    assert (record.heights, record.constraint, record.contains, record.candidates_filtered) == (None,) * 4
    header, line = batch_lines("search", 6, ["--height", "2"])
    assert "heights" not in header
    assert without_seconds_tsv(record.line(), header) == without_seconds_tsv(line, header)


# (n, keywords, options) of counts: one profile in either unit, and every
# profile with their total.
COUNTS = [
    pytest.param(5, dict(heights=(1, 2, 2, 3)), ["--heights", "1,2,2,3"], id="heights"),
    pytest.param(6, dict(blocks=(3, 4, 4, 2)), ["--blocks", "3,4,4,2"], id="blocks"),
    pytest.param(6, dict(heights="3,3,3,3"), ["--heights", "3,3,3,3"], id="heights-equal"),
    pytest.param(5, dict(all=True), ["--all"], id="all-5"),
    pytest.param(6, dict(all=True), ["--all"], id="all-6"),
]


@pytest.mark.parametrize("n, keywords, options", COUNTS)
def test_a_profile_count_gives_quartex_batch_records(n, keywords, options):
    result = quartex.count(n, threads=2, **keywords)
    records = result if keywords.get("all") else [result]
    header, *lines = batch_lines("count", n, options)
    json_lines = batch_lines("count", n, options, ("--format", "json"))
    assert [without_seconds_tsv(r.line(), header) for r in records] == [without_seconds_tsv(l, header) for l in lines]
    assert [without_seconds_json(r.line("json")) for r in records] == [without_seconds_json(l) for l in json_lines]
    for r, line in zip(records, json_lines):
        theirs = json.loads(line)["heights"]
        assert r.heights == (theirs if theirs == "all" else tuple(theirs))
    if keywords.get("all"):
        # The total: every profile's sets and orbits, and its seconds those
        # of the profiles together.
        *profiles, total = records
        assert total.heights == "all" and total.h == 0 and total.first == ()
        assert total.sets == sum(r.sets for r in profiles) and total.orbits == sum(r.orbits for r in profiles)
        assert total.seconds == pytest.approx(sum(r.seconds for r in profiles))
        assert [r.heights for r in profiles] == sorted(r.heights for r in profiles)


def test_a_count_of_all_keeps_one_checkpoint_per_profile_that_quartex_batch_reads(tmp_path):
    path = tmp_path / "all.cp"
    records = quartex.count(5, all=True, threads=2, checkpoint=path)
    files = sorted(p.name for p in tmp_path.iterdir())
    assert files == sorted(["all.cp.lock"] + ["all.p%d.%d.%d.%d.cp" % r.heights for r in records[:-1]])
    contents = {name: (tmp_path / name).read_bytes() for name in files}
    # Finished: quartex-batch gives every record again to the byte and
    # rewrites no file; so does the module. The total's seconds are the sum
    # of the seconds the files keep, which a file of four equal heights
    # keeps to the millisecond, so that they may differ in the last place
    # from the sum the first run made of its own clock.
    header, *lines = batch_lines("count", 5, ["--all", "--checkpoint", path])
    assert lines[:-1] == [r.line() for r in records[:-1]]
    assert without_seconds_tsv(lines[-1], header) == without_seconds_tsv(records[-1].line(), header)
    assert [r.line() for r in quartex.count(5, all=True, threads=2, checkpoint=path)] == lines
    assert {name: (tmp_path / name).read_bytes() for name in files} == contents


def test_the_stored_checkpoints_of_count_all_give_their_records_again(tmp_path):
    # results/count-all/ holds the finished files of count --all: both front
    # ends find each profile's file by its name, read it instead of counting
    # again, and write no other.
    stored = os.path.join(os.path.dirname(__file__), "..", "..", "results", "count-all")
    names = sorted(name for name in os.listdir(stored) if name.startswith("n5."))
    assert len(names) == 15
    for name in names:
        shutil.copyfile(os.path.join(stored, name), tmp_path / name)
    path = tmp_path / "n5.checkpoint"
    _, *lines = batch_lines("count", 5, ["--all", "--checkpoint", path])
    assert [r.line() for r in quartex.count(5, all=True, threads=2, checkpoint=path)] == lines
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(names + ["n5.checkpoint.lock"])
    assert all((tmp_path / name).read_bytes() == open(os.path.join(stored, name), "rb").read() for name in names)


# The resumed checkpoint: quartex-batch stopped by SIGINT at its first
# checkpoint write, then resumed by both front ends. The cases are the
# longest questions of n = 7 (under a second on one thread), so that a run
# that ended before the signal leaves a finished checkpoint, which the test
# takes as well.
STOPPED = [
    pytest.param("search", dict(heights=(2, 3, 4, 5), not_antichain=True), ["--heights", "2,3,4,5", "--not-antichain"],
                 id="search-not-antichain"),
    pytest.param("search", dict(heights=(2, 2, 2, 2), containing="12|34"),
                 ["--heights", "2,2,2,2", "--containing", "12|34"], id="search-containing"),
    pytest.param("count", dict(heights=(3, 3, 4, 4)), ["--heights", "3,3,4,4"], id="count-heights"),
]


def stopped_checkpoint(command, options, path):
    """The checkpoint of quartex-batch's run, stopped by SIGINT once the run
    has written its first checkpoint (or finished)."""
    batch_stopped_at_first_checkpoint([command, "7", *options, "--threads", "1", "--quiet"], path)


def without_seconds_file(path):
    return [line for line in path.read_text().splitlines() if not line.startswith(("seconds ", "checksum "))]


@pytest.mark.parametrize("command, keywords, options", STOPPED)
def test_a_profile_resumed_and_finished_ends_alike_in_both_front_ends(command, keywords, options, tmp_path):
    stopped = tmp_path / "stopped.cp"
    stopped_checkpoint(command, options, stopped)
    theirs, ours = tmp_path / "batch.cp", tmp_path / "python.cp"
    shutil.copyfile(stopped, theirs)
    shutil.copyfile(stopped, ours)

    def python_line(path):
        return getattr(quartex, command)(7, threads=2, checkpoint=path, **keywords).line()

    def batch_line(path):
        header, line = batch_lines(command, 7, options, ("--checkpoint", path))
        return header, line

    # Resumed from the same file: the same record and checkpoint but for the
    # seconds (and the checksum over them).
    header, batch_record = batch_line(theirs)
    python_record = python_line(ours)
    assert without_seconds_tsv(python_record, header) == without_seconds_tsv(batch_record, header)
    assert without_seconds_file(ours) == without_seconds_file(theirs)
    files = theirs.read_bytes(), ours.read_bytes()
    # Finished: each front end gives each file's record again to the byte and
    # rewrites neither file.
    for written, line in ((theirs, batch_record), (ours, python_record)):
        assert batch_line(written)[1] == line
        assert python_line(written) == line
    assert (theirs.read_bytes(), ours.read_bytes()) == files


# (the module's keywords and the start of its message, quartex-batch's
# options and the start of its message): the refusals of the command line,
# the options named as Python names them; what follows the start is the
# same text, written by the same procedure.
REFUSALS = [
    pytest.param(dict(heights=(0, 1, 2, 3)), "heights: ", ["search", "--heights", "0,1,2,3"], "--heights: ",
                 id="bottom"),
    pytest.param(dict(blocks=(1, 2, 3, 4)), "blocks: ", ["search", "--blocks", "1,2,3,4"], "--blocks: ", id="top"),
    pytest.param(dict(heights=(1, 2, 3)), "heights: ", ["search", "--heights", "1,2,3"], "--heights: ", id="three"),
    pytest.param(dict(heights="1,x,2,3"), "heights: ", ["search", "--heights", "1,x,2,3"], "--heights: ",
                 id="not-a-number"),
    pytest.param(dict(blocks=(2, 3, 4, 9)), "blocks: ", ["search", "--blocks", "2,3,4,9"], "--blocks: ",
                 id="outside"),
    pytest.param(dict(h=2, heights=(1, 2, 3, 4)), "give one of h, heights and blocks",
                 ["search", "--height", "2", "--heights", "1,2,3,4"], "give one of --height, --heights and --blocks",
                 id="h-and-heights"),
    pytest.param(dict(h=2, not_antichain=True), "not_antichain: ", ["search", "--height", "2", "--not-antichain"],
                 "--not-antichain: ", id="antichain-of-one-height"),
    pytest.param(dict(heights=(1, 2, 2, 3), not_antichain=True, containing="12"), "not_antichain and containing: ",
                 ["search", "--heights", "1,2,2,3", "--not-antichain", "--containing", "12"],
                 "--not-antichain and --containing: ", id="two-constraints"),
    pytest.param(dict(h="2,3", containing="12"), "containing needs one profile: heights, blocks or a single h",
                 ["search", "--height", "2,3", "--containing", "12"],
                 "--containing needs one profile: --heights, --blocks or a single --height", id="containing-two-heights"),
    pytest.param(dict(heights=(2, 2, 3, 3), containing="12"), "containing: ",
                 ["search", "--heights", "2,2,3,3", "--containing", "12"], "--containing: ", id="containing-height"),
    pytest.param(dict(heights=(2, 2, 3, 3), containing="17"), "containing: ",
                 ["search", "--heights", "2,2,3,3", "--containing", "17"], "--containing: ",
                 id="containing-not-a-partition"),
    pytest.param(dict(all=True, h=2), "all counts every profile: give no h, heights or blocks with it",
                 ["count", "--all", "--height", "2"],
                 "--all counts every profile: give no --height, --heights or --blocks with it", id="all-and-h"),
    pytest.param(dict(heights=(1, 2, 2, 3), list_orbits="unwritten-orbits.txt"), "list_orbits lists the orbits of h only",
                 ["count", "--heights", "1,2,2,3", "--list-orbits", "unwritten-orbits.txt"],
                 "--list-orbits lists the orbits of --height only", id="orbits-of-a-profile"),
]


@pytest.mark.parametrize("keywords, ours, batch, theirs", REFUSALS)
def test_a_refused_profile_is_refused_as_quartex_batch_refuses_it(keywords, ours, batch, theirs):
    command, *options = batch
    with pytest.raises(ValueError) as raised:
        getattr(quartex, command)(6, **keywords)
    said = str(raised.value)
    assert said.startswith(ours)
    status, out, err = run_batch(command, 6, *options)
    assert status == 2 and out == ""
    assert "quartex-batch: " + theirs + said[len(ours):] in err.splitlines()


@pytest.mark.parametrize("command, keywords, message", [
    ("search", dict(), "search() needs h, heights or blocks"),
    ("count", dict(), "count() needs h, heights, blocks or all=True"),
    ("search", dict(heights=(1, 2, 2, True)), "heights: four whole numbers"),
    ("count", dict(blocks=4), "blocks: four whole numbers"),
])
def test_a_profile_of_the_wrong_kind_is_a_type_error(command, keywords, message):
    with pytest.raises(TypeError, match="^" + message.replace("(", r"\(").replace(")", r"\)")):
        getattr(quartex, command)(6, **keywords)
