// What a network game's setup takes from its peers: the settings block of a
// host's session record (the first 216 bytes) and the five slot bytes of each
// of eight player records (the next 40). Whatever the bytes, the texts come
// back terminated, a map path that is accepted names a plain file of MAPS\,
// a random-map record that is accepted holds values the generator knows, and
// the rows and the rules over them stay in range.
#include "fuzz/FuzzSupport.h"
#include "game/net/ShellMessages.h"
#include "game/ui/frontend/MultiSetupScreen.h"
#include "gamedata/randommap/MapSettings.h"

#include <algorithm>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BYTE record[SESSION_RECORD_MAX] = {};
    const std::size_t block = std::min<std::size_t>(size, kMultiSetupSettingsSize);
    std::memcpy(record + SESSION_SETTINGS, data, block);
    const TMultiSettings s = LoadMultiSettings(record);
    if (strnlen(s.mapPath, sizeof s.mapPath) >= sizeof s.mapPath ||
        strnlen(s.terrainSet, sizeof s.terrainSet) >= sizeof s.terrainSet)
        FuzzFail("a text of the settings is not terminated");
    if (IsPlainMapPath(s.mapPath, sizeof s.mapPath)) {
        const std::string name = std::string(s.mapPath).substr(5);
        if (name.empty() || name.find_first_of("\\/:") != std::string::npos ||
            name.find("..") != std::string::npos)
            FuzzFail("a map path out of the map folder is accepted");
    }
    if (CheckRandomMapRecord(s.random)) {
        const tagNewMapSettings r = LoadNewMapSettings(s.random);
        if (RandomMapSizeIndex(r.mapSize) < 0 || r.playerCount < 1 || r.playerCount > 8 || r.style > 5 ||
            r.seed == 0)
            FuzzFail("a random-map record the generator does not know is accepted");
        for (BYTE race : r.race)
            if (race > 3)
                FuzzFail("a civilisation the game does not have is accepted");
    }
    // Stored again, the block reads the same.
    BYTE again[SESSION_RECORD_MAX] = {};
    StoreMultiSettings(s, again);
    const TMultiSettings back = LoadMultiSettings(again);
    if (std::strcmp(back.mapPath, s.mapPath) != 0 || back.value != s.value || back.clock != s.clock)
        FuzzFail("the settings block does not keep its fields");

    // The slot bytes, zero where the input ends.
    BYTE slotBytes[kMultiSetupRows * 5] = {};
    std::memcpy(slotBytes, data + block, std::min(size - block, sizeof slotBytes));
    TMultiSlot rows[kMultiSetupRows];
    for (int i = 0; i < kMultiSetupRows; ++i) {
        rows[i] = ReadMultiSlot(slotBytes + i * 5);
        const TMultiSlot& r = rows[i];
        if (r.takePart > 1 || (r.kind > kRowOpen && r.kind != kRowNone) || r.civilisation > 3 ||
            r.colour > 7 || r.team > 4)
            FuzzFail("a row holds a value the setup does not know");
    }
    (void)CanStartMultiGame(rows, true);
    for (int i = 0; i < kMultiSetupRows; ++i)
        if (NextFreeColour(rows, i) > 7)
            FuzzFail("a colour past the eight");
    return 0;
}
