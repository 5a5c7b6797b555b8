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
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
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
#include "capacity.h"
#include "certificate_file.h"
#include "checkpoint.h"
#include "count_audit.h"
#include "count_checkpoint.h"
#include "draw.h"
#include "engine.h"
#include "engine_lattice.h"
#include "elapsed.h"
#include "fast_closure.h"
#include "height_run.h"
#include "layer_view.h"
#include "free_set.h"
#include "memory_list.h"
#include "partition_text.h"
#include "profile.h"
#include "profile_run.h"
#include "progress.h"
#include "quoting.h"
#include "records.h"
#include "set_input.h"
#include "survey_run.h"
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

// Counts of candidates, trials and sets (wide_count.h) as Python ints,
// exact at any size: n = 13 has counts past 64 bits. Python's int goes
// through its decimal text, the one form both sides read exactly; a count
// is converted once per record or progress report, never per candidate.
template <>
struct type_caster<WideCount> {
    PYBIND11_TYPE_CASTER(WideCount, const_name("int"));

    bool load(handle source, bool) {
        if (!source || PyBool_Check(source.ptr()) || !PyLong_Check(source.ptr())) return false;
        const object text = reinterpret_steal<object>(PyObject_Str(source.ptr()));
        if (!text) {
            PyErr_Clear();
            return false;
        }
        return parseCount(text.cast<std::string>(), value);
    }

    static handle cast(WideCount count, return_value_policy, handle) {
        return PyLong_FromString(formatCount(count).c_str(), nullptr, 10);
    }
};
}  // namespace pybind11::detail

namespace {

// The name of the type of a Python value, for messages.
std::string typeNameOf(const py::handle& given) {
    return py::str(py::type::handle_of(given).attr("__name__")).cast<std::string>();
}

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

// Refuses an n outside the engine's range. Messages name the Python
// parameter ("n=13"), where quartex-batch names its argument ("N: 13").
void checkSize(int n) {
    if (n < kMinN || n > kEngineMaxN) {
        throw py::value_error("n=" + std::to_string(n) + " is outside " + std::to_string(kMinN) + " to " +
                              std::to_string(kEngineMaxN));
    }
}

// The n given, or ValueError naming the parameter n.
int sizeOf(const WholeNumber& n) {
    if (n.value < kMinN || n.value > kEngineMaxN) {
        throw py::value_error("n=" + n.text + " is outside " + std::to_string(kMinN) + " to " +
                              std::to_string(kEngineMaxN));
    }
    return static_cast<int>(n.value);
}

// The thread count given (default: one per hardware thread), or ValueError
// naming the parameter threads.
int threadsOf(const std::optional<WholeNumber>& threads) {
    if (threads && (threads->value < 1 || threads->value > 1024)) {
        throw py::value_error("threads=" + threads->text + " is outside 1 to 1024");
    }
    return threads ? static_cast<int>(threads->value) : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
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
    // progress=True: quartex-batch's progress line on sys.stderr (redrawn
    // in place when it is a terminal, else one line as each search starts
    // and every 30 seconds), or a tqdm bar (the bar, None until a search
    // starts).
    enum class Shown { nothing, line, bar } shown = Shown::nothing;
    bool redrawn = false;
    bool lineOpen = false;  // a redrawn line stands on the terminal
    py::object bar = py::none();
    // tqdm.auto (a notebook widget in a Jupyter kernel) where ipywidgets is
    // installed, else tqdm's text bar: tqdm.auto without ipywidgets would
    // warn and fall back to it anyway.
    std::string barModule = "tqdm";
    std::chrono::steady_clock::time_point lastShown{};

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
    WideCount candidates = -1;
    WideCount decided = 0;
    WideCount resumedAt = 0;
    bool searching = false;
    std::chrono::steady_clock::time_point searchStart{}, searchEnd{};
    // The progress of the height, as quartex-batch's line shows it: the
    // counts from the work, the rate fed by the waiting thread.
    Progress line{};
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
void knowLayer(Watch& w, std::int32_t n, std::int32_t h, WideCount candidates, WideCount resumedAt) {
    std::lock_guard<std::mutex> held(w.lock);
    w.candidates = candidates;
    w.decided = w.resumedAt = resumedAt;
    startProgress(w.line, ProgressStyle::none, n, h, candidates, resumedAt);
    w.line.decided = resumedAt;
    w.searchStart = w.searchEnd = std::chrono::steady_clock::time_point{};
}

void markSearching(Watch& w, bool searching) {
    std::lock_guard<std::mutex> held(w.lock);
    w.searching = searching;
    (searching ? w.searchStart : w.searchEnd) = std::chrono::steady_clock::now();
}

void reportDecided(Watch& w, const Progress& progress) {
    std::lock_guard<std::mutex> held(w.lock);
    w.decided = progress.decided;
    w.line.decided = progress.decided;
    w.line.decidedBy = progress.decidedBy;
}

// The progress callable's two numbers at now, from the shared state (read
// under the lock).
struct ProgressNumbers {
    double fraction;
    double rate;
    Progress line;       // a copy, for the progress line
    double elapsed;      // seconds of this run's search so far
    bool searching;
};

// Reads the shared state and feeds the line's rate estimate (under the lock).
ProgressNumbers progressNumbers(Watch& w, std::chrono::steady_clock::time_point now) {
    ProgressNumbers numbers{0.0, 0.0, Progress{}, 0.0, w.searching};
    if (w.searchStart != std::chrono::steady_clock::time_point{}) {
        numbers.elapsed = std::chrono::duration<double>((w.searching ? now : w.searchEnd) - w.searchStart).count();
        addRateSample(w.line.rate, numbers.elapsed, w.line.decided > w.resumedAt ? w.line.decided - w.resumedAt : 0);
    }
    numbers.line = w.line;
    if (w.candidates == 0) numbers.fraction = 1.0;  // nothing to decide
    if (w.candidates > 0) numbers.fraction = static_cast<double>(w.decided) / static_cast<double>(w.candidates);
    if (w.searchStart != std::chrono::steady_clock::time_point{}) {
        const double elapsed = std::chrono::duration<double>((w.searching ? now : w.searchEnd) - w.searchStart).count();
        const WideCount thisRun = w.decided > w.resumedAt ? w.decided - w.resumedAt : 0;
        if (elapsed > 0) numbers.rate = static_cast<double>(thisRun) / elapsed;
    }
    return numbers;
}

// With the GIL, on the waiting thread: progress=True's line or bar. The
// line is shown as a search or count starts (so that it appears at once,
// not after the first period) and then at quartex-batch's periods: a
// quarter of a second redrawn, 30 seconds otherwise. The bar is made as a
// search starts and moved to the candidates decided.
void showProgress(Watch& w, const std::string* name, const ProgressNumbers& numbers,
                  std::chrono::steady_clock::time_point now) {
    if (w.shown == Watch::Shown::nothing) return;
    const bool starts = name != nullptr && (*name == "search" || *name == "count");
    if (!starts && !numbers.searching) return;
    const double period = w.shown == Watch::Shown::line && !w.redrawn ? 30.0 : 0.25;
    if (!starts && std::chrono::duration<double>(now - w.lastShown).count() < period) return;
    w.lastShown = now;
    const Progress& p = numbers.line;
    if (w.shown == Watch::Shown::bar) {
        if (starts) {
            if (!w.bar.is_none()) w.bar.attr("close")();
            w.bar = py::module_::import(w.barModule.c_str()).attr("tqdm")(
                py::arg("total") = p.candidates, py::arg("initial") = p.decided,
                py::arg("desc") = "n=" + std::to_string(p.n) + " h=" + std::to_string(p.h), py::arg("unit") = " candidates",
                py::arg("unit_scale") = true, py::arg("smoothing") = 0.1);
        } else if (!w.bar.is_none()) {
            w.bar.attr("update")(p.decided - w.bar.attr("n").cast<WideCount>());
        }
        return;
    }
    const py::object err = py::module_::import("sys").attr("stderr");
    if (err.is_none()) return;
    if (w.redrawn) {
        err.attr("write")("\r" + progressLine(p, numbers.elapsed, terminalColumns(STDERR_FILENO)) + "\033[K");
        w.lineOpen = true;
    } else {
        err.attr("write")(progressLine(p, numbers.elapsed, 0) + "\n");
    }
    err.attr("flush")();
}

// With the GIL, after one height's work: the bar brought to its end and
// closed, a redrawn line cleared, so that what follows starts on a clean
// line.
void endShownProgress(Watch& w) {
    if (!w.bar.is_none()) {
        py::object bar = w.bar;
        w.bar = py::none();
        bar.attr("update")(w.line.decided - bar.attr("n").cast<WideCount>());
        bar.attr("close")();
    }
    if (w.lineOpen) {
        w.lineOpen = false;
        const py::object err = py::module_::import("sys").attr("stderr");
        if (!err.is_none()) {
            err.attr("write")("\r\033[K");
            err.attr("flush")();
        }
    }
}

// With the GIL: the callables and the progress asked for. progress is a
// callable, None or False (nothing), True (a tqdm bar in a Jupyter kernel
// where tqdm is installed, else the line), "line" or "bar".
void watchProgress(Watch& w, const py::object& progress, const py::object& phase) {
    if (!phase.is_none() && !PyCallable_Check(phase.ptr())) throw py::type_error("phase must be callable or None");
    w.phase = phase;
    if (progress.is_none() || (py::isinstance<py::bool_>(progress) && !progress.cast<bool>())) return;
    if (PyCallable_Check(progress.ptr())) {
        w.progress = progress;
        return;
    }
    const py::module_ sys = py::module_::import("sys");
    bool bar = false;
    if (py::isinstance<py::bool_>(progress)) {
        // A Jupyter kernel: IPython's shell of this session has a kernel (a
        // terminal IPython's has none; an imported ipykernel is no kernel).
        bool kernel = false;
        const py::object ipython = sys.attr("modules").attr("get")("IPython");
        if (!ipython.is_none() && py::hasattr(ipython, "get_ipython")) {
            const py::object shell = ipython.attr("get_ipython")();
            kernel = !shell.is_none() && py::hasattr(shell, "kernel");
        }
        if (kernel) {
            try {
                py::module_::import("tqdm");
                bar = true;
            } catch (py::error_already_set&) {
                // No tqdm: the line.
            }
        }
    } else if (py::isinstance<py::str>(progress) && (progress.cast<std::string>() == "line" || progress.cast<std::string>() == "bar")) {
        bar = progress.cast<std::string>() == "bar";
        if (bar) py::module_::import("tqdm");  // ImportError without tqdm
    } else {
        throw py::type_error("progress: a callable progress(fraction, rate), True, \"line\", \"bar\" or None, not " +
                             typeNameOf(progress));
    }
    w.shown = bar ? Watch::Shown::bar : Watch::Shown::line;
    if (bar) {
        try {
            py::module_::import("ipywidgets");
            w.barModule = "tqdm.auto";
        } catch (py::error_already_set&) {
            w.barModule = "tqdm";
        }
    }
    if (!bar) {
        const py::object err = sys.attr("stderr");
        try {
            w.redrawn = !err.is_none() && py::hasattr(err, "isatty") && err.attr("isatty")().cast<bool>();
        } catch (py::error_already_set&) {
            w.redrawn = false;
        }
    }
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
        showProgress(w, name, numbers, now);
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

// The text quartex-batch reads for a partition given in Python, whose
// parameter is called name in messages ("p", "partitions[2]"): a string as
// it is; a collection of blocks in the list files' syntax ("1 2 0 3 0").
// The collection is a sequence (list, tuple) or a set (set, frozenset) of
// blocks, each block a sequence or a set of whole numbers; blocks and
// elements may stand in any order and singletons may be left out, so
// [{1, 3}, {2, 5}], [[1, 3], [2, 5]] and {frozenset({1, 3}), frozenset({2,
// 5})} are one partition. No blocks at all is the partition of singletons.
// Elements below 1 are refused here, since 0 and -1 are that syntax's
// markers; every other fault is found by the one parser.
// True for what may hold blocks or elements: a sequence or a set, but not
// a string, bytes or bytearray (whose items are characters or bytes).
bool isCollection(const py::handle& given) {
    if (py::isinstance<py::str>(given) || py::isinstance<py::bytes>(given) || PyByteArray_Check(given.ptr())) return false;
    return PyAnySet_Check(given.ptr()) || py::isinstance<py::sequence>(given);
}

std::string partitionText(const py::handle& given, int n, const std::string& name) {
    if (py::isinstance<py::str>(given)) return given.cast<std::string>();
    const std::string shape =
        name + ": a partition is a string (\"12|34\", \"1 2 0 3 4 0\") or a sequence or set of blocks, each a "
               "sequence or set of whole numbers ([[1, 2], [3, 4]], [{1, 2}, {3, 4}]), not ";
    if (!isCollection(given)) throw py::type_error(shape + typeNameOf(given));
    std::string text;
    std::string below;  // the first element below 1, if any
    std::size_t blocks = 0;
    for (const py::handle block : given) {
        if (!isCollection(block)) throw py::type_error(shape + typeNameOf(given) + " with a block of type " + typeNameOf(block));
        for (const py::handle element : block) {
            // Any integer type (numpy's too), but not True and False.
            if (!PyIndex_Check(element.ptr()) || py::isinstance<py::bool_>(element)) {
                throw py::type_error(shape + "a block with an element of type " + typeNameOf(element));
            }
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
        throw py::value_error(name + ": " + quotedInput(text) + " is not a partition of {1,...," + std::to_string(n) +
                              "}: element " + below + " is not in {1,...," + std::to_string(n) + "}");
    }
    if (blocks == 0) return "1";
    text.pop_back();
    return text;
}

// The word and rank of a partition given in Python; ValueError with
// quartex-batch's message, after the parameter's name, when it is not a
// partition of {1,...,n}.
Rank rankOf(const Lattice& lattice, const py::handle& given, const std::string& name, WideWord& word) {
    std::string message;
    Rank rank = 0;
    const std::string text = partitionText(given, lattice.list.n, name);
    if (!parseListedPartition(lattice.list, text, name + ": ", word, rank, message)) {
        throw py::value_error(message);
    }
    return rank;
}

// The same without the word.
Rank rankOf(const Lattice& lattice, const py::handle& given, const std::string& name) {
    WideWord word;
    return rankOf(lattice, given, name, word);
}

// The canonical word of a partition of {1,...,n} given in Python, read by
// quartex-batch's parser without a list (draw() takes any n of the engine's
// range, and needs no lattice); ValueError as rankOf.
WideWord wordOf(const py::handle& given, int n, const std::string& name) {
    WideWord word;
    std::string reason;
    const std::string text = partitionText(given, n, name);
    if (!parseBatchPartition(text, n, word, reason)) {
        throw py::value_error(name + ": " + quotedInput(text) + " is not a partition of {1,...," + std::to_string(n) +
                              "}: " + reason);
    }
    return word;
}

// The partitions given as a collection of partitions (a sequence, not a
// string): their objects, in order; TypeError naming the parameter.
std::vector<py::handle> partitionsGiven(const py::handle& given, const std::string& name) {
    if (py::isinstance<py::str>(given) || !py::isinstance<py::sequence>(given)) {
        throw py::type_error(name + ": a sequence of four partitions, not " + typeNameOf(given));
    }
    std::vector<py::handle> out;
    for (const py::handle p : given) out.push_back(p);
    return out;
}

// The ranks and texts of four different partitions, or ValueError with
// quartex-batch's message.
// Each partition is read on its own first, so that a refusal names the one
// at fault ("partitions[2]: ..."); then by quartex-batch's parseSet, whose
// one remaining refusal is two equal partitions.
ParsedSet parseFour(const Lattice& lattice, const py::handle& given, const std::string& name) {
    const std::vector<py::handle> items = partitionsGiven(given, name);
    if (items.size() != 4) {
        throw py::value_error(name + ": four partitions, not " + std::to_string(items.size()));
    }
    std::vector<std::string> texts;
    Rank ranks[4];
    for (std::size_t q = 0; q < 4; ++q) {
        const std::string at = name + "[" + std::to_string(q) + "]";
        texts.push_back(partitionText(items[q], lattice.list.n, at));
        ranks[q] = rankOf(lattice, py::str(texts.back()), at);
    }
    ParsedSet parsed;
    std::string message;
    if (!parseSet(lattice.list, texts.data(), "", parsed, message)) {
        std::string which;
        for (int q = 0; q < 4 && which.empty(); ++q) {
            for (int p = 0; p < q && which.empty(); ++p) {
                if (ranks[p] == ranks[q]) which = name + "[" + std::to_string(p) + "] and " + name + "[" + std::to_string(q) + "]: ";
            }
        }
        throw py::value_error(which + message);
    }
    return parsed;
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
    throw py::value_error("format=" + quotedInput(name) + " is not tsv or json");
}

// The notation named (notation="list" or "blocks"), or ValueError.
Notation notationOf(const std::string& name) {
    Notation notation = Notation::list;
    if (!notationNamed(name, notation)) throw py::value_error("notation=" + quotedInput(name) + " is not list or blocks");
    return notation;
}

// ranks[0..count) as a tuple.
py::tuple ranksTuple(const std::int32_t* ranks, int count) {
    py::tuple t(static_cast<std::size_t>(count));
    for (int q = 0; q < count; ++q) t[static_cast<std::size_t>(q)] = py::int_(ranks[q]);
    return t;
}

// ---- Records as Python values -------------------------------------------
//
// The records are frozen dataclasses made when the module is loaded
// (dataclasses.make_dataclass), with the fields of quartex-batch's records
// in their order, so that dataclasses.asdict, equality, hashing, pickling
// and copying work as for any dataclass, and help() shows each field's
// type. A field that holds a dict (decided_by) is compared but not hashed.
// Added to each: line(format) (the line quartex-batch writes, made again
// from the fields by records.h, so a record read back from a pickle gives
// it too), keys() and [name] (so that dict(record) works), and a repr that
// shows partitions in block notation.

// The classes, made once by defineRecordClasses; never released (a module
// is not unloaded).
struct RecordClasses {
    py::handle search, generation, count, free;
    py::handle survey;
};

RecordClasses& recordClasses() {
    static RecordClasses classes;
    return classes;
}

// The fields whose values are partitions or tuples of them, shown in block
// notation by the repr.
bool holdsPartitions(const std::string& field) { return field == "set" || field == "first"; }

// A partition tuple of {1,...,n} in quartex-batch's block notation
// (formatBlockNotation: "12|34|56|789", commas from n = 10 on, singletons
// left out, "1" for the bottom), which every call reads back.
std::string blockNotation(const py::handle& partition, int n) {
    if (n <= kEngineMaxN) return formatBlockNotation(wordOf(partition, n, "set"));
    // Past the words of the list (a record of the list-free path): the same
    // notation written from the blocks themselves, which a record holds by
    // least element with their elements ascending.
    std::string out;
    for (const py::handle block : partition) {
        if (py::len(block) < 2) continue;
        if (!out.empty()) out += "|";
        bool first = true;
        for (const py::handle x : block) {
            out += (first ? "" : ",") + std::to_string(x.cast<int>());
            first = false;
        }
    }
    return out.empty() ? "1" : out;
}

// The repr of a record: ClassName(field=value, ...) in field order, with
// partitions in block notation and a certificate by its length.
std::string recordRepr(const py::object& self) {
    const py::object fields = py::module_::import("dataclasses").attr("fields")(self);
    const int n = self.attr("n").cast<int>();
    std::string out = py::str(py::type::handle_of(self).attr("__name__")).cast<std::string>() + "(";
    bool first = true;
    for (const py::handle field : fields) {
        const std::string name = field.attr("name").cast<std::string>();
        const py::object value = self.attr(name.c_str());
        out += (first ? "" : ", ") + name + "=";
        first = false;
        if (holdsPartitions(name)) {
            out += "(";
            bool firstMember = true;
            for (const py::handle p : value) {
                out += (firstMember ? "" : ", ") + blockNotation(p, n);
                firstMember = false;
            }
            out += ")";
        } else if (name == "certificate" && !value.is_none()) {
            out += "<" + std::to_string(py::len(value)) + " characters>";
        } else {
            out += py::repr(value).cast<std::string>();
        }
    }
    return out + ")";
}

// The members of a record's set in quartex-batch's syntax, with their
// count, from a tuple of partitions of {1,...,n}.
int setTexts(const py::handle& set, int n, std::string* texts) {
    int members = 0;
    for (const py::handle p : set) {
        if (members == 4) throw py::value_error("set: more than four partitions");
        texts[members] = formatPartition(wordOf(p, n, "set"));
        ++members;
    }
    return members;
}

int ranksInto(const py::handle& ranks, std::int32_t* into) {
    int q = 0;
    for (const py::handle r : ranks) {
        if (q == 4) throw py::value_error("ranks: more than four");
        into[q++] = r.cast<std::int32_t>();
    }
    return q;
}

// The C string of a verdict or status, for the records of records.h.
const char* knownWord(const std::string& word) {
    for (const char* known : {"YES", "NO", "INTERRUPTED", "COMPLETE"}) {
        if (word == known) return known;
    }
    throw py::value_error(quotedInput(word) + " is not a verdict or status of a record");
}

// The shape's fields of a record read back from the Python ones (records.h,
// ShapeFields): heights None is a record of one height without a
// constraint, which writes none of them; a count's record has heights
// alone. heights is a tuple of four heights or "all" (the total of
// count(all=True)); contains a partition or None.
ShapeFields shapeFieldsOf(const py::object& r, int n, bool countRecord) {
    ShapeFields shape;
    const py::object heights = r.attr("heights");
    if (heights.is_none()) return shape;
    shape.asked = true;
    if (py::isinstance<py::str>(heights)) {
        shape.heights = heights.cast<std::string>();
        if (shape.heights != "all") throw py::value_error("heights: four heights or \"all\"");
    } else {
        for (const py::handle h : heights) {
            shape.heights += (shape.heights.empty() ? "" : ",") + std::to_string(h.cast<std::int32_t>());
        }
    }
    if (countRecord) return shape;
    shape.constraint = r.attr("constraint").cast<std::string>();
    const py::object contains = r.attr("contains");
    if (!contains.is_none()) shape.contains = formatPartition(wordOf(contains, n, "contains"));
    shape.candidatesFiltered = r.attr("candidates_filtered").cast<bool>();
    return shape;
}

// quartex-batch's records from the Python ones: the fields read back, the
// certificate's fields left out (as without --certificate).
SearchRecord searchRecordOf(const py::object& r) {
    SearchRecord out{};
    out.n = r.attr("n").cast<std::int32_t>();
    out.h = r.attr("h").cast<std::int32_t>();
    out.verdict = knownWord(r.attr("verdict").cast<std::string>());
    out.trial = r.attr("trial").is_none() ? 0 : r.attr("trial").cast<WideCount>();
    out.candidates = r.attr("candidates").cast<WideCount>();
    out.rejected = r.attr("rejected").cast<WideCount>();
    out.members = setTexts(r.attr("set"), out.n, out.set);
    ranksInto(r.attr("ranks"), out.ranks);
    out.seconds = r.attr("seconds").cast<double>();
    out.threads = r.attr("threads").cast<int>();
    const py::dict by = r.attr("decided_by");
    for (int q = 0; q < kDecisionRules; ++q) {
        const char* rule = decisionRuleName(q);
        out.decidedBy.count[q] = by.contains(rule) ? py::object(by[rule]).cast<WideCount>() : 0;
    }
    out.audited = r.attr("audited").cast<WideCount>();
    out.auditDisagreements = r.attr("audit_disagreements").cast<WideCount>();
    out.shape = shapeFieldsOf(r, out.n, false);
    return out;
}

GenerationRecord generationRecordOf(const py::object& r) {
    GenerationRecord out{};
    out.n = r.attr("n").cast<std::int32_t>();
    if (setTexts(r.attr("set"), out.n, out.set) != 4) throw py::value_error("set: four partitions");
    ranksInto(r.attr("ranks"), out.ranks);
    out.size = r.attr("size").cast<std::int32_t>();
    out.generates = r.attr("generates").cast<bool>();
    out.seconds = r.attr("seconds").cast<double>();
    return out;
}

CountRecord countRecordOf(const py::object& r) {
    CountRecord out{};
    out.n = r.attr("n").cast<std::int32_t>();
    out.h = r.attr("h").cast<std::int32_t>();
    out.status = knownWord(r.attr("status").cast<std::string>());
    out.sets = r.attr("sets").cast<WideCount>();
    out.orbits = r.attr("orbits").cast<WideCount>();
    for (const py::handle pair : r.attr("orbit_sizes")) {
        out.orbitSizes.emplace_back(pair[py::int_(0)].cast<std::int64_t>(), pair[py::int_(1)].cast<WideCount>());
    }
    for (const py::handle pair : r.attr("by_type")) {
        std::array<std::string, 4> names;
        int q = 0;
        for (const py::handle name : pair[py::int_(0)]) {
            if (q == 4) throw py::value_error("by_type: four types to an entry");
            names[static_cast<std::size_t>(q++)] = name.cast<std::string>();
        }
        out.byType.emplace_back(names, pair[py::int_(1)].cast<WideCount>());
    }
    out.members = setTexts(r.attr("first"), out.n, out.first);
    ranksInto(r.attr("first_ranks"), out.firstRanks);
    out.candidates = r.attr("candidates").cast<WideCount>();
    out.decided = r.attr("decided").cast<WideCount>();
    out.seconds = r.attr("seconds").cast<double>();
    out.threads = r.attr("threads").cast<int>();
    out.shape = shapeFieldsOf(r, out.n, true);
    return out;
}

// The C string of one of the words a list-free record holds (records.h
// keeps them as C strings): verdict, generates, method or budget.
const char* knownFreeWord(const std::string& word) {
    for (const char* known : {"YES", "NO", "UNKNOWN", "true", "false", "unknown", "join", "pair", "anchored", "split",
                              "map", "descent", "closure", "seconds", "memory", "witness", ""}) {
        if (word == known) return known;
    }
    throw py::value_error(quotedInput(word) + " is not a word of a list-free record");
}

// quartex-batch's list-free record from the Python one, without the files
// of the certificate and the witness (as without --certificate and
// --witness).
FreeGenerationRecord freeGenerationRecordOf(const py::object& r) {
    FreeGenerationRecord out{};
    out.n = r.attr("n").cast<std::int32_t>();
    // Up to n = 64, past the words of the list: each block's elements, then
    // 0, the blocks as the record holds them (by least element, ascending).
    int members = 0;
    for (const py::handle p : r.attr("set")) {
        if (members == 4) throw py::value_error("set: more than four partitions");
        std::string text;
        for (const py::handle block : p) {
            for (const py::handle x : block) text += std::to_string(x.cast<int>()) + " ";
            text += "0 ";
        }
        if (!text.empty()) text.pop_back();
        out.set[members++] = text;
    }
    if (members != 4) throw py::value_error("set: four partitions");
    out.size = r.attr("size").is_none() ? -1 : r.attr("size").cast<std::int64_t>();
    const py::object g = r.attr("generates");
    out.generates = g.is_none() ? "unknown" : (g.cast<bool>() ? "true" : "false");
    out.seconds = r.attr("seconds").cast<double>();
    out.verdict = knownFreeWord(r.attr("verdict").cast<std::string>());
    out.method = knownFreeWord(r.attr("method").cast<std::string>());
    out.members = r.attr("members").cast<std::int64_t>();
    out.operations = r.attr("operations").cast<std::int64_t>();
    out.budget = knownFreeWord(r.attr("budget").is_none() ? "" : r.attr("budget").cast<std::string>());
    out.peakBytes = r.attr("peak_bytes").cast<std::int64_t>();
    return out;
}

// One field of a record class: its name, its type as Python writes it, and
// whether it takes part in the hash.
struct RecordField {
    const char* name;
    const char* type;
    bool hashed = true;
};

// Makes a frozen dataclass of the module with the fields given and the
// methods above; line formats through formatLine.
py::handle makeRecordClass(py::module_& m, const char* name, const char* doc, const std::vector<RecordField>& fieldsOfClass,
                           std::string (*formatLine)(const py::object&, RecordFormat, Notation)) {
    const py::module_ dataclasses = py::module_::import("dataclasses");
    // The types are written as Python writes them, so that help() and
    // typing.get_type_hints show them as they are.
    py::dict scope;
    scope["Partition"] = py::eval("tuple[tuple[int, ...], ...]", scope);
    py::list fields;
    for (const RecordField& field : fieldsOfClass) {
        const py::object type = py::eval(field.type, scope);
        if (field.hashed) {
            fields.append(py::make_tuple(field.name, type));
        } else {
            fields.append(py::make_tuple(field.name, type, dataclasses.attr("field")(py::arg("hash") = false)));
        }
    }
    py::object cls = dataclasses.attr("make_dataclass")(name, fields, py::arg("frozen") = true, py::arg("repr") = false);
    cls.attr("__module__") = m.attr("__name__");
    cls.attr("__doc__") = doc;
    cls.attr("line") = py::cpp_function(
        [formatLine](const py::object& self, const std::string& format, const std::string& notation) {
            return formatLine(self, formatNamed(format), notationOf(notation));
        },
        py::name("line"), py::is_method(cls), py::arg("format") = "tsv", py::arg("notation") = "list",
        "line(format='tsv', notation='list') -> str\n\nThe record as quartex-batch writes it: format 'tsv' (the "
        "line under the header row) or 'json' (JSON Lines), its partitions in notation 'list' (\"1 2 0 3 4 0\", "
        "the default) or 'blocks' (\"12|34\"), as --notation writes them.");
    cls.attr("__repr__") = py::cpp_function([](const py::object& self) { return recordRepr(self); },
                                            py::name("__repr__"), py::is_method(cls));
    cls.attr("keys") = py::cpp_function(
        [](const py::object& self) {
            py::list names;
            for (const py::handle field : py::module_::import("dataclasses").attr("fields")(self)) names.append(field.attr("name"));
            return names;
        },
        py::name("keys"), py::is_method(cls), "keys() -> list[str]\n\nThe names of the fields, in order; with [name], "
        "dict(record) gives a dict of the fields.");
    cls.attr("__getitem__") = py::cpp_function(
        [](const py::object& self, const py::str& key) {
            for (const py::handle field : py::module_::import("dataclasses").attr("fields")(self)) {
                if (py::str(field.attr("name")).equal(key)) return py::object(self.attr(key));
            }
            throw py::key_error(key.cast<std::string>());
        },
        py::name("__getitem__"), py::is_method(cls));
    m.attr(name) = cls;
    return cls.release();
}

// The record's heights as Python holds them: None without a profile, the
// tuple of four heights, or "all" for the total of count(all=True).
py::object heightsObject(const ShapeFields& shape) {
    if (!shape.asked) return py::none();
    if (shape.heights == "all") return py::str("all");
    py::list heights;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = shape.heights.find(',', start);
        heights.append(py::int_(std::stoi(shape.heights.substr(start, comma - start))));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return py::tuple(heights);
}

// The partition P of a record of containing=P (the list syntax, which the
// run wrote), or None.
py::object containsObject(const ShapeFields& shape, int n) {
    if (shape.contains.empty()) return py::none();
    WideWord word;
    std::string reason;
    if (!parseBatchPartition(shape.contains, n, word, reason)) {
        throw std::runtime_error("internal error: the record's contains " + quotedInput(shape.contains) + ": " + reason);
    }
    return partitionTuple(word);
}

py::object makeSearchObject(const PySearchRecord& r) {
    py::dict by;
    for (int q = 0; q < kDecisionRules; ++q) by[decisionRuleName(q)] = r.record.decidedBy.count[q];
    const SearchRecord& s = r.record;
    return recordClasses().search(
        s.n, s.h, std::string(s.verdict), s.trial > 0 ? py::cast(s.trial) : py::none(), s.candidates,
        s.rejected, r.set, ranksTuple(s.ranks, s.members), s.seconds, s.threads, certificateTextOf(r.certificate),
        certificateStepsOf(r.certificate), certificateDepthOf(r.certificate), by, s.audited, s.auditDisagreements,
        heightsObject(s.shape), s.shape.asked ? py::object(py::str(s.shape.constraint)) : py::none(),
        containsObject(s.shape, s.n), s.shape.asked ? py::object(py::bool_(s.shape.candidatesFiltered)) : py::none());
}

py::object makeGenerationObject(const PyGenerationRecord& r) {
    const GenerationRecord& g = r.record;
    return recordClasses().generation(g.n, r.set, ranksTuple(g.ranks, 4), g.size, g.generates, g.seconds,
                                      certificateTextOf(r.certificate), certificateStepsOf(r.certificate),
                                      certificateDepthOf(r.certificate));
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
        throw py::value_error("height=" + height->text + " is not a height of n = " + std::to_string(n) + " (0 to " +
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
        throw py::value_error("rank=" + rank.text + " is not a rank of n = " + std::to_string(lattice.list.n) +
                              " (1 to " + std::to_string(lattice.list.count) + ")");
    }
    return static_cast<Rank>(rank.value);
}

// height(p, n): the height of p in Eq(n). Without n, p is read as a
// partition of {1,...,9} when it is one, else of {1,...,13}: digits run
// together ("12|34") then mean what they mean for n <= 9, and any partition
// with a larger element is read as well. Singletons add nothing to the
// height (the number of elements less the number of blocks), so the base
// set read does not change it.
int heightOf(const py::handle& given, const std::optional<WholeNumber>& size) {
    int n = size ? sizeOf(*size) : 9;
    WideWord word;
    std::string reason;
    // Without n, an element below 1 is reported as not in {1,...,13}, as
    // every other fault of a partition read in no smaller set.
    const std::string text = partitionText(given, size ? n : kEngineMaxN, "p");
    if (!parseBatchPartition(text, n, word, reason)) {
        if (!size) n = kEngineMaxN;
        if (size || !parseBatchPartition(text, n, word, reason)) {
            throw py::value_error("p: " + quotedInput(text) + " is not a partition of {1,...," + std::to_string(n) + "}: " +
                                  reason);
        }
    }
    int blocks = 0;
    for (int p = 0; p < kEngineWordLength && word.at[p] != 0; ++p) blocks += word.at[p] == 1;
    return n - blocks;
}

// ---- Question (a) -------------------------------------------------------

// The lists from which a closure of Eq(n) or a certificate is run off the
// calling thread (n = 10 and up): below, the call is over in milliseconds,
// and a thread of its own would cost more than it.
constexpr Rank kWatchedFrom = 100000;

// generates(n, set, certificate): the record of question (a), closed on the
// Lattice's closure (under its lock, without the GIL, stopped by Ctrl-C);
// with the certificate of a generating set when asked.
py::object generates(const WholeNumber& size, const py::handle& set, bool certificate) {
    const int n = sizeOf(size);
    const LatticeHandle lattice = latticeFor(n);
    const ParsedSet parsed = parseFour(*lattice, set, "partitions");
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
    return makeGenerationObject(result);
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
    for (const py::handle p : given) {
        texts.push_back(partitionText(p, n, "partitions[" + std::to_string(texts.size()) + "]"));
    }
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

// The record class's value of a list-free answer.
py::object makeFreeObject(const PyFreeGenerationRecord& r) {
    const FreeGenerationRecord& g = r.record;
    const auto textOrNone = [](const std::string& text) { return text.empty() ? py::object(py::none()) : py::object(py::str(text)); };
    const std::string generatesWord = g.generates;
    const py::object generates = generatesWord == "unknown" ? py::object(py::none()) : py::object(py::bool_(generatesWord == "true"));
    const bool withCertificate = !r.certificate.empty();
    return recordClasses().free(
        g.n, r.set, py::none(), g.size >= 0 ? py::object(py::int_(g.size)) : py::object(py::none()), generates,
        g.seconds, textOrNone(r.certificate),
        withCertificate ? py::object(py::int_(g.certificate.steps)) : py::object(py::none()),
        withCertificate ? py::object(py::int_(g.certificate.depth)) : py::object(py::none()), std::string(g.verdict),
        std::string(g.method), g.members, g.operations, textOrNone(g.budget), g.peakBytes, textOrNone(r.witness));
}

// ---- Question (b) -------------------------------------------------------

// What the hooks of one height (height_run.h) look after on the work's
// thread: the phases told to the waiting thread (which tells Python), the
// progress it reads, and the last checkpoint write that failed, for a
// warning once the height has ended.
struct WatchedHeight {
    Watch* watch;
    bool count;             // a count: its phase is "count", its progress shares this run's candidates
    Progress progress{};    // counts the decided candidates (style none: it shows nothing)
    bool searching = false;
    std::string checkpointWarning;
};

// Each phase of the height: to the waiting thread, in quartex-batch's names
// of the phases ("layer", "search" or "count", "check").
void watchPhase(void* context, const HeightFacts& facts) {
    WatchedHeight& shown = *static_cast<WatchedHeight*>(context);
    Watch& watch = *shown.watch;
    switch (facts.phase) {
        case HeightPhase::layer:
            startPhase(watch, "layer", facts.h);
            break;
        case HeightPhase::ready:
            startProgress(shown.progress, ProgressStyle::none, facts.n, facts.h, facts.candidates,
                          shown.count ? 0 : facts.decidedBefore);
            knowLayer(watch, facts.n, facts.h, facts.candidates, facts.decidedBefore);
            break;
        case HeightPhase::search:
            startPhase(watch, shown.count ? "count" : "search", facts.h);
            markSearching(watch, true);
            shown.searching = true;
            break;
        case HeightPhase::searching:
            break;
        case HeightPhase::searched:
            if (shown.searching) markSearching(watch, false);
            shown.searching = false;
            break;
        case HeightPhase::check:
            startPhase(watch, "check", facts.h);
            break;
    }
}

// Candidates decided: the progress the waiting thread reads. Writes the
// WatchedHeight and its watch.
void watchDecided(void* context, WideCount decided, const DecidedBy& by) {
    WatchedHeight& shown = *static_cast<WatchedHeight*>(context);
    advanceProgress(shown.progress, decided, by);
    reportDecided(*shown.watch, shown.progress);
}

// A checkpoint write that failed: kept for the warning at the end.
void keepCheckpointWarning(void* context, const std::string& error) {
    static_cast<WatchedHeight*>(context)->checkpointWarning = error;
}

// Hooks that tell the watch and stop at its flag, with the engine on this
// process.
HeightHooks watchedHooks(WatchedHeight& shown) {
    HeightHooks hooks;
    hooks.stop = &shown.watch->stop;
    hooks.search = runSearchEngine;
    hooks.context = &shown;
    hooks.phase = watchPhase;
    hooks.decided = watchDecided;
    hooks.checkpointFailed = keepCheckpointWarning;
    return hooks;
}

// The Python side of a height that gave no record (ValueError for a refused
// checkpoint, RuntimeError for a fault of this module), then the warning of
// a checkpoint that was not written.
void answerHeightEnd(HeightEnd end, const std::string& message, const WatchedHeight& shown) {
    if (end == HeightEnd::refused) throw py::value_error(message);
    if (end == HeightEnd::internalError) throw std::runtime_error(message);
    if (!shown.checkpointWarning.empty()) {
        const std::string warning = "the checkpoint was not written: " + shown.checkpointWarning;
        if (PyErr_WarnEx(PyExc_RuntimeWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
    }
}

// Question (b) for one height under watch: runSearchHeight and the
// certificate of a YES on the work's thread, then the answer, with the GIL.
// A stop requested by Python is left in the watch for the caller, which
// raises it with the records.
// profile: the height profile asked for (nullptr: the height h).
PySearchRecord searchOneHeight(const LatticeHandle& lattice, std::int32_t h, int threads,
                               const std::string& checkpointPath, double checkpointEvery, bool certificate,
                               const ProfileSettings* profile, Watch& watch) {
    WatchedHeight shown{&watch, false, Progress{}, false, std::string()};
    const HeightHooks hooks = watchedHooks(shown);
    SearchHeightSettings settings{h, threads, threads, checkpointPath, checkpointEvery, -1.0, certificate};
    settings.profile = profile;
    SearchHeightResult result{};
    PyCertificate certificateOut;
    runWatched(watch, [&] {
        result = runSearchHeight(lattice->list, settings, hooks);
        // A certificate only for a checked set: an unchecked one is no answer.
        if (certificate && result.end == HeightEnd::answered && std::string(result.record.verdict) == "YES") {
            startPhase(watch, "certificate", h);
            buildCertificate(lattice->list, result.record.ranks, certificateOut);
        }
    });
    endShownProgress(watch);
    answerHeightEnd(result.end, result.message, shown);
    PySearchRecord answer{result.record, py::tuple(), certificateOut};
    if (result.record.members == 4) {
        py::tuple members(4);
        for (int q = 0; q < 4; ++q) {
            members[static_cast<std::size_t>(q)] = partitionOfRank(*lattice, result.record.ranks[q]);
        }
        answer.set = members;
    }
    return answer;
}

// The heights asked for: an int, a sequence of ints, or quartex-batch's
// text ("all", "3,5"), read by quartex-batch's procedure. An int or the
// ints of a sequence are checked here first, so that the message names
// the parameter as Python sees it ("h=8", "h[1]=8").
std::vector<std::int32_t> heightsOf(int n, const py::handle& given, bool& single) {
    const char* shape = "h: heights are an int, a sequence of ints, or a string such as \"all\" or \"3,5\"";
    std::string text;
    single = false;
    const auto checked = [&](const py::handle& h, const std::string& name) {
        if (!py::isinstance<py::int_>(h) || py::isinstance<py::bool_>(h)) throw py::type_error(shape);
        const WholeNumber value = h.cast<WholeNumber>();
        if (value.value < 1 || value.value > n - 2) {
            throw py::value_error(name + "=" + value.text + " is not a height of n = " + std::to_string(n) + " (1 to " +
                                  std::to_string(n - 2) + ")");
        }
        return value.text;
    };
    if (py::isinstance<py::str>(given)) {
        text = given.cast<std::string>();
    } else if (py::isinstance<py::int_>(given) && !py::isinstance<py::bool_>(given)) {
        text = checked(given, "h");
        single = true;
    } else if (py::isinstance<py::sequence>(given)) {
        std::size_t q = 0;
        for (const py::handle h : given) {
            text += (text.empty() ? "" : ",") + checked(h, "h[" + std::to_string(q++) + "]");
        }
    } else {
        throw py::type_error(shape);
    }
    std::vector<std::int32_t> heights;
    std::string reason;
    if (!parseHeights(text, n, heights, reason)) {
        const std::string option = "--height: ";
        if (reason.compare(0, option.size(), option) == 0) reason = "h: " + reason.substr(option.size());
        throw py::value_error(reason);
    }
    return heights;
}

// ---- Height profiles -------------------------------------------------------
//
// heights= and blocks= are quartex-batch's --heights and --blocks, read by
// the same procedure (parseProfile) with its messages, whose option is
// renamed to the parameter ("--heights: " to "heights: ").

// The profile given as heights= (blocks false) or blocks=: a sequence of
// four whole numbers in any order or the command line's text ("2,3,3,4").
// TypeError for another kind of value, ValueError with quartex-batch's
// message for a profile it refuses (the bottom and the top with their
// argument).
Profile profileGiven(int n, const py::handle& given, bool blocks) {
    const std::string name = blocks ? "blocks" : "heights";
    const std::string option = "--" + name;
    const std::string shape = name + ": four whole numbers, as a sequence or a string such as \"" +
                              (blocks ? "4,3,3,2" : "2,3,3,4") + "\"";
    std::string text;
    if (py::isinstance<py::str>(given)) {
        text = given.cast<std::string>();
    } else if (py::isinstance<py::sequence>(given)) {
        for (const py::handle h : given) {
            if (!py::isinstance<py::int_>(h) || py::isinstance<py::bool_>(h)) throw py::type_error(shape);
            text += (text.empty() ? "" : ",") + h.cast<WholeNumber>().text;
        }
    } else {
        throw py::type_error(shape);
    }
    Profile profile;
    ProfileFault fault;
    if (parseProfile(text, n, blocks ? ProfileUnit::blocks : ProfileUnit::heights, profile, fault)) return profile;
    const std::string message = profileFaultMessage(
        fault, option, n, fault.kind == ProfileFaultKind::notANumber ? quotedPiece(text, fault.piece) : "");
    throw py::value_error(name + message.substr(option.size()));
}

// What search() or count() was asked about beyond heights: a profile
// (heights=, blocks=, or one h with a constraint) and its constraint, and
// P as given, read once the list is there.
struct AskedShape {
    bool asked = false;
    ProfileSettings settings{};
    py::object containing = py::none();
};

// heights= or blocks= when given (not both, and not with h), into shape.
// Reads n and the three parameters; ValueError as quartex-batch's
// "give one of --height, --heights and --blocks", in Python's names.
void profileOptionOf(int n, const py::object& h, const py::object& heights, const py::object& blocks,
                     AskedShape& shape) {
    if (heights.is_none() && blocks.is_none()) return;
    if ((!heights.is_none() && !blocks.is_none()) || !h.is_none()) {
        throw py::value_error("give one of h, heights and blocks");
    }
    shape.asked = true;
    shape.settings.profile = heights.is_none() ? profileGiven(n, blocks, true) : profileGiven(n, heights, false);
}

// not_antichain and containing into shape, as quartex-batch's
// constraintFault: one constraint at most; without heights= or blocks= it
// needs one height (its four equal heights are the profile); not_antichain
// needs two heights, since members of one height are never comparable.
// asked: the heights of h (when no profile was given).
void constraintOf(int n, bool notAntichain, const py::object& containing, const std::vector<std::int32_t>& asked,
                  AskedShape& shape) {
    if (!notAntichain && containing.is_none()) return;
    if (notAntichain && !containing.is_none()) throw py::value_error("not_antichain and containing: give one constraint");
    const std::string name = notAntichain ? "not_antichain" : "containing";
    if (!shape.asked) {
        if (asked.size() != 1) throw py::value_error(name + " needs one profile: heights, blocks or a single h");
        shape.asked = true;
        shape.settings.profile = uniformProfile(n, asked[0]);
    }
    if (notAntichain && isUniform(shape.settings.profile)) {
        throw py::value_error("not_antichain: members of one height are never comparable, so the profile " +
                              profileText(shape.settings.profile) + " has no such set; give two heights at least");
    }
    shape.settings.constraint = notAntichain ? ProfileConstraint::notAntichain : ProfileConstraint::containing;
    shape.containing = containing;
}

// P of containing= read in the lattice's list, its height one of the
// profile's (quartex-batch's refusals, naming the parameter). Writes
// shape.settings.containing.
void containingOf(const Lattice& lattice, AskedShape& shape) {
    if (shape.settings.constraint != ProfileConstraint::containing) return;
    const Rank p = rankOf(lattice, shape.containing, "containing");
    const std::int32_t hp = lattice.list.lattice.height[static_cast<std::size_t>(p)];
    const Profile& profile = shape.settings.profile;
    if (std::find(profile.heights, profile.heights + 4, hp) == profile.heights + 4) {
        throw py::value_error("containing: " + quotedInput(partitionText(shape.containing, lattice.list.n, "containing")) +
                              " has height " + std::to_string(hp) + ", which is not a height of the profile " +
                              profileText(profile));
    }
    shape.settings.containing = p;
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

// The checkpoint file given (checkpoint, checkpoint_every) for the heights
// asked, "" for none, checked in quartex-batch's order; ValueError naming
// the parameter at fault.
std::string checkpointPathOf(const py::object& checkpoint, std::optional<double> checkpointEvery, std::size_t heights) {
    std::string path;
    if (!checkpoint.is_none()) {
        path = py::module_::import("os").attr("fspath")(checkpoint).cast<std::string>();
        if (path.empty()) throw py::value_error("checkpoint=\"\" is not a file name");
    }
    if (checkpointEvery) {
        if (path.empty()) throw py::value_error("checkpoint_every needs checkpoint (it says how often that file is written)");
        if (!(*checkpointEvery >= 0.01 && *checkpointEvery <= 1e9)) {
            throw py::value_error("checkpoint_every=" + py::str(py::float_(*checkpointEvery)).cast<std::string>() +
                                  " is outside 0.01 to 1e9 seconds");
        }
    }
    if (!path.empty() && heights != 1) {
        throw py::value_error("checkpoint keeps the state of one search: give one height");
    }
    return path;
}

// As quartex-batch: the checkpoint's lock first, so that a second run on
// the same checkpoint, or a folder that cannot hold it, is refused before
// the list is built and the work started.
void lockCheckpointOf(const std::string& path, HeldCheckpointLock& held) {
    if (path.empty()) return;
    std::string fault;
    {
        py::gil_scoped_release release;
        fault = checkpointLockFault(path, held.fd);
    }
    if (!fault.empty()) throw py::value_error(fault);
}

// search(n, h, ...): checks every argument and takes the checkpoint's lock
// before the first search, then searches the heights in turn on the Lattice
// of n; one record for an int h, else a list. With heights=, blocks= or a
// constraint, the one profile (one record), by the same procedure as
// quartex-batch's --heights, --blocks, --not-antichain and --containing.
py::object search(const WholeNumber& size, const py::object& heights, const std::optional<WholeNumber>& threads,
                  const py::object& checkpoint, const py::object& progress, std::optional<double> checkpointEvery,
                  bool certificate, const py::object& phase, const py::object& profileHeights,
                  const py::object& profileBlocks, bool notAntichain, const py::object& containing) {
    const int n = sizeOf(size);
    AskedShape shape;
    profileOptionOf(n, heights, profileHeights, profileBlocks, shape);
    if (!shape.asked && heights.is_none()) throw py::type_error("search() needs h, heights or blocks");
    bool single = shape.asked;
    // A profile stands where one height is counted (the checkpoint's rule)
    // by its least height, as on the command line.
    const std::vector<std::int32_t> asked =
        shape.asked ? std::vector<std::int32_t>{shape.settings.profile.heights[0]} : heightsOf(n, heights, single);
    constraintOf(n, notAntichain, containing, asked, shape);
    const int threadCount = threadsOf(threads);
    const std::string path = checkpointPathOf(checkpoint, checkpointEvery, asked.size());
    Watch watch;
    watchProgress(watch, progress, phase);
    HeldCheckpointLock held;
    lockCheckpointOf(path, held);
    py::list records;
    const LatticeHandle lattice = latticeFor(n, watch, false);
    if (watch.error) raiseStopped(watch, records);
    containingOf(*lattice, shape);
    for (const std::int32_t h : asked) {
        records.append(makeSearchObject(searchOneHeight(lattice, h, threadCount, path,
                                                        checkpointEvery ? *checkpointEvery : 60.0, certificate,
                                                        shape.asked ? &shape.settings : nullptr, watch)));
        if (watch.error) raiseStopped(watch, records);
    }
    if (single) return records[0];
    return records;
}

// ---- Counts ---------------------------------------------------------------

std::string countLine(const py::object& r, RecordFormat format, Notation notation) {
    return formatRecord(countRecordOf(r), format, notation);
}

py::object makeCountObject(const Lattice& lattice, const CountRecord& c) {
    py::list sizes;
    for (const auto& [size, orbits] : c.orbitSizes) sizes.append(py::make_tuple(size, orbits));
    py::list types;
    for (const auto& [names, orbits] : c.byType) {
        types.append(py::make_tuple(py::make_tuple(names[0], names[1], names[2], names[3]), orbits));
    }
    py::tuple first(static_cast<std::size_t>(c.members));
    for (int q = 0; q < c.members; ++q) first[static_cast<std::size_t>(q)] = partitionOfRank(lattice, c.firstRanks[q]);
    return recordClasses().count(c.n, c.h, std::string(c.status), c.sets, c.orbits, py::tuple(sizes), py::tuple(types),
                                 first, ranksTuple(c.firstRanks, c.members), c.candidates, c.decided, c.seconds,
                                 c.threads, heightsObject(c.shape));
}

// The count of one profile, or with all every profile of the lattice's n
// and their total (CountAllTotal), as quartex-batch's countProfiles: each
// profile by runCountHeight with the profile in its settings, each of all
// with its own checkpoint file (profileCheckpointFile). One record, or the
// list of the profiles' records and the total; a stop raises with the
// records so far, the last the INTERRUPTED one.
py::object countProfiles(const LatticeHandle& lattice, const AskedShape& shape, bool all, int threads,
                         const std::string& path, std::optional<double> checkpointEvery, Watch& watch) {
    const int n = lattice->list.n;
    Profile profile = all ? firstProfile(n) : shape.settings.profile;
    CountAllTotal total = startCountAll(n, threads);
    py::list records;
    for (;;) {
        const ProfileSettings asked{profile, ProfileConstraint::none, 0};
        WatchedHeight shown{&watch, true, Progress{}, false, std::string()};
        const HeightHooks hooks = watchedHooks(shown);
        CountHeightSettings settings{profile.heights[0], threads, threads,
                                     all && !path.empty() ? profileCheckpointFile(path, profile) : path,
                                     checkpointEvery ? *checkpointEvery : 60.0};
        settings.profile = &asked;
        CountHeightResult result{};
        runWatched(watch, [&] { result = runCountHeight(lattice->list, settings, hooks); });
        endShownProgress(watch);
        answerHeightEnd(result.end, result.message, shown);
        records.append(makeCountObject(*lattice, result.record));
        if (watch.error) raiseStopped(watch, records);
        if (!all) return records[0];
        addToCountAll(total, result.record);
        if (!nextProfile(profile)) break;
    }
    if (!finishCountAll(total)) throw std::runtime_error("internal error: the total of count --all leaves 64 bits");
    records.append(makeCountObject(*lattice, total.record));
    return records;
}

// count(n, h, ...): checks every argument as search() does, takes the
// checkpoint's lock and opens list_orbits before the first count, then
// counts the heights in turn; one record for an int h, else a list. With
// heights= or blocks= the one profile (one record); with all=True every
// profile of n in the order of count --all and then their total, a list
// of records as quartex-batch count --all writes them (countProfiles).
py::object count(const WholeNumber& size, const py::object& heights, const std::optional<WholeNumber>& threads,
                 const py::object& checkpoint, const py::object& progress, std::optional<double> checkpointEvery,
                 const py::object& phase, const py::object& listOrbits, const std::string& notationName,
                 const py::object& profileHeights, const py::object& profileBlocks, bool all) {
    const int n = sizeOf(size);
    AskedShape shape;
    profileOptionOf(n, heights, profileHeights, profileBlocks, shape);
    if (all && (shape.asked || !heights.is_none())) {
        throw py::value_error("all counts every profile: give no h, heights or blocks with it");
    }
    if (!all && !shape.asked && heights.is_none()) throw py::type_error("count() needs h, heights, blocks or all=True");
    bool single = shape.asked;
    // A profile, or all=True (one checkpoint file per profile), stands
    // where one height is counted, as on the command line.
    const std::vector<std::int32_t> asked = shape.asked ? std::vector<std::int32_t>{shape.settings.profile.heights[0]}
                                            : all       ? std::vector<std::int32_t>{1}
                                                        : heightsOf(n, heights, single);
    const int threadCount = threadsOf(threads);
    const std::string path = checkpointPathOf(checkpoint, checkpointEvery, asked.size());
    const Notation notation = notationOf(notationName);
    if ((shape.asked || all) && !listOrbits.is_none()) throw py::value_error("list_orbits lists the orbits of h only");
    Watch watch;
    watchProgress(watch, progress, phase);
    std::string orbitsPath;
    if (!listOrbits.is_none()) {
        orbitsPath = py::module_::import("os").attr("fspath")(listOrbits).cast<std::string>();
        if (orbitsPath.empty()) throw py::value_error("list_orbits=\"\" is not a file name");
    }
    HeldCheckpointLock held;
    lockCheckpointOf(path, held);
    struct OrbitFile {
        std::FILE* file = nullptr;
        ~OrbitFile() {
            if (file != nullptr) std::fclose(file);
        }
    } orbitFile;
    if (!orbitsPath.empty()) {
        orbitFile.file = std::fopen(orbitsPath.c_str(), "w");
        if (orbitFile.file == nullptr) {
            throw py::value_error("list_orbits: cannot write " + shownInput(orbitsPath) + ": " + std::strerror(errno));
        }
    }
    py::list records;
    const LatticeHandle lattice = latticeFor(n, watch, false);
    if (watch.error) raiseStopped(watch, records);
    if (shape.asked || all) return countProfiles(lattice, shape, all, threadCount, path, checkpointEvery, watch);
    for (const std::int32_t h : asked) {
        WatchedHeight shown{&watch, true, Progress{}, false, std::string()};
        const HeightHooks hooks = watchedHooks(shown);
        const CountHeightSettings settings{h, threadCount, threadCount, path,
                                           checkpointEvery ? *checkpointEvery : 60.0, orbitFile.file, notation};
        CountHeightResult result{};
        runWatched(watch, [&] { result = runCountHeight(lattice->list, settings, hooks); });
        endShownProgress(watch);
        if (result.end == HeightEnd::orbitsUnwritten) {
            throw py::value_error("list_orbits: " + shownInput(orbitsPath) + " cannot be written");
        }
        answerHeightEnd(result.end, result.message, shown);
        records.append(makeCountObject(*lattice, result.record));
        if (watch.error) raiseStopped(watch, records);
    }
    if (orbitFile.file != nullptr) {
        const int closed = std::fclose(orbitFile.file);
        orbitFile.file = nullptr;
        if (closed != 0) throw py::value_error("list_orbits: " + shownInput(orbitsPath) + " cannot be written");
    }
    if (single) return records[0];
    return records;
}

// ---- Pictures -------------------------------------------------------------

// draw(n, partitions, format, file, notation, layout): the picture of
// draw.h, the bytes quartex-batch draw writes with the same options;
// returned as text, or written to file (in the format its extension names
// unless format is given; a file whose extension names none is refused, as
// quartex-batch refuses it) and None returned.
py::object draw(const WholeNumber& size, const py::handle& partitions, const std::optional<std::string>& formatName,
                const py::object& file, const std::optional<std::string>& notation,
                const std::optional<std::string>& layout) {
    const int n = sizeOf(size);
    const std::vector<py::handle> items = partitionsGiven(partitions, "partitions");
    if (items.size() != 4) throw py::value_error("partitions: four partitions, not " + std::to_string(items.size()));
    WideWord words[4];
    for (std::size_t q = 0; q < 4; ++q) words[q] = wordOf(items[q], n, "partitions[" + std::to_string(q) + "]");
    std::string path;
    if (!file.is_none()) {
        path = py::module_::import("os").attr("fspath")(file).cast<std::string>();
        if (path.empty()) throw py::value_error("file=\"\" is not a file name");
    }
    DrawFormat format = DrawFormat::tikz;
    if (formatName) {
        if (*formatName == "svg") {
            format = DrawFormat::svg;
        } else if (*formatName != "tikz") {
            throw py::value_error("format=" + quotedInput(*formatName) + " is not tikz or svg");
        }
    } else if (!path.empty() && !drawFormatOfFile(path, format)) {
        throw py::value_error("file=" + shownInput(path) +
                              ": the extension names the format: .tex or .tikz (TikZ), .svg, or give format=\"tikz\" or \"svg\"");
    }
    DrawStyle style;
    if (notation) style.captions = notationOf(*notation);
    if (layout && !drawLayoutNamed(*layout, style.layout)) {
        throw py::value_error("layout=" + quotedInput(*layout) + " is not ring or rows");
    }
    const std::string text = drawPartitions(n, words, format, style);
    if (path.empty()) return py::str(text);
    std::string reason;
    bool written = false;
    {
        py::gil_scoped_release release;
        written = writeDrawFile(path, text, reason);
    }
    if (!written) throw py::value_error("file: " + reason);
    return py::none();
}

// ---- Surveys --------------------------------------------------------------

// The records of a survey as the work gives them (survey_run.h's sink),
// kept for the calling thread.
struct PySurveyRun {
    std::vector<SurveyRecord> records;
    std::string checkpointWarning;  // the last checkpoint write that failed; "" for none
};

// Kept on the survey's thread, warned of with the GIL once it returns.
void keepSurveyCheckpointWarning(void* context, const std::string& error) {
    static_cast<PySurveyRun*>(context)->checkpointWarning = error;
}

bool surveyBegins(void*, bool) { return true; }

bool keepSurveyRecord(void* context, const SurveyRecord& record) {
    static_cast<PySurveyRun*>(context)->records.push_back(record);
    return true;
}

py::tuple fourTuple(const std::int32_t* v) { return py::make_tuple(v[0], v[1], v[2], v[3]); }

py::object makeSurveyObject(const Lattice& lattice, const SurveyRecord& r) {
    std::int32_t blocks[4];
    for (int q = 0; q < 4; ++q) blocks[q] = r.profile.n - r.profile.heights[q];
    py::list set;
    for (int q = 0; q < r.members; ++q) set.append(partitionOfRank(lattice, r.ranks[q]));
    const bool has = !r.certificate.file.empty();
    return recordClasses().survey(
        r.profile.n, fourTuple(r.profile.heights), fourTuple(blocks), r.constraint, std::string(r.verdict),
        r.trial > 0 ? py::cast(r.trial) : py::none(), r.candidates, r.candidatesFiltered, r.rejected,
        py::tuple(set), ranksTuple(r.ranks, r.members), r.seconds, r.threads,
        has ? py::object(py::str(r.certificate.file)) : py::none(),
        has ? py::object(py::int_(r.certificate.steps)) : py::none(),
        has ? py::object(py::int_(r.certificate.depth)) : py::none());
}

// quartex-batch's survey record from the Python one; the certificate's
// fields are written when the record has a certificate.
SurveyRecord surveyRecordOf(const py::object& r) {
    SurveyRecord out{};
    out.profile.n = r.attr("n").cast<std::int32_t>();
    int q = 0;
    for (const py::handle h : r.attr("heights")) {
        if (q == 4) throw py::value_error("heights: four");
        out.profile.heights[q++] = h.cast<std::int32_t>();
    }
    if (q != 4 || !validProfile(out.profile)) throw py::value_error("heights: four heights of a profile of n");
    out.constraint = r.attr("constraint").cast<std::string>();
    out.verdict = knownWord(r.attr("verdict").cast<std::string>());
    out.trial = r.attr("trial").is_none() ? 0 : r.attr("trial").cast<WideCount>();
    out.candidates = r.attr("candidates").cast<WideCount>();
    out.candidatesFiltered = r.attr("candidates_filtered").cast<bool>();
    out.rejected = r.attr("rejected").cast<WideCount>();
    out.members = setTexts(r.attr("set"), out.profile.n, out.set);
    ranksInto(r.attr("ranks"), out.ranks);
    out.seconds = r.attr("seconds").cast<double>();
    out.threads = r.attr("threads").cast<int>();
    out.certificate.asked = !r.attr("certificate").is_none();
    if (out.certificate.asked) {
        out.certificate.file = r.attr("certificate").cast<std::string>();
        out.certificate.steps = r.attr("certificate_steps").cast<std::int32_t>();
        out.certificate.depth = r.attr("certificate_depth").cast<std::int32_t>();
    }
    return out;
}

std::string surveyLine(const py::object& r, RecordFormat format, Notation notation) {
    return formatSurveyRecord(surveyRecordOf(r), format, notation);
}

// survey(n, ...): quartex-batch survey by its procedure (runSurvey), on the
// Lattice of n, with its checkpoint and certificates; a list of records.
py::object survey(const WholeNumber& size, const std::optional<WholeNumber>& width, bool consecutive,
                  bool notAntichain, const py::object& containing, const std::optional<WholeNumber>& threads,
                  const py::object& checkpoint, std::optional<double> checkpointEvery, const py::object& certificates) {
    const int n = sizeOf(size);
    // Refused before the list is built: the profiles of mixed heights stop
    // at kSurveyMaxN (survey_run.h).
    if (n > kSurveyMaxN) {
        throw py::value_error("n=" + size.text + " is outside " + std::to_string(kMinN) + " to " +
                              std::to_string(kSurveyMaxN));
    }
    SurveyOptions options;
    options.n = n;
    options.threads = threadsOf(threads);
    options.quiet = true;
    if (width) {
        if (width->value < 0 || width->value > n - 3) {
            throw py::value_error("width=" + std::to_string(width->value) + " is outside 0 to " + std::to_string(n - 3));
        }
        if (consecutive) throw py::value_error("give width or consecutive, not both");
        options.selection = SurveySelection::width;
        options.width = static_cast<std::int32_t>(width->value);
    }
    if (consecutive) options.selection = SurveySelection::consecutive;
    options.notAntichain = notAntichain;
    if (!containing.is_none()) {
        if (notAntichain) throw py::value_error("give not_antichain or containing, not both");
        options.containing = partitionText(containing, n, "containing");
    }
    options.checkpoint = checkpointPathOf(checkpoint, checkpointEvery, 1);
    if (checkpointEvery) options.checkpointEvery = *checkpointEvery;
    if (!certificates.is_none()) {
        options.certificates = py::module_::import("os").attr("fspath")(certificates).cast<std::string>();
        if (options.certificates.empty()) throw py::value_error("certificates=\"\" is not a folder name");
    }
    Watch watch;
    watchProgress(watch, py::none(), py::none());
    HeldCheckpointLock held;
    lockCheckpointOf(options.checkpoint, held);
    py::list records;
    const LatticeHandle lattice = latticeFor(n, watch, false);
    if (watch.error) raiseStopped(watch, records);
    PySurveyRun run;
    const SurveySink sink{&run, surveyBegins, keepSurveyRecord, nullptr, keepSurveyCheckpointWarning};
    std::string message;
    SurveyEnd end = SurveyEnd::answered;
    runWatched(watch, [&] { end = runSurvey(options, lattice->list, &watch.stop, sink, message); });
    for (const SurveyRecord& r : run.records) records.append(makeSurveyObject(*lattice, r));
    if (!run.checkpointWarning.empty()) {
        const std::string warning = "the checkpoint was not written: " + run.checkpointWarning;
        if (PyErr_WarnEx(PyExc_RuntimeWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
    }
    if (watch.error) raiseStopped(watch, records);
    switch (end) {
        case SurveyEnd::answered: return records;
        case SurveyEnd::refused: throw py::value_error(message);
        case SurveyEnd::stopped: throw std::runtime_error("the survey was stopped: " + message);
        case SurveyEnd::outputFailure:
        case SurveyEnd::certificateFailure: throw std::runtime_error("a certificate could not be written");
        case SurveyEnd::internalError: break;
    }
    throw std::runtime_error("internal error: " + message);
}

}  // namespace

PYBIND11_MODULE(quartex, m) {
    m.doc() = R"(Generating sets of four partitions of the partition lattice Eq(n).

The questions of quartex-batch, for n = 4 to 13, from a Python session:
generates() asks whether four partitions generate Eq(n), search() whether
Eq(n) has a generating set of four partitions of one height or one height
profile, count() how many there are; draw() pictures four partitions. All run on the same
engine and procedures as quartex-batch and give the same records, as
frozen dataclasses.

A partition of {1,...,n} is given as a sequence or set of blocks, each a
sequence or set of whole numbers ([[1, 2], [3], [4]], ((1, 2),),
[{1, 2}, {3}], {frozenset({1, 2})}; blocks and elements in any order,
singletons may be left out) or as a string in either syntax of
quartex-batch ("1 2 0 3 0 4 0", "12|3", "1,2|3"). Partitions are returned as tuples of blocks, each a tuple
of its elements ascending, the blocks by least element, singletons
included, so that equal partitions compare and hash equal:
((1, 2), (3,), (4,)).

Ranks are the places in the list order of quartex-batch (the line numbers
of the list file n.txt, counted from 1). The list and lattice of the n used
last are kept for the next call; a call with another n replaces them.
Bad input raises ValueError with quartex-batch's message, naming the
parameter at fault as Python calls it ("n=14 is outside 4 to 13",
"partitions[2]: ...").)";
    // The signatures are written at the head of each docstring, with the
    // types Python users read (pybind11 would show its own: handle, object).
    py::options options;
    options.disable_function_signatures();

    py::class_<PartitionIterator>(m, "PartitionIterator",
                                  "The partitions of one n in list order; len() gives how many are left.")
        .def("__iter__", [](PartitionIterator& it) -> PartitionIterator& { return it; })
        .def("__next__", &nextPartition)
        .def("__len__", [](const PartitionIterator& it) { return it.left; })
        .def("__length_hint__", [](const PartitionIterator& it) { return it.left; });

    const char* certificateType = "str | None";
    recordClasses().search = makeRecordClass(
        m, "SearchRecord",
        "The answer of search() for one height or one height profile: the fields of quartex-batch's record, in its "
        "order.\n\n"
        "n, h; verdict 'YES' or 'NO' (an interruption raises, with the INTERRUPTED record); trial, the place of the "
        "set found in the candidate order (from 1), or None; candidates, the candidate sets of the height up to "
        "automorphism; rejected, those rejected in order before the verdict; set, the four partitions found in the "
        "order quartex prints them, () for NO; ranks, theirs; seconds, the wall-clock seconds of the search (of all "
        "runs, when resumed from a checkpoint); threads; certificate, certificate_steps, certificate_depth, with "
        "certificate=True and a YES the text quartex-batch --certificate writes to its file and its size, else None; "
        "decided_by, the rejected candidates by the rule that rejected each (a dict from rule to count, adding up to "
        "rejected); audited, the rejected candidates decided again by the audit's plain closure; "
        "audit_disagreements, of those the ones that generate (always 0: a disagreement raises RuntimeError). "
        "With heights=, blocks=, not_antichain or containing (the record of --heights, --blocks, --not-antichain, "
        "--containing): heights, the profile's four heights ascending (h is the least); constraint, 'none', "
        "'not_antichain' or 'containing'; contains, P or None; candidates_filtered, whether candidates counts "
        "only the candidates that pass the constraint (False: the profile's candidates, the filtered ones having "
        "no closed form). For a search of h alone all four are None, and r.line() writes none of them, as "
        "quartex-batch's record of --height.\n\n"
        "A frozen dataclass: dataclasses.asdict(r), dict(r), ==, hash() (decided_by left out of it) and pickle work; "
        "r.line() is the line quartex-batch writes.",
        {{"n", "int"}, {"h", "int"}, {"verdict", "str"}, {"trial", "int | None"}, {"candidates", "int"},
         {"rejected", "int"}, {"set", "tuple[Partition, ...]"}, {"ranks", "tuple[int, ...]"}, {"seconds", "float"},
         {"threads", "int"}, {"certificate", certificateType}, {"certificate_steps", "int | None"},
         {"certificate_depth", "int | None"}, {"decided_by", "dict[str, int]", false}, {"audited", "int"},
         {"audit_disagreements", "int"}, {"heights", "tuple[int, int, int, int] | None"},
         {"constraint", "str | None"}, {"contains", "Partition | None"}, {"candidates_filtered", "bool | None"}},
        [](const py::object& r, RecordFormat format, Notation notation) { return formatRecord(searchRecordOf(r), format, notation); });
    recordClasses().generation = makeRecordClass(
        m, "GenerationRecord",
        "The answer of generates(): the fields of quartex-batch's record, in its order.\n\n"
        "n; set, the four partitions in the order given; ranks, theirs; size, the number of elements of the "
        "sublattice [X] they generate; generates, True when that is all of Eq(n); seconds; certificate, "
        "certificate_steps, certificate_depth, with certificate=True and a generating set the text quartex-batch "
        "--certificate writes to its file and its size, else None.\n\n"
        "A frozen dataclass: dataclasses.asdict(r), dict(r), ==, hash() and pickle work; r.line() is the line "
        "quartex-batch writes.",
        {{"n", "int"}, {"set", "tuple[Partition, Partition, Partition, Partition]"},
         {"ranks", "tuple[int, int, int, int]"}, {"size", "int"}, {"generates", "bool"}, {"seconds", "float"},
         {"certificate", certificateType}, {"certificate_steps", "int | None"}, {"certificate_depth", "int | None"}},
        [](const py::object& r, RecordFormat format, Notation notation) { return formatRecord(generationRecordOf(r), format, notation); });
    recordClasses().count = makeRecordClass(
        m, "CountRecord",
        "The answer of count() for one height or one height profile: the fields of quartex-batch count's record, "
        "in its order.\n\n"
        "n, h; status 'COMPLETE' (an interruption raises, with the INTERRUPTED record, whose counts cover the "
        "candidates decided); sets, the generating 4-element subsets of the layer; orbits, the same up to "
        "permutations of {1,...,n}; orbit_sizes, pairs (orbit size, orbits of that size) by ascending size; "
        "by_type, pairs (the four members' types, orbits), most orbits first, a type being a member's block sizes "
        "descending joined by '+'; first, the first generating set in candidate order (the set search finds), () "
        "when none; first_ranks, theirs; candidates, the candidate sets of the layer; decided, those decided in "
        "order; seconds; threads; heights, with heights=, blocks= or all=True the profile's four heights "
        "ascending (h is the least), 'all' for the total of all=True (h 0, first () and by_type () there: the sums "
        "over the profiles), None for a count of h alone (r.line() then writes no heights field).\n\n"
        "A frozen dataclass: dataclasses.asdict(r), dict(r), ==, hash() and pickle work; r.line() is the line "
        "quartex-batch count writes.",
        {{"n", "int"}, {"h", "int"}, {"status", "str"}, {"sets", "int"}, {"orbits", "int"},
         {"orbit_sizes", "tuple[tuple[int, int], ...]"}, {"by_type", "tuple[tuple[tuple[str, str, str, str], int], ...]"},
         {"first", "tuple[Partition, ...]"}, {"first_ranks", "tuple[int, ...]"}, {"candidates", "int"},
         {"decided", "int"}, {"seconds", "float"}, {"threads", "int"},
         {"heights", "tuple[int, int, int, int] | str | None"}},
        countLine);

    recordClasses().survey = makeRecordClass(
        m, "SurveyRecord",
        "The answer of survey() for one height profile: the fields of quartex-batch survey's record, in its order.\n\n"
        "n; heights, the four heights ascending; blocks, their block counts n - h; constraint ('none', "
        "'not-antichain' or 'containing P', P in the list syntax); verdict 'YES' or 'NO'; trial, the place of the "
        "set found in the profile's candidate order, or None; candidates, those that pass the constraint when "
        "candidates_filtered, else the profile's own (not_antichain); rejected; set, the four partitions found "
        "in candidate order, or (); ranks; seconds; threads; certificate, the certificate file of a YES (with "
        "certificates=DIR), else None; certificate_steps, certificate_depth.\n\n"
        "A frozen dataclass: dataclasses.asdict(r), dict(r), ==, hash() and pickle work; r.line() is the line "
        "quartex-batch survey writes.",
        {{"n", "int"}, {"heights", "tuple[int, int, int, int]"}, {"blocks", "tuple[int, int, int, int]"},
         {"constraint", "str"}, {"verdict", "str"}, {"trial", "int | None"}, {"candidates", "int"},
         {"candidates_filtered", "bool"}, {"rejected", "int"}, {"set", "tuple[Partition, ...]"},
         {"ranks", "tuple[int, ...]"}, {"seconds", "float"}, {"threads", "int"}, {"certificate", "str | None"},
         {"certificate_steps", "int | None"}, {"certificate_depth", "int | None"}},
        surveyLine);

    recordClasses().free = makeRecordClass(
        m, "FreeGenerationRecord",
        "The answer of generates() without the list: the fields of quartex-batch's record of that path, in its "
        "order.\n\n"
        "n; set, the four partitions in the order given; ranks, None (there is no list); size, the number of "
        "elements of [X] when the whole closure ended below Eq(n), else None; generates, True, False, or None for "
        "UNKNOWN; seconds; certificate, certificate_steps, certificate_depth, with certificate=True and a YES the "
        "certificate's text and its size, else None; verdict 'YES', 'NO' or 'UNKNOWN'; method, what decided it; "
        "members, the members of [X] held then; operations, the joins and meets computed; budget, for UNKNOWN "
        "'seconds', 'memory' or 'witness', else None; peak_bytes; witness, with witness=True and a NO the "
        "witness's text, else None.\n\n"
        "A frozen dataclass: dataclasses.asdict(r), dict(r), ==, hash() and pickle work; r.line() is the line "
        "quartex-batch writes (without the files of a certificate or a witness).",
        {{"n", "int"}, {"set", "tuple[Partition, Partition, Partition, Partition]"}, {"ranks", "None"},
         {"size", "int | None"}, {"generates", "bool | None"}, {"seconds", "float"}, {"certificate", "str | None"},
         {"certificate_steps", "int | None"}, {"certificate_depth", "int | None"}, {"verdict", "str"},
         {"method", "str"}, {"members", "int"}, {"operations", "int"}, {"budget", "str | None"},
         {"peak_bytes", "int"}, {"witness", "str | None"}},
        [](const py::object& r, RecordFormat format, Notation notation) {
            return formatRecord(freeGenerationRecordOf(r), format, notation);
        });


    m.def("partitions", &partitionsOf, py::arg("n"), py::arg("height") = py::none(),
          R"(partitions(n, height=None) -> iterator of partitions

The partitions of {1,...,n} in list order (rank 1 first), or only those of
the given height (n minus the number of blocks, 0 to n - 1). len() of the
iterator is the number still to come.

>>> list(quartex.partitions(4, height=3))
[((1, 2, 3, 4),)])");

    m.def(
        "rank", [](const WholeNumber& n, const py::object& p) { return rankOf(*latticeFor(sizeOf(n)), p, "p"); }, py::arg("n"), py::arg("p"),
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
            return partitionOfRank(*lattice, rankOf(*lattice, rankOrPartition, "rank"));
        },
        py::arg("n"), py::arg("rank"),
        R"(partition(n, rank) -> partition

The partition of {1,...,n} with the given rank (1 to B(n)). Given a
partition in any accepted form instead of a rank, returns its canonical
form.

>>> quartex.partition(4, 7)
((1, 2), (3, 4))
>>> quartex.partition(5, "3,2,5")
((1,), (2, 3, 5), (4,))
>>> quartex.partition(5, "3,2|5")
((1,), (2, 3), (4,), (5,)))");

    m.def("height", &heightOf, py::arg("p"), py::arg("n") = py::none(),
          R"(height(p, n=None) -> int

The height of the partition p in Eq(n): the number of elements less the
number of blocks, the same for every n that holds p. With n, p is read as
a partition of {1,...,n}, as every other call reads it. Without n, p is
read as a partition of {1,...,9} when it is one, else of {1,...,13}: digits
run together ("12|34") mean what they mean for n <= 9 ({1,2},{3,4}), and
partitions with elements 10 to 13 are read as well ("1,10|2,3").

>>> quartex.height([[1, 2, 3], [4, 5]])
3
>>> quartex.height("12|34"), quartex.height("12|34", n=4)
(2, 2)
>>> quartex.height("1,2|3,4", n=10)
2)");

    m.def(
        "join",
        [](const WholeNumber& n, const py::object& p, const py::object& q) {
            const LatticeHandle lattice = latticeFor(sizeOf(n));
            const Rank a = rankOf(*lattice, p, "p");
            const Rank b = rankOf(*lattice, q, "q");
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
            const Rank a = rankOf(*lattice, p, "p");
            const Rank b = rankOf(*lattice, q, "q");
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
            if (!freePath) return generates(size, partitions, certificate);
            if (size.value < kFreeMinN || size.value > kFreeMaxN) {
                throw py::value_error("n=" + size.text + " is outside " + std::to_string(kFreeMinN) + " to " +
                                      std::to_string(kFreeMaxN) + " for generates without the list");
            }
            const int n = static_cast<int>(size.value);
            double budget = 0;
            if (!seconds.is_none()) {
                budget = seconds.cast<double>();
                if (!(budget >= 0.001 && budget <= 1e9)) throw py::value_error("seconds=" + py::str(seconds).cast<std::string>() + " is outside 0.001 to 1e9");
            }
            std::int64_t bytes = std::int64_t{4} << 30;
            if (!memory.is_none()) {
                bytes = memory.cast<WholeNumber>().value;
                if (bytes < (std::int64_t{1} << 20) || bytes > (std::int64_t{1} << 40)) {
                    throw py::value_error("memory=" + std::to_string(bytes) + " is outside 1M to 1024G (bytes)");
                }
            }
            return makeFreeObject(generatesFree(n, partitions, certificate, witness, budget, bytes));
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

Without the list: for n from 14 to 64, and for any n from 4 on when free,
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

    m.def("search", &search, py::arg("n"), py::arg("h") = py::none(), py::arg("threads") = py::none(),
          py::arg("checkpoint") = py::none(), py::arg("progress") = py::none(),
          py::arg("checkpoint_every") = py::none(), py::arg("certificate") = false, py::arg("phase") = py::none(),
          py::kw_only(), py::arg("heights") = py::none(), py::arg("blocks") = py::none(),
          py::arg("not_antichain") = false, py::arg("containing") = py::none(),
          R"(search(n, h=None, threads=None, checkpoint=None, progress=None, checkpoint_every=None, certificate=False, phase=None, *, heights=None, blocks=None, not_antichain=False, containing=None) -> SearchRecord | list[SearchRecord]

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
progress: True shows progress without a callable: in a Jupyter kernel
where tqdm is installed, a tqdm bar per height; elsewhere quartex-batch's
progress line on sys.stderr, redrawn in place on a terminal, else one line
as each search starts and every 30 seconds. "line" or "bar" chooses one.
A callable is called progress(fraction, rate) as each phase starts and at
most once a second between, with the share of the candidates decided (0
to 1) and the candidates decided per second in this run.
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

A height profile: heights, four heights in any order (a sequence of ints
or quartex-batch's text "2,3,3,4"), or blocks, the same as block counts
n - h, asks for a generating set with that profile (in place of h; one
record), searched in the profile's candidate order, as quartex-batch
search --heights or --blocks (README, "Height profiles"): four equal
heights give the record of that height, with the shape's fields. Heights
0 and n - 1 are refused: a set that holds the bottom or the top never
generates Eq(n).
not_antichain: only sets with two comparable members (a profile of two
heights at least), as --not-antichain; containing: only sets that hold
the partition P (a height of the profile; with an int h, the profile is
four times h), as --containing P. Their records say so in heights,
constraint, contains and candidates_filtered; checkpoints are the files of
quartex-batch's profile runs, and each front end resumes the other's.

>>> quartex.search(6, 2).trial
16241
>>> r = quartex.search(6, heights=(2, 3, 3, 4))
>>> r.trial, r.heights
(7363, (2, 3, 3, 4))
>>> quartex.search(6, 2, containing="12|34").trial
603)");


    m.def("survey", &survey, py::arg("n"), py::arg("width") = py::none(), py::arg("consecutive") = false,
          py::arg("not_antichain") = false, py::arg("containing") = py::none(), py::arg("threads") = py::none(),
          py::arg("checkpoint") = py::none(), py::arg("checkpoint_every") = py::none(),
          py::arg("certificates") = py::none(),
          R"(survey(n, width=None, consecutive=False, not_antichain=False, containing=None, threads=None, checkpoint=None, checkpoint_every=None, certificates=None) -> list[SurveyRecord]

For every height profile of Eq(n) (four heights 1 <= h1 <= ... <= h4 <=
n - 2), does a generating set of four partitions of that profile exist?
quartex-batch survey, by the same procedure, with the same records, one
per profile in lexicographic order of the heights.

width: only the profiles whose block counts differ by at most width;
consecutive=True: only four consecutive block counts. not_antichain=True:
only sets with two comparable members; containing: only sets that hold
that partition (any form partitions take here), in the profiles that hold
its height. checkpoint, checkpoint_every: quartex-batch survey's
checkpoint (either resumes the other's survey). certificates: a folder
that receives the certificate of each YES, named in its record.
Ctrl-C stops the survey and raises KeyboardInterrupt with records (the
last one INTERRUPTED) and record, after the checkpoint has been written.

>>> [r.trial for r in quartex.survey(5, width=0)]
[None, 129, 103])");

    m.def("count", &count, py::arg("n"), py::arg("h") = py::none(), py::arg("threads") = py::none(),
          py::arg("checkpoint") = py::none(), py::arg("progress") = py::none(),
          py::arg("checkpoint_every") = py::none(), py::arg("phase") = py::none(), py::arg("list_orbits") = py::none(),
          py::arg("notation") = "list", py::kw_only(), py::arg("heights") = py::none(), py::arg("blocks") = py::none(),
          py::arg("all") = false,
          R"(count(n, h=None, threads=None, checkpoint=None, progress=None, checkpoint_every=None, phase=None, list_orbits=None, notation='list', *, heights=None, blocks=None, all=False) -> CountRecord | list[CountRecord]

Every generating set of four partitions of height h of Eq(n), counted as
sets and as orbits under the permutations of {1,...,n}: quartex-batch
count, by the same procedures (the engine's counting mode, its audit, the
independent check of the first set), with the same records. h is an int
(one CountRecord) or a sequence of ints or a string such as "all" or "3,5"
(a list of records).

Each record has quartex-batch count's fields: n, h, status ('COMPLETE'),
sets, orbits, orbit_sizes ((size, orbits), ...), by_type (((four types),
orbits), ...), first (the first generating set in candidate order, the one
search() finds, or ()), first_ranks, candidates, decided, seconds,
threads; record.line('tsv') or line('json') is the line quartex-batch
count writes.

threads, checkpoint, checkpoint_every, progress and phase as for search():
the checkpoint is quartex-batch count's file (either can resume the
other's count; a search's checkpoint is refused), the phases are "list",
then for each height "layer", "count" and "check" (the audit and the first
set checked again).
list_orbits: a file that receives one representative of each orbit
counted, a line each, as quartex-batch count --list-orbits writes it, its
partitions in notation 'list' or 'blocks' (as --notation).
Ctrl-C stops the count and raises KeyboardInterrupt with records and
record (INTERRUPTED, its counts covering the candidates decided), as
search() does.

heights or blocks (as for search()): the generating sets of that height
profile, one record, as quartex-batch count --heights. all=True: every
4-element generating set of Eq(n), as count --all: a list of the records
of every profile, in lexicographic order of the heights, then their total
(heights "all", h 0; sets, orbits, orbit_sizes, candidates, decided and
seconds summed over the profiles), the lines count --all writes. A list,
not an object of its own, so that it is what the command writes and what
a stopped count carries on its exception (the records so far, the last
one INTERRUPTED). With checkpoint, each profile of all=True keeps its own
file, checkpoint with .pH1.H2.H3.H4 before its extension, the files of
quartex-batch count --all --checkpoint. list_orbits is for h only.

>>> r = quartex.count(6, 2)
>>> r.sets, r.orbits
(12840, 27)
>>> quartex.count(5, heights=(1, 2, 2, 3)).sets
180
>>> quartex.count(5, all=True)[-1].sets
5305)");

    m.def("draw", &draw, py::arg("n"), py::arg("partitions"), py::arg("format") = py::none(),
          py::arg("file") = py::none(), py::arg("notation") = py::none(), py::arg("layout") = py::none(),
          R"(draw(n, partitions, format=None, file=None, notation=None, layout=None) -> str | None

The picture of four partitions of {1,...,n} for papers, as quartex-batch
draw makes it, byte for byte: each partition a block diagram on a circle
of 1..n, the panels labelled a to d in the order given. The partitions
need not be different; a record's set draws as draw(r.n, r.set).

format: "tikz" (a tikzpicture for LaTeX with \usepackage{tikz}) or "svg"
(an SVG document). Without file the text is returned (tikz unless format
says otherwise). With file, the picture is written there and None is
returned; its format is format, else that of the file's extension (.svg
gives svg, .tex and .tikz give tikz; another is refused).
notation: the captions' and TikZ comments' notation, "blocks" (the
default, "12|34") or "list" ("1 2 0 3 4 0").
layout: "ring" (the elements on a circle, a block a rounded hull) or
"rows" (the elements in a row, a block a bar below them); default: ring up
to n = 9, rows from n = 10 on.

>>> svg = quartex.draw(4, ["1 0 2 3 4 0", "12|34", "123|4", "13|24"], format="svg")
>>> svg.startswith("<?xml")
True)");
}
