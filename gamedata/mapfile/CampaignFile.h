// Campaign files (.wcm): an archive holding the maps of a campaign and its
// index files, mounted as a source of the built-in roots while it is open, so
// that its members are reached as MAPS\maps.ini, MAPS\<map>.wmp and
// MAPS\campaign description.ini. The library opens, flushes and closes it;
// its members are written through the ordinary file operations.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

constexpr int kCampaignPathSize = 256;

// The handle: 516 bytes.
struct _CampaignFile {
    DWORD mountId;                // source of the mounted archive
    char path[kCampaignPathSize]; // the full path as given
    char name[kCampaignPathSize]; // file name without folder and extension
};
static_assert(sizeof(_CampaignFile) == 516);

// A new, empty campaign file at `path` (a block file), mounted; null when it
// cannot be made or the path does not fit the record. Writes no member.
QUOR_API _CampaignFile* CreateCampaignFile(const char* path);
// The campaign file at `path`, mounted; null when it does not mount.
QUOR_API _CampaignFile* OpenCampaignFile(const char* path);
// 1 when the pending changes were written, 0 for null or no mount.
QUOR_API int FlushCmpFile(_CampaignFile* campaign);
// Unmounts, frees and nulls: 0, or 1 for null.
QUOR_API int CloseCampaignFile(_CampaignFile*& campaign);
