// The dialogue's loaded list: the one PartitionList of quartex and
// quartex-slim, filled once from n.txt (loadListOrStop, driver.h) and then
// read by every question of the run. It is program-wide because the
// dialogue's records (the height layers, the operation table, the sets of
// the plain search) are, and all of them name partitions by its ranks; only
// the dialogue programs link it. The engine never sees it: it reads the
// ListEngine built from it (list_engine.h).
#pragma once

#include "list.h"

extern PartitionList partitionList;
