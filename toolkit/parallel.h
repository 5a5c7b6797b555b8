// Work of one call shared by the threads a run was given: the phases that
// come before and after a search (the list, the layer's preparation, the
// independent check of a found set) are loops over millions of independent
// steps at n = 12, which the threads take in pieces.
//
// The number of threads is always the caller's (the run's --threads),
// passed in; nothing here keeps state between calls. A thread that cannot
// be started is done without: the pieces are taken from one counter by
// whichever threads run, so fewer threads do the same work.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

// Calls work(w) for w = 0, 1, ..., up to threads - 1 (at least w = 0): w = 0 on
// the calling thread, the others on threads started for the call, as many
// as can be started. Returns when every call has returned. work must not
// throw, and must not rely on more than one call taking place.
template <typename Work>
void runOnThreads(int threads, const Work& work) {
    std::vector<std::thread> helpers;
    if (threads > 1) helpers.reserve(static_cast<std::size_t>(threads - 1));
    for (int w = 1; w < threads; ++w) {
        try {
            helpers.emplace_back([&work, w] { work(w); });
        } catch (const std::system_error&) {
            break;  // the threads started so far share the work
        }
    }
    work(0);
    for (std::thread& helper : helpers) helper.join();
}

// Calls body(first, last) for consecutive pieces [first, last) of
// [begin, end), each at most piece long, on up to threads threads, each
// piece once and in no particular order across threads. body returns false
// to end the loop (a stop): the pieces not yet begun are then not called.
// Returns false when some call of body returned false.
template <typename Body>
bool forEachPiece(int threads, std::int64_t begin, std::int64_t end, std::int64_t piece, const Body& body) {
    if (end <= begin) return true;
    const std::int64_t pieces = (end - begin + piece - 1) / piece;
    const int used = static_cast<int>(std::min<std::int64_t>(std::max(threads, 1), pieces));
    std::atomic<std::int64_t> next{begin};
    std::atomic<bool> ended{false};
    runOnThreads(used, [&](int) {
        while (!ended.load(std::memory_order_relaxed)) {
            const std::int64_t first = next.fetch_add(piece, std::memory_order_relaxed);
            if (first >= end) return;
            if (!body(first, std::min(end, first + piece))) ended.store(true, std::memory_order_relaxed);
        }
    });
    return !ended.load();
}
