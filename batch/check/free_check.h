// The independent check of the list-free path's answers (free/): before a
// YES or a NO is reported, its certificate or witness is checked from the
// four partitions by the definitions, with code that shares nothing with
// the closure (plain vectors, a join by a graph search, a meet by a map of
// label pairs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "free_decision.h"

// A partition as the block number of each element (any numbering).
using PlainPartition = std::vector<int>;

// Every step of certificate recomputed from the four: each step's result
// as stated, and every atom {x, y} the value of its node. "" when it holds,
// else the first fault.
std::string checkFreeCertificate(const std::vector<PlainPartition>& four, const FreeCertificate& certificate);

// The hypothesis of witness checked on the four: the join below the top, the
// pair in one block of each, the anchored pair, the map respected by each
// and neither the identity nor constant; for a closure, members (the listed
// sublattice) holds the four, is closed under joins and meets and lacks an
// atom. "" when it holds, else the fault.
std::string checkFreeWitness(const std::vector<PlainPartition>& four, const FreeWitness& witness,
                             const std::vector<PlainPartition>& members);
