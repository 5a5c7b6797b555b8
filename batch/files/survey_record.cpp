// The survey's record (survey_record.h) in both formats, and read back from
// a survey checkpoint.
#include "survey_record.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "partition_text.h"

namespace {

// The TSV form has no blanks, 5,5,6,7, while JSON gets [5, 5, 6, 7]. fourWhole reads the TSV form
// back and refuses blanks, so the two must change together.
std::string fourNumbers(const std::int32_t* v, RecordFormat format) {
    std::string out;
    for (int q = 0; q < 4; ++q) out += (q > 0 ? (format == RecordFormat::json ? ", " : ",") : "") + std::to_string(v[q]);
    return format == RecordFormat::json ? "[" + out + "]" : out;
}

// Cuts a line at its tabs and keeps empty fields, trailing ones too: a line with k tabs gives k +
// 1 fields. parseSurveyLine counts on this, because a record without a set or certificate has
// empty fields that must keep their places.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) return fields;
        from = tab + 1;
    }
}

// Takes digits only, so a sign, a blank or a decimal point makes it false. On false, value may
// hold a partly read number; callers use it only after true.
bool wholeNumber(const std::string& text, std::int64_t& value) {
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// A count of the record: digits only (parseCount alone would take a sign).
bool wholeCount(const std::string& text, WideCount& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    return parseCount(text, value);
}

// "a,b,c,d" of whole numbers.
bool fourWhole(const std::string& text, std::int32_t* v) {
    std::size_t from = 0;
    for (int q = 0; q < 4; ++q) {
        const std::size_t comma = text.find(',', from);
        // The first three numbers need a comma after them and the fourth must have none: "1,2,3"
        // fails at the third number, "1,2,3,4,5" at the fourth.
        if ((q < 3) == (comma == std::string::npos)) return false;
        std::int64_t value = 0;
        // The bound is tested before the cast below, so what is stored fits 32 bits.
        if (!wholeNumber(text.substr(from, q < 3 ? comma - from : std::string::npos), value) || value > 1 << 30) return false;
        v[q] = static_cast<std::int32_t>(value);
        from = comma + 1;
    }
    return true;
}

}  // namespace

// parseSurveyLine finds fields by position, 13 of them and 3 more with the certificate, so a
// change of columns here must be made there and in formatSurveyRecord as well.
std::string surveyHeader(bool withCertificate) {
    return std::string("n\theights\tblocks\tconstraint\tverdict\ttrial\tcandidates\tcandidates_filtered\trejected\tset\t"
                       "ranks\tseconds\tthreads") +
           (withCertificate ? "\tcertificate\tcertificate_steps\tcertificate_depth" : "");
}

// Prepares the pieces that differ by format first (set, ranks, trial, the mark for a missing
// value), then joins them in the header's order.
std::string formatSurveyRecord(const SurveyRecord& r, RecordFormat format, Notation notation) {
    const bool json = format == RecordFormat::json;
    std::int32_t blocks[4];
    // Blocks are not stored in the record but derived: n = 10 with heights 5,5,6,7 gives 5,5,4,3.
    for (int q = 0; q < 4; ++q) blocks[q] = r.profile.n - r.profile.heights[q];
    const std::string none = json ? "null" : "";
    std::string set = r.members == 4 ? (json ? "[" : "") : none;
    if (r.members == 4) {
        for (int q = 0; q < 4; ++q) {
            const std::string member = partitionTextIn(r.set[q], notation);
            // The TSV separator is exactly what parseSurveyLine searches for between members; in
            // JSON the members are separate strings of an array.
            set += (q > 0 ? (json ? ", " : " ; ") : "") + (json ? jsonString(member) : member);
        }
        if (json) set += "]";
    }
    const std::string ranks = r.members == 4 ? fourNumbers(r.ranks, format) : none;
    // Trial 0 means there is none and is written as a missing value; reading an empty field gives
    // 0 again.
    const std::string trial = r.trial > 0 ? formatCount(r.trial) : none;
    // Two separate questions: certificate.asked decides whether the three fields exist at all, a
    // file name whether they are filled.
    const bool has = !r.certificate.file.empty();
    if (!json) {
        std::string line = std::to_string(r.profile.n) + "\t" + fourNumbers(r.profile.heights, format) + "\t" +
                           fourNumbers(blocks, format) + "\t" + r.constraint + "\t" + r.verdict + "\t" + trial + "\t" +
                           formatCount(r.candidates) + "\t" + (r.candidatesFiltered ? "true" : "false") + "\t" +
                           formatCount(r.rejected) + "\t" + set + "\t" + ranks + "\t" + secondsText(r.seconds) + "\t" +
                           std::to_string(r.threads);
        if (r.certificate.asked) {
            // Three tabs make three empty fields, so the line still has the 16 that the reader
            // demands.
            line += has ? "\t" + r.certificate.file + "\t" + std::to_string(r.certificate.steps) + "\t" +
                              std::to_string(r.certificate.depth)
                        : "\t\t\t";
        }
        return line;
    }
    std::string line = "{\"n\": " + std::to_string(r.profile.n) + ", \"heights\": " + fourNumbers(r.profile.heights, format) +
                       ", \"blocks\": " + fourNumbers(blocks, format) + ", \"constraint\": " + jsonString(r.constraint) +
                       ", \"verdict\": \"" + r.verdict + "\", \"trial\": " + trial +
                       ", \"candidates\": " + formatCount(r.candidates) +
                       ", \"candidates_filtered\": " + (r.candidatesFiltered ? "true" : "false") +
                       ", \"rejected\": " + formatCount(r.rejected) + ", \"set\": " + set + ", \"ranks\": " + ranks +
                       ", \"seconds\": " + secondsText(r.seconds) + ", \"threads\": " + std::to_string(r.threads);
    if (r.certificate.asked) {
        line += ", \"certificate\": " + (has ? jsonString(r.certificate.file) : "null") +
                ", \"certificate_steps\": " + (has ? std::to_string(r.certificate.steps) : "null") +
                ", \"certificate_depth\": " + (has ? std::to_string(r.certificate.depth) : "null");
    }
    return line + "}";
}

// Fills a local record and copies it out only at the end, so a refused line leaves the caller's
// record as it was.
bool parseSurveyLine(const std::string& line, bool withCertificate, SurveyRecord& record) {
    const std::vector<std::string> f = fieldsOf(line);
    // The field count must fit withCertificate exactly, so a line written under the other setting
    // is refused.
    if (f.size() != (withCertificate ? 16u : 13u)) return false;
    SurveyRecord r{};
    std::int64_t value = 0;
    // The range check comes before the cast to 32 bits and before n is used to check the profile.
    if (!wholeNumber(f[0], value) || value < kMinN || value > kEngineMaxN) return false;
    r.profile.n = static_cast<std::int32_t>(value);
    std::int32_t blocks[4];
    if (!fourWhole(f[1], r.profile.heights) || !fourWhole(f[2], blocks) || !validProfile(r.profile)) return false;
    for (int q = 0; q < 4; ++q) {
        // Blocks carry nothing new, so they serve as a cross-check: each must equal n minus the
        // height in the same place.
        if (blocks[q] != r.profile.n - r.profile.heights[q]) return false;
    }
    r.constraint = f[3];
    // The verdict is a bare pointer, so it is set to a literal, which outlives the fields; a
    // pointer into f would dangle after the return.
    if (f[4] == "YES") r.verdict = "YES";
    else if (f[4] == "NO") r.verdict = "NO";
    else if (f[4] == "INTERRUPTED") r.verdict = "INTERRUPTED";
    else return false;
    // An empty trial is allowed and leaves the 0 from the initialisation; wholeCount itself would
    // refuse it.
    if (!f[5].empty() && !wholeCount(f[5], r.trial)) return false;
    if (!wholeCount(f[6], r.candidates) || !wholeCount(f[8], r.rejected)) return false;
    if (f[7] != "true" && f[7] != "false") return false;
    r.candidatesFiltered = f[7] == "true";
    // Set and ranks are written together or not at all, so one without the other is refused.
    if (f[9].empty() != f[10].empty()) return false;
    if (!f[9].empty()) {
        r.members = 4;
        std::size_t from = 0;
        for (int q = 0; q < 4; ++q) {
            const std::size_t at = f[9].find(" ; ", from);
            if ((q < 3) == (at == std::string::npos)) return false;
            r.set[q] = f[9].substr(from, q < 3 ? at - from : std::string::npos);
            // Steps over the three characters of the separator. After the fourth member the value
            // is not used again.
            from = at + 3;
        }
        if (!fourWhole(f[10], r.ranks)) return false;
    }
    char* end = nullptr;
    r.seconds = std::strtod(f[11].c_str(), &end);
    // The number must fill the whole field. An empty field needs its own test, since there the end
    // pointer also stands at the terminator; the negated comparison turns away NaN along with
    // negative values.
    if (f[11].empty() || end == nullptr || *end != '\0' || !(r.seconds >= 0)) return false;
    if (!wholeNumber(f[12], value) || value < 1 || value > 1 << 20) return false;
    r.threads = static_cast<int>(value);
    r.certificate.asked = withCertificate;
    // With a file name both numbers must be there; without one, both must be empty.
    if (withCertificate && !f[13].empty()) {
        std::int64_t steps = 0;
        std::int64_t depth = 0;
        if (!wholeNumber(f[14], steps) || !wholeNumber(f[15], depth) || steps > 1 << 30 || depth > 1 << 30) return false;
        r.certificate.file = f[13];
        r.certificate.steps = static_cast<std::int32_t>(steps);
        r.certificate.depth = static_cast<std::int32_t>(depth);
    } else if (withCertificate && (!f[14].empty() || !f[15].empty())) {
        return false;
    }
    record = r;
    return true;
}
