/*
 * Sets up a headless game, either fresh from a map or loaded from a save, and steps it a second at
 * a time until a stop condition holds. PlayDuel checks the settings against the map, assigns
 * controllers and difficulties and seeds the random sequence; ResumeDuel loads the file and gives
 * each computer player its difficulty back. Both then hand over to PlayOn, which owns the loop and
 * fills the result. The session, the random state and the AI manager are global, so the order of
 * these steps matters. In the vectors of kingdoms, index i stands for kingdom i + 1.
 */
#include "tools/aiduel/AiDuel.h"

#include "game/ai/AiManager.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Tower.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/programs/Program.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SavedGame.h"
#include "game/ui/frontend/CustomMapSetup.h"
#include "gamedata/mapfile/MapFile.h"
#include "tests/support/HeadlessGame.h"

#include <cstdio>
#include <map>

namespace {

// The game is looked at once a second of game time.
constexpr std::uint32_t kStepMs = 1000;
// Spacing of the trace calls in game time; PlayOn rounds to multiples of it.
constexpr std::uint32_t kTraceMs = 60 * 1000;

// A kingdom counts as destroyed when its setup is marked defeated, or when it has neither units
// nor buildings left. One surviving peon or one building is enough to keep it standing as long as
// the flag is not set.
bool IsDestroyed(CHeadlessGame& game, int k) {
    const tagPlayerSetup* setup = GetPlayerSetup(k);
    if (setup && setup->defeated)
        return true;
    return game.Units(static_cast<std::uint8_t>(k)).empty() &&
           game.Buildings(static_cast<std::uint8_t>(k)).empty();
}

// Takes a fresh snapshot of each kingdom over the old one. It leaves destroyedMs and
// towerFireSeconds alone, because PlayOn and CountTowerFire build those up over the whole game, so
// it can run at each trace and once more at the end.
void Count(CHeadlessGame& game, std::vector<TDuelKingdom>& kingdoms) {
    for (std::size_t i = 0; i < kingdoms.size(); ++i) {
        const auto k = static_cast<std::uint8_t>(i + 1);
        TDuelKingdom& kingdom = kingdoms[i];
        kingdom.units = static_cast<std::uint32_t>(game.Units(k).size());
        kingdom.soldiers = static_cast<std::uint32_t>(game.Soldiers(k).size());
        const std::vector<CWVisualObject*> buildings = game.Buildings(k);
        kingdom.buildings = static_cast<std::uint32_t>(buildings.size());
        kingdom.soldiersAcross = 0;
        if (const CLandAnalysis* land = GetLandAnalysis(); land && !buildings.empty()) {
            // Home is the region under the first building in the list. Without land analysis or
            // without a building there is no home to compare with, and soldiersAcross stays 0.
            const std::uint8_t home = land->GetRegion(buildings.front()->tileX, buildings.front()->tileY);
            for (const CWVisualObject* o : game.Soldiers(k)) {
                const std::uint8_t at = land->GetRegion(o->tileX, o->tileY);
                const TMapCell* cell = GetMapCell(o->tileX, o->tileY);
                // Bits 17 and 18 of the cell word hold its path class. A soldier on a cell of
                // another class is not counted as across, and neither is one whose region, or
                // whose home region, is 0.
                const bool onLand = cell && ((cell->word >> 17) & 3) == kPathClassLand;
                if (home != 0 && at != 0 && at != home && onLand)
                    ++kingdom.soldiersAcross;
            }
        }
        // A kingdom without a computer player has no PlayerAi, so its groups, diggers, builders
        // and free peons are all written as 0.
        const PlayerAi* ai = TheAiManager() ? TheAiManager()->GetAi(k) : nullptr;
        kingdom.groupsSent = ai ? ai->ForcesSent : 0;
        for (int r = 0; r < 4; ++r) {
            kingdom.diggers[r] = ai ? static_cast<std::uint32_t>(ai->Diggers[r].size()) : 0;
            kingdom.wanted[r] = ai ? ai->WantedDiggers[r] : 0;
        }
        kingdom.builders = ai ? static_cast<std::uint32_t>(ai->Builders.size()) : 0;
        kingdom.freePeons = ai ? static_cast<std::uint32_t>(ai->FreePeons.size()) : 0;
        const TKingdom* record = GetKingdom(k);
        kingdom.population = record ? record->population : 0;
        kingdom.populationLimit = GetPopulationLimit(k);
        if (const CTreasury* treasury = GetKingdomTreasury(k))
            for (int r = 0; r < 4; ++r)
                kingdom.resources[r] = treasury->GetAvailable(r);
        // Units and buildings share one tally. The map keeps its keys sorted, so the pairs copied
        // out below are in class id order without another sort.
        std::map<std::uint16_t, std::uint32_t> kinds;
        for (const CWVisualObject* o : game.Units(k))
            ++kinds[static_cast<std::uint16_t>(o->GetClassId())];
        for (const CWVisualObject* o : game.Buildings(k))
            ++kinds[static_cast<std::uint16_t>(o->GetClassId())];
        kingdom.kinds.assign(kinds.begin(), kinds.end());
    }
}

// Adds a second of fire to the kingdom of every finished tower that is
// shooting at an enemy now (its attack step aims at a live hostile target
// within its reach).
void CountTowerFire(CHeadlessGame& game, std::vector<TDuelKingdom>& kingdoms) {
    for (std::size_t i = 0; i < kingdoms.size(); ++i) {
        const auto k = static_cast<std::uint8_t>(i + 1);
        for (CWVisualObject* b : game.Buildings(k)) {
            // Only a tower whose current command is an attack can be firing. The kind test also
            // has to come first because the cast to CWTower below relies on it.
            if (!IsTowerKind(b->GetClassId()) || !b->program || !b->currentCmd ||
                b->currentCmd->Id() != kCmdAttack)
                continue;
            // The handle in cmdIn is preferred. If it is 0 or its object no longer exists, the
            // handle of the current command is tried instead, and a tower whose target cannot be
            // found adds nothing.
            TObjectHandle aim = b->cmdIn ? b->cmdIn->Handle() : 0;
            if (aim == 0 || !GetObjectByHandle(aim))
                aim = b->currentCmd->Handle();
            CWVisualObject* target = aim ? GetObjectByHandle(aim) : nullptr;
            if (target && IsHostileObject(k, target) && static_cast<CWTower*>(b)->CanShootAt(*target))
                ++kingdoms[i].towerFireSeconds;
        }
    }
}

// The state the random sequence starts from for a seed: never 0, which
// the generator would never leave.
std::uint32_t SeedState(std::uint32_t seed) {
    // The multiplication wraps at 32 bits, and since the factor is odd, different seeds give
    // different products. Exactly one seed makes the product equal kGameRandomSeed and the XOR 0;
    // that one falls back to kGameRandomSeed itself.
    const std::uint32_t state = kGameRandomSeed ^ (seed * 2654435761u);
    return state != 0 ? state : kGameRandomSeed;
}

} // namespace

// Minutes are not folded into hours and part seconds are dropped: 125900 ms gives "2:05" and
// 3600000 ms gives "60:00".
std::string DuelClock(std::uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", ms / 60000, ms / 1000 % 60);
    return text;
}

namespace {

// Plays a started game on until a kingdom is destroyed (or one is left, or the
// time is up), once a second of game time; saves it on the way when the
// settings ask.
void PlayOn(CHeadlessGame& game, const TDuelSettings& settings, const TDuelTrace& trace,
            TDuelResult& result) {
    const int players = static_cast<int>(settings.difficulties.size());
    result.kingdoms.assign(static_cast<std::size_t>(players), TDuelKingdom());
    const std::uint32_t start = result.startMs;
    // A fresh game begins at 0 here. A resumed one begins with the time already played, because
    // startMs is then that of the first game.
    result.playedMs = GetSessionGameTime() - start;
    // The next full minute after the time already played: 0 gives 60000, and 125000 gives 180000,
    // so a resumed game keeps to the same minute marks.
    std::uint32_t nextTrace = (result.playedMs / kTraceMs + 1) * kTraceMs;
    int standing = players;
    // Kingdoms already gone before the first step are taken off the standing count here, without
    // being named as the first destroyed.
    for (int k = 1; k <= players; ++k)
        if (IsDestroyed(game, k)) {
            result.kingdoms[static_cast<std::size_t>(k - 1)].destroyedMs = result.playedMs;
            --standing;
        }
    const bool saving = !settings.savePath.empty() && result.playedMs < settings.saveAtMs;
    while (true) {
        // The save is made between two steps, before the next one runs, so that a loaded game goes
        // on from a step boundary. If SaveGame fails, saved stays false and the next step tries
        // again.
        if (saving && !result.saved && result.playedMs >= settings.saveAtMs)
            result.saved = game.SaveGame(settings.savePath) == kSavedGameOk;
        const std::uint32_t before = GetSessionGameTime();
        game.RunFor(kStepMs);
        const std::uint32_t now = GetSessionGameTime();
        result.playedMs = now - start;
        // Runs once per step of a second, which is what lets the count of looks be read as
        // seconds.
        CountTowerFire(game, result.kingdoms);
        for (int k = 1; k <= players; ++k) {
            TDuelKingdom& kingdom = result.kingdoms[static_cast<std::size_t>(k - 1)];
            // destroyedMs doubles as the mark that a kingdom has been dealt with, so each fall
            // lowers the standing count once.
            if (kingdom.destroyedMs != 0 || !IsDestroyed(game, k))
                continue;
            kingdom.destroyedMs = result.playedMs;
            --standing;
            // Kingdoms are looked at in number order, so if two fall within the same step the
            // lower number is the first destroyed.
            if (result.firstDestroyed == 0) {
                result.firstDestroyed = k;
                result.firstDestroyedMs = result.playedMs;
            }
        }
        if (trace && result.playedMs >= nextTrace) {
            Count(game, result.kingdoms);
            trace(result.playedMs, result.kingdoms);
            nextTrace += kTraceMs;
        }
        // The game has stopped when its time no longer moves.
        if ((settings.stopAtFirst && result.firstDestroyed != 0) || standing <= 1 ||
            result.playedMs >= settings.limitMs || now == before)
            break;
    }
    // The last trace may be up to a minute old, so the figures are taken again for the moment the
    // game stopped.
    Count(game, result.kingdoms);
    // With kingdoms 1 and 2, subtracting from 3 gives the other one: 1 destroyed makes 2 the
    // winner.
    if (players == 2 && result.firstDestroyed != 0)
        result.winner = 3 - result.firstDestroyed;
    // Multiplying by 31 before each checksum is added makes the order of the players count, so two
    // players with swapped checksums change the digest.
    result.digest = CHeadlessGame::WorldDigest();
    for (int k = 1; k <= players; ++k)
        if (const PlayerAi* ai = TheAiManager() ? TheAiManager()->GetAi(k) : nullptr)
            result.digest = result.digest * 31 + ai->Checksum;
}

// The kingdoms of a starter map (the kingdom records present in its
// header), or -1 when the map does not open.
int MapKingdomCount(const std::string& name) {
    // The name goes in without folder or extension; "Two Camps" becomes MAPS\Two Camps.wmp.
    tagMapHandle* map = OpenMapFile(("MAPS\\" + name + ".wmp").c_str());
    if (!map)
        return -1;
    std::vector<std::uint8_t> bytes(kKingdomInfoRecordBytes * kKingdomInfoRecordCount, 0);
    std::size_t size = 0;
    // A null return means the read succeeded. After a failed read the size stays 0, so the parser
    // is given no bytes rather than the zeros in the buffer.
    if (ReadKingdomInfo(map, bytes.data(), DWORD(bytes.size()), DWORD(bytes.size())) == nullptr)
        size = bytes.size();
    // The records are already copied into the vector, so the map can be closed before they are
    // parsed.
    CloseMapFile(map);
    int count = 0;
    for (const TMapKingdom& kingdom : ParseMapKingdoms(bytes.data(), size))
        count += kingdom.present ? 1 : 0;
    return count;
}

} // namespace

// Each check returns early with started still false and a text in error; callers should look at
// started before using any figure.
TDuelResult PlayDuel(const TDuelSettings& settings, const TDuelTrace& trace) {
    TDuelResult result;
    const int players = static_cast<int>(settings.difficulties.size());
    if (players < 2 || players > 8) {
        result.error = "a game needs 2 to 8 kingdoms";
        return result;
    }
    CHeadlessGame game(players);
    if (!game.IsReady()) {
        result.error = "the starter content is missing";
        return result;
    }
    game.SetKeepHistory(false);
    // Each difficulty plays a kingdom of the map: more of them than the map
    // holds would leave the rest without a place, and a result that names
    // them would mean nothing.
    const int kingdoms = MapKingdomCount(settings.map);
    if (kingdoms < 0) {
        result.error = "the starter map \"" + settings.map + "\" does not open";
        return result;
    }
    if (players > kingdoms) {
        result.error = "the map \"" + settings.map + "\" holds " + std::to_string(kingdoms) + " kingdoms; " +
                       std::to_string(players) + " difficulties were given";
        return result;
    }
    // The game's own setting is that of the first kingdom the computer plays;
    // each computer player then gets its own.
    TGameSessionState& session = GetGameSessionState();
    // The session outlives this call, so its difficulty is put back on both ways out from here on:
    // after a failed start and after the game.
    const std::uint8_t oldDifficulty = session.difficulty;
    for (int k = 1; k <= players; ++k) {
        const int d = settings.difficulties[static_cast<std::size_t>(k - 1)];
        if (d == kDuelIdle)
            continue;
        // Controllers are set before StartMap, while the difficulty of each computer player is set
        // after it, through the AI manager. An idle kingdom is skipped both times.
        GetPlayerSetup(k)->controller = kControllerComputer;
        if (session.difficulty == oldDifficulty)
            session.difficulty = static_cast<std::uint8_t>(d);
    }
    if (game.StartMap(settings.map.c_str()) != 0) {
        session.difficulty = oldDifficulty;
        result.error = "the starter map \"" + settings.map + "\" does not start";
        return result;
    }
    result.started = true;
    for (int k = 1; k <= players; ++k) {
        const int d = settings.difficulties[static_cast<std::size_t>(k - 1)];
        if (PlayerAi* ai = TheAiManager() ? TheAiManager()->GetAi(k) : nullptr; ai && d != kDuelIdle)
            ai->SetDifficulty(static_cast<std::uint8_t>(d));
    }
    // Seeding comes after the map has started, so random numbers drawn while loading do not move
    // the state that the seed stands for.
    if (settings.seed != 0)
        SetGameRandomState(SeedState(settings.seed));
    result.startMs = GetSessionGameTime();
    PlayOn(game, settings, trace, result);
    session.difficulty = oldDifficulty;
    return result;
}

// The caller passes startMs from the first result, since game times count from there: with startMs
// 500 and a session clock of 300500 after loading, 300000 ms are already played.
TDuelResult ResumeDuel(const TDuelSettings& settings, std::uint32_t startMs) {
    TDuelResult result;
    const int players = static_cast<int>(settings.difficulties.size());
    if (players < 2 || players > 8) {
        result.error = "a game needs 2 to 8 kingdoms";
        return result;
    }
    CHeadlessGame game(players);
    if (!game.IsReady()) {
        result.error = "the starter content is missing";
        return result;
    }
    game.SetKeepHistory(false);
    if (game.LoadGame(settings.savePath) != 0) {
        result.error = "the saved game \"" + settings.savePath + "\" does not load";
        return result;
    }
    result.started = true;
    // A saved game holds the game's one difficulty: each computer player
    // gets its own back, keeping the pace of attacks that it saved.
    for (int k = 1; k <= players; ++k) {
        const int d = settings.difficulties[static_cast<std::size_t>(k - 1)];
        if (PlayerAi* ai = TheAiManager() ? TheAiManager()->GetAi(k) : nullptr; ai && d != kDuelIdle) {
            // Read before SetDifficulty and written back after it, so the saved attack time holds
            // whatever that call does to it.
            const std::uint32_t nextAttack = ai->NextAttackTime;
            ai->SetDifficulty(static_cast<std::uint8_t>(d));
            ai->NextAttackTime = nextAttack;
        }
    }
    result.startMs = startMs;
    TDuelSettings rest = settings;
    // With the path cleared, PlayOn does not save again over the file just loaded.
    rest.savePath.clear();
    PlayOn(game, rest, nullptr, result);
    return result;
}
