/*
 * Checks the bytes of a partition list file from the outside in: line ends, line count, header and
 * trailer, then each label with its partition line. The first fault returns at once, so later
 * steps rely on earlier ones, as the indexing of lines relies on the count. Strict order together
 * with the count B(k) means that a file that passes holds every partition once.
 */
#include "list_file_check.h"

#include <algorithm>
#include <sstream>

namespace {

// Each entry has a space on both sides, so 1 0 gives "  1  0 -1".
std::string renderPartitionLine(const std::vector<int>& entries) {
    std::string text = " ";
    for (int e : entries) text += " " + std::to_string(e) + " ";
    return text + "-1";
}

// Blocks closed by 0, elements rising within a block, blocks in rising order
// of their least elements, every element of 1..k exactly once.
bool isCanonicalPartition(const std::vector<int>& entries, int k) {
    if (entries.empty() || entries.back() != 0) return false;
    std::vector<int> seen(static_cast<std::size_t>(k) + 1, 0);
    int previousLeast = 0;
    int previousInBlock = 0;
    bool blockStart = true;
    for (int e : entries) {
        if (e == 0) {
            if (blockStart) return false;  // empty block
            blockStart = true;
            continue;
        }
        // The range test must come first, as it guards the index into seen. The increment yields
        // the old count, so a second occurrence is refused.
        if (e < 1 || e > k || seen[static_cast<std::size_t>(e)]++) return false;
        if (blockStart) {
            // 1 0 3 0 2 0 fails here: the block of 2 follows the block of 3.
            if (e <= previousLeast) return false;
            previousLeast = e;
        } else if (e <= previousInBlock) {
            return false;
        }
        previousInBlock = e;
        blockStart = false;
    }
    // Duplicates were refused above, so this finds missing elements; index 0 stands for no element
    // and is skipped.
    return std::all_of(seen.begin() + 1, seen.end(), [](int count) { return count == 1; });
}

// Rows as the generator holds them: 19 positions, -1 after the end; compared
// from position 2 on.
bool comesBefore(std::vector<int> a, std::vector<int> b) {
    // Nine single blocks take 18 entries, so rows up to k = 9 fit. Canonical rows all start with
    // 1, so skipping that position loses nothing: 1 0 2 0 comes before 1 2 0 because 0 < 2.
    a.resize(19, -1);
    b.resize(19, -1);
    return std::lexicographical_compare(a.begin() + 1, a.end(), b.begin() + 1, b.end());
}

}  // namespace

std::vector<int> partitionLineEntries(const std::string& line) {
    std::istringstream tokens(line);
    std::vector<int> entries;
    int value = 0;
    while (tokens >> value) entries.push_back(value);
    if (entries.empty() || entries.back() != -1) return {};
    entries.pop_back();
    // Extraction ignores spacing and stops at the first non-number; rendering the entries again
    // and comparing catches wrong spaces, leading zeros and trailing text.
    if (renderPartitionLine(entries) != line) return {};
    return entries;
}

std::string listFileFault(const std::string& bytes, int k) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) return "the last line does not end with CR LF";
        lines.push_back(bytes.substr(start, end - start));
        // The search stops at the first CR LF pair, so a CR or LF still inside the line is
        // unpaired.
        if (lines.back().find_first_of("\r\n") != std::string::npos) {
            return "line " + std::to_string(lines.size()) + " holds a lone CR or LF";
        }
        start = end + 2;
    }
    const std::string kText = std::to_string(k);
    // A label and a partition line for each partition, plus header and trailer: k = 3 gives 2 * 5
    // + 2 = 12. k must lie in 0 to 9, the range of kBell.
    const std::size_t expectedLines = 2 * static_cast<std::size_t>(kBell[k]) + 2;
    if (lines.size() != expectedLines) {
        return std::to_string(lines.size()) + " lines instead of " + std::to_string(expectedLines);
    }
    if (lines.front() != "\xA7 The list of partitions on {1,...," + kText + "} begins here") {
        return "line 1 is not the header of " + kText + ".txt";
    }
    if (lines.back() != "\xA7 This was the last partition on {1,...," + kText + "}") {
        return "the last line is not the trailer of " + kText + ".txt";
    }
    std::vector<int> previous;
    for (std::int32_t i = 1; i <= kBell[k]; ++i) {
        const std::size_t labelAt = 2 * static_cast<std::size_t>(i) - 1;
        const std::string where = "line " + std::to_string(labelAt + 2);
        if (lines[labelAt] != "\xA7    The " + std::to_string(i) + " -st/nd/rd/th partition is the following:") {
            return "line " + std::to_string(labelAt + 1) + " is not the label of partition " + std::to_string(i);
        }
        const std::vector<int> entries = partitionLineEntries(lines[labelAt + 1]);
        if (entries.empty()) return where + " is not a partition line: \"" + lines[labelAt + 1] + "\"";
        if (!isCanonicalPartition(entries, static_cast<int>(k))) {
            return where + " is not a partition of {1,...," + kText + "} in canonical form";
        }
        if (i > 1 && !comesBefore(previous, entries)) {
            return where + " does not come after the partition before it";
        }
        previous = entries;
    }
    return {};
}
