// Reading quartex-batch's records in the end-to-end tests.
#pragma once

#include <string>
#include <vector>

// The lines of a text, without their line ends.
std::vector<std::string> splitLines(const std::string& text);

// The tab-separated fields of a line, an empty last field included.
std::vector<std::string> splitTabs(const std::string& line);

// The first eight fields of a search record: everything but seconds and
// threads, which change from run to run.
std::string withoutTimes(const std::string& line);

// The stored records of n = 8 or 9 (fields as withoutTimes gives them), of
// every height, or of height h alone when h > 0.
std::vector<std::string> storedRecords(int n, int h = 0);
