// What every partition list file k.txt must look like, checked independently
// of the code that writes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// B(k), the number of partitions of {1,...,k}, for k = 0 to 9.
inline constexpr std::int32_t kBell[10] = {1, 1, 2, 5, 15, 52, 203, 877, 4140, 21147};

// The size in bytes of k.txt, k = 2 to 9 (index k).
inline constexpr std::size_t kListFileBytes[10] = {0, 0, 232, 460, 1262, 4387, 17843, 80813, 401909, 2155556};

// Empty when bytes form the list file of k: CR LF after every line, the
// header, labels 1 to B(k) each followed by a partition line in canonical
// form, partitions in strictly ascending order, the trailer. Otherwise a
// description of the first fault found, with its line number.
std::string listFileFault(const std::string& bytes, int k);

// The entries of a partition line before its -1 ("  1  0  2  3  0 -1" gives
// 1 0 2 3 0); empty when the line is not in the written form.
std::vector<int> partitionLineEntries(const std::string& line);
