/*
 * Mounts campaign archives and hands out the record that holds the mount. Creating and opening
 * share one routine and differ only in the create flag; each successful call needs a later
 * CloseCampaignFile to unmount the archive.
 */
#include "gamedata/mapfile/CampaignFile.h"

#include "engine/files/Vfs.h"
#include "gamedata/mapfile/MapFile.h"

#include <cstring>

namespace {

_CampaignFile* MountCampaign(const char* path, WORD create) {
    if (!path || !*path || IsDirectoryPath(path))
        return nullptr;
    std::size_t length = std::strlen(path);
    const char* name = GetFileName(path);
    if (length >= kCampaignPathSize || std::strlen(name) >= kCampaignPathSize)
        return nullptr;
    auto* campaign = new _CampaignFile{};
    // The terminator is not copied: the record starts zeroed and the path has at most 255
    // characters, so a zero byte remains after it.
    std::memcpy(campaign->path, path, length);
    std::strcpy(campaign->name, name);
    campaign->mountId = MountPackFile(path, MOUNT_CAMPAIGN, create);
    if (!campaign->mountId) {
        delete campaign;
        return nullptr;
    }
    return campaign;
}

} // namespace

_CampaignFile* CreateCampaignFile(const char* path) {
    return MountCampaign(path, 1);
}

_CampaignFile* OpenCampaignFile(const char* path) {
    return MountCampaign(path, 0);
}

int FlushCmpFile(_CampaignFile* campaign) {
    if (!campaign || !campaign->mountId)
        return 0;
    FlushPackFile(campaign->mountId);
    return 1;
}

int CloseCampaignFile(_CampaignFile*& campaign) {
    if (!campaign)
        return 1;
    if (campaign->mountId)
        UnmountPackFile(campaign->mountId);
    delete campaign;
    // The caller's pointer is cleared, so a second close returns 1.
    campaign = nullptr;
    return 0;
}
