// Fuzz target: loadPartitionList on arbitrary file contents.
//
// The bytes are served as an open file. The loader must either load exactly
// the list of all partitions of {1,...,n} for some n from 4 to 9, or report
// the outcome that the first fault of the file calls for, leaving the list
// empty. Either way it closes the file, prints nothing and does not end the
// program. Which outcome is due is worked out here from the file's lines,
// the text model and the reference lists of the list generator. The words of
// the file, where it reads to its end, must load from memory with the same
// outcome.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "list.h"
#include "program_end.h"
#include "rows.h"
#include "text_model.h"
#include "word.h"

namespace {

// The list the target loads into, its own as the dialogue's is a program's.
PartitionList loadedList;

// The canonical list of n as words, from the generator's sorted rows.
std::vector<ModelLine> referenceList[kMaxN + 1];

void makeReferenceLists() {
    setFirstRow();
    generateRows();
    for (int k = kMinN; k <= kMaxN; ++k) {
        sortRows(firstRow[k], lastRow[k]);
        for (std::int32_t row = firstRow[k]; row <= lastRow[k]; ++row) {
            ModelLine word;
            word.valid = true;
            for (int p = 0; p < kRowLength; ++p) {
                word.bytes[p] = static_cast<std::uint8_t>(rowStore[row].entry[p + 1] + 1);
            }
            referenceList[k].push_back(word);
        }
    }
}

// The file: the input bytes, read through a stream that records its closing.
struct FileBytes {
    std::string_view bytes;
    std::size_t at = 0;
    bool closed = false;
};

ssize_t readBytes(void* cookie, char* buffer, std::size_t size) {
    auto& file = *static_cast<FileBytes*>(cookie);
    const std::size_t n = std::min(size, file.bytes.size() - file.at);
    std::memcpy(buffer, file.bytes.data() + file.at, n);
    file.at += n;
    return static_cast<ssize_t>(n);
}

int closeBytes(void* cookie) {
    static_cast<FileBytes*>(cookie)->closed = true;
    return 0;
}

// What the loader should report, and the partition words of the file when it
// reads to its end (the all-zero word for a line of more than 19 numbers).
struct Verdict {
    ListLoadOutcome outcome;
    std::vector<PartitionWord> words;
};

PartitionWord wordFrom(const ModelLine& line) {
    PartitionWord word;
    std::memcpy(word.at, line.bytes.data(), kWordLength);
    return word;
}

Verdict expectedVerdict(std::string_view bytes) {
    // Lines as the loader reads them: up to and including LF, the last one
    // without; the text of a line stops at its first CR.
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t lf = bytes.find('\n', at);
        const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        std::string_view text = bytes.substr(at, end - at);
        text = text.substr(0, text.find('\r'));
        lines.push_back(text);
        at = end + 1;
    }
    if (lines.size() < 3) return {ListLoadOutcome::badFirstLines, {}};
    std::vector<ModelLine> words;
    for (std::size_t i = 2; i < lines.size(); i += 2) {
        const ModelLine line = modelParse(lines[i]);
        if (!line.valid) return {ListLoadOutcome::invalidCharacter, {}};
        if (words.size() == static_cast<std::size_t>(kListCapacity)) return {ListLoadOutcome::tooManyPartitions, {}};
        words.push_back(line);
        if (i + 1 == lines.size()) return {ListLoadOutcome::endsAfterPartition, {}};
    }
    Verdict verdict{ListLoadOutcome::notAList, {}};
    for (const ModelLine& word : words) verdict.words.push_back(wordFrom(word));
    for (int n = kMinN; n <= kMaxN; ++n) {
        const auto& reference = referenceList[n];
        if (words.size() != reference.size()) continue;
        bool same = true;
        for (std::size_t r = 0; r < words.size() && same; ++r) {
            same = words[r].tokens <= kWordLength && words[r].bytes == reference[r].bytes;
        }
        if (same) verdict.outcome = ListLoadOutcome::ok;
    }
    return verdict;
}

void checkLoadedList(std::string_view input) {
    const PartitionList& list = loadedList;
    const int n = list.n;
    require(n >= kMinN && n <= kMaxN, "n outside 4..9", input);
    require(list.listCount == kBell[n] && list.maxCode == n + 1 && list.wordLength == 2 * n + 1 &&
                list.dotPeriod == dotPeriodFor(n),
            "wrong list values", input);
    for (std::int32_t r = 1; r <= list.listCount; ++r) {
        require(std::memcmp(list.word[r].at, referenceList[n][r - 1].bytes.data(), kWordLength) == 0,
                "wrong word at rank " + std::to_string(r), input);
        require(rankOf(loadedList, list.word[r]) == r, "rankOf misses rank " + std::to_string(r), input);
    }
    const PartitionWord zero{};
    require(rankOf(loadedList, zero) == 0, "rankOf finds the all-zero word", input);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    captureConsole();
    makeReferenceLists();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Verdict expected = expectedVerdict(input);

    // Each run starts from the all-zero list of a fresh program.
    std::memset(&loadedList, 0, sizeof loadedList);
    FileBytes bytes{input};
    std::FILE* file = fopencookie(&bytes, "rb", {readBytes, nullptr, nullptr, closeBytes});
    require(file != nullptr, "fopencookie failed", input);
    ListLoadOutcome outcome = ListLoadOutcome::ok;
    const std::optional<int> end = runCatchingEnd([&] { outcome = loadPartitionList(loadedList, file); });
    require(!end.has_value(), "loading ended the program with status " + std::to_string(end.value_or(0)), input);
    if (!bytes.closed) std::fclose(file);
    require(bytes.closed, "left the file open", input);
    require(takeConsoleOutput().empty(), "loading printed something", input);
    require(outcome == expected.outcome,
            "reported \"" + std::string(listLoadMessage(outcome)) + "\", expected \"" +
                std::string(listLoadMessage(expected.outcome)) + "\"",
            input);
    if (outcome == ListLoadOutcome::ok) {
        checkLoadedList(input);
    } else {
        require(loadedList.listCount == 0, "a failed load left partitions in the list", input);
    }

    // A file read to its end: its words load from memory the same way.
    if (expected.outcome == ListLoadOutcome::ok || expected.outcome == ListLoadOutcome::notAList) {
        const std::int32_t count = static_cast<std::int32_t>(expected.words.size());
        require(loadPartitionWords(loadedList, expected.words.data(), count) == expected.outcome,
                "the words in memory load otherwise than the file", input);
        if (expected.outcome == ListLoadOutcome::ok) checkLoadedList(input);
    }
    return 0;
}
