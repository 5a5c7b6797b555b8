# Type hints of the module quartex (built from quartex_module.cpp).
from dataclasses import dataclass
from os import PathLike
from typing import AbstractSet, Callable, Iterator, Literal, Sequence, SupportsIndex, Union, overload

Block = tuple[int, ...]
Partition = tuple[Block, ...]
# A partition as accepted: a string in either syntax of quartex-batch
# ("12|34", "1,2|3,4", "1 2 0 3 4 0"), or a sequence or set of blocks, each
# a sequence or set of whole numbers (singletons may be left out):
# [[1, 2], [3, 4]], [{1, 2}, {3, 4}], {frozenset({1, 2}), frozenset({3, 4})}.
BlockLike = Union[Sequence[SupportsIndex], AbstractSet[SupportsIndex]]
PartitionLike = Union[str, Sequence[BlockLike], AbstractSet[BlockLike]]
PathName = Union[str, PathLike[str]]
# How partitions are written: the list syntax ("1 2 0 3 4 0") or block
# notation ("12|34"), as quartex-batch's --notation.
Notation = Literal["list", "blocks"]

class PartitionIterator(Iterator[Partition]):
    def __iter__(self) -> PartitionIterator: ...
    def __next__(self) -> Partition: ...
    def __len__(self) -> int: ...
    def __length_hint__(self) -> int: ...

# The records are frozen dataclasses with the fields of quartex-batch's
# records in their order; dict(record) works through keys() and [name].
@dataclass(frozen=True)
class SearchRecord:
    n: int
    h: int
    verdict: Literal["YES", "NO", "INTERRUPTED"]
    trial: int | None
    candidates: int
    rejected: int
    set: tuple[Partition, ...]
    ranks: tuple[int, ...]
    seconds: float
    threads: int
    certificate: str | None
    certificate_steps: int | None
    certificate_depth: int | None
    decided_by: dict[str, int]
    audited: int
    audit_disagreements: int
    # With heights=, blocks=, not_antichain or containing (else all None):
    # the profile's heights ascending, the constraint ("none",
    # "not_antichain", "containing"), P, and whether candidates counts only
    # the candidates that pass the constraint.
    heights: tuple[int, int, int, int] | None
    constraint: str | None
    contains: Partition | None
    candidates_filtered: bool | None
    def line(self, format: Literal["tsv", "json"] = "tsv", notation: Notation = "list") -> str: ...
    def keys(self) -> list[str]: ...
    def __getitem__(self, name: str) -> object: ...

@dataclass(frozen=True)
class GenerationRecord:
    n: int
    set: tuple[Partition, Partition, Partition, Partition]
    ranks: tuple[int, int, int, int]
    size: int
    generates: bool
    seconds: float
    certificate: str | None
    certificate_steps: int | None
    certificate_depth: int | None
    def line(self, format: Literal["tsv", "json"] = "tsv", notation: Notation = "list") -> str: ...
    def keys(self) -> list[str]: ...
    def __getitem__(self, name: str) -> object: ...

@dataclass(frozen=True)
class CountRecord:
    n: int
    h: int
    status: Literal["COMPLETE", "INTERRUPTED"]
    sets: int
    orbits: int
    orbit_sizes: tuple[tuple[int, int], ...]
    by_type: tuple[tuple[tuple[str, str, str, str], int], ...]
    first: tuple[Partition, ...]
    first_ranks: tuple[int, ...]
    candidates: int
    decided: int
    seconds: float
    threads: int
    # With heights=, blocks= or all=True: the profile's heights ascending,
    # or "all" for the total of all=True; None for a count of h.
    heights: tuple[int, int, int, int] | Literal["all"] | None
    def line(self, format: Literal["tsv", "json"] = "tsv", notation: Notation = "list") -> str: ...
    def keys(self) -> list[str]: ...
    def __getitem__(self, name: str) -> object: ...

@dataclass(frozen=True)
class SurveyRecord:
    n: int
    heights: tuple[int, int, int, int]
    blocks: tuple[int, int, int, int]
    constraint: str
    verdict: Literal["YES", "NO", "INTERRUPTED"]
    trial: int | None
    candidates: int
    candidates_filtered: bool
    rejected: int
    set: tuple[Partition, ...]
    ranks: tuple[int, ...]
    seconds: float
    threads: int
    certificate: str | None
    certificate_steps: int | None
    certificate_depth: int | None
    def line(self, format: Literal["tsv", "json"] = "tsv", notation: Notation = "list") -> str: ...
    def keys(self) -> list[str]: ...
    def __getitem__(self, name: str) -> object: ...

@dataclass(frozen=True)
class FreeGenerationRecord:
    n: int
    set: tuple[Partition, Partition, Partition, Partition]
    ranks: None
    size: int | None
    generates: bool | None
    seconds: float
    certificate: str | None
    certificate_steps: int | None
    certificate_depth: int | None
    verdict: Literal["YES", "NO", "UNKNOWN"]
    method: str
    members: int
    operations: int
    budget: str | None
    peak_bytes: int
    witness: str | None
    def line(self, format: Literal["tsv", "json"] = "tsv", notation: Notation = "list") -> str: ...
    def keys(self) -> list[str]: ...
    def __getitem__(self, name: str) -> object: ...

# The phases that search() and count() tell their phase callable as each starts.
Phase = Literal["list", "layer", "search", "count", "check", "certificate"]
# progress: a callable progress(fraction, rate), True (a tqdm bar in a
# Jupyter kernel where tqdm is installed, else quartex-batch's progress line
# on sys.stderr), "line", "bar", or None / False for none.
ProgressLike = Union[Callable[[float, float], object], bool, Literal["line", "bar"], None]
Heights = Union[Sequence[int], str]
# A height profile: four heights (or, for blocks=, block counts n - h) in
# any order, as a sequence of ints or quartex-batch's text "2,3,3,4".
ProfileLike = Union[Sequence[int], str]

def partitions(n: int, height: int | None = None) -> PartitionIterator: ...
def rank(n: int, p: PartitionLike) -> int: ...
def partition(n: int, rank: int | PartitionLike) -> Partition: ...
def height(p: PartitionLike, n: int | None = None) -> int: ...
def join(n: int, p: PartitionLike, q: PartitionLike) -> Partition: ...
def meet(n: int, p: PartitionLike, q: PartitionLike) -> Partition: ...
def generates(
    n: int,
    partitions: Sequence[PartitionLike],
    certificate: bool = False,
    witness: bool = False,
    seconds: float | None = None,
    memory: int | None = None,
    free: bool = False,
) -> GenerationRecord | FreeGenerationRecord: ...
def draw(
    n: int,
    partitions: Sequence[PartitionLike],
    format: Literal["tikz", "svg"] | None = None,
    file: PathName | None = None,
    notation: Notation | None = None,
    layout: Literal["ring", "rows"] | None = None,
) -> str | None: ...
@overload
def search(
    n: int,
    h: int,
    threads: int | None = None,
    checkpoint: PathName | None = None,
    progress: ProgressLike = None,
    checkpoint_every: float | None = None,
    certificate: bool = False,
    phase: Callable[[Phase, int | None], object] | None = None,
    *,
    containing: PartitionLike | None = None,
) -> SearchRecord: ...
@overload
def search(
    n: int,
    h: Heights,
    threads: int | None = None,
    checkpoint: PathName | None = None,
    progress: ProgressLike = None,
    checkpoint_every: float | None = None,
    certificate: bool = False,
    phase: Callable[[Phase, int | None], object] | None = None,
    *,
    containing: PartitionLike | None = None,
) -> list[SearchRecord]: ...
@overload
def search(
    n: int,
    h: None = None,
    threads: int | None = None,
    checkpoint: PathName | None = None,
    progress: ProgressLike = None,
    checkpoint_every: float | None = None,
    certificate: bool = False,
    phase: Callable[[Phase, int | None], object] | None = None,
    *,
    heights: ProfileLike | None = None,
    blocks: ProfileLike | None = None,
    not_antichain: bool = False,
    containing: PartitionLike | None = None,
) -> SearchRecord: ...
@overload
def count(
    n: int,
    h: int,
    threads: int | None = None,
    checkpoint: PathName | None = None,
    progress: ProgressLike = None,
    checkpoint_every: float | None = None,
    phase: Callable[[Phase, int | None], object] | None = None,
    list_orbits: PathName | None = None,
    notation: Notation = "list",
) -> CountRecord: ...
@overload
def count(
    n: int,
    h: Heights,
    threads: int | None = None,
    checkpoint: PathName | None = None,
    progress: ProgressLike = None,
    checkpoint_every: float | None = None,
    phase: Callable[[Phase, int | None], object] | None = None,
    list_orbits: PathName | None = None,
    notation: Notation = "list",
) -> list[CountRecord]: ...
@overload
def count(
    n: int,
    h: None = None,
    threads: int | None = None,
    checkpoint: PathName | None = None,
    progress: ProgressLike = None,
    checkpoint_every: float | None = None,
    phase: Callable[[Phase, int | None], object] | None = None,
    list_orbits: None = None,
    notation: Notation = "list",
    *,
    heights: ProfileLike | None = None,
    blocks: ProfileLike | None = None,
    all: Literal[False] = False,
) -> CountRecord: ...
# all=True: the record of every profile of n in the order of count --all,
# then their total (heights "all").
@overload
def count(
    n: int,
    h: None = None,
    threads: int | None = None,
    checkpoint: PathName | None = None,
    progress: ProgressLike = None,
    checkpoint_every: float | None = None,
    phase: Callable[[Phase, int | None], object] | None = None,
    list_orbits: None = None,
    notation: Notation = "list",
    *,
    all: Literal[True],
) -> list[CountRecord]: ...
def survey(
    n: int,
    width: int | None = None,
    consecutive: bool = False,
    not_antichain: bool = False,
    containing: PartitionLike | None = None,
    threads: int | None = None,
    checkpoint: PathName | None = None,
    checkpoint_every: float | None = None,
    certificates: PathName | None = None,
) -> list[SurveyRecord]: ...
