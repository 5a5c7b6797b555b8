// Question (a): does a typed 4-element set X of partitions generate Eq(n)?
#pragma once

#include "list_engine.h"
#include "set.h"

// Reads four distinct partitions of the loaded list into X: a prompt per
// position, "   Invalid partition. Mind the syntax." for a line that is no
// listed partition, silently the same prompt again for a repeated one. A line
// with a token that is no number ends the program through fatalError.
void readSetX(PartitionSet& x);

// Reads X, closes it on engine's lattice and prints "[X] consists of ...
// elements, so X ...".
void runGenerationTest(const ListEngine& engine);
