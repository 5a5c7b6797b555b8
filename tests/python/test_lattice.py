"""The partitions, ranks, heights, joins and meets of the module, against
quartex-batch's list and a plain model of partitions; the forms a partition
may be given in; the errors."""
import itertools
import random

import pytest

import quartex
from conftest import as_batch_says, run_batch

BELL = {4: 15, 5: 52, 6: 203, 7: 877, 8: 4140, 9: 21147, 10: 115975, 11: 678570}


def canonical(blocks, n):
    """The plain model: blocks as sets, singletons added, sorted."""
    seen = set().union(*map(set, blocks)) if blocks else set()
    whole = [sorted(b) for b in blocks if b] + [[e] for e in range(1, n + 1) if e not in seen]
    return tuple(sorted(tuple(b) for b in whole))


def block_of(p):
    return {e: frozenset(b) for b in p for e in b}


def model_meet(p, q, n):
    bp, bq = block_of(p), block_of(q)
    return canonical({bp[e] & bq[e] for e in range(1, n + 1)}, n)


def model_join(p, q, n):
    # Union-find over the blocks of both.
    parent = list(range(n + 1))

    def find(x):
        while parent[x] != x:
            parent[x] = parent[parent[x]]
            x = parent[x]
        return x

    for b in (*p, *q):
        for e in b[1:]:
            parent[find(e)] = find(b[0])
    groups = {}
    for e in range(1, n + 1):
        groups.setdefault(find(e), []).append(e)
    return canonical(groups.values(), n)


def text_of(p):
    return " ".join(" ".join(map(str, b)) + " 0" for b in p)


@pytest.mark.parametrize("n", [4, 5, 6, 7])
def test_partitions_follow_the_list_of_quartex_batch(n):
    status, out, _ = run_batch("list", n)
    assert status == 0
    rows = [line.split("\t") for line in out.splitlines()[1:]]
    ours = list(quartex.partitions(n))
    assert [text_of(p) for p in ours] == [row[2] for row in rows]
    assert [quartex.height(p) for p in ours] == [int(row[1]) for row in rows]
    assert [quartex.rank(n, p) for p in ours] == list(range(1, len(rows) + 1))
    assert [quartex.partition(n, r) for r in range(1, len(rows) + 1)] == ours


@pytest.mark.parametrize("n", [4, 8, 10, 11])
def test_partitions_count_and_heights(n):
    everything = quartex.partitions(n)
    assert len(everything) == BELL[n]
    next(everything)
    assert len(everything) == BELL[n] - 1
    layers = [quartex.partitions(n, height=h) for h in range(n)]
    assert sum(len(layer) for layer in layers) == BELL[n]
    assert list(layers[0]) == [tuple((e,) for e in range(1, n + 1))]
    assert list(layers[n - 1]) == [(tuple(range(1, n + 1)),)]
    if n <= 8:
        for h in range(n):
            layer = list(quartex.partitions(n, h))
            assert all(quartex.height(p) == h for p in layer)
            assert [quartex.rank(n, p) for p in layer] == sorted(quartex.rank(n, p) for p in layer)


@pytest.mark.parametrize("given", [
    [[1, 2], [3], [4], [5]],
    [[1, 2]],
    ((2, 1),),
    [[5], [2, 1]],
    [(4,), [1, 2], (3,)],
    "1 2 0 3 0 4 0 5 0",
    "1 2 0 3 0 4 0 5 0 -1 -1",
    "2 1 0",
    "12",
    "2,1",
    "12|3|4|5",
])
def test_forms_of_one_partition(given):
    assert quartex.partition(5, given) == ((1, 2), (3,), (4,), (5,))
    assert quartex.rank(5, given) == 16


def test_partitions_hash_and_compare():
    forms = [[[1, 2], [3, 4]], "34|12", ((4, 3), (2, 1)), "1 2 0 3 4 0"]
    assert len({quartex.partition(4, p) for p in forms}) == 1
    assert quartex.partition(4, []) == ((1,), (2,), (3,), (4,))
    assert quartex.partition(11, [[11, 10]])[-1] == (10, 11)


def test_joins_and_meets_of_five_against_the_model():
    every = list(quartex.partitions(5))
    for p, q in itertools.product(every, repeat=2):
        assert quartex.join(5, p, q) == model_join(p, q, 5)
        assert quartex.meet(5, p, q) == model_meet(p, q, 5)


@pytest.mark.parametrize("n", [9, 10, 11])
def test_joins_and_meets_of_larger_n_against_the_model(n):
    pick = random.Random(n)
    count = BELL[n]
    for _ in range(300):
        p = quartex.partition(n, pick.randint(1, count))
        q = quartex.partition(n, pick.randint(1, count))
        assert quartex.join(n, p, q) == model_join(p, q, n)
        assert quartex.meet(n, p, q) == model_meet(p, q, n)


# Texts quartex-batch refuses: the module's message must be its message.
REFUSED_TEXTS = [
    "1 5 0",     # a partition of another n
    "1 2 0 2 0", # an element repeated
    "1 0 0",     # an empty block
    "1,x",       # not a number
    "12||3",     # an empty block in block notation
    "",          # nothing
]


@pytest.mark.parametrize("text", REFUSED_TEXTS)
def test_a_refused_text_has_the_message_of_quartex_batch(text):
    with pytest.raises(ValueError) as raised:
        quartex.rank(4, text)
    status, out, err = run_batch("generates", 4, text, "12", "13", "14")
    assert (status, out) == (2, "")
    assert err == "quartex-batch: " + as_batch_says(str(raised.value), "p: ", "") + "\n"


# Blocks are read as the text in the list files' syntax, which the message
# quotes after the parameter's name.
@pytest.mark.parametrize("blocks, message", [
    ([[1, 5]], 'p: "1 5 0" is not a partition of {1,...,4}: element 5 is not in {1,...,4}'),
    ([[1, 2], [2]], 'p: "1 2 0 2 0" is not a partition of {1,...,4}: element 2 is repeated'),
    ([[1], []], 'p: "1 0 0" is not a partition of {1,...,4}: an empty block (0 without elements before it)'),
    ([[0, 1]], 'p: "0 1 0" is not a partition of {1,...,4}: element 0 is not in {1,...,4}'),
    ([[2], [-3, 1]], 'p: "2 0 -3 1 0" is not a partition of {1,...,4}: element -3 is not in {1,...,4}'),
    ([[10**12]], 'p: "1000000000000 0" is not a partition of {1,...,4}: "1000000000000" is not a number'),
])
def test_refused_blocks(blocks, message):
    with pytest.raises(ValueError) as raised:
        quartex.rank(4, blocks)
    assert str(raised.value) == message


@pytest.mark.parametrize("call, message", [
    (lambda: quartex.partitions(3), "n=3 is outside 4 to 13"),
    (lambda: quartex.rank(14, "1,14"), "n=14 is outside 4 to 13"),
    (lambda: quartex.search(3, 1), "n=3 is outside 4 to 13"),
    (lambda: quartex.count(14, 1), "n=14 is outside 4 to 13"),
    (lambda: quartex.draw(3, ["1", "12", "13", "23"]), "n=3 is outside 4 to 13"),
    (lambda: quartex.search(5, 1, threads=0), "threads=0 is outside 1 to 1024"),
    (lambda: quartex.count(5, 1, threads=1025), "threads=1025 is outside 1 to 1024"),
    (lambda: quartex.search(9, 8), "h=8 is not a height of n = 9 (1 to 7)"),
    (lambda: quartex.count(9, [3, 8]), "h[1]=8 is not a height of n = 9 (1 to 7)"),
    (lambda: quartex.partitions(5, height=5), "height=5 is not a height of n = 5 (0 to 4)"),
    (lambda: quartex.partition(4, 16), "rank=16 is not a rank of n = 4 (1 to 15)"),
    (lambda: quartex.partition(4, 0), "rank=0 is not a rank of n = 4 (1 to 15)"),
    (lambda: quartex.partition(4, "15"), 'rank: "15" is not a partition of {1,...,4}: element 5 is not in {1,...,4}'),
    (lambda: quartex.join(4, "12", "15"), 'q: "15" is not a partition of {1,...,4}: element 5 is not in {1,...,4}'),
    (lambda: quartex.meet(4, "15", "12"), 'p: "15" is not a partition of {1,...,4}: element 5 is not in {1,...,4}'),
    (lambda: quartex.height("1 2 0 14 0"), 'p: "1 2 0 14 0" is not a partition of {1,...,13}: element 14 is not in {1,...,13}'),
    (lambda: quartex.height("1,10|2", n=9), 'p: "1,10|2" is not a partition of {1,...,9}: element 10 is not in {1,...,9}'),
    (lambda: quartex.height("12|34", n=14), "n=14 is outside 4 to 13"),
    (lambda: quartex.generates(5, ["12", "13", "1 6 0", "14"]),
     'partitions[2]: "1 6 0" is not a partition of {1,...,5}: element 6 is not in {1,...,5}'),
    (lambda: quartex.generates(5, ["12", "13", [[2, 1]], "14"]),
     'partitions[0] and partitions[2]: "12" and "2 1 0" are the same partition; X must hold four different ones'),
    (lambda: quartex.generates(5, ["12", "13"]), "partitions: four partitions, not 2"),
    (lambda: quartex.draw(5, ["12", "13", "14", {frozenset({7})}]),
     'partitions[3]: "7 0" is not a partition of {1,...,5}: element 7 is not in {1,...,5}'),
    (lambda: quartex.draw(5, ["12", "13", "14", "15"], format="png"), 'format="png" is not tikz or svg'),
    (lambda: quartex.search(8, 1).line("t\tsv"), 'format="t\\tsv" is not tsv or json'),
    (lambda: quartex.search(8, 1, checkpoint="", progress=True), 'checkpoint="" is not a file name'),
    (lambda: quartex.count(8, [1, 2], checkpoint="c.cp"), "checkpoint keeps the state of one search: give one height"),
])
def test_errors_of_size_rank_and_height(call, message):
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value) == message


def test_size_message_is_that_of_quartex_batch():
    for n in (3, 14):
        with pytest.raises(ValueError) as raised:
            quartex.partitions(n)
        status, _, err = run_batch("list", n)
        assert status == 2
        assert err.splitlines()[0] == "quartex-batch: " + as_batch_says(str(raised.value), "n=", "N: ")


@pytest.mark.parametrize("given", [5, [[1, "2"]], [1, 2], [[1, True]], [[1.0, 2]], None])
def test_what_is_no_partition_at_all_is_a_type_error(given):
    with pytest.raises(TypeError):
        quartex.rank(5, given)


# Integers beyond any C type are out of range, not a fault of the module.
@pytest.mark.parametrize("call, message", [
    (lambda: quartex.partition(5, 10**20), "rank=100000000000000000000 is not a rank of n = 5 (1 to 52)"),
    (lambda: quartex.partition(5, -2**63 - 1), "rank=-9223372036854775809 is not a rank of n = 5 (1 to 52)"),
    (lambda: quartex.partitions(10**20), "n=100000000000000000000 is outside 4 to 13"),
    (lambda: quartex.rank(-10**20, "12"), "n=-100000000000000000000 is outside 4 to 13"),
    (lambda: quartex.partitions(5, height=2**64), "height=18446744073709551616 is not a height of n = 5 (0 to 4)"),
    (lambda: quartex.search(5, 1, threads=10**20), "threads=100000000000000000000 is outside 1 to 1024"),
    (lambda: quartex.search(5, 10**30), "h=1000000000000000000000000000000 is not a height of n = 5 (1 to 3)"),
    (lambda: quartex.partition(5, 10**100), "rank=10000000000000000000... (101 digits) is not a rank of n = 5 (1 to 52)"),
    (lambda: quartex.partition(5, 10**6000), "rank=an integer of 19932 bits is not a rank of n = 5 (1 to 52)"),
])
def test_huge_integers_are_out_of_range(call, message):
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value) == message


@pytest.mark.parametrize("call", [
    lambda: quartex.partitions(5.0),
    lambda: quartex.partition(True, 3),
    lambda: quartex.search(5, 1, threads="2"),
    lambda: quartex.partitions(5, height=1.5),
])
def test_what_is_no_integer_is_a_type_error(call):
    with pytest.raises(TypeError):
        call()


# Input echoed in a message is quoted as quartex-batch quotes it: control
# characters escaped (a NUL would cut the message short, an escape sequence
# would reach the terminal), long input shortened to its start and length.
LONG = "1 " + "x" * 60000


@pytest.mark.parametrize("call, arguments, name, option", [
    (lambda: quartex.rank(4, "1\x002"), ["generates", 4, "1\x012", "12", "13", "14"], "p: ", ""),
    (lambda: quartex.rank(4, "\x1b[31m1 2 0"), ["generates", 4, "\x1b[31m1 2 0", "12", "13", "14"], "p: ", ""),
    (lambda: quartex.rank(4, LONG), ["generates", 4, LONG, "12", "13", "14"], "p: ", ""),
    (lambda: quartex.search(8, "1\n"), ["search", 8, "--height", "1\n"], "h: ", "--height: "),
    (lambda: quartex.search(6, 2, checkpoint="/no-such-folder\n/h.cp"),
     ["search", 6, "--height", 2, "--checkpoint", "/no-such-folder\n/h.cp"], "", ""),
])
def test_echoed_input_is_quoted_and_shortened_as_quartex_batch_does(call, arguments, name, option):
    with pytest.raises(ValueError) as raised:
        call()
    message = as_batch_says(str(raised.value), name, option)
    assert len(message) < 400 and not any(ord(c) < 0x20 for c in message)
    status, out, err = run_batch(*arguments)
    assert (status, out) == (2, "")
    # A NUL cannot reach a program's argument: \x01 stands for it there.
    assert err == "quartex-batch: " + message.replace("\\x00", "\\x01") + "\n"


@pytest.mark.parametrize("call, message", [
    (lambda: quartex.height("1 2 0 \x1b[2J"), 'p: "1 2 0 \\x1b[2J" is not a partition of {1,...,13}: "\\x1b[2J" is not a number'),
    (lambda: quartex.search(8, 1).line("t\tsv"), 'format="t\\tsv" is not tsv or json'),
])
def test_echoes_of_the_module_itself_are_quoted(call, message):
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value) == message
