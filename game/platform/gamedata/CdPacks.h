// The pack folder on a CD: at start-up, before the configuration file is
// read, the game looks for a CD drive that holds the setup's pack archives, so
// that the configuration loader can mount them after those of the configured
// pack folder. Finding none is not an error: the path stays empty.
#pragma once

#include "compat/WinTypes.h"
#include "engine/files/DiskService.h"

// Marker file of a setup CD, and the folder its pack archives lie in, both
// relative to the drive's root.
constexpr const char kCdPacksMarker[] = "setup\\quor\\packs\\images.wdt";
constexpr const char kCdPacksFolder[] = "setup\\quor\\packs\\";
constexpr int kCdPacksPathSize = 288;

// The drive's root followed by kCdPacksFolder after a successful lookup;
// empty otherwise.
extern char g_szCdPacksPath[kCdPacksPathSize];
// Empties the path (as at start).
void ClearCdPacksPath();

// Where the lookup takes its drives from: the engine's drive table unless a
// test installs another.
struct TDriveTableSource {
    int (*build)();                           // builds the table; the number of drives
    const TDriveRecord* (*record)(int index); // null outside the table
};
// Installs `source`; null puts the engine's drive table back.
void SetDriveTableSource(const TDriveTableSource* source);

// Looks through the drives in table order and takes the first CD drive that
// holds the marker file. Returns 0 in every case.
int FindCdPacksPath();
// 1 when root + kCdPacksMarker exists in the file system, else 0.
int CdDriveHasPacks(const char* root);
// Copies the drive table's record `index` into `record`: 0, or -1 (record
// untouched) for an index outside the table.
int GetDriveRecord(BYTE index, TDriveRecord* record);
