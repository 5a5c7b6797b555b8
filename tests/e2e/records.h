// Reading quartex-batch's records in the end-to-end tests.
#pragma once

#include <string>
#include <vector>

// The lines of a text, without their line ends.
std::vector<std::string> splitLines(const std::string& text);

// The tab-separated fields of a line, an empty last field included.
std::vector<std::string> splitTabs(const std::string& line);

// The TSV output (header line first) with the fields of the named columns
// replaced by "-" in every line, the header's included: for comparing the
// records of two runs but for what changes from run to run (seconds,
// threads). An output without a header line, or without such a column,
// comes back as it is.
std::string withColumnsBlanked(const std::string& out, const std::vector<std::string>& names);

// The TSV header of search records, the number of their fields, and the
// place of the threads field (from 0).
inline const std::string kSearchHeader =
    "n\th\tverdict\ttrial\tcandidates\trejected\tset\tranks\tseconds\tthreads\tdecided_by_orbit\tdecided_by_too_few_move\t"
    "decided_by_closure_of_three\tdecided_by_anchored_pair\tdecided_by_split\tdecided_by_fixed\t"
    "decided_by_anchored_set\tdecided_by_compatible_map\tdecided_by_remembered\tdecided_by_closure\t"
    "decided_by_earlier_run\taudited\taudit_disagreements";
inline constexpr std::size_t kSearchFields = 23;
inline constexpr std::size_t kThreadsField = 9;
inline constexpr std::size_t kRememberedField = 18;  // decided_by_remembered
inline constexpr std::size_t kClosureField = 19;     // decided_by_closure
inline constexpr std::size_t kAuditedField = 21;     // audited, then audit_disagreements

// A search record without its threads field.
std::string withoutThreads(const std::string& line);

// The decided_by fields of a search record as every run of the search
// gives them: the remembered sublattices and the closures, which depend on
// how the work was shared out, as their sum.
std::string agreedDecidedBy(const std::string& line);

// The audit's fields of a search record: audited and audit_disagreements.
std::string auditFields(const std::string& line);

// The number of indices from to end - 1 that the audit's sample of the given
// rule holds (audit.h): a whole run's audited count from its start up to its
// rejected count.
long long auditSampleSize(bool perDoubling, double value, long long from, long long end);

// The first eight fields of a search record: everything but seconds and
// threads, which change from run to run.
std::string withoutTimes(const std::string& line);

// The stored records of n = 8 or 9 (fields as withoutTimes gives them), of
// every height, or of height h alone when h > 0.
std::vector<std::string> storedRecords(int n, int h = 0);
