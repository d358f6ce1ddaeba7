/*
 * Builds campaign archives on disk and reads them back through the virtual file system, where the
 * contents of an open campaign appear under MAPS. The round trip saves two map files, copies them
 * into a new campaign, flushes and closes it, then opens it again and walks its index to reach the
 * maps inside. The other tests give OpenCampaignFile plain text, bad paths and an archive with a
 * false folder size. The map-file state is shared by the calls, so the fixture resets it before
 * and after each test.
 */
#include "gamedata/mapfile/CampaignFile.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/BFHP.h"
#include "engine/files/File.h"
#include "engine/files/HPFS.h"
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "gamedata/Versions.h"
#include "gamedata/mapfile/MapFile.h"
#include "tests/gamedata/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Copies a file through the file system.
bool CopyThroughVfs(const std::string& from, const std::string& to) {
    // TError is null on success. The whole file goes through memory, and an empty one skips the
    // read. A target such as MAPS\first.wmp lands in the campaign that is mounted at the time.
    TError err = nullptr;
    std::unique_ptr<CFile> in(VfsOpen(from.c_str(), FILEMODE_READONLY, &err));
    if (!in)
        return false;
    std::string bytes(in->GetSize(), '\0');
    DWORD done = 0;
    if (!bytes.empty() && in->Read(bytes.data(), DWORD(bytes.size()), &done))
        return false;
    std::unique_ptr<CFile> out(VfsOpen(to.c_str(), FILEMODE_CREATE_RW, &err));
    if (!out)
        return false;
    return out->Write(bytes.data(), DWORD(bytes.size()), &done) == nullptr;
}

bool WriteText(const char* path, const std::string& text) {
    TError err = nullptr;
    std::unique_ptr<CFile> out(VfsOpen(path, FILEMODE_CREATE_RW, &err));
    DWORD done = 0;
    return out && out->Write(text.data(), DWORD(text.size()), &done) == nullptr;
}

class CampaignFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Write("quor.ini", "[ROOTS]\r\n");
        ASSERT_EQ(folder.Start(), nullptr);
        ResetMapFileState();
    }
    void TearDown() override { ResetMapFileState(); }

    // A map file on disk with its title set.
    std::string MakeMap(const char* name, const char* title) {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. The title
        // doubles as the description, which lets a reader compare the two, and the header is
        // written after both.
        std::string path = folder.Dir() + name + ".wmp";
        tagMapHandle* map = CreateMapFile(path.c_str());
        EXPECT_NE(map, nullptr);
        if (!map)
            return path;
        std::strcpy(map->title, title);
        EXPECT_EQ(WriteDescription(map, title, DWORD(std::strlen(title))), nullptr);
        EXPECT_EQ(WriteHeader(map), nullptr);
        FlushMapFile(map);
        CloseMapFile(map);
        return path;
    }

    CProgramFolder folder;
};

TEST_F(CampaignFileTest, HoldsTwoMapsAndItsMissionList) {
    std::string first = MakeMap("first", "The First");
    std::string second = MakeMap("second", "The Second");
    std::string path = folder.Dir() + "Saga.wcm";

    _CampaignFile* campaign = CreateCampaignFile(path.c_str());
    ASSERT_NE(campaign, nullptr);
    EXPECT_STREQ(campaign->path, path.c_str());
    EXPECT_STREQ(campaign->name, "Saga");
    ASSERT_TRUE(CopyThroughVfs(first, "MAPS\\first.wmp"));
    ASSERT_TRUE(CopyThroughVfs(second, "MAPS\\second.wmp"));
    ASSERT_TRUE(WriteText("MAPS\\maps.ini", "[maps]\r\nfirst=yes\r\nsecond=\r\n"));
    ASSERT_TRUE(WriteText("MAPS\\campaign description.ini", "[campaign]\r\ntext=Long ago\r\n"));
    // The two calls report success differently: FlushCmpFile with 1, CloseCampaignFile with 0 and
    // a pointer set to null. Once closed, MAPS no longer shows the campaign's files.
    EXPECT_EQ(FlushCmpFile(campaign), 1);
    EXPECT_EQ(CloseCampaignFile(campaign), 0);
    EXPECT_EQ(campaign, nullptr);
    EXPECT_EQ(VfsExists("MAPS\\maps.ini"), 0);

    campaign = OpenCampaignFile(path.c_str());
    ASSERT_NE(campaign, nullptr);
    TError err = nullptr;
    std::unique_ptr<CHashIni> list(OpenIniFile("MAPS\\maps.ini", &err));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> titles;
    // The keys name the maps, in the order they were written; the empty value of second does not
    // matter. Key first leads to MAPS\first.wmp, a map file opened from inside the campaign.
    for (tagKey* k = list->GetFirstKey("maps"); k; k = list->GetNextKey(k)) {
        std::string mapPath = std::string("MAPS\\") + list->GetKeyName(k) + ".wmp";
        tagMapHandle* map = OpenMapFile(mapPath.c_str());
        ASSERT_NE(map, nullptr) << mapPath;
        titles.emplace_back(map->title);
        char text[32] = {};
        EXPECT_EQ(ReadDescription(map, text, 0xFFFFFFFF, sizeof text), nullptr);
        EXPECT_STREQ(text, map->title);
        CloseMapFile(map);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"The First", "The Second"}));
    // Opening a map inside the campaign leaves the campaign's own index alone.
    std::unique_ptr<CHashIni> again(OpenIniFile("MAPS\\maps.ini", &err));
    ASSERT_NE(again, nullptr);
    // A map has an index of its own at this same path. The value yes comes from the campaign's
    // text, so it shows which of the two answers.
    EXPECT_STREQ(again->GetKeyValue(again->GetFirstKey("maps")), "yes");
    EXPECT_EQ(VfsExists("MAPS\\campaign description.ini"), 1);
    EXPECT_EQ(CloseCampaignFile(campaign), 0);
}

TEST_F(CampaignFileTest, NotAnArchiveMountsNothing) {
    folder.Write("plain.wcm", "this is no archive at all, just some text");
    std::string path = folder.Dir() + "plain.wcm";
    // Mounts and unmounts an empty source to learn which key is handed out next. If one of the
    // refused calls below left a mount behind, the key would not come back the same at the end.
    DWORD probe = MountPackFile(nullptr, MOUNT_CAMPAIGN, 1);
    ASSERT_NE(probe, 0u);
    UnmountPackFile(probe);
    EXPECT_EQ(OpenCampaignFile(path.c_str()), nullptr);
    EXPECT_EQ(OpenCampaignFile((folder.Dir() + "missing.wcm").c_str()), nullptr);
    EXPECT_EQ(OpenCampaignFile(nullptr), nullptr);
    _CampaignFile* none = nullptr;
    EXPECT_EQ(CloseCampaignFile(none), 1);
    EXPECT_EQ(FlushCmpFile(nullptr), 0);
    EXPECT_EQ(CheckCampaignFileVersion(path.c_str()), 1u);
    // Nothing was left mounted: a new source gets the same key again.
    DWORD key = MountPackFile(nullptr, MOUNT_CAMPAIGN, 1);
    EXPECT_EQ(key, probe);
    UnmountPackFile(key);
}

// A campaign file whose MAPS folder claims close to 4 GB (a head with an index
// tree deep enough for that) mounts, but the folder's size is refused before
// anything is allocated for it, and nothing inside it is found.
TEST_F(CampaignFileTest, AFolderLargerThanTheFileIsRefused) {
    std::vector<std::uint8_t> file;
    ByteWriter w(file);
    w.Raw("HPFS", 4);
    // With the four letters, these seven numbers make a head of 32 bytes; Zeros then fills up each
    // 512-byte block so that the next one starts at its proper offset.
    for (DWORD v : {512u, 4u, 0xFFFFFFFFu, 0u, 0u, 8u, 1u})
        w.U32(v); // block size, next block, no limit, no free blocks, head size, root 1
    w.Zeros(512 - w.Size());
    // 12 bytes are exactly one entry: a 4-byte handle, two 2-byte numbers and the 4 letters of
    // MAPS.
    w.U32(12); // block 1: the root's head, 12 bytes in data block 3
    w.U32(0);
    w.U32(3);
    w.Zeros(1024 - w.Size());
    w.U32(0xFFFFFFF0); // block 2: the head of MAPS, depth 3
    w.U16(3);
    w.Zeros(1536 - w.Size());
    w.U32(2); // block 3: the root's one entry, folder MAPS at handle 2
    w.U16(1);
    w.U16(4);
    w.Raw("MAPS", 4);
    const std::string bytes(file.begin(), file.end());
    folder.Write("huge.wcm", bytes);

    _CampaignFile* campaign = OpenCampaignFile((folder.Dir() + "huge.wcm").c_str());
    ASSERT_NE(campaign, nullptr);
    auto* service = static_cast<CHPFS*>(GetPackFileService(campaign->mountId));
    ASSERT_NE(service, nullptr);
    ASSERT_NE(service->IsA(CLASSID_CHPFS), nullptr);
    // Size 0 alone could mean an empty folder; the error read right after it shows a refusal. The
    // whole file is only 1536 + 12 = 1548 bytes.
    EXPECT_EQ(service->GetPool()->Size(2), 0u);
    EXPECT_EQ(service->GetPool()->GetLastError(), ERR_INVALIDFORMAT);
    EXPECT_EQ(VfsExists("MAPS\\maps.ini"), 0);
    TError err = nullptr;
    EXPECT_EQ(std::unique_ptr<CHashIni>(OpenIniFile("MAPS\\maps.ini", &err)), nullptr);
    EXPECT_EQ(CloseCampaignFile(campaign), 0);
}

} // namespace
