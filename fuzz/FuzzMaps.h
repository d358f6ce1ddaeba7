// What the map and campaign targets share: every section of an open map read
// with the section readers, every record of the record sections walked.
#pragma once

#include "fuzz/FuzzSupport.h"
#include "gamedata/mapfile/MapFile.h"

#include <string_view>
#include <vector>

namespace fuzzmaps {

// Reads records of the open section until it ends; every record takes bytes
// of the section, so more reads than the section has bytes never end.
template <typename Read> inline void ReadRecords(Read read) {
    const std::size_t size = GetTmpFileSize();
    for (std::size_t n = 0; read() == nullptr; ++n) {
        if (n > size) {
            FuzzFail("the records of a section do not end");
        }
    }
}

inline void ReadEverySection(tagMapHandle* map) {
    std::vector<BYTE> buffer(kMaxTilesBytes);
    const DWORD room = static_cast<DWORD>(buffer.size());
    ReadDescription(map, buffer.data(), 0xFFFFFFFF, room);
    ReadKingdomInfo(map, buffer.data(), 0xFFFFFFFF, room);
    ReadTiles(map, reinterpret_cast<WORD*>(buffer.data()), 0xFFFFFFFF, room);
    ReadObjExtData(map, buffer.data(), room);
    ReadForbiddenClasses(map, buffer.data(), 0xFFFFFFFF, room);
    tagStartLocationData starts[kMaxMapPlayers] = {};
    ReadSLocation(map, starts, kMaxMapPlayers);

    for (int i = 0; GetMapSectionName(i) != nullptr; ++i) {
        if (OpenTmpFile(map, GetMapSectionName(i), 0) == nullptr) {
            const DWORD length = GetTmpFileSize();
            if (length <= room) {
                ReadTmpFile(map, buffer.data(), length);
            }
            CloseTmpFile(map);
        }
    }

    if (OpenTmpFile(map, "objects", 0) == nullptr) {
        tagTObjectInfo info;
        if (GetFirstInfo(map, info) == nullptr) {
            ReadRecords([&]() -> TError {
                if (!info.moreRecords) {
                    return ERR_FILE_EOF;
                }
                return ReadNextObject(map, info, buffer.data(), room);
            });
        }
        CloseTmpFile(map);
    }
    tagActionEeventData record{};
    record.data = buffer.data();
    for (const char* section : {"rules", "actions", "events"}) {
        if (OpenTmpFile(map, section, 0) == nullptr) {
            ReadRecords([&]() {
                return std::string_view(section) == "rules" ? ReadRule(map, record, room)
                                                            : ReadActionEvent(map, record, room);
            });
            CloseTmpFile(map);
        }
    }
    if (OpenTmpFile(map, "icons", 0) == nullptr) {
        tagReadIcon icon{};
        ReadRecords([&]() {
            TError err = ReadNextIcon(map, icon);
            if (err == nullptr) {
                err =
                    ReadIconDescr(map, icon.descriptionLength, reinterpret_cast<char*>(buffer.data()), room);
            }
            return err;
        });
        CloseTmpFile(map);
    }
}

} // namespace fuzzmaps
