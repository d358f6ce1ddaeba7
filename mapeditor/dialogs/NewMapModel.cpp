/*
 * Keeps the values behind the new-map dialog, without any window. The terrain catalogue is read
 * from the game's terrain data and then serves as the range for stored and chosen terrain sets. A
 * page model is filled by Load, corrected by Open, changed by Take and the change handlers, and
 * written back by Store. Sizes, start terrains and types are kept as their own numbers while the
 * dialog works with list rows, so small lookups translate between them, with -1 for no row.
 */
#include "mapeditor/dialogs/NewMapModel.h"

#include "gamedata/defs/TerrainSets.h"

#include <algorithm>

TTerrainCatalogue ReadTerrainCatalogue() {
    TTerrainCatalogue catalogue;
    // The models store a set's index as a WORD; with at most 0x10000 sets the highest index is
    // 0xFFFF, which still fits.
    const int count = std::min(QuorGetTerrainSetCnt(), 0x10000);
    for (int set = 0; set < count; ++set) {
        TTerrainSetChoice choice;
        const char* directory = nullptr;
        const char* name = nullptr;
        // The name falls back to the directory and then to an empty text. If the call fails, the
        // set is still added below, so that a catalogue index stays equal to the set number.
        if (QuorGetTerrainSetInfo(set, directory, name) != 0)
            choice.name = name != nullptr ? name : (directory != nullptr ? directory : "");
        for (int kind = 0; kind < kStartTerrainKinds; ++kind) {
            // A skipped kind keeps its slot in both arrays, because they are indexed by kind
            // number.
            if (QuozIsStartTerrain(set, kind) == 0)
                continue;
            choice.accepted[std::size_t(kind)] = true;
            const char* terrain = QuorGetStartTerrain(set, kind);
            choice.startTerrains[std::size_t(kind)] = terrain != nullptr ? terrain : "";
        }
        catalogue.push_back(std::move(choice));
    }
    return catalogue;
}

// Only accepted kinds are listed, so a position is not a kind number: if kind 0 is refused and
// kind 1 accepted, kind 1 stands at position 0. Callers must use `number`. A set outside the
// catalogue gives an empty list.
std::vector<TStartTerrainChoice> StartTerrainChoices(const TTerrainCatalogue& catalogue, int set) {
    std::vector<TStartTerrainChoice> choices;
    if (set < 0 || set >= int(catalogue.size()))
        return choices;
    const TTerrainSetChoice& s = catalogue[std::size_t(set)];
    for (int kind = 0; kind < kStartTerrainKinds; ++kind)
        if (s.accepted[std::size_t(kind)])
            choices.push_back({kind, s.startTerrains[std::size_t(kind)]});
    return choices;
}

int MapSizeRowOf(int size) {
    const auto table = MapSizeTable();
    for (std::size_t row = 0; row < table.size(); ++row)
        if (table[row].size == size)
            return int(row);
    return -1;
}

// ---- The empty map ----

void CEmptyMapModel::Load(const TNewMapSettings& s) {
    animals = s.emptyAnimals;
    patches = s.emptyPatches;
    rocks = s.emptyRocks;
    size = s.emptySize;
    terrainSet = s.emptyTerrainSet;
    startTerrain = s.emptyStartTerrain;
}

void CEmptyMapModel::Store(TNewMapSettings& s) const {
    s.emptyAnimals = animals;
    s.emptyPatches = patches;
    s.emptyRocks = rocks;
    s.emptySize = size;
    s.emptyTerrainSet = terrainSet;
    s.emptyStartTerrain = startTerrain;
}

void CEmptyMapModel::Open() {
    // Stored settings may name a set that the catalogue does not have. With an empty catalogue 0
    // is out of range as well, and StartTerrainChoices then returns nothing.
    if (terrainSet >= m_catalogue.size())
        terrainSet = 0;
}

int CEmptyMapModel::StartTerrainIndex() const {
    const std::vector<TStartTerrainChoice> choices = StartTerrainChoices(m_catalogue, terrainSet);
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].number == startTerrain)
            return int(i);
    // A stored terrain that this set does not offer falls back to the first choice; -1 is left for
    // a set with no choices.
    return choices.empty() ? -1 : 0;
}

// The set is taken first, because the terrain text is searched among that set's choices. Among
// equal names the first wins, and a text without a match keeps the old number. An index or row out
// of range changes nothing.
void CEmptyMapModel::Take(int setIndex, const std::string& startTerrainText, int sizeRow) {
    if (setIndex >= 0 && setIndex < int(m_catalogue.size()))
        terrainSet = WORD(setIndex);
    for (const TStartTerrainChoice& choice : StartTerrainChoices(m_catalogue, terrainSet))
        if (choice.name == startTerrainText) {
            startTerrain = BYTE(choice.number);
            break;
        }
    const auto table = MapSizeTable();
    if (sizeRow >= 0 && sizeRow < int(table.size()))
        size = table[std::size_t(sizeRow)].size;
}

// ---- The random map ----

void CRandomMapModel::Load(const TNewMapSettings& s) {
    cliffs = s.rndCliffs;
    patches = s.rndPatches;
    rocks = s.rndRocks;
    items = s.rndItems;
    trees = s.rndTrees;
    // The field is unsigned, so a negative stored count becomes 0 instead of a huge number.
    kingdoms = s.rndPlayers > 0 ? UINT(s.rndPlayers) : 0;
    resources = s.rndResources;
    animals = s.rndAnimals;
    towers = s.rndTowers;
    gateways = s.rndGateways;
    size = s.rndSize;
    terrainSet = s.rndTerrainSet;
    type = s.rndType;
    for (int k = 0; k < kNewMapKingdoms; ++k)
        kingdomSetup[std::size_t(k)] = s.kingdoms[k];
}

void CRandomMapModel::Store(TNewMapSettings& s) const {
    s.rndCliffs = cliffs;
    s.rndPatches = patches;
    s.rndRocks = rocks;
    s.rndItems = items;
    s.rndTrees = trees;
    s.rndPlayers = int(kingdoms);
    s.rndResources = resources;
    s.rndAnimals = animals;
    s.rndTowers = towers;
    s.rndGateways = gateways;
    s.rndSize = size;
    s.rndTerrainSet = terrainSet;
    s.rndType = type;
    for (int k = 0; k < kNewMapKingdoms; ++k)
        s.kingdoms[k] = kingdomSetup[std::size_t(k)];
}

void CRandomMapModel::Open() {
    if (terrainSet >= m_catalogue.size())
        terrainSet = 0;
    initialised = true;
}

int CRandomMapModel::MaxKingdoms() const {
    const TMapSizeRow* row = FindMapSize(size);
    // An unknown size sets no limit of its own, and the full number of kingdoms applies.
    return row != nullptr ? row->maxPlayers : kNewMapKingdoms;
}

std::vector<TMapType> CRandomMapModel::Types() const {
    const TMapSizeRow* row = FindMapSize(size);
    if (row == nullptr)
        return {};
    return std::vector<TMapType>(row->types.begin(), row->types.end());
}

int CRandomMapModel::TypeIndex() const {
    const std::vector<TMapType> types = Types();
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i].type == type)
            return int(i);
    return -1;
}

// The size is stored first, since MaxKingdoms and TypeIndex both look it up. With 6 kingdoms and a
// new size that allows 4, the count drops to 2, not 4, and only the first two kingdoms take part.
// A count that still fits keeps the user's choice of kingdoms. A type the new size lacks becomes
// 0.
void CRandomMapModel::SizeChosen(int sizeRow) {
    const auto table = MapSizeTable();
    if (sizeRow < 0 || sizeRow >= int(table.size()))
        return;
    size = table[std::size_t(sizeRow)].size;
    if (kingdoms < 2 || kingdoms > UINT(MaxKingdoms())) {
        kingdoms = 2;
        for (int k = 0; k < kNewMapKingdoms; ++k)
            kingdomSetup[std::size_t(k)].takesPart = k < 2;
    }
    if (TypeIndex() < 0)
        type = 0;
}

void CRandomMapModel::KingdomsChanged() {
    if (!initialised)
        return;
    // The first `kingdoms` entries take part: 3 switches on indices 0, 1 and 2 and the rest off,
    // replacing a choice made in the kingdoms dialog. Names and races stay.
    for (int k = 0; k < kNewMapKingdoms; ++k)
        kingdomSetup[std::size_t(k)].takesPart = UINT(k) < kingdoms;
}

void CRandomMapModel::Take(int setIndex, int sizeRow, int typeOfSelection, bool typeSelected) {
    if (setIndex >= 0 && setIndex < int(m_catalogue.size()))
        terrainSet = WORD(setIndex);
    const auto table = MapSizeTable();
    if (sizeRow >= 0 && sizeRow < int(table.size()))
        size = table[std::size_t(sizeRow)].size;
    if (typeSelected)
        type = typeOfSelection;
}

// ---- The random map's kingdoms ----

int CRndMapKingdomsModel::CountEnabled() const {
    int count = 0;
    for (const TNewMapKingdom& k : kingdoms)
        count += k.takesPart ? 1 : 0;
    return count;
}

// The number of ticked kingdoms must match exactly: with 3 required, 2 gives kTooFew, 4 gives
// kTooMany and 3 gives 0, which means accepted.
UINT CRndMapKingdomsModel::Check() const {
    const int count = CountEnabled();
    if (count < int(required))
        return kTooFew;
    if (count > int(required))
        return kTooMany;
    return 0;
}
