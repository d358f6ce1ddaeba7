/*
 * Runs the save loaders of the AI manager and of a single computer player on arbitrary bytes, and
 * builds well-formed inputs to start from. Each runner takes byte 0 as the map side, makes the
 * map, hands the remaining bytes to a reader and traps when something that must hold after a
 * successful load does not. The objects live in inner scopes so that they are destroyed while the
 * map still exists. The seed makers write the same layout, a side byte followed by what Save
 * produces.
 */
#include "game/ai/AiFuzz.h"

#include "game/ai/AiManager.h"
#include "game/ai/AiSave.h"
#include "game/ai/CompiledAiScript.h"
#include "game/ai/PlayerAi.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/world/GameMap.h"

#include <algorithm>

int FuzzAiAreasChunk(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The remainder is 0 to 56, so the side is 8 to 64: a byte of 8 gives 16, and a byte of 57
    // gives 8 again.
    const auto side = static_cast<std::int16_t>(8 + data[0] % 57);
    if (CreateGameMap(side) != 0)
        return 0;
    {
        AiManager manager;
        CByteSaveReader reader(data + 1, size - 1);
        if (manager.Load(reader)) {
            manager.GetSyncHash();
            for (int block = 0; block < GetMapBlockCount(); ++block)
                for (std::uint16_t id : manager.BlockAreas(GetMapBlock(block)))
                    if (!manager.GetArea(id))
                        __builtin_trap();
            // Each id is looked up afresh because DeleteArea can make new areas while this loop
            // runs.
            for (int id = 1; id <= kAiMaxAreas; ++id)
                if (TAiArea* area = manager.GetArea(static_cast<std::uint16_t>(id))) {
                    manager.AreaLabel(area);
                    if (manager.IsAreaObsolete(area))
                        manager.DeleteArea(area);
                }
        }
    }
    // The flag is process-wide; setting it back to its initial 1 keeps one input from influencing
    // the next.
    AiActive() = 1;
    DestroyGameMap();
    return 0;
}

std::vector<std::uint8_t> MakeAiAreasFuzzSeed() {
    constexpr std::int16_t kSide = 16;
    CreateGameMap(kSide);
    CByteSaveWriter writer;
    // Stores 8, which the runner turns back into 8 + 8 % 57 = 16.
    writer.out.push_back(static_cast<std::uint8_t>(kSide - 8));
    {
        AiManager manager;
        // The parameter is a kingdom mask: 3 stands for kingdoms 1 and 2, and the 4 below for
        // kingdom 3.
        manager.CreateArea(kAreaSuffered, 3, {0, 0, 7, 7}, nullptr);
        manager.CreateArea(kAreaSuffered, 4, {8, 0, 15, 15}, nullptr);
        manager.Save(writer);
    }
    DestroyGameMap();
    return writer.out;
}

int FuzzAiPlayerChunk(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const auto side = static_cast<std::int16_t>(8 + data[0] % 57);
    if (CreateGameMap(side) != 0)
        return 0;
    {
        // The module chunk: a manager id names nothing this reader restores.
        CByteSaveReader chunk(data + 1, std::min<std::size_t>(size - 1, 8));
        LoadAi(chunk);
        if (TheAiManager())
            __builtin_trap();
    }
    {
        // Stays empty when the load is refused, which skips the second round.
        std::vector<std::uint8_t> first;
        {
            PlayerAi ai;
            CByteSaveReader reader(data + 1, size - 1);
            if (ai.Load(reader) == 0) {
                CByteSaveWriter writer;
                if (ai.Save(writer) != 0)
                    __builtin_trap();
                first = std::move(writer.out);
            }
        }
        // What loads saves, loads again and saves to the same bytes.
        if (!first.empty()) {
            PlayerAi again;
            CByteSaveReader reader(first.data(), first.size());
            // The second load must also use up every byte that the first save wrote.
            if (again.Load(reader) != 0 || reader.Pos() != first.size())
                __builtin_trap();
            CByteSaveWriter writer;
            again.Save(writer);
            if (writer.out != first)
                __builtin_trap();
        }
    }
    AiActive() = 1;
    DestroyGameMap();
    return 0;
}

std::vector<std::uint8_t> MakeAiPlayerFuzzSeed(const std::uint8_t* script, std::size_t length) {
    constexpr std::int16_t kSide = 16;
    CreateGameMap(kSide);
    CByteSaveWriter writer;
    writer.out.push_back(static_cast<std::uint8_t>(kSide - 8));
    {
        PlayerAi ai;
        ai.Setup(2, 1, kAiLevelEconomy | kAiLevelWar);
        if (script)
            LoadCompiledAiScript(&ai.RuleSet, script, static_cast<DWORD>(length));
        ai.HomeKnown = 1;
        ai.HomeX = 5;
        ai.HomeY = 9;
        ai.Phase = 3;
        ai.NextAttackTime = 600000;
        ai.Demand[1][3] = 120;
        ai.Peons.push_back({nullptr, 7, 2});
        ai.Diggers[3].push_back({nullptr, 8, 0});
        ai.Army.push_back({nullptr, 11, 40});
        // The chain order 3, 1, 2 differs from the id order, and the priorities come out as 97, 99
        // and 98.
        for (std::uint16_t id : {3, 1, 2}) {
            TAiAreaRecord* record = ai.AreaRecord(id);
            record->id = id;
            record->Priority = 100 - id;
            record->Wants = kAiWantsDefend;
            ai.AreaChain.push_back(id);
        }
        ai.SizeRegionTables();
        ai.WantedShips[4] = 1;
        ai.Save(writer);
    }
    DestroyGameMap();
    return writer.out;
}
