/*
 * Checks how the file system starts from quor.ini: which roots and packs are mounted, in what
 * order they are searched and what is reported when one fails. Each test writes a configuration
 * and some files into a program folder, calls Start and then reads files through virtual paths or
 * looks at the message box log. Later mounts are searched earlier, so packs, which mount after the
 * roots, hide files of the same name in a root.
 */
#include "gamedata/Startup.h"

#include "compat/MessageBox.h"
#include "engine/core/FatalError.h"
#include "engine/core/ItemList.h"
#include "engine/files/File.h"
#include "engine/files/Vfs.h"
#include "tests/gamedata/ProgramFolder.h"
#include "tests/support/VfsFile.h"
#include "tools/pack/PackWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class StartupTest : public ::testing::Test {
protected:
    // The log is global, so messages of an earlier test must be removed before a test searches it.
    void SetUp() override { ClearHeadlessMessageBoxLog(); }
    CProgramFolder folder;
};

TEST_F(StartupTest, ProgramFolderFirstThenTheLastMountedRoot) {
    // The keys under ROOTS are the folder names and their values stay empty. They are listed
    // against name order on purpose, to show that the order in the file does not count.
    folder.Write("quor.ini", "[ROOTS]\r\nzeta=\r\nAlpha=\r\n[DEFAULTS]\r\n");
    folder.Write("Alpha/DATA/a.txt", "alpha");
    folder.Write("Alpha/DATA/b.txt", "only alpha");
    folder.Write("Alpha/DATA/c.txt", "alpha c");
    folder.Write("zeta/DATA/a.txt", "zeta");
    folder.Write("DATA/c.txt", "program");
    ASSERT_EQ(folder.Start(), nullptr);
    EXPECT_EQ(IsFileSystemReady(), 1);
    // Roots mount in name order (Alpha, then zeta); the one mounted last is
    // searched first, and the program folder before every root.
    EXPECT_EQ(ReadVfsFile("DATA\\a.txt"), "zeta");
    // Only Alpha has this file, so the search has to go on past zeta, and it ignores case.
    EXPECT_EQ(ReadVfsFile("data\\B.TXT"), "only alpha");
    EXPECT_EQ(ReadVfsFile("DATA\\c.txt"), "program");
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    EXPECT_STREQ(GetPacksDirectory(), "");
}

TEST_F(StartupTest, EmptyRootsStartWithTheProgramFolder) {
    folder.Write("quor.ini", "[ROOTS]\r\n");
    folder.Write("LOCAL/strings.ini", "[x]\r\n");
    ASSERT_EQ(folder.Start(), nullptr);
    EXPECT_EQ(VfsExists("LOCAL\\strings.ini"), 1);
}

TEST_F(StartupTest, UnmountableRootsAreReported) {
    folder.Write("quor.ini", "[ROOTS]\r\nmissing=\r\n/no/such/place=\r\n");
    // Both failures are logged, so the first one does not end the mounting. A relative root is
    // looked up below the program folder, while an absolute one is used as written.
    EXPECT_EQ(folder.Start(), ERR_FILE);
    std::string log = GetHeadlessMessageBoxLog();
    EXPECT_NE(log.find("Error registering root: " + folder.Dir() + "missing"), std::string::npos) << log;
    EXPECT_NE(log.find("Error registering root: /no/such/place"), std::string::npos) << log;
    EXPECT_NE(log.find("QUOR: Error initializing virtual file system"), std::string::npos) << log;
}

TEST(StartupMissingTest, MissingConfigurationFile) {
    ClearHeadlessMessageBoxLog();
    {
        // With no handler set, a missing quor.ini throws. The block ends this folder's life before
        // the next one sets its own program directory, as the destructor clears that global
        // setting.
        CProgramFolder folder;
        EXPECT_THROW(folder.Start(), CFatalError);
    }
    // With a handler that returns, the same failure comes back as an error code instead.
    SetMissingFileHandler([](const char*) {});
    {
        CProgramFolder folder;
        EXPECT_EQ(folder.Start(), ERR_NOTFOUND);
    }
    SetMissingFileHandler(nullptr);
    EXPECT_NE(GetHeadlessMessageBoxLog().find("Error loading config file: quor.ini"), std::string::npos);
}

TEST_F(StartupTest, PackScanTakesEachFileNameOnce) {
    // PACKSDIR is given without a final backslash; GetPacksDirectory at the end shows one added.
    folder.Write("quor.ini", "[ROOTS]\r\n[DEFAULTS]\r\nPACKSDIR=" + folder.Dir() + "more\r\n");
    folder.Write("packs/Base.wdt", "");
    folder.Write("packs/extra.WDT.bak", "");
    folder.Write("packs/readme.txt", "");
    folder.Write("more/base.wdt", "");
    folder.Write("more/other.wdt", "");
    // The scan goes through the file system, so start it first.
    ASSERT_NE(folder.Start(), ERR_NOTFOUND);
    CItemList* roots = CreateRootList();
    ScanPackDirectory((folder.Dir() + "packs").c_str(), *roots);
    // base.wdt was already taken as Base.wdt from the first folder, and names are compared without
    // case, so only other.wdt is added. The folder may be given with or without its final
    // backslash.
    ScanPackDirectory((folder.Dir() + "more\\").c_str(), *roots);
    std::vector<std::string> listed;
    for (void* p = roots->GetFirst(); p; p = roots->GetNext())
        listed.push_back(static_cast<const char*>(p));
    // The caller owns the list; the names were copied into strings before it goes away.
    delete roots;
    ASSERT_EQ(listed.size(), 3u);
    // Entries come back in text order, so "more" precedes "packs" although it was scanned second.
    EXPECT_EQ(listed[0], "2" + folder.Dir() + "more\\other.wdt");
    EXPECT_EQ(listed[1], "2" + folder.Dir() + "packs\\Base.wdt");
    // The extension only has to appear within the name, so a .bak behind it does not keep the file
    // out.
    EXPECT_EQ(listed[2], "2" + folder.Dir() + "packs\\extra.WDT.bak");
    EXPECT_EQ(std::string(GetPacksDirectory()), folder.Dir() + "more\\");
}

TEST_F(StartupTest, PacksMountAfterTheRootsAndAreSearchedFirst) {
    packwriter::Bytes archive;
    std::string error;
    ASSERT_TRUE(packwriter::BuildPackArchive(
        {{"DATA/packed.txt", {'p', 'a', 'c', 'k'}}, {"DATA/shared.txt", {'p'}}}, &archive, &error))
        << error;
    folder.Write("quor.ini", "[ROOTS]\r\nbase=\r\n");
    folder.Write("packs/game.wdt", std::string(archive.begin(), archive.end()));
    // The same path is also in the pack, so the content read shows which of the two wins.
    folder.Write("base/DATA/shared.txt", "root");
    ASSERT_EQ(folder.Start(), nullptr);
    EXPECT_EQ(GetHeadlessMessageBoxLog(), "");
    EXPECT_EQ(ReadVfsFile("DATA\\packed.txt"), "pack");
    // Mounted after the roots, the pack is searched first.
    EXPECT_EQ(ReadVfsFile("DATA\\shared.txt"), "p");
}

// A compressed pack cut short is refused with the message that names it; the
// whole one beside it mounts, and nothing of the cut one is read.
TEST_F(StartupTest, ACutCompressedPackIsRefusedWithAMessage) {
    packwriter::Bytes archive;
    std::string error;
    ASSERT_TRUE(packwriter::BuildPackArchive(
        {{"DATA/whole.txt", {'w'}}, {"DATA/tail.txt", packwriter::Bytes(2000, 't')}}, &archive, &error))
        << error;
    packwriter::Bytes stream;
    ASSERT_TRUE(packwriter::BuildLzssStream(archive, 1024, 0xC5, &stream, &error)) << error;
    folder.Write("quor.ini", "[ROOTS]\r\nbase=\r\n");
    folder.Write("base/DATA/base.txt", "root");
    folder.Write("packs/whole.wdt", std::string(stream.begin(), stream.end()));
    // Lacks the last 2 bytes of the stream and is otherwise the same as whole.wdt.
    folder.Write("packs/cut.wdt", std::string(stream.begin(), stream.end() - 2));
    // Start succeeds although one pack is refused; the refusal shows only in the log.
    ASSERT_EQ(folder.Start(), nullptr);
    const std::string log = GetHeadlessMessageBoxLog();
    EXPECT_NE(log.find("Error registering root: " + folder.Dir() + "packs\\cut.wdt"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("whole.wdt"), std::string::npos) << log;
    EXPECT_EQ(ReadVfsFile("DATA\\tail.txt"), std::string(2000, 't'));
    EXPECT_EQ(ReadVfsFile("DATA\\base.txt"), "root");
}

} // namespace
