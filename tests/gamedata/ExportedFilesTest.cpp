/*
 * Runs the exported file functions against a real temporary folder that is started as the
 * program's file system. The fixture writes a small tree, installs a handler that records missing
 * files and starts the file system; the tests then use backslash paths, often in another letter
 * case than on disk, so name lookup is checked along with the reads and writes. The handler and
 * the first-source switch are global state, so TearDown resets both.
 */
#include "gamedata/ExportedFiles.h"

#include "engine/core/FatalError.h"
#include "engine/files/HashIni.h"
#include "engine/files/Vfs.h"
#include "tests/gamedata/ProgramFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_missing;
void RecordMissing(const char* name) {
    // A null name is recorded as an empty string, because a std::string cannot be built from a
    // null pointer.
    g_missing.emplace_back(name ? name : "");
}

class ExportedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_missing.clear();
        // Installed before Start, so that a file missing during start-up is recorded too.
        SetMissingFileHandler(RecordMissing);
        folder.Write("quor.ini", "[ROOTS]\r\n");
        folder.Write("MAPS/Alpha.WMP", "alpha");
        folder.Write("MAPS/beta.wmp", "beta");
        folder.Write("MAPS/notes.txt", "text");
        folder.Write("MAPS/sub/gamma.wmp", "deep");
        folder.Write("DATA/units.ini", "[Knight]\r\nhealth=120\r\n");
        ASSERT_EQ(folder.Start(), nullptr);
    }
    void TearDown() override {
        // The file system is still running here; the folder member stops it later, in its
        // destructor.
        SetMissingFileHandler(nullptr);
        SetFirstSourceOnly(0);
    }

    CProgramFolder folder;
};

TEST_F(ExportedFilesTest, IniObjectsOpenCreateAndClose) {
    // The file name, the section and the key are all spelled in another case than in the file, so
    // each lookup has to ignore case.
    CHashIni* ini = ZykvOpenIni("DATA\\UNITS.ini", 65);
    ASSERT_NE(ini, nullptr);
    std::int32_t health = 0;
    EXPECT_EQ(ini->Get("knight", "HEALTH", health), nullptr);
    EXPECT_EQ(health, 120);
    ZykvCloseIni(ini);
    EXPECT_EQ(ini, nullptr);
    // The first close set the pointer to null, so this one checks that closing null does nothing.
    ZykvCloseIni(ini);

    EXPECT_EQ(ZykvOpenIni("DATA\\missing.ini", 65), nullptr);
    EXPECT_EQ(ZykvOpenIni(nullptr, 65), nullptr);

    CHashIni* fresh = ZykvCreateIni();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Set("MAPS", "one", ""), nullptr);
    EXPECT_EQ(fresh->Save("DATA\\new.ini"), nullptr);
    ZykvCloseIni(fresh);
    // 0xFFFFFFFF is the size given for a file that is not found, so any other value shows that
    // Save created the file.
    EXPECT_NE(ZykvGetFileSize("DATA\\new.ini"), 0xFFFFFFFFu);
}

TEST_F(ExportedFilesTest, WholeFileReadsAndWrites) {
    EXPECT_EQ(ZykvGetFileSize("DATA\\nothing.bin"), 0xFFFFFFFFu);
    EXPECT_EQ(ZykvGetFileSize("MAPS\\beta.wmp"), 4u);
    ASSERT_EQ(ZykvWriteToFile("DATA\\blob.bin", "0123456789", 10), nullptr);
    EXPECT_EQ(ZykvGetFileSize("DATA\\blob.bin"), 10u);
    char buffer[8] = {};
    DWORD read = 99;
    // Asking for 4 of the 10 bytes is a success; the count tells how much was read.
    EXPECT_EQ(ZykvReadFromFile("DATA\\blob.bin", buffer, 4, read), nullptr);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_NE(ZykvReadFromFile("DATA\\none.bin", buffer, 4, read), nullptr);
    // A failed open sets the count to 0 instead of leaving the 4 from the read before.
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(ZykvReadFromFile(nullptr, buffer, 4, read), ERR_BADPARAMS);
    // A path no root serves cannot be created.
    EXPECT_NE(ZykvWriteToFile("NOROOT\\x\\y.bin", "a", 1), nullptr);
}

TEST_F(ExportedFilesTest, CopiesInBlocksAndDeletesByAnyCase) {
    std::string big(600000, '\0');
    // i * 31 alone would repeat every 256 bytes; the i / 977 term shifts the pattern, so misplaced
    // blocks are more likely to show.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 + i / 977);
    folder.Write("DATA/big.bin", big);
    ASSERT_EQ(QuorCopyFile("DATA\\copy.bin", "DATA\\big.bin"), nullptr);
    std::vector<char> back(big.size() + 10);
    DWORD read = 0;
    // The buffer is 10 bytes larger than the file: reading up to the end is no error.
    ASSERT_EQ(ZykvReadFromFile("DATA\\copy.bin", back.data(), DWORD(back.size()), read), nullptr);
    ASSERT_EQ(read, big.size());
    EXPECT_EQ(std::string(back.data(), read), big);
    EXPECT_EQ(QuorCopyFile(nullptr, "DATA\\big.bin"), ERR_BADPARAMS);
    EXPECT_NE(QuorCopyFile("DATA\\x.bin", "DATA\\absent.bin"), nullptr);

    // The name on disk has capitals; any spelling of it deletes that file.
    EXPECT_EQ(QuorDeleteFile("maps\\ALPHA.wmp"), nullptr);
    EXPECT_EQ(VfsExists("MAPS\\Alpha.WMP"), 0);
    EXPECT_EQ(QuorDeleteFile(nullptr), ERR_BADPARAMS);
}

TEST_F(ExportedFilesTest, SearchesByExtension) {
    TFileFind* list = QuorFindFiles("MAPS\\", ".WMP");
    std::vector<std::string> paths;
    for (TFileFind* f = list; f; f = f->next)
        paths.emplace_back(f->path);
    // Sorted so that the check does not depend on the order in which the folder is listed.
    std::sort(paths.begin(), paths.end());
    // MAPS/sub/gamma.wmp is absent because the search does not go into subfolders.
    EXPECT_EQ(paths, (std::vector<std::string>{"MAPS\\Alpha.WMP", "MAPS\\beta.wmp"}));
    QuorCancelFindFiles(list);
    EXPECT_EQ(list, nullptr);

    // The folder may carry a file pattern, and the extension may come without its dot.
    list = QuorFindFiles("MAPS\\*.txt", "txt");
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->path, "MAPS\\notes.txt");
    EXPECT_EQ(list->next, nullptr);
    QuorCancelFindFiles(list);

    EXPECT_EQ(QuorFindFiles("MAPS", "xyz"), nullptr);
    EXPECT_EQ(QuorFindFiles("NOWHERE\\", "wmp"), nullptr);

    EXPECT_EQ(QuorIsFileInDir("MAPS\\", "alpha.wmp"), 1);
    EXPECT_EQ(QuorIsFileInDir("MAPS", "gamma.wmp"), 0);
    EXPECT_EQ(QuorIsFileInDir("NOWHERE", "alpha.wmp"), 0);

    TFileFind a;
    EXPECT_EQ(a.path[0], '\0');
    EXPECT_EQ(a.next, nullptr);
}

TEST_F(ExportedFilesTest, FirstLevelSwitchAndProgramPath) {
    QuorEnableFirstLevelFileOperations(1);
    EXPECT_EQ(GetFirstSourceOnly(), 1);
    QuorEnableFirstLevelFileOperations(0);
    EXPECT_EQ(GetFirstSourceOnly(), 0);
    EXPECT_STREQ(QuorGetExePath(), GetProgramDirectory());
}

} // namespace
