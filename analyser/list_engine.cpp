/*
 * Carries the dialogue's global list and a prepared height layer over into the structures the
 * engine reads.
 */
#include "list_engine.h"

#include "blocks.h"
#include "dialogue_list.h"

void buildListEngine(ListEngine& engine) {
    EngineLattice& lattice = engine.lattice;
    buildBlockIndexOfList(lattice.blocks, partitionList);
    lattice.n = partitionList.n;
    lattice.listCount = partitionList.listCount;
    fillLatticeFacts(lattice);
}

void layerOfHeightLayer(const HeightLayer& prepared, EngineLayer& layer) {
    layer.L = prepared.count;
    layer.R = prepared.representativeCount;
    // The + 1 copies the unused slot 0 too, so positions stay 1-based.
    layer.ranks.assign(prepared.ranks, prepared.ranks + prepared.count + 1);
}
