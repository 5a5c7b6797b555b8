/*
 * Defines the storage for the list that its header declares extern.
 */
#include "dialogue_list.h"

PartitionList partitionList;
