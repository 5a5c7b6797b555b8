// The Python module quartex: the questions of quartex-batch from a Python
// session, on the same engine and with the same procedures (the partition
// syntax, the list built in memory, the records, the checkpoints, the
// independent check of a found set). Nothing here decides a candidate or
// reads a partition on its own.
//
// A Python session keeps one thing between calls: the list and lattice of
// the n used last (a Lattice below). Calls for that n share it; a call for
// another n drops it before the new one is built, so at most one is held
// besides those still in use by a running call or an unfinished iterator.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audit.h"
#include "certificate_file.h"
#include "checkpoint.h"
#include "engine.h"
#include "engine_lattice.h"
#include "fast_closure.h"
#include "free_command.h"
#include "memory_list.h"
#include "partition_text.h"
#include "progress.h"
#include "records.h"
#include "set_input.h"
#include "verify.h"

namespace py = pybind11;

namespace {

// The list and lattice of one n, with the closure question (a) runs on.
// Only the closure is written after the build, under closureLock.
struct Lattice {
    BatchList list;
    std::mutex closureLock;
    FastClosure closure;
};

using LatticeHandle = std::shared_ptr<Lattice>;

// The session's cache: the Lattice of the n used last. Guarded by cacheLock,
// which is taken without the GIL, so that a thread building a list never
// holds the GIL while it waits.
struct Cache {
    std::mutex cacheLock;
    LatticeHandle last;
};

Cache& sessionCache() {
    static Cache* cache = new Cache();  // never destroyed: Python may call in while it shuts down
    return *cache;
}

// Refuses an n outside the engine's range with quartex-batch's message.
void checkSize(int n) {
    if (n < kMinN || n > kEngineMaxN) {
        throw py::value_error("N: " + std::to_string(n) + " is outside " + std::to_string(kMinN) + " to " +
                              std::to_string(kEngineMaxN));
    }
}

// The Lattice of n: the cached one, or a new one that replaces it. Reads and
// writes the session's cache; called with the GIL, which it lets go while it
// waits and builds.
LatticeHandle latticeFor(int n) {
    checkSize(n);
    py::gil_scoped_release release;
    Cache& cache = sessionCache();
    std::lock_guard<std::mutex> lock(cache.cacheLock);
    if (cache.last && cache.last->list.n == n) return cache.last;
    // The old lattice goes first, so that the two are never both held by the
    // cache (at n = 11 one takes a few hundred megabytes, at n = 12 about a
    // gigabyte).
    cache.last.reset();
    auto fresh = std::make_shared<Lattice>();
    std::string fault;
    if (!buildBatchList(n, fresh->list, fault)) {
        throw std::runtime_error("internal error: the list of {1,...," + std::to_string(n) +
                                 "} built in memory fails its check: " + fault);
    }
    prepareClosure(fresh->closure, fresh->list.lattice);
    cache.last = fresh;
    return fresh;
}

// A partition as Python sees it: a tuple of blocks, each a tuple of its
// elements ascending, the blocks by least element, singletons included.
py::tuple partitionTuple(const WideWord& word) {
    std::vector<py::tuple> blocks;
    std::vector<int> block;
    for (int p = 0; p < kEngineWordLength && word.at[p] != 0; ++p) {
        if (word.at[p] != 1) {
            block.push_back(word.at[p] - 1);
            continue;
        }
        py::tuple t(block.size());
        for (std::size_t q = 0; q < block.size(); ++q) t[q] = py::int_(block[q]);
        blocks.push_back(std::move(t));
        block.clear();
    }
    py::tuple result(blocks.size());
    for (std::size_t q = 0; q < blocks.size(); ++q) result[q] = blocks[q];
    return result;
}

// The partition of rank r of the lattice's list, as Python sees it.
py::tuple partitionOfRank(const Lattice& lattice, Rank r) {
    return partitionTuple(lattice.list.words[static_cast<std::size_t>(r)]);
}

// The text quartex-batch reads for a partition given in Python: a string as
// it is; blocks of whole numbers in the list files' syntax ("1 2 0 3 0"),
// whose blocks and elements may stand in any order and whose singletons may
// be left out. No blocks at all is the partition of singletons. Elements
// below 1 are refused here, since 0 and -1 are that syntax's markers; every
// other fault is found by the one parser.
std::string partitionText(const py::handle& given, int n) {
    if (py::isinstance<py::str>(given)) return given.cast<std::string>();
    const char* shape = "a partition is a string or a sequence of blocks, each a sequence of whole numbers";
    if (!py::isinstance<py::sequence>(given)) throw py::type_error(shape);
    std::string text;
    std::string below;  // the first element below 1, if any
    std::size_t blocks = 0;
    for (const py::handle block : given) {
        if (py::isinstance<py::str>(block) || !py::isinstance<py::sequence>(block)) throw py::type_error(shape);
        for (const py::handle element : block) {
            // Any integer type (numpy's too), but not True and False.
            if (!PyIndex_Check(element.ptr()) || py::isinstance<py::bool_>(element)) throw py::type_error(shape);
            const auto value = py::reinterpret_steal<py::int_>(PyNumber_Index(element.ptr()));
            if (!value) throw py::error_already_set();
            const std::string number = py::str(py::handle(value)).cast<std::string>();
            if (below.empty() && value < py::int_(1)) below = number;
            text += number + " ";
        }
        text += "0 ";
        ++blocks;
    }
    if (!below.empty()) {
        text.pop_back();
        throw py::value_error("\"" + text + "\" is not a partition of {1,...," + std::to_string(n) + "}: element " +
                              below + " is not in {1,...," + std::to_string(n) + "}");
    }
    if (blocks == 0) return "1";
    text.pop_back();
    return text;
}

// The word and rank of a partition given in Python; ValueError with
// quartex-batch's message when it is not a partition of {1,...,n}.
Rank rankOf(const Lattice& lattice, const py::handle& given, WideWord& word) {
    std::string message;
    Rank rank = 0;
    if (!parseListedPartition(lattice.list, partitionText(given, lattice.list.n), "", word, rank, message)) {
        throw py::value_error(message);
    }
    return rank;
}

// The same without the word.
Rank rankOf(const Lattice& lattice, const py::handle& given) {
    WideWord word;
    return rankOf(lattice, given, word);
}

// The ranks and texts of four different partitions, or ValueError with
// quartex-batch's message.
ParsedSet parseFour(const Lattice& lattice, const py::handle& given) {
    if (py::isinstance<py::str>(given) || !py::isinstance<py::sequence>(given)) {
        throw py::type_error("the set is a sequence of four partitions");
    }
    std::vector<std::string> texts;
    for (const py::handle p : given) texts.push_back(partitionText(p, lattice.list.n));
    if (texts.size() != 4) {
        throw py::value_error("generates needs four partitions, not " + std::to_string(texts.size()));
    }
    ParsedSet parsed;
    std::string message;
    if (!parseSet(lattice.list, texts.data(), "", parsed, message)) throw py::value_error(message);
    return parsed;
}

// Wall-clock seconds from start to now.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- Records ------------------------------------------------------------

// The certificate of a generating set, when one was asked for: the text of
// quartex-batch's certificate file, its steps and depth.
struct PyCertificate {
    bool present = false;
    std::string text;
    std::int32_t steps = 0;
    std::int32_t depth = 0;
};

// Builds the certificate that the four ranks (in the order a to d) generate
// Eq(n), as quartex-batch writes it. Reads the list (no lock: the builder
// keeps its own scratch); writes certificate. Called with the GIL, which it
// lets go while it builds. The ranks have been found to generate Eq(n), so a
// failure is an internal error, and then no answer is given.
void attachCertificate(const BatchList& list, const Rank* ranks, PyCertificate& certificate) {
    bool built = false;
    {
        py::gil_scoped_release release;
        built = certificateOf(list, ranks, certificate.text, certificate.steps, certificate.depth);
    }
    if (!built) {
        throw std::runtime_error("internal error: no certificate for the set of ranks " + std::to_string(ranks[0]) +
                                 "," + std::to_string(ranks[1]) + "," + std::to_string(ranks[2]) + "," +
                                 std::to_string(ranks[3]) + " of n = " + std::to_string(list.n) +
                                 ": its closure lacks an atom; no answer is given");
    }
    certificate.present = true;
}

// The certificate's three properties of a record: None without one.
py::object certificateTextOf(const PyCertificate& c) { return c.present ? py::object(py::str(c.text)) : py::none(); }
py::object certificateStepsOf(const PyCertificate& c) { return c.present ? py::object(py::int_(c.steps)) : py::none(); }
py::object certificateDepthOf(const PyCertificate& c) { return c.present ? py::object(py::int_(c.depth)) : py::none(); }

// The answer of question (b) for one height: quartex-batch's record and the
// set as Python partitions.
struct PySearchRecord {
    SearchRecord record;
    py::tuple set;  // four partitions, or empty
    PyCertificate certificate;
};

// The answer of question (a).
struct PyGenerationRecord {
    GenerationRecord record;
    py::tuple set;
    PyCertificate certificate;
};

// The record format named "tsv" or "json"; ValueError for another name.
RecordFormat formatNamed(const std::string& name) {
    if (name == "tsv") return RecordFormat::tsv;
    if (name == "json") return RecordFormat::json;
    throw py::value_error("--format: \"" + name + "\" is not tsv or json");
}

// ranks[0..count) as a tuple.
py::tuple ranksTuple(const std::int32_t* ranks, int count) {
    py::tuple t(static_cast<std::size_t>(count));
    for (int q = 0; q < count; ++q) t[static_cast<std::size_t>(q)] = py::int_(ranks[q]);
    return t;
}

// ---- Partitions ---------------------------------------------------------

// The partitions of one n in list order, of one height or all, as an
// iterator that knows how many are left.
struct PartitionIterator {
    LatticeHandle lattice;
    Rank next;       // the next rank to look at
    int height;      // -1 for every height
    std::int64_t left;
};

// partitions(n, height): checks both, takes the Lattice of n and counts
// the partitions to come (S(n, n - h) of height h).
PartitionIterator partitionsOf(int n, std::optional<int> height) {
    checkSize(n);
    if (height && (*height < 0 || *height > n - 1)) {
        throw py::value_error("height " + std::to_string(*height) + " is not a height of n = " + std::to_string(n) +
                              " (0 to " + std::to_string(n - 1) + ")");
    }
    LatticeHandle lattice = latticeFor(n);
    const std::int64_t count = height ? stirling2(n, n - *height) : lattice->list.count;
    return PartitionIterator{lattice, 1, height ? *height : -1, count};
}

// The next partition of the iterator, or StopIteration; advances it.
py::tuple nextPartition(PartitionIterator& it) {
    const BatchList& list = it.lattice->list;
    while (it.next <= list.count) {
        const Rank r = it.next++;
        if (it.height < 0 || list.lattice.height[static_cast<std::size_t>(r)] == it.height) {
            --it.left;
            return partitionOfRank(*it.lattice, r);
        }
    }
    // Done: the lattice is no longer needed by this iterator.
    it.lattice.reset();
    throw py::stop_iteration();
}

// rank when it names a partition of the list; ValueError otherwise.
Rank checkedRank(const Lattice& lattice, std::int64_t rank) {
    if (rank < 1 || rank > lattice.list.count) {
        throw py::value_error("rank " + std::to_string(rank) + " is not a rank of n = " +
                              std::to_string(lattice.list.n) + " (1 to " + std::to_string(lattice.list.count) + ")");
    }
    return static_cast<Rank>(rank);
}

int heightOf(const py::handle& given) {
    // Singletons add nothing to the height (the number of elements less the
    // number of blocks), so the largest base set reads any partition.
    WideWord word;
    std::string reason;
    const std::string text = partitionText(given, kEngineMaxN);
    if (!parseBatchPartition(text, kEngineMaxN, word, reason)) {
        throw py::value_error("\"" + text + "\" is not a partition of {1,...," + std::to_string(kEngineMaxN) +
                              "}: " + reason);
    }
    int blocks = 0;
    for (int p = 0; p < kEngineWordLength && word.at[p] != 0; ++p) blocks += word.at[p] == 1;
    return kEngineMaxN - blocks;
}

// ---- Question (a) -------------------------------------------------------

// generates(n, set, certificate): the record of question (a), closed on the
// Lattice's closure (under its lock, without the GIL); with the certificate
// of a generating set when asked.
PyGenerationRecord generates(int n, const py::handle& set, bool certificate) {
    const LatticeHandle lattice = latticeFor(n);
    const ParsedSet parsed = parseFour(*lattice, set);
    PyGenerationRecord result{GenerationRecord{}, py::tuple(), PyCertificate{}};
    GenerationRecord& record = result.record;
    record.n = n;
    for (int q = 0; q < 4; ++q) {
        record.set[q] = parsed.set[q];
        record.ranks[q] = parsed.ranks[q];
    }
    {
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> lock(lattice->closureLock);
        const auto start = std::chrono::steady_clock::now();
        record.size = sublatticeSize(lattice->closure, lattice->list.lattice, parsed.ranks, 4);
        record.seconds = secondsSince(start);
    }
    record.generates = record.size == lattice->list.count;
    py::tuple members(4);
    for (int q = 0; q < 4; ++q) members[static_cast<std::size_t>(q)] = partitionOfRank(*lattice, parsed.ranks[q]);
    result.set = members;
    if (certificate && record.generates) attachCertificate(lattice->list, parsed.ranks, result.certificate);
    return result;
}

// How often the calling thread looks for Ctrl-C while a set is decided.
constexpr double kFreeSignalSeconds = 0.1;

// The answer of generates() by the list-free path: quartex-batch's record
// of that path, with the texts of the certificate and the witness.
struct PyFreeGenerationRecord {
    FreeGenerationRecord record;
    py::tuple set;
    std::string certificate;  // "" for none
    std::string witness;      // "" for none
};

py::tuple partitionOfLabels(const Label* labels, int n) {
    std::vector<py::tuple> blocks;
    for (int b = 0; b < n; ++b) {
        std::vector<int> block;
        for (int x = 0; x < n; ++x) {
            if (labels[x] == b) block.push_back(x + 1);
        }
        if (block.empty()) break;
        py::tuple t(block.size());
        for (std::size_t q = 0; q < block.size(); ++q) t[q] = py::int_(block[q]);
        blocks.push_back(std::move(t));
    }
    py::tuple result(blocks.size());
    for (std::size_t q = 0; q < blocks.size(); ++q) result[q] = blocks[q];
    return result;
}

// generates() by the list-free path, for n from 4 to 64: decided on a
// thread of its own while this one looks for Ctrl-C every tenth of a
// second (a KeyboardInterrupt stops the decision and is raised).
PyFreeGenerationRecord generatesFree(int n, const py::handle& given, bool certificate, bool witness, double seconds,
                                     std::int64_t memory) {
    if (n < kFreeMinN || n > kFreeMaxN) {
        throw py::value_error("n = " + std::to_string(n) + " is outside " + std::to_string(kFreeMinN) + " to " +
                              std::to_string(kFreeMaxN) + " for generates without the list");
    }
    if (py::isinstance<py::str>(given) || !py::isinstance<py::sequence>(given)) {
        throw py::type_error("the set is a sequence of four partitions");
    }
    std::vector<std::string> texts;
    for (const py::handle p : given) texts.push_back(partitionText(p, n));
    if (texts.size() != 4) throw py::value_error("generates needs four partitions, not " + std::to_string(texts.size()));
    FreeSet set;
    std::string message;
    if (!parseFreeSet(n, texts.data(), "", set, message)) throw py::value_error(message);
    auto store = std::make_unique<FreeStore>();
    FreeSetAnswer answer;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::optional<py::error_already_set> error;
    {
        py::gil_scoped_release release;
        std::thread worker([&] {
            answerFreeLabels(n, set, seconds, memory, &stop, certificate, witness, *store, answer);
            done.store(true);
        });
        while (!done.load()) {
            std::this_thread::sleep_for(std::chrono::duration<double>(kFreeSignalSeconds));
            if (done.load() || error) continue;
            py::gil_scoped_acquire acquire;
            if (PyErr_CheckSignals() != 0) {
                error.emplace();
                stop.store(true);
            }
        }
        worker.join();
    }
    if (error) throw *error;
    if (answer.stopped) throw std::runtime_error("generates was stopped before the set was decided");
    if (!answer.fault.empty()) throw std::runtime_error("internal error: " + answer.fault + "; no answer is given");
    PyFreeGenerationRecord result{answer.record, py::tuple(4), answer.certificateText, answer.witnessText};
    for (int q = 0; q < 4; ++q) result.set[static_cast<std::size_t>(q)] = partitionOfLabels(set.labels[q], n);
    return result;
}

// ---- Question (b) -------------------------------------------------------

// How often the calling thread takes the GIL during a search to look for
// Ctrl-C, and how often the progress callable is called at most.
constexpr double kSignalSeconds = 0.1;
constexpr double kProgressSeconds = 1.0;

// What the engine's commit callback looks after during one search: the
// checkpoint, the progress callable, Ctrl-C. It runs on the calling thread,
// which holds no GIL meanwhile; it takes the GIL only at its intervals.
struct SearchRun {
    std::atomic<bool> stop{false};
    Progress progress{};                 // counts the decided candidates (style none: it shows nothing)
    Checkpoint checkpoint{};             // the state as far as committed
    std::string checkpointPath;          // "" for none
    double checkpointEvery = 60.0;
    std::string checkpointError;         // the last failed write, for a warning
    py::object progressCallable;         // None for none
    std::optional<py::error_already_set> error;  // raised by the callable or a signal handler
    std::chrono::steady_clock::time_point start, lastWritten, lastChecked, lastReported;
    double earlierSeconds = 0.0;         // search time of the runs before this one
    const EngineLayer* layer = nullptr;  // the layer searched
    AuditRun audit{};                    // the rejected candidates of this run decided again (audit.h)
    std::int64_t earlierAudited = 0;     // those of the runs before this one
};

// Writes the checkpoint; a failure is kept for a warning and the search
// goes on (the previous checkpoint stays whole).
void saveCheckpoint(SearchRun& run) {
    run.checkpoint.seconds = run.earlierSeconds + secondsSince(run.start);
    std::string error;
    if (!writeCheckpointFile(run.checkpointPath, run.checkpoint, error)) run.checkpointError = error;
    run.lastWritten = std::chrono::steady_clock::now();
}

// With the GIL: lets Python run its signal handlers (Ctrl-C raises
// KeyboardInterrupt there) and calls the progress callable when due. An
// exception from either stops the search and is raised when it has ended.
void visitPython(SearchRun& run, std::chrono::steady_clock::time_point now) {
    py::gil_scoped_acquire acquire;
    if (PyErr_CheckSignals() != 0) {
        run.error.emplace();
        run.stop.store(true);
        return;
    }
    if (run.progressCallable.is_none() || std::chrono::duration<double>(now - run.lastReported).count() < kProgressSeconds) {
        return;
    }
    run.lastReported = now;
    const Progress& p = run.progress;
    const double fraction = p.candidates > 0 ? static_cast<double>(p.decided) / static_cast<double>(p.candidates) : 1.0;
    const double elapsed = std::chrono::duration<double>(now - p.start).count();
    const std::int64_t thisRun = p.decided > p.resumedAt ? p.decided - p.resumedAt : 0;
    const double rate = elapsed > 0 ? static_cast<double>(thisRun) / elapsed : 0.0;
    try {
        run.progressCallable(fraction, rate);
    } catch (py::error_already_set& e) {
        run.error.emplace(std::move(e));
        run.stop.store(true);
    }
}

// The engine's commit callback: candidates decided in order feed the
// progress, the checkpoint, and at intervals a visit to Python.
void onSearchCommit(void* context, std::int64_t rejects, SearchPoint next, const DecidedBy& by) {
    SearchRun& run = *static_cast<SearchRun*>(context);
    // As quartex-batch: a range whose audit the stop cut short is not taken.
    if (!auditRejected(run.audit, rejects, &run.stop)) return;
    run.checkpoint.audited = run.earlierAudited + run.audit.audited;
    advanceProgress(run.progress, rejects, by);
    run.checkpoint.rejected += rejects;
    addDecided(run.checkpoint.decidedBy, by);
    run.checkpoint.point = next;
    const auto now = std::chrono::steady_clock::now();
    if (!run.checkpointPath.empty() && pointHoldsRejected(run.checkpoint, *run.layer) &&
        std::chrono::duration<double>(now - run.lastWritten).count() >= run.checkpointEvery) {
        saveCheckpoint(run);
    }
    if (!run.error && std::chrono::duration<double>(now - run.lastChecked).count() >= kSignalSeconds) {
        run.lastChecked = now;
        visitPython(run, now);
    }
}

// Question (b) for one height, as quartex-batch searches it: resumed from
// the checkpoint when one is given and present, the record, the checkpoint
// of the end (also when stopped), then the exception that stopped it; the
// certificate of a YES when asked.
PySearchRecord searchOneHeight(const LatticeHandle& lattice, std::int32_t h, int threads,
                               const std::string& checkpointPath, double checkpointEvery, const py::object& progress,
                               bool certificate) {
    const BatchList& list = lattice->list;
    EngineLayer layer;
    SearchRecord record{};
    record.n = list.n;
    record.h = h;
    record.threads = threads;

    SearchRun run;
    run.checkpointPath = checkpointPath;
    run.checkpointEvery = checkpointEvery;
    run.progressCallable = progress;
    run.layer = &layer;
    run.audit = startAudit(list, layer, AuditRule{false, 0.0}, 0);  // none until the search starts
    Checkpoint saved{};
    saved.audit = defaultAuditRule(list.n);  // a checkpoint's rule replaces it
    std::string refusal;
    {
        py::gil_scoped_release release;
        orderLayer(list.lattice, h, layer);
        record.candidates = layerCandidates(layer.L, layer.R);
        run.checkpoint = Checkpoint{list.n, h, layerChecksum(list, h, layer), SearchPoint{1, 2, 3}, 0, false,
                                    {0, 0, 0, 0}, 0.0, DecidedBy{}};
        run.checkpoint.auditKept = true;
        if (!checkpointPath.empty()) {
            std::string reason;
            const CheckpointFile file = readCheckpointFile(checkpointPath, saved, reason);
            if (file == CheckpointFile::refused ||
                (file == CheckpointFile::read && !checkpointFitsSearch(saved, list, h, layer, reason))) {
                refusal = "checkpoint " + checkpointPath + " " + reason + "; it is left as it is";
            } else if (file == CheckpointFile::read) {
                run.earlierSeconds = saved.seconds;
                run.earlierAudited = saved.audited;
            }
        }
    }
    if (!refusal.empty()) throw py::value_error(refusal);

    startProgress(run.progress, ProgressStyle::none, list.n, h, record.candidates, saved.rejected);
    run.start = std::chrono::steady_clock::now();
    run.lastWritten = run.lastChecked = run.lastReported = run.start;
    SearchOutcome outcome{};
    if (saved.found) {
        // The earlier run found the set; only its record remains to be given.
        outcome = SearchOutcome{SearchVerdict::found, {0, 0, 0, 0}, saved.rejected, 0, saved.point, saved.decidedBy};
        for (int q = 0; q < 4; ++q) outcome.position[q] = saved.position[q];
    } else {
        const SearchPoint start = saved.point.i > 0 ? saved.point : SearchPoint{1, 2, 3};
        // As quartex-batch: the default audit of n, or the checkpoint's, of
        // this run's candidates.
        run.audit = startAudit(list, layer, saved.audit, candidatesBefore(layer, start));
        run.checkpoint.audit = saved.audit;
        SearchRequest request{h, threads, &run.stop, onSearchCommit, &run, start, &list.lattice, &layer};
        request.before = &saved.decidedBy;
        py::gil_scoped_release release;
        outcome = runSearchEngine(request);
    }
    record.seconds = run.earlierSeconds + secondsSince(run.start);
    // As quartex-batch: a stop that cut the audit short ends the search at
    // the last range audited whole.
    if (run.audit.cut && run.audit.disagreements == 0) {
        outcome.verdict = SearchVerdict::stopped;
        outcome.rejected = run.checkpoint.rejected;
        outcome.decidedBy = run.checkpoint.decidedBy;
        outcome.next = run.checkpoint.point;
    }
    record.rejected = outcome.rejected;
    record.decidedBy = outcome.decidedBy;
    // A rejected candidate that generates: a shortcut is wrong, and no answer
    // is given (quartex-batch's status 3).
    if (run.audit.disagreements > 0) {
        throw std::runtime_error("internal error: the audit of n = " + std::to_string(list.n) + " h = " +
                                 std::to_string(h) + " found a rejected candidate (trial " +
                                 std::to_string(run.audit.firstIndex + 1) +
                                 ") that generates Eq(n) when closed independently; no answer is given");
    }
    record.audited = run.earlierAudited + run.audit.audited;
    record.auditDisagreements = run.audit.disagreements;

    PySearchRecord result{SearchRecord{}, py::tuple(), PyCertificate{}};
    switch (outcome.verdict) {
        case SearchVerdict::found: {
            record.verdict = "YES";
            record.trial = record.rejected + 1;
            record.members = 4;
            WideWord found[4];
            py::tuple members(4);
            for (int q = 0; q < 4; ++q) {
                record.ranks[q] = layer.ranks[static_cast<std::size_t>(outcome.position[q])];
                found[q] = list.words[static_cast<std::size_t>(record.ranks[q])];
                record.set[q] = formatPartition(found[q]);
                members[static_cast<std::size_t>(q)] = partitionTuple(found[q]);
            }
            // A YES goes into papers: the set is closed again, independently
            // of the engine, before it is reported.
            if (!generatesByWords(found, 4, list.n)) {
                throw std::runtime_error("internal error: the set found for n = " + std::to_string(list.n) +
                                         " h = " + std::to_string(h) +
                                         " does not generate Eq(n) when closed independently; no answer is given");
            }
            result.set = members;
            run.checkpoint.found = true;
            for (int q = 0; q < 4; ++q) run.checkpoint.position[q] = outcome.position[q];
            run.checkpoint.point = SearchPoint{outcome.position[0], outcome.position[1], outcome.position[2]};
            break;
        }
        case SearchVerdict::none:
            record.verdict = "NO";
            run.checkpoint.point = searchEnd(layer);
            break;
        case SearchVerdict::stopped:
            record.verdict = "INTERRUPTED";
            run.checkpoint.point = outcome.next;
            break;
        case SearchVerdict::badStart:
            throw std::runtime_error("internal error: the search refused its start");
    }
    run.checkpoint.rejected = outcome.rejected;
    run.checkpoint.decidedBy = outcome.decidedBy;
    run.checkpoint.audited = record.audited;
    if (!checkpointPath.empty()) saveCheckpoint(run);
    if (!run.checkpointError.empty()) {
        PyErr_WarnEx(PyExc_RuntimeWarning, ("the checkpoint was not written: " + run.checkpointError).c_str(), 1);
    }
    if (run.error) throw std::move(*run.error);
    // Only a set that passed the independent check above gets here with YES.
    if (certificate && record.members == 4) attachCertificate(list, record.ranks, result.certificate);
    result.record = record;
    return result;
}

// The heights asked for: an int, a sequence of ints, or quartex-batch's
// text ("all", "3,5"), read by quartex-batch's procedure.
std::vector<std::int32_t> heightsOf(int n, const py::handle& given, bool& single) {
    std::string text;
    single = false;
    if (py::isinstance<py::str>(given)) {
        text = given.cast<std::string>();
    } else if (py::isinstance<py::int_>(given) && !py::isinstance<py::bool_>(given)) {
        text = py::str(given).cast<std::string>();
        single = true;
    } else if (py::isinstance<py::sequence>(given)) {
        for (const py::handle h : given) {
            if (!py::isinstance<py::int_>(h) || py::isinstance<py::bool_>(h)) {
                throw py::type_error("heights are an int, a sequence of ints, or a string such as \"all\" or \"3,5\"");
            }
            text += (text.empty() ? "" : ",") + py::str(h).cast<std::string>();
        }
    } else {
        throw py::type_error("heights are an int, a sequence of ints, or a string such as \"all\" or \"3,5\"");
    }
    std::vector<std::int32_t> heights;
    std::string reason;
    if (!parseHeights(text, n, heights, reason)) throw py::value_error(reason);
    return heights;
}

// search(n, h, ...): checks every argument before the first search, then
// searches the heights in turn on the Lattice of n; one record for an int
// h, else a list.
py::object search(int n, const py::object& heights, std::optional<int> threads, const py::object& checkpoint,
                  const py::object& progress, double checkpointEvery, bool certificate) {
    checkSize(n);
    bool single = false;
    const std::vector<std::int32_t> asked = heightsOf(n, heights, single);
    const int threadCount = threads ? *threads : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    if (threadCount < 1 || threadCount > 1024) {
        throw py::value_error("--threads: " + std::to_string(threadCount) + " is outside 1 to 1024");
    }
    if (!(checkpointEvery >= 0.01 && checkpointEvery <= 1e9)) {
        throw py::value_error("--checkpoint-every: " + py::str(py::float_(checkpointEvery)).cast<std::string>() +
                              " is outside 0.01 to 1e9 seconds");
    }
    std::string path;
    if (!checkpoint.is_none()) {
        path = py::module_::import("os").attr("fspath")(checkpoint).cast<std::string>();
        if (asked.size() != 1) throw py::value_error("--checkpoint keeps the state of one search: give one height");
    }
    if (!progress.is_none() && !PyCallable_Check(progress.ptr())) throw py::type_error("progress must be callable");
    const LatticeHandle lattice = latticeFor(n);
    py::list records;
    for (const std::int32_t h : asked) {
        records.append(py::cast(searchOneHeight(lattice, h, threadCount, path, checkpointEvery, progress, certificate)));
    }
    if (single) return records[0];
    return records;
}

}  // namespace

PYBIND11_MODULE(quartex, m) {
    m.doc() = R"(Generating sets of four partitions of the partition lattice Eq(n).

The questions of quartex-batch, for n = 4 to 12, from a Python session:
generates() asks whether four partitions generate Eq(n), search() whether
Eq(n) has a generating set of four partitions of one height. Both run on
the same engine as quartex-batch and give the same records.

A partition of {1,...,n} is given as a sequence of blocks ([[1, 2], [3],
[4]] or ((1, 2),); blocks and elements in any order, singletons may be left
out) or as a string in either syntax of quartex-batch ("1 2 0 3 0 4 0",
"12|3", "1,2|3"). Partitions are returned as tuples of blocks, each a tuple
of its elements ascending, the blocks by least element, singletons
included, so that equal partitions compare and hash equal:
((1, 2), (3,), (4,)).

Ranks are the places in the list order of quartex-batch (the line numbers
of the list file n.txt, counted from 1). The list and lattice of the n used
last are kept for the next call; a call with another n replaces them.
Bad input raises ValueError with quartex-batch's message.)";

    py::class_<PartitionIterator>(m, "PartitionIterator",
                                  "The partitions of one n in list order; len() gives how many are left.")
        .def("__iter__", [](PartitionIterator& it) -> PartitionIterator& { return it; })
        .def("__next__", &nextPartition)
        .def("__len__", [](const PartitionIterator& it) { return it.left; })
        .def("__length_hint__", [](const PartitionIterator& it) { return it.left; });

    py::class_<PySearchRecord>(m, "SearchRecord",
                               "The answer of search() for one height: the fields of quartex-batch's record.")
        .def_property_readonly("n", [](const PySearchRecord& r) { return r.record.n; })
        .def_property_readonly("h", [](const PySearchRecord& r) { return r.record.h; })
        .def_property_readonly("verdict", [](const PySearchRecord& r) { return std::string(r.record.verdict); },
                               "'YES', 'NO', or 'INTERRUPTED' (never returned: an interruption raises)")
        .def_property_readonly(
            "trial",
            [](const PySearchRecord& r) -> py::object {
                return r.record.trial > 0 ? py::object(py::int_(r.record.trial)) : py::none();
            },
            "The trial number of the set found (its place in the candidate order, from 1), or None")
        .def_property_readonly("candidates", [](const PySearchRecord& r) { return r.record.candidates; },
                               "The candidate sets of the height, up to automorphism")
        .def_property_readonly("rejected", [](const PySearchRecord& r) { return r.record.rejected; },
                               "Candidates rejected in order before the verdict")
        .def_property_readonly(
            "decided_by",
            [](const PySearchRecord& r) {
                py::dict by;
                for (int q = 0; q < kDecisionRules; ++q) by[decisionRuleName(q)] = r.record.decidedBy.count[q];
                return by;
            },
            "The rejected candidates by the rule that rejected each: a dict from the rule's name (the record's "
            "decided_by) to a count; the counts add up to rejected")
        .def_property_readonly("audited", [](const PySearchRecord& r) { return r.record.audited; },
                               "Rejected candidates decided again by the audit's plain closure (of all runs, when "
                               "resumed from a checkpoint), at quartex-batch's default share")
        .def_property_readonly("audit_disagreements", [](const PySearchRecord& r) { return r.record.auditDisagreements; },
                               "Of those, the ones that generate: always 0 (a disagreement raises RuntimeError)")
        .def_property_readonly("set", [](const PySearchRecord& r) { return r.set; },
                               "The four partitions found, in the order quartex prints them; () for NO")
        .def_property_readonly("ranks", [](const PySearchRecord& r) { return ranksTuple(r.record.ranks, r.record.members); },
                               "Their ranks; () for NO")
        .def_property_readonly("seconds", [](const PySearchRecord& r) { return r.record.seconds; },
                               "Wall-clock seconds of the search (of all runs, when resumed from a checkpoint)")
        .def_property_readonly("threads", [](const PySearchRecord& r) { return r.record.threads; })
        .def_property_readonly("certificate", [](const PySearchRecord& r) { return certificateTextOf(r.certificate); },
                               "With certificate=True and a YES: the certificate that the set generates Eq(n), the "
                               "text quartex-batch --certificate writes to its file; else None")
        .def_property_readonly("certificate_steps", [](const PySearchRecord& r) { return certificateStepsOf(r.certificate); },
                               "The number of steps of the certificate, or None")
        .def_property_readonly("certificate_depth", [](const PySearchRecord& r) { return certificateDepthOf(r.certificate); },
                               "The depth of the certificate's deepest step, or None")
        .def(
            "line", [](const PySearchRecord& r, const std::string& format) { return formatRecord(r.record, formatNamed(format)); },
            py::arg("format") = "tsv", "The record as quartex-batch writes it: format 'tsv' or 'json'.")
        .def("__repr__", [](const PySearchRecord& r) {
            return "SearchRecord(" + formatRecord(r.record, RecordFormat::json) + ")";
        });

    const auto textOrNone = [](const std::string& text) { return text.empty() ? py::object(py::none()) : py::object(py::str(text)); };
    py::class_<PyFreeGenerationRecord>(m, "FreeGenerationRecord",
                                       "The answer of generates() without the list: the fields of quartex-batch's record.")
        .def_property_readonly("n", [](const PyFreeGenerationRecord& r) { return r.record.n; })
        .def_property_readonly("set", [](const PyFreeGenerationRecord& r) { return r.set; }, "The four partitions, in the order given")
        .def_property_readonly("ranks", [](const PyFreeGenerationRecord&) { return py::none(); }, "None: there is no list")
        .def_property_readonly("size",
                               [](const PyFreeGenerationRecord& r) {
                                   return r.record.size >= 0 ? py::object(py::int_(r.record.size)) : py::object(py::none());
                               },
                               "The number of elements of [X] when the whole closure ended below Eq(n), else None")
        .def_property_readonly("generates",
                               [](const PyFreeGenerationRecord& r) {
                                   const std::string g = r.record.generates;
                                   return g == "unknown" ? py::object(py::none()) : py::object(py::bool_(g == "true"));
                               },
                               "True, False, or None for UNKNOWN")
        .def_property_readonly("seconds", [](const PyFreeGenerationRecord& r) { return r.record.seconds; })
        .def_property_readonly("certificate", [=](const PyFreeGenerationRecord& r) { return textOrNone(r.certificate); },
                               "With certificate=True and a YES: the certificate's text; else None")
        .def_property_readonly("certificate_steps",
                               [](const PyFreeGenerationRecord& r) {
                                   return r.certificate.empty() ? py::object(py::none()) : py::object(py::int_(r.record.certificate.steps));
                               })
        .def_property_readonly("certificate_depth",
                               [](const PyFreeGenerationRecord& r) {
                                   return r.certificate.empty() ? py::object(py::none()) : py::object(py::int_(r.record.certificate.depth));
                               })
        .def_property_readonly("verdict", [](const PyFreeGenerationRecord& r) { return std::string(r.record.verdict); },
                               "YES, NO or UNKNOWN")
        .def_property_readonly("method", [](const PyFreeGenerationRecord& r) { return std::string(r.record.method); })
        .def_property_readonly("members", [](const PyFreeGenerationRecord& r) { return r.record.members; })
        .def_property_readonly("operations", [](const PyFreeGenerationRecord& r) { return r.record.operations; })
        .def_property_readonly("budget", [=](const PyFreeGenerationRecord& r) { return textOrNone(r.record.budget); },
                               "For UNKNOWN: seconds, memory or witness; else None")
        .def_property_readonly("peak_bytes", [](const PyFreeGenerationRecord& r) { return r.record.peakBytes; })
        .def_property_readonly("witness", [=](const PyFreeGenerationRecord& r) { return textOrNone(r.witness); },
                               "With witness=True and a NO: the witness's text; else None")
        .def(
            "line",
            [](const PyFreeGenerationRecord& r, const std::string& format) { return formatRecord(r.record, formatNamed(format)); },
            py::arg("format") = "tsv", "The record as quartex-batch writes it (without file names): 'tsv' or 'json'.")
        .def("__repr__", [](const PyFreeGenerationRecord& r) {
            return "FreeGenerationRecord(" + formatRecord(r.record, RecordFormat::json) + ")";
        });

    py::class_<PyGenerationRecord>(m, "GenerationRecord",
                                   "The answer of generates(): the fields of quartex-batch's record.")
        .def_property_readonly("n", [](const PyGenerationRecord& r) { return r.record.n; })
        .def_property_readonly("set", [](const PyGenerationRecord& r) { return r.set; }, "The four partitions, in the order given")
        .def_property_readonly("ranks", [](const PyGenerationRecord& r) { return ranksTuple(r.record.ranks, 4); })
        .def_property_readonly("size", [](const PyGenerationRecord& r) { return r.record.size; },
                               "The number of elements of the sublattice [X] the four generate")
        .def_property_readonly("generates", [](const PyGenerationRecord& r) { return r.record.generates; },
                               "True when [X] is all of Eq(n)")
        .def_property_readonly("seconds", [](const PyGenerationRecord& r) { return r.record.seconds; })
        .def_property_readonly("certificate", [](const PyGenerationRecord& r) { return certificateTextOf(r.certificate); },
                               "With certificate=True and a generating set: the certificate that it generates Eq(n), "
                               "the text quartex-batch --certificate writes to its file; else None")
        .def_property_readonly("certificate_steps",
                               [](const PyGenerationRecord& r) { return certificateStepsOf(r.certificate); },
                               "The number of steps of the certificate, or None")
        .def_property_readonly("certificate_depth",
                               [](const PyGenerationRecord& r) { return certificateDepthOf(r.certificate); },
                               "The depth of the certificate's deepest step, or None")
        .def(
            "line",
            [](const PyGenerationRecord& r, const std::string& format) { return formatRecord(r.record, formatNamed(format)); },
            py::arg("format") = "tsv", "The record as quartex-batch writes it: format 'tsv' or 'json'.")
        .def("__repr__", [](const PyGenerationRecord& r) {
            return "GenerationRecord(" + formatRecord(r.record, RecordFormat::json) + ")";
        });

    m.def("partitions", &partitionsOf, py::arg("n"), py::arg("height") = py::none(),
          R"(partitions(n, height=None) -> iterator of partitions

The partitions of {1,...,n} in list order (rank 1 first), or only those of
the given height (n minus the number of blocks, 0 to n - 1). len() of the
iterator is the number still to come.

>>> list(quartex.partitions(4, height=3))
[((1, 2, 3, 4),)])");

    m.def(
        "rank", [](int n, const py::object& p) { return rankOf(*latticeFor(n), p); }, py::arg("n"), py::arg("p"),
        R"(rank(n, p) -> int

The rank of the partition p of {1,...,n}: its place in the list order,
counted from 1 (the line of n.txt that holds it).

>>> quartex.rank(4, [[1, 2], [3, 4]])
7)");

    m.def(
        "partition",
        [](int n, const py::object& rankOrPartition) {
            const LatticeHandle lattice = latticeFor(n);
            if (py::isinstance<py::int_>(rankOrPartition) && !py::isinstance<py::bool_>(rankOrPartition)) {
                return partitionOfRank(*lattice, checkedRank(*lattice, rankOrPartition.cast<std::int64_t>()));
            }
            return partitionOfRank(*lattice, rankOf(*lattice, rankOrPartition));
        },
        py::arg("n"), py::arg("rank"),
        R"(partition(n, rank) -> partition

The partition of {1,...,n} with the given rank (1 to B(n)). Given a
partition in any accepted form instead of a rank, returns its canonical
form.

>>> quartex.partition(4, 7)
((1, 2), (3, 4))
>>> quartex.partition(5, "3,2|5")
((1,), (2, 3, 5), (4,)))");

    m.def("height", &heightOf, py::arg("p"),
          R"(height(p) -> int

The height of the partition p in Eq(n): the number of elements less the
number of blocks, the same for every n that holds p.

>>> quartex.height([[1, 2, 3], [4, 5]])
3)");

    m.def(
        "join",
        [](int n, const py::object& p, const py::object& q) {
            const LatticeHandle lattice = latticeFor(n);
            const Rank a = rankOf(*lattice, p);
            const Rank b = rankOf(*lattice, q);
            return partitionOfRank(*lattice, joinRank(lattice->list.lattice.blocks, a, b));
        },
        py::arg("n"), py::arg("p"), py::arg("q"),
        R"(join(n, p, q) -> partition

The join of p and q in Eq(n): the finest partition coarser than both, whose
blocks join the blocks of p and q that overlap.

>>> quartex.join(4, [[1, 2]], [[2, 3]])
((1, 2, 3), (4,)))");

    m.def(
        "meet",
        [](int n, const py::object& p, const py::object& q) {
            const LatticeHandle lattice = latticeFor(n);
            const Rank a = rankOf(*lattice, p);
            const Rank b = rankOf(*lattice, q);
            return partitionOfRank(*lattice, meetRank(lattice->list.lattice.blocks, a, b));
        },
        py::arg("n"), py::arg("p"), py::arg("q"),
        R"(meet(n, p, q) -> partition

The meet of p and q in Eq(n): the coarsest partition finer than both, whose
blocks are the nonempty intersections of a block of p and a block of q.

>>> quartex.meet(4, [[1, 2, 3]], [[2, 3, 4]])
((1,), (2, 3), (4,)))");

    m.def(
        "generates",
        [](int n, const py::handle& partitions, bool certificate, bool witness, const py::object& seconds,
           const py::object& memory, bool free) -> py::object {
            const bool freePath = free || n > kEngineMaxN || witness || !seconds.is_none() || !memory.is_none();
            if (!freePath) return py::cast(generates(n, partitions, certificate));
            double budget = 0;
            if (!seconds.is_none()) {
                budget = seconds.cast<double>();
                if (!(budget >= 0.001 && budget <= 1e9)) throw py::value_error("seconds is outside 0.001 to 1e9");
            }
            std::int64_t bytes = std::int64_t{4} << 30;
            if (!memory.is_none()) {
                bytes = memory.cast<std::int64_t>();
                if (bytes < (std::int64_t{1} << 20) || bytes > (std::int64_t{1} << 40)) {
                    throw py::value_error("memory is outside 1M to 1024G (bytes)");
                }
            }
            return py::cast(generatesFree(n, partitions, certificate, witness, budget, bytes));
        },
        py::arg("n"), py::arg("partitions"), py::arg("certificate") = false, py::arg("witness") = false,
        py::arg("seconds") = py::none(), py::arg("memory") = py::none(), py::arg("free") = false,
        R"(generates(n, partitions, certificate=False, witness=False, seconds=None, memory=None, free=False)
    -> GenerationRecord or FreeGenerationRecord

Question (a): do the four given partitions of {1,...,n} generate Eq(n)
under join and meet? The result has the fields of quartex-batch's record:
n, set, ranks, size (the number of elements of the sublattice [X] they
generate), generates (True when that is all of Eq(n)) and seconds. The four must be
different.

certificate: when True and the four generate Eq(n), the record also
carries a proof a referee can check: certificate is the text that
quartex-batch generates --certificate FILE writes to FILE (a straight-line
program of joins and meets from the four, in the order given as a to d,
that yields every atom), certificate_steps and certificate_depth its size;
scripts/check-certificate.py checks it. All three are None otherwise.

>>> r = quartex.generates(4, ["1 0 2 3 4 0", "12|34", "123|4", "13|24"])
>>> r.generates, r.size
(True, 15)
>>> r = quartex.generates(4, ["1 0 2 3 4 0", "12|34", "123|4", "13|24"], certificate=True)
>>> r.certificate_steps, r.certificate_depth
(8, 3)

Without the list: for n from 13 to 64, and for any n from 4 on when free,
witness, seconds or memory is given, the set is decided as quartex-batch
generates decides it without the list (see its README section), and the
result is a FreeGenerationRecord: the fields of that record (verdict YES,
NO or UNKNOWN, method, members, operations, budget, peak_bytes; generates
True, False or None; ranks None; size None unless the whole closure ended
below Eq(n)). certificate then gives a YES's certificate text, witness=True
a NO's witness text (scripts/check-witness.py checks it), seconds (a number)
and memory (bytes, an int) the budgets. A KeyboardInterrupt stops the
decision.

>>> r = quartex.generates(16, ["1,2|3,4|5,6|7,8|9,10|11,12|13,14|15,16",
...     "2,3|4,5|6,7|8,9|10,11|12,13|14,15", "1,3,5,7,9,11,13,15", "2,4,6,8,10,12,14,16"])
>>> r.verdict, r.method
('YES', 'descent'))");

    m.def("search", &search, py::arg("n"), py::arg("h"), py::arg("threads") = py::none(),
          py::arg("checkpoint") = py::none(), py::arg("progress") = py::none(), py::arg("checkpoint_every") = 60.0,
          py::arg("certificate") = false,
          R"(search(n, h, threads=None, checkpoint=None, progress=None, checkpoint_every=60.0, certificate=False)

Question (b): does Eq(n) have a generating set of four partitions of
height h? h is an int (one SearchRecord is returned), or a sequence of ints
or a string such as "all" or "3,5" (a list of records, one per height, in
the order given). Heights run from 1 to n - 2.

Each record has quartex-batch's fields: n, h, verdict ('YES' or 'NO'),
trial (the place of the set found in the candidate order, or None),
candidates, rejected, set (the four partitions found, or ()), ranks,
seconds, threads, decided_by, audited, audit_disagreements (the audit of
quartex-batch's default share of the rejected candidates, decided again by
the plain closure: one that generates raises RuntimeError, with no
record); record.line('tsv') or line('json') is the line
quartex-batch writes. A YES is checked again by an independent closure
before it is returned.

threads: worker threads (default: one per hardware thread); the answer does
not depend on it.
checkpoint: a file (one height only) kept up to date every checkpoint_every
seconds, at the end and when interrupted, exactly as quartex-batch's
--checkpoint: a search given an existing checkpoint resumes from it and
gives the record of an uninterrupted run. quartex-batch reads the same
files.
progress: a callable progress(fraction, rate), called at most once a
second with the share of the candidates decided (0 to 1) and the
candidates decided per second in this run. An exception it raises stops
the search and reaches the caller.
certificate: when True, each YES record also carries the certificate that
its set generates Eq(n), as for generates(): certificate (the text
quartex-batch search --certificate FILE writes, with the set in the order
of record.set as a to d), certificate_steps and certificate_depth; None
for a NO.

The engine runs without the GIL, so other Python threads go on. Ctrl-C
stops the search within a fraction of a second and raises
KeyboardInterrupt, after the checkpoint has been written.

>>> quartex.search(6, 2).trial
16241)");
}
