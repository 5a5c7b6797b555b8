// The partition list file k.txt and the partitions program's main path.
//
// The file, byte for byte: a header line, then for each partition i a label
// line and the partition line, then a trailer line; every line ends in CR LF,
// header, labels and trailer open with the byte 0xA7. A partition line is the
// row's entries before its first -1, each written as " e ", then "-1":
// {1},{2,3} is "  1  0  2  3  0 -1".
#pragma once

#include <cstdint>
#include <string>

// The text of the partition line of a row, without its line end.
std::string partitionLine(std::int32_t row);

// Writes k.txt into the current folder from the sorted rows of k. Refuses
// (two lines, wait for Enter, status 0) when k.txt is already there, and
// stops with "Something is wrong. No disk space? Hit <enter>" when it cannot
// be created. A write or close that fails removes the partial file and ends
// the program with status 217.
void writeListFile(std::int32_t k);

// The whole run of the partitions program: opening lines, clock, generation,
// sorting and writing 2.txt to 9.txt, closing lines, wait for Enter.
[[noreturn]] void runPartitionsProgram();
