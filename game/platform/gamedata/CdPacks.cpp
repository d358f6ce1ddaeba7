/*
 * Searches the drives for a CD that carries the marker file and leaves the path of its pack folder
 * in a global buffer. FindCdPacksPath has the current drive source build its table, then copies
 * the records out one at a time through GetDriveRecord. The buffer is written only on a hit;
 * ClearCdPacksPath empties it.
 */
#include "game/platform/gamedata/CdPacks.h"

#include "engine/files/Vfs.h"

#include <cstdio>
#include <string>

char g_szCdPacksPath[kCdPacksPathSize];

namespace {

int BuildEngineDriveTable() {
    BuildDriveTable();
    return GetDriveCount();
}

const TDriveRecord* EngineDriveRecord(int index) {
    // The one-argument overload is the engine's; the two-argument one below copies a record out.
    return ::GetDriveRecord(index);
}

constexpr TDriveTableSource kEngineDrives = {BuildEngineDriveTable, EngineDriveRecord};

TDriveTableSource g_drives = kEngineDrives;

} // namespace

void ClearCdPacksPath() {
    g_szCdPacksPath[0] = '\0';
}

void SetDriveTableSource(const TDriveTableSource* source) {
    g_drives = source ? *source : kEngineDrives;
}

int GetDriveRecord(BYTE index, TDriveRecord* record) {
    const TDriveRecord* found = record ? g_drives.record(index) : nullptr;
    if (!found)
        return -1;
    *record = *found;
    return 0;
}

int CdDriveHasPacks(const char* root) {
    if (!root)
        return 0;
    const std::string path = std::string(root) + kCdPacksMarker;
    return VfsExists(path.c_str()) ? 1 : 0;
}

int FindCdPacksPath() {
    const int count = g_drives.build();
    // Drive indexes are 8-bit: a table never holds more than the letters.
    for (int i = 0; i < count && i < 256; ++i) {
        TDriveRecord drive;
        if (GetDriveRecord(BYTE(i), &drive) != 0)
            continue;
        // The root is terminated in the local copy, so the string calls below stop inside it and
        // the table stays as it was.
        drive.szRoot[sizeof drive.szRoot - 1] = '\0';
        if (!(drive.wFlags & DRIVE_FLAG_CDROM) || !CdDriveHasPacks(drive.szRoot))
            continue;
        // A root too long for the path is passed over rather than cut.
        char path[kCdPacksPathSize];
        // snprintf returns the length the full text needs, without the terminator, so 287
        // characters still fit and 288 do not.
        const int length = std::snprintf(path, sizeof path, "%s%s", drive.szRoot, kCdPacksFolder);
        if (length < 0 || length >= kCdPacksPathSize)
            continue;
        std::snprintf(g_szCdPacksPath, sizeof g_szCdPacksPath, "%s", path);
        return 0;
    }
    return 0;
}
