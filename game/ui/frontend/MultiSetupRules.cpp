// The multiplayer setup's slot bytes and settings records, and the rules
// that the screen and its peers check them by.
#include "game/ui/frontend/MultiSetupScreen.h"

#include "engine/core/ByteOrder.h"
#include "game/ui/frontend/SetupRows.h"

void EnableSetupControl(CHelpCtl* control, bool enabled) {
    // Only a disabled control goes back to normal; a control in any other state keeps it when a
    // refresh enables it again.
    if (!control)
        return;
    if (!enabled)
        control->SetState(BTN_DISABLED);
    else if (control->GetState() == BTN_DISABLED)
        control->SetState(BTN_NORMAL);
}

// ---- Slot bytes and rules ----

TMultiSlot ReadMultiSlot(const BYTE* bytes) {
    // The bytes can come from a peer, so each one is forced into range: colour 10 becomes 2, team
    // 9 becomes 4 (no team) and an unknown kind becomes an open row.
    TMultiSlot slot;
    slot.takePart = bytes[0] ? 1 : 0;
    const BYTE kind = bytes[1];
    slot.kind = kind <= kRowOpen || kind == kRowNone ? kind : kRowOpen;
    slot.civilisation = bytes[2] <= 3 ? bytes[2] : 0;
    slot.colour = BYTE(bytes[3] % 8);
    slot.team = bytes[4] <= 4 ? bytes[4] : 4;
    return slot;
}

void StoreMultiSlot(const TMultiSlot& slot, BYTE* bytes) {
    bytes[0] = slot.takePart;
    bytes[1] = slot.kind;
    bytes[2] = slot.civilisation;
    bytes[3] = slot.colour;
    bytes[4] = slot.team;
}

bool IsPlayingRow(const TMultiSlot& slot) {
    return slot.kind == kRowPerson || slot.kind == kRowComputer;
}

bool CanStartMultiGame(const TMultiSlot (&rows)[kMultiSetupRows], bool settingsChosen) {
    int playing = 0;
    int persons = 0;
    // Per colour: the rows without a team, and a mask of the teams.
    int loners[8] = {};
    int teams[8] = {};
    for (const TMultiSlot& row : rows) {
        if (!IsPlayingRow(row))
            continue;
        ++playing;
        persons += row.kind == kRowPerson;
        // One unready playing row is enough to hold the start back.
        if (!row.takePart)
            return false;
        const int colour = row.colour % 8;
        if (row.team >= 4)
            ++loners[colour];
        else
            teams[colour] |= 1 << row.team;
    }
    if (playing < 2 || persons < 2)
        return false;
    // A colour may be shared only by rows of one team: two rows of colour 0 in team 1 leave the
    // mask at 2, a single bit, and pass; a second team or a teamless row beside them fails.
    for (int c = 0; c < 8; ++c) {
        const int teamCount = std::popcount(unsigned(teams[c]));
        if (loners[c] > 1 || (loners[c] == 1 && teamCount > 0) || teamCount > 1)
            return false;
    }
    return settingsChosen;
}

BYTE NextFreeColour(const TMultiSlot (&rows)[kMultiSetupRows], int row) {
    // Tries the seven other colours in turn from the row's own, skipping those of other playing
    // rows: from 6 with 7 taken the answer is 0. With all seven taken the row keeps its colour.
    const BYTE own = rows[row].colour;
    for (int step = 1; step < 8; ++step) {
        const BYTE colour = BYTE((own + step) % 8);
        bool used = false;
        for (int i = 0; i < kMultiSetupRows && !used; ++i)
            used = i != row && IsPlayingRow(rows[i]) && rows[i].colour == colour;
        if (!used)
            return colour;
    }
    return own;
}

bool IsPlainMapPath(const char* path, std::size_t size) {
    if (!path)
        return false;
    // strnlen gives `size` when the field has no terminator, and such a path is refused, as is a
    // bare folder prefix with no name behind it.
    const std::size_t length = strnlen(path, size);
    const std::size_t prefix = sizeof kMapFolderPrefix - 1;
    if (length == size || length <= prefix || strncasecmp(path, kMapFolderPrefix, prefix) != 0)
        return false;
    const std::string name(path + prefix, length - prefix);
    if (name.find("..") != std::string::npos || name.find_first_of("\\/:") != std::string::npos)
        return false;
    // Through BYTE, characters above 0x7F count as large values; as signed chars they would be
    // negative and be refused as control characters.
    return std::none_of(name.begin(), name.end(), [](char c) { return BYTE(c) < 0x20; });
}

bool CheckRandomMapRecord(const BYTE* record) {
    const tagNewMapSettings s = LoadNewMapSettings(record);
    if (RandomMapSizeIndex(s.mapSize) < 0 || s.playerCount < 1 || s.playerCount > kRandomMapPlayers)
        return false;
    // A zero seed is refused here, which is why OnSettingsAccepted draws one when the dialog gives
    // none.
    if (s.seed == 0 || s.style > 5 || s.resources > 2 || s.startResources > 3)
        return false;
    for (int i = 0; i < kRandomMapPlayers; ++i)
        if (s.race[i] > 3 || s.number[i] > kRandomMapPlayers)
            return false;
    return true;
}

void StoreMultiSettings(const TMultiSettings& s, BYTE* record) {
    StoreLE32(record + kMsMapKind, s.mapKind);
    // Clearing the field first and copying at most its size less one leaves the text terminated
    // with no old bytes behind it. The record's seed and civilisations are not written here.
    std::memset(record + kMsMapPath, 0, kMsMapPathSize);
    std::memcpy(record + kMsMapPath, s.mapPath, strnlen(s.mapPath, kMsMapPathSize - 1));
    std::memcpy(record + kMsRandomSettings, s.random, kMsRandomSettingsSize);
    std::memset(record + kMsTerrainSet, 0, kMsTerrainSetSize);
    std::memcpy(record + kMsTerrainSet, s.terrainSet, strnlen(s.terrainSet, kMsTerrainSetSize - 1));
    record[kMsFog] = s.fog;
    record[kMsExplore] = s.explore;
    StoreLE16(record + kMsGameType, s.gameType);
    StoreLE16(record + kMsVictory, s.victory);
    StoreLE32(record + kMsValue, s.value);
    record[kMsMapSettingsFlag] = s.mapSettingsFlag;
    record[kMsMapSettingsFlag + 1] = 0;
    StoreLE16(record + kMsPopulation, s.populationLimit);
    record[kMsResources] = s.resources;
    record[kMsDifficulty] = s.difficulty;
    StoreLE32(record + kMsClock, s.clock);
    record[kMsAiAssist] = s.aiAssist;
}

TMultiSettings LoadMultiSettings(const BYTE* record) {
    TMultiSettings s;
    // Numbers come back as stored, without a range check; KeepSessionGameSettings and
    // UpdateDescription limit them where they are used.
    s.mapKind = LoadLE32(record + kMsMapKind);
    std::memcpy(s.mapPath, record + kMsMapPath, kMsMapPathSize - 1);
    std::memcpy(s.random, record + kMsRandomSettings, kMsRandomSettingsSize);
    std::memcpy(s.terrainSet, record + kMsTerrainSet, kMsTerrainSetSize - 1);
    s.fog = record[kMsFog];
    s.explore = record[kMsExplore];
    s.gameType = LoadLE16(record + kMsGameType);
    s.victory = LoadLE16(record + kMsVictory);
    s.value = LoadLE32(record + kMsValue);
    s.mapSettingsFlag = record[kMsMapSettingsFlag];
    s.populationLimit = LoadLE16(record + kMsPopulation);
    s.resources = record[kMsResources];
    s.difficulty = record[kMsDifficulty];
    s.clock = LoadLE32(record + kMsClock);
    s.aiAssist = record[kMsAiAssist];
    return s;
}
