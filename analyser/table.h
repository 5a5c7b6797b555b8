// The operation table of quartex: the ranks of the join and the meet of every
// pair of partitions, so that a closure reads two cells per pair instead of
// computing on words. Cell (r, r) holds r; cell (r, c) holds the join's rank
// when r > c and the meet's when r < c. Offered for n up to 8 only.
#pragma once

#include <cstdint>

#include "search.h"

// True once the user has asked for the table (and it has been filled).
extern bool useTables;

// For n <= 8: asks "Should we create operation tables ...", reads the answer
// with askYesNo and fills the table on yes, between the run clock's lines.
// For n = 9 asks nothing. The search engine decides candidates on block
// masks and does not read the table; the filled table serves the plain
// closure by passes (closeSetByTable).
void offerOperationTable();
// Reads lines until one holds y or Y (yes) or, failing that, n or N (no);
// sets useTables.
void askYesNo();
// Fills the table for the loaded list, with its three header lines, a star
// per million pairs (50 to a row) and the closing line.
void fillOperationTable();
// The cell at row r, column c of the filled table.
std::int32_t tableCell(std::int32_t r, std::int32_t c);
// The closure by passes with the pair step read from the table: cell (x, y),
// then cell (y, x).
void closeSetByTable(PartitionSet& set);
