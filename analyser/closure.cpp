/*
 * Closes a set of ranks in passes that pair members with those the previous pass added, and
 * supplies the step that computes each meet and join on the words of the loaded list.
 */
#include "closure.h"

#include "console.h"
#include "dialogue_list.h"
#include "lattice.h"

void closeByPasses(PartitionSet& set, PairStep step) {
    std::int32_t prev = 0;  // members already combined with every member
    for (;;) {
        const std::int32_t m = set.count;
        for (std::int32_t i = 1; i <= m; ++i) {
            const std::int32_t x = set.ranks[i];
            // If 4 members grow to 7, the second pass takes i = 1..7 but only j = 5..7. A new i
            // with an old j is skipped because meet and join are symmetric.
            for (std::int32_t j = prev + 1; j <= m; ++j) {
                std::int32_t first = 0;
                std::int32_t second = 0;
                step(x, set.ranks[j], first, second);
                if (first == 0 || second == 0) fatalError("A join or meet is missing from the list");
                addRank(first, set);
                addRank(second, set);
            }
        }
        prev = m;
        if (set.count == m) return;
    }
}

namespace {

void meetThenJoin(std::int32_t x, std::int32_t y, std::int32_t& first, std::int32_t& second) {
    PartitionWord scratch;
    const PartitionList& list = partitionList;
    meet(list.word[x], list.word[y], list.n, scratch);
    first = rankOf(list, scratch);
    join(list.word[x], list.word[y], list.n, scratch);
    second = rankOf(list, scratch);
}

}  // namespace

void closeSet(PartitionSet& set) { closeByPasses(set, meetThenJoin); }
