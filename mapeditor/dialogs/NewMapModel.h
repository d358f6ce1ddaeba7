// The rules of the new-map dialogs, without any window: the empty-map page
// (size, terrain set, start terrain and three features), the random-map page
// (size, map type, terrain set, kingdoms and the features to generate) and
// the random map's kingdoms (who takes part, names, civilisation). The
// dialogs show these models and hand the user's choices to them.
#pragma once

#include "compat/WinTypes.h"
#include "mapeditor/app/MapSizeTable.h"
#include "mapeditor/model/NewMapSettings.h"

#include <array>
#include <string>
#include <vector>

constexpr int kStartTerrainKinds = 8;

// One installed terrain set: its display name and, for each start terrain
// number 0 to 7 the set accepts, that start terrain's name.
struct TTerrainSetChoice {
    std::string name;
    std::array<bool, kStartTerrainKinds> accepted{};
    std::array<std::string, kStartTerrainKinds> startTerrains;
};
using TTerrainCatalogue = std::vector<TTerrainSetChoice>;

// The installed terrain sets in index order, as the library knows them.
TTerrainCatalogue ReadTerrainCatalogue();

struct TStartTerrainChoice {
    int number;
    std::string name;
};

// The start terrains of a set in number order; none for a set that is not
// in the catalogue.
std::vector<TStartTerrainChoice> StartTerrainChoices(const TTerrainCatalogue& catalogue, int set);
// The row of the map size table that holds `size`; -1 when none does.
int MapSizeRowOf(int size);

class CEmptyMapModel {
public:
    explicit CEmptyMapModel(const TTerrainCatalogue& catalogue) : m_catalogue(catalogue) {}

    // Fills the page from the stored settings.
    void Load(const TNewMapSettings& settings);
    // Writes the page's values into the settings.
    void Store(TNewMapSettings& settings) const;

    // Opening: a terrain set the catalogue does not hold becomes set 0.
    void Open();
    // The index, within StartTerrainChoices of the current set, of the entry
    // to select: the one of `startTerrain`, else the first (-1: none).
    int StartTerrainIndex() const;
    // OK: the selected terrain set, the selected start terrain's text and the
    // selected size row. A list without a selection (-1) or a text no start
    // terrain of the set carries keeps the value held before.
    void Take(int setIndex, const std::string& startTerrainText, int sizeRow);

    const TTerrainCatalogue& Catalogue() const { return m_catalogue; }

    int animals = 0;
    int patches = 0;
    int rocks = 0;
    int size = 128;
    WORD terrainSet = 1;
    BYTE startTerrain = 0;

private:
    const TTerrainCatalogue& m_catalogue;
};

class CRandomMapModel {
public:
    explicit CRandomMapModel(const TTerrainCatalogue& catalogue) : m_catalogue(catalogue) {}

    // Fills the page from the stored settings, kingdoms included.
    void Load(const TNewMapSettings& settings);
    void Store(TNewMapSettings& settings) const;

    // Opening: a terrain set the catalogue does not hold becomes set 0; the
    // page counts as set up from here on.
    void Open();
    // The largest number of kingdoms of the current size (8 for a size the
    // table does not hold).
    int MaxKingdoms() const;
    // The map types the current size offers, in the table's order.
    std::vector<TMapType> Types() const;
    // The index of `type` within Types(); -1 when the size does not offer it.
    int TypeIndex() const;
    // Another size row was chosen: the kingdoms fall back to 2 (the first two
    // taking part) when the new size does not allow them, and a map type the
    // size does not offer becomes 0.
    void SizeChosen(int sizeRow);
    void TypeChosen(int newType) { type = newType; }
    // The number of kingdoms changed: exactly the first `kingdoms` take part.
    // Nothing happens before the page is set up.
    void KingdomsChanged();
    // OK: the three lists; a list without a selection keeps its value.
    void Take(int setIndex, int sizeRow, int typeOfSelection, bool typeSelected);

    const TTerrainCatalogue& Catalogue() const { return m_catalogue; }

    int cliffs = 0;
    int patches = 0;
    int rocks = 0;
    int items = 0;
    int trees = 0;
    UINT kingdoms = 2;
    int resources = -1;
    int animals = 0;
    int towers = 0;
    int gateways = 0;
    int size = 256;
    WORD terrainSet = 1;
    int type = 0;
    std::array<TNewMapKingdom, kNewMapKingdoms> kingdomSetup;
    bool initialised = false;

private:
    const TTerrainCatalogue& m_catalogue;
};

// The kingdoms of a random map: exactly `required` of them must take part.
class CRndMapKingdomsModel {
public:
    // 0 when the number of kingdoms taking part is `required`; else the
    // message to show: too few or too many.
    UINT Check() const;
    int CountEnabled() const;

    static constexpr UINT kTooFew = 10036;
    static constexpr UINT kTooMany = 10037;

    UINT required = 2;
    std::array<TNewMapKingdom, kNewMapKingdoms> kingdoms;
};

// The strings of the race choices, in race order 0 (chosen at random when
// the map is made) to 3.
constexpr UINT kRaceChoiceIds[4] = {10035, 10032, 10033, 10034};
