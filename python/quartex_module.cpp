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
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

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
#include "quoting.h"
#include "records.h"
#include "set_input.h"
#include "verify.h"

namespace py = pybind11;

// A whole number given to the module (any integer type, numpy's too, but not
// True and False): its value, saturated to the range of int64 so that a
// range check refuses a huge one, and its text for messages, shortened when
// long.
struct WholeNumber {
    std::int64_t value = 0;
    std::string text;
};

namespace pybind11::detail {
template <>
struct type_caster<WholeNumber> {
    PYBIND11_TYPE_CASTER(WholeNumber, const_name("int"));

    bool load(handle source, bool) {
        if (!source || PyBool_Check(source.ptr()) || !PyIndex_Check(source.ptr())) return false;
        const object index = reinterpret_steal<object>(PyNumber_Index(source.ptr()));
        if (!index) {
            PyErr_Clear();
            return false;
        }
        int overflow = 0;
        const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
        if (overflow == 0 && v == -1 && PyErr_Occurred()) {
            PyErr_Clear();
            return false;
        }
        value.value = overflow > 0 ? INT64_MAX : (overflow < 0 ? INT64_MIN : v);
        if (overflow == 0) {
            value.text = std::to_string(v);
            return true;
        }
        // Python refuses to write very long integers in decimal.
        const object text = reinterpret_steal<object>(PyObject_Str(index.ptr()));
        if (!text) {
            PyErr_Clear();
            value.text = std::string(overflow > 0 ? "" : "-") + "an integer of " +
                         std::to_string(index.attr("bit_length")().cast<std::size_t>()) + " bits";
            return true;
        }
        value.text = text.cast<std::string>();
        if (value.text.size() > 40) {
            value.text = value.text.substr(0, 20) + "... (" + std::to_string(value.text.size()) + " digits)";
        }
        return true;
    }

    static handle cast(const WholeNumber& number, return_value_policy, handle) {
        return PyLong_FromLongLong(number.value);
    }
};
}  // namespace pybind11::detail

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

// The n given, or ValueError with quartex-batch's message.
int sizeOf(const WholeNumber& n) {
    if (n.value < kMinN || n.value > kEngineMaxN) {
        throw py::value_error("N: " + n.text + " is outside " + std::to_string(kMinN) + " to " +
                              std::to_string(kEngineMaxN));
    }
    return static_cast<int>(n.value);
}

// ---- Long work off the calling thread -------------------------------------
//
// Every long call (building a list, ordering a layer, a search, the
// independent check, a certificate, a closure of Eq(10) and up) runs on a
// thread of its own while the calling thread waits without the GIL, so that
// other Python threads go on. The calling thread wakes every
// kWatchSeconds and as each phase of the work starts, takes the GIL, lets
// Python run its signal handlers (Ctrl-C raises KeyboardInterrupt there;
// Python runs them on the main thread only) and calls the caller's phase and
// progress callables. An exception from any of them raises the stop flag,
// which the work reads as quartex-batch's work reads the flag of its signal
// handler; the exception is raised once the work has ended.

// How often the waiting thread looks at Python, and how often the progress
// callable is called at most between the starts of phases.
constexpr auto kWatchSeconds = std::chrono::milliseconds(50);
constexpr double kProgressSeconds = 1.0;

// What one call's work and its waiting thread share.
struct Watch {
    // Raised by the waiting thread when Python asked to stop; read by the work.
    std::atomic<bool> stop{false};
    // With the GIL only, on the waiting thread: what stopped the work, and
    // the caller's callables (None for none).
    std::optional<py::error_already_set> error;
    py::object progress = py::none();
    py::object phase = py::none();
    std::chrono::steady_clock::time_point lastReported{};

    // Between the work and the waiting thread, under lock.
    std::mutex lock;
    std::condition_variable wake;
    bool watched = false;        // a waiting thread answers phases (runWatched)
    bool working = false;        // the work has not ended
    bool phasePending = false;   // a phase has started and Python has not yet been told
    std::string phaseName;
    std::int32_t phaseHeight = 0;  // 0 for none
    // The share decided of the height searched: candidates -1 while no layer
    // is known; the rate counts this run's candidates from searchStart to
    // now, or to searchEnd once the search has ended.
    std::int64_t candidates = -1;
    std::int64_t decided = 0;
    std::int64_t resumedAt = 0;
    bool searching = false;
    std::chrono::steady_clock::time_point searchStart{}, searchEnd{};
};

// On the work's thread: the phase starts. Waits until the waiting thread has
// told Python (so that a phase callable sees every phase, in order, before
// its work begins, and a stop it asks for comes before that work).
void startPhase(Watch& w, const char* name, std::int32_t h) {
    std::unique_lock<std::mutex> held(w.lock);
    if (!w.watched) return;
    w.phaseName = name;
    w.phaseHeight = h;
    w.phasePending = true;
    w.wake.notify_all();
    w.wake.wait(held, [&] { return !w.phasePending; });
}

// On the work's thread: the layer searched, its candidates and those decided
// by earlier runs; then the search starts or ends, and how far it has come.
void knowLayer(Watch& w, std::int64_t candidates, std::int64_t resumedAt) {
    std::lock_guard<std::mutex> held(w.lock);
    w.candidates = candidates;
    w.decided = w.resumedAt = resumedAt;
}

void markSearching(Watch& w, bool searching) {
    std::lock_guard<std::mutex> held(w.lock);
    w.searching = searching;
    (searching ? w.searchStart : w.searchEnd) = std::chrono::steady_clock::now();
}

void reportDecided(Watch& w, std::int64_t decided) {
    std::lock_guard<std::mutex> held(w.lock);
    w.decided = decided;
}

// The progress callable's two numbers at now, from the shared state (read
// under the lock).
struct ProgressNumbers {
    double fraction;
    double rate;
};

ProgressNumbers progressNumbers(const Watch& w, std::chrono::steady_clock::time_point now) {
    ProgressNumbers numbers{0.0, 0.0};
    if (w.candidates == 0) numbers.fraction = 1.0;  // nothing to decide
    if (w.candidates > 0) numbers.fraction = static_cast<double>(w.decided) / static_cast<double>(w.candidates);
    if (w.searchStart != std::chrono::steady_clock::time_point{}) {
        const double elapsed = std::chrono::duration<double>((w.searching ? now : w.searchEnd) - w.searchStart).count();
        const std::int64_t thisRun = w.decided > w.resumedAt ? w.decided - w.resumedAt : 0;
        if (elapsed > 0) numbers.rate = static_cast<double>(thisRun) / elapsed;
    }
    return numbers;
}

// With the GIL, on the waiting thread: Python's signal handlers, then the
// phase callable when a phase has started (name not null) and the progress
// callable at the start of a phase and when due. The first exception is
// kept and raises the stop flag; later signals while the work stops are the
// same request and are dropped.
void visitPython(Watch& w, const std::string* name, std::int32_t h, ProgressNumbers numbers) {
    if (PyErr_CheckSignals() != 0) {
        if (w.error) {
            PyErr_Clear();
        } else {
            w.error.emplace();
            w.stop.store(true);
        }
        return;
    }
    if (w.error) return;
    const auto now = std::chrono::steady_clock::now();
    try {
        if (name != nullptr && !w.phase.is_none()) w.phase(*name, h > 0 ? py::object(py::int_(h)) : py::none());
        const bool due = name != nullptr || std::chrono::duration<double>(now - w.lastReported).count() >= kProgressSeconds;
        if (!w.progress.is_none() && due) {
            w.lastReported = now;
            w.progress(numbers.fraction, numbers.rate);
        }
    } catch (py::error_already_set& e) {
        w.error.emplace(std::move(e));
        w.stop.store(true);
    }
}

// Runs work on a thread of its own and waits for it as described above.
// Called with the GIL, which it holds again when it returns; work must not
// touch Python. An exception thrown by work is thrown here; what stopped the
// work is left in w.error for the caller to raise.
void runWatched(Watch& w, const std::function<void()>& work) {
    std::exception_ptr failure;
    std::exception_ptr visitFailure;  // a fault of this module while it visited Python
    {
        py::gil_scoped_release release;
        std::unique_lock<std::mutex> held(w.lock);
        w.watched = true;
        w.working = true;
        held.unlock();
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> done(w.lock);
            w.working = false;
            w.wake.notify_all();
        });
        held.lock();
        while (w.working) {
            w.wake.wait_for(held, kWatchSeconds, [&] { return !w.working || w.phasePending; });
            if (!w.working) break;
            const bool phase = w.phasePending;
            const std::string name = w.phaseName;
            const std::int32_t h = w.phaseHeight;
            const ProgressNumbers numbers = progressNumbers(w, std::chrono::steady_clock::now());
            held.unlock();
            try {
                py::gil_scoped_acquire acquire;
                visitPython(w, phase ? &name : nullptr, h, numbers);
            } catch (...) {
                // The work must still end before this returns: it is
                // stopped, and the fault thrown after it.
                if (!visitFailure) visitFailure = std::current_exception();
                w.stop.store(true);
            }
            held.lock();
            if (phase) {
                w.phasePending = false;
                w.wake.notify_all();
            }
        }
        w.watched = false;
        held.unlock();
        worker.join();
    }
    if (visitFailure) std::rethrow_exception(visitFailure);
    if (failure) std::rethrow_exception(failure);
}

// Raises what stopped the work, when something did.
void raiseIfStopped(Watch& w) {
    if (!w.error) return;
    py::error_already_set error = std::move(*w.error);
    w.error.reset();
    throw error;
}

// The Lattice of n: the cached one, or a new one that replaces it, built
// under watch (phase "list"). Reads and writes the session's cache; called
// with the GIL, which it lets go while it waits and builds. When Python
// asks to stop during the build, it raises that request (a lattice built
// whole is kept for the next call), or with raiseStop false leaves it in the
// watch and returns null unless the lattice was built whole.
LatticeHandle latticeFor(int n, Watch& watch, bool raiseStop = true) {
    checkSize(n);
    Cache& cache = sessionCache();
    {
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> lock(cache.cacheLock);
        if (cache.last && cache.last->list.n == n) return cache.last;
    }
    LatticeHandle built;
    runWatched(watch, [&] {
        // The phase is told before the cache's lock is taken: a phase
        // callable may itself ask for a lattice.
        startPhase(watch, "list", 0);
        std::lock_guard<std::mutex> lock(cache.cacheLock);
        if (cache.last && cache.last->list.n == n) {
            built = cache.last;  // another thread built it meanwhile
            return;
        }
        // The old lattice goes first, so that the two are never both held by
        // the cache (at n = 11 one takes a few hundred megabytes, at n = 12
        // about a gigabyte).
        cache.last.reset();
        auto fresh = std::make_shared<Lattice>();
        std::string fault;
        if (!buildBatchList(n, fresh->list, fault)) {
            if (watch.stop.load()) return;  // stopped, not faulty
            throw std::runtime_error("internal error: the list of {1,...," + std::to_string(n) +
                                     "} built in memory fails its check: " + fault);
        }
        prepareClosure(fresh->closure, fresh->list.lattice);
        cache.last = fresh;
        built = fresh;
    });
    if (raiseStop) raiseIfStopped(watch);
    return built;
}

// The same for the calls that take no callables: only Ctrl-C is watched.
LatticeHandle latticeFor(int n) {
    Watch watch;
    return latticeFor(n, watch);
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
        throw py::value_error(quotedInput(text) + " is not a partition of {1,...," + std::to_string(n) + "}: element " +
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
    const std::string text = partitionText(given, lattice.list.n);
    if (!parseListedPartition(lattice.list, text, "", word, rank, message)) {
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
// keeps its own scratch); writes certificate. Runs on any thread, without
// the GIL. The ranks have been found to generate Eq(n), so a failure is an
// internal error, and then no answer is given.
void buildCertificate(const BatchList& list, const Rank* ranks, PyCertificate& certificate) {
    if (!certificateOf(list, ranks, certificate.text, certificate.steps, certificate.depth)) {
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
    throw py::value_error("--format: " + quotedInput(name) + " is not tsv or json");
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
PartitionIterator partitionsOf(const WholeNumber& size, const std::optional<WholeNumber>& height) {
    const int n = sizeOf(size);
    if (height && (height->value < 0 || height->value > n - 1)) {
        throw py::value_error("height " + height->text + " is not a height of n = " + std::to_string(n) + " (0 to " +
                              std::to_string(n - 1) + ")");
    }
    LatticeHandle lattice = latticeFor(n);
    const int h = height ? static_cast<int>(height->value) : -1;
    const std::int64_t count = height ? stirling2(n, n - h) : lattice->list.count;
    return PartitionIterator{lattice, 1, h, count};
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
Rank checkedRank(const Lattice& lattice, const WholeNumber& rank) {
    if (rank.value < 1 || rank.value > lattice.list.count) {
        throw py::value_error("rank " + rank.text + " is not a rank of n = " + std::to_string(lattice.list.n) +
                              " (1 to " + std::to_string(lattice.list.count) + ")");
    }
    return static_cast<Rank>(rank.value);
}

int heightOf(const py::handle& given) {
    // Singletons add nothing to the height (the number of elements less the
    // number of blocks), so the largest base set reads any partition.
    WideWord word;
    std::string reason;
    const std::string text = partitionText(given, kEngineMaxN);
    if (!parseBatchPartition(text, kEngineMaxN, word, reason)) {
        throw py::value_error(quotedInput(text) + " is not a partition of {1,...," + std::to_string(kEngineMaxN) +
                              "}: " + reason);
    }
    int blocks = 0;
    for (int p = 0; p < kEngineWordLength && word.at[p] != 0; ++p) blocks += word.at[p] == 1;
    return kEngineMaxN - blocks;
}

// ---- Question (a) -------------------------------------------------------

// The lists from which a closure of Eq(n) or a certificate is run off the
// calling thread (n = 10 and up): below, the call is over in milliseconds,
// and a thread of its own would cost more than it.
constexpr Rank kWatchedFrom = 100000;

// generates(n, set, certificate): the record of question (a), closed on the
// Lattice's closure (under its lock, without the GIL, stopped by Ctrl-C);
// with the certificate of a generating set when asked.
PyGenerationRecord generates(const WholeNumber& size, const py::handle& set, bool certificate) {
    const int n = sizeOf(size);
    const LatticeHandle lattice = latticeFor(n);
    const ParsedSet parsed = parseFour(*lattice, set);
    PyGenerationRecord result{GenerationRecord{}, py::tuple(), PyCertificate{}};
    GenerationRecord& record = result.record;
    record.n = n;
    for (int q = 0; q < 4; ++q) {
        record.set[q] = parsed.set[q];
        record.ranks[q] = parsed.ranks[q];
    }
    Watch watch;
    const auto answer = [&] {
        // Only the stop flag abandons this closure, as in quartex-batch.
        const std::atomic<std::int64_t> noTaskFound{INT64_MAX};
        const AbandonRequest request{&noTaskFound, 0, &watch.stop};
        std::lock_guard<std::mutex> lock(lattice->closureLock);
        const auto start = std::chrono::steady_clock::now();
        record.size = sublatticeSize(lattice->closure, lattice->list.lattice, parsed.ranks, 4, &request);
        record.seconds = secondsSince(start);
        if (record.size < 0) return;
        record.generates = record.size == lattice->list.count;
        if (certificate && record.generates) buildCertificate(lattice->list, parsed.ranks, result.certificate);
    };
    if (lattice->list.count >= kWatchedFrom) {
        runWatched(watch, answer);
    } else {
        py::gil_scoped_release release;
        answer();
    }
    raiseIfStopped(watch);
    py::tuple members(4);
    for (int q = 0; q < 4; ++q) members[static_cast<std::size_t>(q)] = partitionOfRank(*lattice, parsed.ranks[q]);
    result.set = members;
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

// One height's search as quartex-batch's searchOneHeight runs it, on the
// work's thread: the layer, the checkpoint read and fitted, the search, the
// audit, the independent check of a found set, the certificate, the
// checkpoint of the end; then the calling thread makes the answer.
struct HeightRun {
    // Given.
    const BatchList* list = nullptr;
    std::int32_t h = 0;
    int threads = 1;
    std::string checkpointPath;  // "" for none
    double checkpointEvery = 60.0;
    bool certificate = false;
    Watch* watch = nullptr;
    // The run.
    EngineLayer layer;
    SearchRecord record{};
    Checkpoint checkpoint{};  // the state as far as committed
    Progress progress{};      // counts the decided candidates (style none: it shows nothing)
    AuditRun audit{};         // the rejected candidates of this run decided again (audit.h)
    double earlierSeconds = 0.0;      // search time of the runs before this one
    std::int64_t earlierAudited = 0;  // audited by the runs before this one
    std::chrono::steady_clock::time_point start, lastWritten;
    // For the calling thread.
    std::string refusal;            // a refused checkpoint: ValueError
    std::string internalError;      // no answer: RuntimeError
    std::string checkpointWarning;  // the last write of the checkpoint that failed
    PyCertificate certificateOut;
};

// Writes the checkpoint with the given search time of all runs; a failure is
// kept for a warning and the search goes on (the previous checkpoint stays
// whole).
void saveCheckpoint(HeightRun& run, double seconds) {
    run.checkpoint.seconds = seconds;
    std::string error;
    if (!writeCheckpointFile(run.checkpointPath, run.checkpoint, error)) run.checkpointWarning = error;
    run.lastWritten = std::chrono::steady_clock::now();
}

// The engine's commit callback, on the work's thread: candidates decided in
// order feed the audit, the progress, the checkpoint at its interval, and
// the share the waiting thread reports.
void onSearchCommit(void* context, std::int64_t rejects, SearchPoint next, const DecidedBy& by) {
    HeightRun& run = *static_cast<HeightRun*>(context);
    // As quartex-batch: a range whose audit the stop cut short is not taken.
    if (!auditRejected(run.audit, rejects, &run.watch->stop)) return;
    run.checkpoint.audited = run.earlierAudited + run.audit.audited;
    advanceProgress(run.progress, rejects, by);
    run.checkpoint.rejected += rejects;
    addDecided(run.checkpoint.decidedBy, by);
    run.checkpoint.point = next;
    if (!run.checkpointPath.empty() && pointHoldsRejected(run.checkpoint, run.layer) &&
        secondsSince(run.lastWritten) >= run.checkpointEvery) {
        saveCheckpoint(run, run.earlierSeconds + secondsSince(run.start));
    }
    reportDecided(*run.watch, run.progress.decided);
}

// The work of one height (HeightRun), without the GIL. A refused checkpoint
// and an internal error end it with their message set; a stop requested by
// Python ends the search as quartex-batch's stop flag does, with the
// INTERRUPTED record and the checkpoint of the point reached.
void runHeight(HeightRun& run) {
    const BatchList& list = *run.list;
    Watch& watch = *run.watch;
    const std::int32_t h = run.h;
    SearchRecord& record = run.record;
    startPhase(watch, "layer", h);
    orderLayer(list.lattice, h, run.layer);
    const EngineLayer& layer = run.layer;
    record.n = list.n;
    record.h = h;
    record.candidates = layerCandidates(layer.L, layer.R);
    record.threads = run.threads;
    run.audit = startAudit(list, layer, AuditRule{false, 0.0}, 0);  // none until the search starts
    run.checkpoint = Checkpoint{list.n, h, layerChecksum(list, h, layer), SearchPoint{1, 2, 3}, 0, false,
                                {0, 0, 0, 0}, 0.0, DecidedBy{}};
    run.checkpoint.auditKept = true;
    Checkpoint saved{};
    saved.audit = defaultAuditRule(list.n);  // a checkpoint's rule replaces it
    if (!run.checkpointPath.empty()) {
        const CheckpointFile file = readSearchCheckpoint(run.checkpointPath, list, h, layer, saved, run.refusal);
        if (file == CheckpointFile::refused) return;
        if (file == CheckpointFile::read) {
            run.earlierSeconds = saved.seconds;
            run.earlierAudited = saved.audited;
        }
    }
    run.checkpoint.audit = saved.audit;
    const bool finished = checkpointFinished(saved, layer);
    startProgress(run.progress, ProgressStyle::none, list.n, h, record.candidates, saved.rejected);
    knowLayer(watch, record.candidates, saved.rejected);
    run.start = run.lastWritten = std::chrono::steady_clock::now();
    SearchOutcome outcome{};
    if (saved.found) {
        // The earlier run found the set; only its record remains to be given.
        outcome = SearchOutcome{SearchVerdict::found, {0, 0, 0, 0}, saved.rejected, 0, saved.point, saved.decidedBy};
        for (int q = 0; q < 4; ++q) outcome.position[q] = saved.position[q];
    } else {
        startPhase(watch, "search", h);
        const SearchPoint start = saved.point.i > 0 ? saved.point : SearchPoint{1, 2, 3};
        // As quartex-batch: the default audit of n, or the checkpoint's, of
        // this run's candidates.
        run.audit = startAudit(list, layer, saved.audit, candidatesBefore(layer, start));
        SearchRequest request{h, run.threads, &watch.stop, onSearchCommit, &run, start, &list.lattice, &layer};
        request.before = &saved.decidedBy;
        markSearching(watch, true);
        outcome = runSearchEngine(request);
        markSearching(watch, false);
    }
    // One reading of the clock for the record and the checkpoint, so that
    // the two agree; the independent check below is not search time. A
    // finished checkpoint gives its own seconds.
    record.seconds = finished ? saved.seconds : run.earlierSeconds + secondsSince(run.start);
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
        const std::int32_t* r = run.audit.firstRanks;
        run.internalError = "internal error: the audit of n = " + std::to_string(list.n) + " h = " +
                            std::to_string(h) + " found " + std::to_string(run.audit.disagreements) + " of " +
                            std::to_string(run.audit.audited) +
                            " rejected candidates decided again that generate Eq(" + std::to_string(list.n) +
                            ") when closed independently "
                            "(the first: trial " + std::to_string(run.audit.firstIndex + 1) + ", ranks " +
                            std::to_string(r[0]) + "," + std::to_string(r[1]) + "," + std::to_string(r[2]) + "," +
                            std::to_string(r[3]) + "); no answer is given";
        return;
    }
    record.audited = run.earlierAudited + run.audit.audited;
    record.auditDisagreements = run.audit.disagreements;
    switch (outcome.verdict) {
        case SearchVerdict::found: {
            record.trial = record.rejected + 1;
            record.members = 4;
            WideWord found[4];
            for (int q = 0; q < 4; ++q) {
                record.ranks[q] = layer.ranks[static_cast<std::size_t>(outcome.position[q])];
                found[q] = list.words[static_cast<std::size_t>(record.ranks[q])];
                record.set[q] = formatPartition(found[q]);
            }
            // A YES goes into papers: the set is closed again, independently
            // of the engine, before it is reported. A stop during the check
            // keeps the set and its trial, not yet checked, in the record and
            // the checkpoint, as quartex-batch does.
            startPhase(watch, "check", h);
            const CheckOutcome check = checkGeneration(found, 4, list.n, &watch.stop);
            if (check == CheckOutcome::fails && saved.found) {
                run.refusal = "checkpoint " + shownInput(run.checkpointPath) +
                              " is damaged (its generating set does not generate Eq(" + std::to_string(list.n) +
                              ") when closed independently); it is left as it is";
                return;
            }
            if (check == CheckOutcome::fails) {
                run.internalError = "internal error: the set found for n = " + std::to_string(list.n) + " h = " +
                                    std::to_string(h) + " (ranks " + std::to_string(record.ranks[0]) + "," +
                                    std::to_string(record.ranks[1]) + "," + std::to_string(record.ranks[2]) + "," +
                                    std::to_string(record.ranks[3]) +
                                    ") does not generate Eq(n) when closed independently; no answer is given";
                return;
            }
            record.verdict = check == CheckOutcome::generates ? "YES" : "INTERRUPTED";
            // A certificate only for a checked set: an unchecked one is no answer.
            if (check == CheckOutcome::generates && run.certificate) {
                startPhase(watch, "certificate", h);
                buildCertificate(list, record.ranks, run.certificateOut);
            }
            break;
        }
        case SearchVerdict::none:
            record.verdict = "NO";
            break;
        case SearchVerdict::stopped:
            record.verdict = "INTERRUPTED";
            break;
        case SearchVerdict::badStart:
            run.internalError = "internal error: the search refused its start";
            return;
    }
    settleCheckpoint(run.checkpoint, outcome, layer, record.audited);
    if (!run.checkpointPath.empty() && !finished) saveCheckpoint(run, record.seconds);
}

// Question (b) for one height under watch: the work on its own thread, then
// the answer, with the GIL. A stop requested by Python is left in the watch
// for the caller, which raises it with the records.
PySearchRecord searchOneHeight(const LatticeHandle& lattice, std::int32_t h, int threads,
                               const std::string& checkpointPath, double checkpointEvery, bool certificate,
                               Watch& watch) {
    HeightRun run;
    run.list = &lattice->list;
    run.h = h;
    run.threads = threads;
    run.checkpointPath = checkpointPath;
    run.checkpointEvery = checkpointEvery;
    run.certificate = certificate;
    run.watch = &watch;
    runWatched(watch, [&] { runHeight(run); });
    if (!run.refusal.empty()) throw py::value_error(run.refusal);
    if (!run.internalError.empty()) throw std::runtime_error(run.internalError);
    if (!run.checkpointWarning.empty()) {
        const std::string warning = "the checkpoint was not written: " + run.checkpointWarning;
        if (PyErr_WarnEx(PyExc_RuntimeWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
    }
    PySearchRecord result{run.record, py::tuple(), run.certificateOut};
    if (run.record.members == 4) {
        py::tuple members(4);
        for (int q = 0; q < 4; ++q) {
            members[static_cast<std::size_t>(q)] = partitionOfRank(*lattice, run.record.ranks[q]);
        }
        result.set = members;
    }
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

// The lock of a checkpoint for one call of search(), released when the call
// ends (quartex-batch holds its lock until it exits).
struct HeldCheckpointLock {
    int fd = -1;
    HeldCheckpointLock() = default;
    HeldCheckpointLock(const HeldCheckpointLock&) = delete;
    HeldCheckpointLock& operator=(const HeldCheckpointLock&) = delete;
    ~HeldCheckpointLock() {
        if (fd >= 0) close(fd);
    }
};

// Raises what stopped a search, with the records given so far on the
// exception: records (a list, the last one the record of the height
// stopped, INTERRUPTED or, when the stop came too late to stop it, decided)
// and record (that last one, or None when no height was reached).
[[noreturn]] void raiseStopped(Watch& watch, const py::list& records) {
    py::error_already_set error = std::move(*watch.error);
    watch.error.reset();
    const py::object& value = error.value();
    if (value) {
        // An exception that takes no attributes is raised as it is.
        if (PyObject_SetAttrString(value.ptr(), "records", records.ptr()) != 0 ||
            PyObject_SetAttrString(value.ptr(), "record",
                                   records.empty() ? Py_None : py::object(records[records.size() - 1]).ptr()) != 0) {
            PyErr_Clear();
        }
    }
    throw error;
}

// search(n, h, ...): checks every argument and takes the checkpoint's lock
// before the first search, then searches the heights in turn on the Lattice
// of n; one record for an int h, else a list.
py::object search(const WholeNumber& size, const py::object& heights, const std::optional<WholeNumber>& threads,
                  const py::object& checkpoint, const py::object& progress, std::optional<double> checkpointEvery,
                  bool certificate, const py::object& phase) {
    const int n = sizeOf(size);
    bool single = false;
    const std::vector<std::int32_t> asked = heightsOf(n, heights, single);
    if (threads && (threads->value < 1 || threads->value > 1024)) {
        throw py::value_error("--threads: " + threads->text + " is outside 1 to 1024");
    }
    const int threadCount = threads ? static_cast<int>(threads->value)
                                    : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    std::string path;
    if (!checkpoint.is_none()) {
        path = py::module_::import("os").attr("fspath")(checkpoint).cast<std::string>();
        if (path.empty()) throw py::value_error("--checkpoint: \"\" is not a file name (an unset shell variable?)");
    }
    // quartex-batch's checks of --checkpoint and --checkpoint-every, in its order.
    if (checkpointEvery) {
        if (path.empty()) throw py::value_error("--checkpoint-every needs --checkpoint FILE (it says how often FILE is written)");
        if (!(*checkpointEvery >= 0.01 && *checkpointEvery <= 1e9)) {
            throw py::value_error("--checkpoint-every: " + py::str(py::float_(*checkpointEvery)).cast<std::string>() +
                                  " is outside 0.01 to 1e9 seconds");
        }
    }
    if (!path.empty() && asked.size() != 1) {
        throw py::value_error("--checkpoint keeps the state of one search: give one height");
    }
    if (!progress.is_none() && !PyCallable_Check(progress.ptr())) throw py::type_error("progress must be callable");
    if (!phase.is_none() && !PyCallable_Check(phase.ptr())) throw py::type_error("phase must be callable");
    // As quartex-batch: the lock first, so that a second run on the same
    // checkpoint, or a folder that cannot hold it, is refused before the
    // list is built and the search started.
    HeldCheckpointLock held;
    if (!path.empty()) {
        std::string fault;
        {
            py::gil_scoped_release release;
            fault = checkpointLockFault(path, held.fd);
        }
        if (!fault.empty()) throw py::value_error(fault);
    }
    Watch watch;
    watch.progress = progress;
    watch.phase = phase;
    py::list records;
    const LatticeHandle lattice = latticeFor(n, watch, false);
    if (watch.error) raiseStopped(watch, records);
    for (const std::int32_t h : asked) {
        records.append(py::cast(
            searchOneHeight(lattice, h, threadCount, path, checkpointEvery ? *checkpointEvery : 60.0, certificate, watch)));
        if (watch.error) raiseStopped(watch, records);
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
                               "'YES', 'NO', or 'INTERRUPTED' (never returned: an interruption raises, with the record)")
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
        "rank", [](const WholeNumber& n, const py::object& p) { return rankOf(*latticeFor(sizeOf(n)), p); }, py::arg("n"), py::arg("p"),
        R"(rank(n, p) -> int

The rank of the partition p of {1,...,n}: its place in the list order,
counted from 1 (the line of n.txt that holds it).

>>> quartex.rank(4, [[1, 2], [3, 4]])
7)");

    m.def(
        "partition",
        [](const WholeNumber& n, const py::object& rankOrPartition) {
            const LatticeHandle lattice = latticeFor(sizeOf(n));
            if (py::isinstance<py::int_>(rankOrPartition) && !py::isinstance<py::bool_>(rankOrPartition)) {
                return partitionOfRank(*lattice, checkedRank(*lattice, rankOrPartition.cast<WholeNumber>()));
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
        [](const WholeNumber& n, const py::object& p, const py::object& q) {
            const LatticeHandle lattice = latticeFor(sizeOf(n));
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
        [](const WholeNumber& n, const py::object& p, const py::object& q) {
            const LatticeHandle lattice = latticeFor(sizeOf(n));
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
        [](const WholeNumber& size, const py::handle& partitions, bool certificate, bool witness,
           const py::object& seconds, const py::object& memory, bool free) -> py::object {
            const bool freePath =
                free || size.value > kEngineMaxN || witness || !seconds.is_none() || !memory.is_none();
            if (!freePath) return py::cast(generates(size, partitions, certificate));
            if (size.value < kFreeMinN || size.value > kFreeMaxN) {
                throw py::value_error("N: " + size.text + " is outside " + std::to_string(kFreeMinN) + " to " +
                                      std::to_string(kFreeMaxN) + " for generates without the list");
            }
            const int n = static_cast<int>(size.value);
            double budget = 0;
            if (!seconds.is_none()) {
                budget = seconds.cast<double>();
                if (!(budget >= 0.001 && budget <= 1e9)) throw py::value_error("seconds is outside 0.001 to 1e9");
            }
            std::int64_t bytes = std::int64_t{4} << 30;
            if (!memory.is_none()) {
                bytes = memory.cast<WholeNumber>().value;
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
          py::arg("checkpoint") = py::none(), py::arg("progress") = py::none(),
          py::arg("checkpoint_every") = py::none(), py::arg("certificate") = false, py::arg("phase") = py::none(),
          R"(search(n, h, threads=None, checkpoint=None, progress=None, checkpoint_every=None, certificate=False, phase=None)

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
seconds (default 60), at the end and when interrupted, exactly as
quartex-batch's --checkpoint and by its procedures: a search given an
existing checkpoint resumes from it and gives the record of an
uninterrupted run; a finished one gives its record again, seconds
included, and is not rewritten. The search holds the checkpoint's lock, as
quartex-batch does: a second run on the same file, from Python or
quartex-batch, is refused at once (ValueError), as is a file in a folder
that cannot be written. quartex-batch reads the same files.
progress: a callable progress(fraction, rate), called as each phase starts
and at most once a second between, with the share of the candidates
decided (0 to 1) and the candidates decided per second in this run.
phase: a callable phase(name, h), called as each phase starts, before its
work: "list" (h None; building the list of Eq(n), when it is not kept from
an earlier call), then for each height "layer", "search" (not for a
finished checkpoint), "check" (the independent check of a set found) and
"certificate".
An exception that progress or phase raises stops the search and reaches
the caller.
certificate: when True, each YES record also carries the certificate that
its set generates Eq(n), as for generates(): certificate (the text
quartex-batch search --certificate FILE writes, with the set in the order
of record.set as a to d), certificate_steps and certificate_depth; None
for a NO.

The work runs on a thread of its own, without the GIL, so other Python
threads go on; the calling thread looks for Ctrl-C every 50 ms. Ctrl-C
stops the search (within a fraction of a second in the search and the
check) and raises KeyboardInterrupt, after the checkpoint has been
written. The exception that stops a search carries records, the records
of the heights reached (the last one that of the height stopped,
INTERRUPTED), and record, that last one (None before the first height): a
stop during the independent check keeps the set found and its trial, not
yet checked, in the record and the checkpoint, as quartex-batch does.

>>> quartex.search(6, 2).trial
16241)");
}
