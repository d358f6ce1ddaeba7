/*
 * Hands out hero names from a list filled by InitHeroNames. GetHeroName marks an entry as used,
 * FreeHeroName makes it available again, and DoneHeroNames drops the list. Returned names point
 * into the list, so they must not be used after it is cleared or loaded again.
 */
#include "gamedata/defs/HeroNames.h"

#include "engine/core/StringUtil.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<THeroName> g_heroNames;

} // namespace

int GetHeroNameCount() {
    return int(g_heroNames.size());
}

THeroName* GetHeroNameRecord(int index) {
    return index >= 0 && std::size_t(index) < g_heroNames.size() ? &g_heroNames[std::size_t(index)] : nullptr;
}

int InitHeroNames() {
    g_heroNames.clear();
    std::unique_ptr<CHashIni> ini(OpenIniFile("DATA\\heroes.ini", nullptr));
    if (!ini)
        return 0;
    const struct {
        const char* section;
        WORD mask;
    } races[] = {
        {"euro", kHeroRaceEuro}, {"asia", kHeroRaceAsia}, {"arab", kHeroRaceArab}, {"comm", kHeroRaceAny}};
    for (const auto& race : races) {
        for (tagKey* k = ini->GetFirstKey(race.section); k; k = ini->GetNextKey(k)) {
            const char* name = ini->GetKeyName(k);
            if (!name || !*name)
                continue;
            if (g_heroNames.size() >= kMaxHeroNames)
                return 0;
            g_heroNames.push_back({name, race.mask, false});
        }
    }
    return 0;
}

const char* GetHeroName(int race) {
    // Race 3 gives bit 8, which matches asia and comm names. A race outside 0 to 15 gives bit 0,
    // matches nothing and ends at "Hero".
    const WORD bit = race > 0 && race < 16 ? WORD(1u << race) : 0;
    for (THeroName& hero : g_heroNames) {
        if (!hero.used && (race == 0 || (hero.raceMask & bit))) {
            hero.used = true;
            return hero.name.c_str();
        }
    }
    // This fallback isn't tracked, so several heroes may carry it at once.
    return "Hero";
}

void FreeHeroName(const char* name) {
    if (!name)
        return;
    for (THeroName& hero : g_heroNames) {
        if (StrCompareNoCase(hero.name.c_str(), name) == 0)
            hero.used = false;
    }
}

void DoneHeroNames() {
    g_heroNames.clear();
}
