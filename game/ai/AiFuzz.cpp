#include "game/ai/AiFuzz.h"

#include "game/ai/AiManager.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/world/GameMap.h"

int FuzzAiAreasChunk(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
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
            for (int id = 1; id <= kAiMaxAreas; ++id)
                if (TAiArea* area = manager.GetArea(static_cast<std::uint16_t>(id))) {
                    manager.AreaLabel(area);
                    if (manager.IsAreaObsolete(area))
                        manager.DeleteArea(area);
                }
        }
    }
    AiActive() = 1;
    DestroyGameMap();
    return 0;
}

std::vector<std::uint8_t> MakeAiAreasFuzzSeed() {
    constexpr std::int16_t kSide = 16;
    CreateGameMap(kSide);
    CByteSaveWriter writer;
    writer.out.push_back(static_cast<std::uint8_t>(kSide - 8));
    {
        AiManager manager;
        manager.CreateArea(kAreaSuffered, 3, {0, 0, 7, 7}, nullptr);
        manager.CreateArea(kAreaSuffered, 4, {8, 0, 15, 15}, nullptr);
        manager.Save(writer);
    }
    DestroyGameMap();
    return writer.out;
}
