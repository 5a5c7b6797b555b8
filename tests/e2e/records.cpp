#include "records.h"

#include <algorithm>
#include <sstream>

#include "audit.h"
#include "files.h"

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A line end at the close of the text adds no empty line, but empty lines inside are kept:
    // "a\n\nb\n" gives "a", "" and "b".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // After a tab at the very end, start equals the length of the line, where substr still
        // gives an empty string: "a\t" yields "a" and "".
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

std::string withColumnsBlanked(const std::string& out, const std::vector<std::string>& names) {
    const std::vector<std::string> lines = splitLines(out);
    if (lines.empty()) return out;
    const std::vector<std::string> header = splitTabs(lines[0]);
    std::vector<bool> blank(header.size(), false);
    bool any = false;
    for (std::size_t q = 0; q < header.size(); ++q) {
        blank[q] = std::find(names.begin(), names.end(), header[q]) != names.end();
        any = any || blank[q];
    }
    if (!any) return out;
    std::string kept;
    for (const std::string& line : lines) {
        const std::vector<std::string> fields = splitTabs(line);
        for (std::size_t q = 0; q < fields.size(); ++q) {
            // A line may have more fields than the header; the test against blank.size() keeps the
            // extra ones as they are.
            kept += (q > 0 ? "\t" : "") + (q < blank.size() && blank[q] ? std::string("-") : fields[q]);
        }
        kept += "\n";
    }
    return kept;
}

std::string withoutTimes(const std::string& line) {
    const std::vector<std::string> f = splitTabs(line);
    std::string out;
    for (std::size_t q = 0; q < 8 && q < f.size(); ++q) out += (q ? "\t" : "") + f[q];
    return out;
}

std::string withoutThreads(const std::string& line) {
    const std::vector<std::string> f = splitTabs(line);
    std::string out;
    for (std::size_t q = 0; q < f.size(); ++q) {
        if (q != kThreadsField) out += (out.empty() ? "" : "\t") + f[q];
    }
    return out;
}

std::string agreedDecidedBy(const std::string& line) {
    const std::vector<std::string> f = splitTabs(line);
    // The count is checked first because the fixed positions below are used without a bounds
    // check.
    if (f.size() != kSearchFields) return "not a search record: " + line;
    std::string out;
    for (std::size_t q = kThreadsField + 1; q < kAuditedField; ++q) {
        if (q == kRememberedField) {
            // With 5 remembered and 7 closures this writes "12 " in the remembered place, and the
            // closure field is then skipped. Another run that splits them 9 and 3 gives the same
            // text.
            out += std::to_string(std::stoll(f[kRememberedField]) + std::stoll(f[kClosureField])) + " ";
        } else if (q != kClosureField) {
            out += f[q] + " ";
        }
    }
    return out;
}

std::string auditFields(const std::string& line) {
    const std::vector<std::string> f = splitTabs(line);
    if (f.size() != kSearchFields) return "not a search record: " + line;
    return f[kAuditedField] + " " + f[kAuditedField + 1];
}

std::vector<std::string> storedRecords(int n, int h) {
    // The tab at the end of the prefix makes the match exact: "8\t1\t" takes height 1 but not
    // height 10. With h = 0 the prefix is only "8\t" and fits every height.
    const std::string prefix = std::to_string(n) + "\t" + (h > 0 ? std::to_string(h) + "\t" : "");
    std::vector<std::string> records;
    for (const std::string& line : splitLines(readFileBytes(BATCH_DIR "/search_records_8_9.tsv"))) {
        if (line.rfind(prefix, 0) == 0) records.push_back(line);
    }
    return records;
}

long long auditSampleSize(bool perDoubling, double value, long long from, long long end) {
    long long size = 0;
    for (AuditSampler s = startAuditSampler(AuditRule{perDoubling, value}, from, end); s.next < end;
         advanceAuditSampler(s)) {
        ++size;
    }
    return size;
}
