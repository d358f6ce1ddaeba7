// The map sections that loading a map into a game reads beside the map file
// layer's own: the bytes are read as the kingdom records, the diplomacy
// words, the sound records and a class-list section, each bounded by the
// input.
#include "fuzz/FuzzSupport.h"
#include "game/session/ScenarioLoader.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto infos = ParseKingdomInfo(data, size);
    for (std::size_t k = 0; k < infos.size(); ++k) {
        if (infos[k].present != ((k + 1) * kKingdomInfoRecordSize <= size))
            FuzzFail("a kingdom record was taken from too few bytes, or left out of enough");
        if (strnlen(infos[k].kingdomName, sizeof infos[k].kingdomName) >= sizeof infos[k].kingdomName)
            FuzzFail("a kingdom name lost its end");
    }
    std::uint32_t words[8][8];
    if (ParseDiplomacy(data, size, words) != (size == kDiplomacySectionSize))
        FuzzFail("the diplomacy words were taken from a section of another size");
    if (ParseSoundPlaces(data, size).size() != size / kSoundRecordSize)
        FuzzFail("a sound record was taken from too few bytes, or left out of enough");
    std::size_t names = 0;
    std::uint8_t last = 1;
    for (const auto& [kingdom, name] : ParseClassLists(data, size)) {
        if (kingdom < last || kingdom > 8)
            FuzzFail("a class name went to a kingdom out of order");
        last = kingdom;
        if (name.empty() || name.size() >= size || name.find('\0') != std::string::npos)
            FuzzFail("a class name does not stand in the section");
        names += name.size() + 1;
    }
    if (names > size)
        FuzzFail("the class names take more bytes than the section holds");
    return 0;
}
