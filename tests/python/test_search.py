"""Questions (a) and (b) from Python against quartex-batch: the records,
the errors, checkpoints, a progress callable that raises, other Python
threads during a search."""
import threading

import pytest

import quartex
from conftest import run_batch

# The trial of the set of n = 9, h = 3: the costliest height of n = 9.
N10H4_TRIAL = 503706837002


def without_seconds(line):
    """The fields of a search record but its seconds, with the counts of
    remembered sublattices and of closures, which depend on how the threads
    shared the work, as their sum."""
    fields = line.split("\t")
    remembered, closure = 18, 19
    fields[remembered] = str(int(fields[remembered]) + int(fields[closure]))
    del fields[closure]
    del fields[8]
    return fields


@pytest.mark.parametrize("n, heights", [(8, "all"), (9, "1,2,6,7"), (10, "1,8,6")])
def test_records_equal_those_of_quartex_batch(n, heights):
    status, out, _ = run_batch("search", n, "--height", heights, "--threads", 2, "--quiet")
    assert status == 0
    theirs = [without_seconds(line) for line in out.splitlines()[1:]]
    records = quartex.search(n, [int(h) for h in heights.split(",")] if heights != "all" else heights, threads=2)
    assert [without_seconds(r.line()) for r in records] == theirs
    for r in records:
        assert r.verdict in ("YES", "NO")
        assert (r.trial is None) == (r.verdict == "NO") and r.threads == 2
        assert r.rejected == (r.trial - 1 if r.trial else r.candidates)
        assert sum(r.decided_by.values()) == r.rejected and r.decided_by["earlier_run"] == 0
        assert r.line().split("\t")[-2:] == [str(r.audited), "0"] and r.audit_disagreements == 0
        assert len(r.set) == len(r.ranks) == (4 if r.trial else 0)
        assert tuple(quartex.rank(n, p) for p in r.set) == r.ranks
        assert all(quartex.height(p) == r.h for p in r.set)
        if r.set:
            assert quartex.generates(n, r.set).generates


def test_one_height_gives_one_record_and_json_is_that_of_quartex_batch():
    record = quartex.search(6, 2, threads=1)
    assert (record.verdict, record.trial, record.rejected, record.ranks) == ("YES", 16241, 16240, (4, 21, 63, 118))
    assert record.set[0] == ((1,), (2,), (3,), (4, 5, 6))
    _, out, _ = run_batch("search", 6, "--height", 2, "--threads", 1, "--quiet", "--format", "json")
    assert record.line("json").split('"seconds"')[0] == out.split('"seconds"')[0]


# Sets of the README's examples of quartex-batch generates, in its texts.
SETS = [
    (5, ["1 0 2 0 3 4 5 0", "1|23|45", "12|34", "14|25"]),
    (5, ["12", "34", "12|34", "5"]),
    (4, ["4,1|2", "3", "234", "1 2 0 -1"]),
    (11, ["1,2,3,4,5,6,7,8,9,10,11", "1", "1,11", "2,3|4,5"]),
]


@pytest.mark.parametrize("n, texts", SETS)
def test_generates_equals_quartex_batch(n, texts):
    status, out, _ = run_batch("generates", n, *texts)
    assert status == 0
    ours = quartex.generates(n, texts)
    assert ours.line().split("\t")[:5] == out.splitlines()[1].split("\t")[:5]
    assert ours.set == tuple(quartex.partition(n, t) for t in texts)
    assert ours.ranks == tuple(quartex.rank(n, t) for t in texts)
    assert ours.generates == (ours.size == len(quartex.partitions(n)))


@pytest.mark.parametrize("sets", [["12", "34", "2 1 0", "13"], ["12", "34"], ["12", "34", "13", "14", "23"]])
def test_generates_refuses_what_quartex_batch_refuses(sets):
    with pytest.raises(ValueError) as raised:
        quartex.generates(4, sets)
    status, _, err = run_batch("generates", 4, *sets)
    assert status == 2
    assert str(raised.value).replace("generates needs four partitions, not", "") in err


@pytest.mark.parametrize("heights, arguments", [
    (0, ["--height", "0"]),
    ([2, 8], ["--height", "2,8"]),
    ("all,3", ["--height", "all,3"]),
    ("x", ["--height", "x"]),
])
def test_heights_refused_as_quartex_batch_refuses_them(heights, arguments):
    with pytest.raises(ValueError) as raised:
        quartex.search(8, heights)
    status, _, err = run_batch("search", 8, *arguments)
    assert status == 2
    assert err == f"quartex-batch: {raised.value}\n"


def test_checkpoint_of_one_height_only_and_refused_checkpoint(tmp_path):
    path = tmp_path / "h2.cp"
    with pytest.raises(ValueError, match="--checkpoint keeps the state of one search: give one height"):
        quartex.search(7, [2, 3], checkpoint=path)
    done = quartex.search(7, 2, checkpoint=path)
    again = quartex.search(7, 2, checkpoint=str(path))  # a finished checkpoint gives its record at once
    assert again.line().split("\t")[:8] == done.line().split("\t")[:8]
    with pytest.raises(ValueError) as raised:
        quartex.search(7, 3, checkpoint=path)
    status, out, err = run_batch("search", 7, "--height", 3, "--checkpoint", path)
    assert (status, out) == (2, "")
    assert err == f"quartex-batch: {raised.value}\n"


class Enough(Exception):
    pass


def test_a_progress_callable_that_raises_stops_the_search(tmp_path):
    calls = []
    phases = []

    def progress(fraction, rate):
        calls.append((fraction, rate))
        # The second call after the search has started: a tick of the search.
        if phases[-1:] == ["search"] and len(calls) - calls_before_search[0] == 2:
            raise Enough("enough")

    calls_before_search = [0]

    def phase(name, h):
        phases.append(name)
        calls_before_search[0] = len(calls)

    # Height 5 of n = 12 takes days on one thread (results/n12-h5.tsv: no
    # set in its first 236 s); the stop comes a second into its search.
    path = tmp_path / "h5.cp"
    with pytest.raises(Enough, match="enough") as raised:
        quartex.search(12, 5, threads=1, checkpoint=path, progress=progress, phase=phase)
    assert phases[-2:] == ["layer", "search"]
    assert all(0 <= fraction < 1e-3 and rate >= 0 for fraction, rate in calls)
    assert [f for f, _ in calls] == sorted(f for f, _ in calls)
    # The search stopped there: the record of the height stopped comes with
    # the exception, and the checkpoint it left holds the same point.
    record = raised.value.record
    assert raised.value.records == [record]
    assert (record.verdict, record.trial, record.set) == ("INTERRUPTED", None, ())
    saved = dict(line.split(" ", 1) for line in path.read_text().splitlines()[1:])
    assert saved["found"] == "none" and int(saved["rejected"]) == record.rejected


def test_progress_and_phase_are_called_as_each_phase_starts(tmp_path):
    events = []
    progress = lambda fraction, rate: events.append(("progress", fraction))
    phase = lambda name, h: events.append((name, h))
    path = tmp_path / "h3.cp"
    record = quartex.search(7, 3, threads=1, checkpoint=path, progress=progress, phase=phase, certificate=True)
    resumed = quartex.search(7, 3, threads=1, checkpoint=path, progress=progress, phase=phase)
    share = record.rejected / record.candidates
    # The phases, each told before its work starts, each with a call of
    # progress; the search's own calls, at most once a second, may come
    # between them. A resumed finished checkpoint is not searched again, but
    # its set is checked again.
    told = [e for e in events if e[0] != "progress"]
    assert told == [*([("list", None)] if told[0] == ("list", None) else []),
                    ("layer", 3), ("search", 3), ("check", 3), ("certificate", 3),
                    ("layer", 3), ("check", 3)]
    for at, event in enumerate(events):
        if event[0] != "progress":
            assert events[at + 1][0] == "progress"
    assert events[0][0] in ("list", "layer") and events[1] == ("progress", 0.0)
    # The share at the check and the certificate: that of the set's trial.
    assert [events[at + 1] for at, e in enumerate(events) if e[0] in ("check", "certificate")] == [
        ("progress", share)] * 3
    assert resumed.line() == record.line()


def test_other_python_threads_run_during_a_search():
    searching, stop = threading.Event(), threading.Event()
    outcome = {}

    def phase(name, h):
        if name == "search":
            searching.set()

    def progress(fraction, rate):
        if stop.is_set():
            raise InterruptedError

    def search():
        try:
            quartex.search(12, 5, threads=1, progress=progress, phase=phase)
        except InterruptedError:
            outcome["stopped"] = True

    worker = threading.Thread(target=search)
    worker.start()
    assert searching.wait(timeout=240)
    # Pure Python work in this thread while the engine runs in the other (a
    # search of days): a search that held the GIL would not let it run.
    total = sum(sum(range(100000)) for _ in range(20))
    alive = worker.is_alive()
    stop.set()
    worker.join()
    assert total == 20 * 4999950000
    assert alive and outcome == {"stopped": True}


def test_a_stop_while_the_list_is_built_comes_before_any_height():
    told = []

    def phase(name, h):
        told.append(name)
        if name == "list":
            raise Enough

    quartex.partitions(4)  # the list of another n is the one kept
    with pytest.raises(Enough) as raised:
        quartex.search(5, [2, 3], phase=phase)
    assert told == ["list"]
    assert (raised.value.record, raised.value.records) == (None, [])
    # The list built whole is kept: the next search starts with its layer.
    assert quartex.search(5, 2, phase=lambda name, h: told.append(name)).verdict == "YES"
    assert told == ["list", "layer", "search", "check"]
