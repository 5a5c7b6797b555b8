// The user's input of quartex-batch that is more than one value: the
// heights of a search and the four partitions of a set, each read with the
// message quartex-batch gives for a fault. The Python module reads its
// arguments with the same procedures, so both refuse alike.
#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "memory_list.h"
#include "wide_word.h"

// Reads "all" or "H[,H...]" into the heights 1..n-2 asked for; false with
// reason set when a piece is not such a height.
bool parseHeights(const std::string& text, std::int32_t n, std::vector<std::int32_t>& heights, std::string& reason);

// Reads text as a partition of the list's {1,...,n} into its word and rank.
// False with message set ("where" + the text + why) when it is not one;
// where names the place for the message ("" for the command line).
bool parseListedPartition(const BatchList& list, const std::string& text, const std::string& where, WideWord& word,
                          Rank& rank, std::string& message);

// One set of question (a): four partitions as words and ranks.
struct ParsedSet {
    std::string set[4];
    std::int32_t ranks[4];
};

// Parses the four texts of one set. Refuses a partition that is not one of
// {1,...,n} and a set whose four partitions are not all different; where
// names the place for the message ("" for the command line).
bool parseSet(const BatchList& list, const std::string* texts, const std::string& where, ParsedSet& parsed,
              std::string& message);

// Opens the sets file of generates --sets: "-" is standard input (refused
// when it is closed: a closed standard input is no empty file, the caller
// gave no sets), anything else a file, refused when it is a folder or cannot
// be read. On success in points at the stream (file holds it for a file) and
// name is how messages call it; on failure returns the refusal's text, else
// "". Opened before any list is built, so that a file that cannot be read is
// refused at once.
std::string openSetsInput(const std::string& setsFile, bool standardInputClosed, std::ifstream& file,
                          std::istream*& in, std::string& name);

// Reads the next set of a sets file: blank lines and lines starting with
// "#" are skipped, and number counts the lines read. SetLine::set with the
// four pieces of the line (split at ";", blanks around each removed) and
// where ("NAME:LINE: ", for the messages of their parse), SetLine::end at
// the end of the stream, or SetLine::bad with message set (a line that is
// not four pieces, or a stream that cannot be read). Reads in; writes the
// rest.
enum class SetLine { set, end, bad };
SetLine readSetLine(std::istream& in, const std::string& name, long long& number, std::vector<std::string>& pieces,
                    std::string& where, std::string& message);
