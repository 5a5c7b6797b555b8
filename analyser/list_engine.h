// The engine's view of the loaded list: the dialogue programs build it once,
// after the list is loaded, and hand it to both questions, as quartex-batch
// hands its own to the engine. It is the only link between the dialogue's
// program-wide records (partitionList, heightLayers) and the engine, which
// reads neither.
#pragma once

#include "engine_lattice.h"
#include "layers.h"

struct ListEngine {
    EngineLattice lattice;  // the loaded list as the engine reads it
    EngineLayer layer;      // the layer of the last search, in the dialogue's order
};

// engine.lattice := the lattice of the loaded partitionList, on the list's
// own block index (ranks are the list's). Reads partitionList.
void buildListEngine(ListEngine& engine);

// layer := the prepared dialogue layer, position for position.
void layerOfHeightLayer(const HeightLayer& prepared, EngineLayer& layer);
