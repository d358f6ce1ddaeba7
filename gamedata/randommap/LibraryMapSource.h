// The random map source over the library's loaded tables: the loaded terrain
// set, the draw definitions and the first block of object definitions.
#pragma once

#include "gamedata/randommap/RandomMapSource.h"

class CLibraryRandomMapSource : public CRandomMapSource {
public:
    std::string TerrainSetName() const override;
    int WaterCount() const override;
    bool IsTerrainPresent(int i, int j) const override;
    std::vector<TRandomTerrainRow> RandomTerrainRows() const override;
    std::array<int, 8> RandomTreeRow(int row) const override;
    std::vector<int> TreesAllowedOn(int kind) const override;
    std::vector<TRandomMapDrawDef> DrawDefs() const override;
    std::vector<TRandomMapObjectDef> ObjectDefs() const override;
};
