/*
 * Tests two file services that stack on others: one puts a prefix in front of every path, the
 * other asks its members in order and lets the first that succeeds answer. The merged tests build
 * both on real temporary folders, so a call goes from the merged service through a prefix to the
 * disk. A search instead runs through all members in turn, and its progress lives in the caller's
 * TFindRecord, which is closed at the end.
 */
#include "engine/files/DiskService.h"
#include "engine/files/MultiFileService.h"
#include "engine/files/PrefixService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VfsFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Two directories merged: "First" before "Second".
struct TMerged {
    // The order of these members matters: they are destroyed from last to first, so the merged
    // service goes before its members, those before the disk service, and the temporary folder
    // last.
    CTempFolder tmp;
    CDiskService disk;
    std::string firstDir;
    std::string secondDir;
    std::unique_ptr<CPrefixService> first;
    std::unique_ptr<CPrefixService> second;
    std::unique_ptr<CMultiFileService> multi;

    TMerged() {
        firstDir = tmp.Dir() + "First\\";
        secondDir = tmp.Dir() + "Second\\";
        tmp.Write("First/Units.ini", "first units");
        tmp.Write("First/a.txt", "a");
        tmp.Write("Second/Units.ini", "second units");
        tmp.Write("Second/Only.txt", "only second");
        tmp.Write("Second/b.txt", "b");
        first = std::make_unique<CPrefixService>(firstDir.c_str(), &disk);
        second = std::make_unique<CPrefixService>(secondDir.c_str(), &disk);
        multi = std::make_unique<CMultiFileService>("DATA", nullptr, true);
        // The list holds plain pointers, which first and second keep owning; the order of adding
        // is the order of lookup.
        multi->GetMemberList()->AddTail(first.get());
        multi->GetMemberList()->AddTail(second.get());
    }
};

// Collects the names of a whole search and hands back the error that ended it. A search that never
// started can leave pService null, and then there is nothing to close.
std::vector<std::string> Search(CFileService* service, const char* directory, TError* end) {
    std::vector<std::string> names;
    TFindRecord r;
    TError err = service->FindFirst(&r, directory);
    while (!err) {
        names.emplace_back(r.pszName);
        err = r.pService->FindNext(&r);
    }
    *end = err;
    if (r.pService)
        r.pService->FindClose(&r);
    return names;
}

TEST(PrefixServiceTest, PutsThePrefixInFrontOfEveryPath) {
    CTempFolder tmp;
    CDiskService disk;
    const std::string root = tmp.Dir() + "Game\\";
    tmp.Write("Game/DATA/units.txt", "units");
    // No backslash ends this prefix, so the paths below bring their own. TMerged does the reverse:
    // its prefixes end in one and its paths start without.
    CPrefixService data((root + "DATA").c_str(), &disk);
    EXPECT_EQ(data.GetClassID(), CLASSID_CFileService);
    std::unique_ptr<CFile> f(data.Open("\\Units.TXT", FILEMODE_READONLY, nullptr));
    ASSERT_TRUE(f);
    EXPECT_EQ(ReadWholeFile(f.get()), "units");
    // The file is closed first, as an open one can keep Windows from renaming or deleting it.
    f.reset();
    EXPECT_EQ(data.Exists("\\units.txt"), 1);
    EXPECT_EQ(data.Rename("\\units.txt", "\\moved.txt"), nullptr);
    EXPECT_EQ(tmp.Read("Game/DATA/moved.txt"), "units");
    EXPECT_EQ(data.MakeDir("", "Sub"), nullptr);
    EXPECT_TRUE(tmp.Exists("Game/DATA/Sub"));
    EXPECT_EQ(data.RemoveDir("", "Sub"), nullptr);
    EXPECT_EQ(data.Delete("\\moved.txt"), nullptr);
    EXPECT_FALSE(tmp.Exists("Game/DATA/moved.txt"));
    // Paths far longer than any fixed buffer pass through whole.
    std::string deep = "\\" + std::string(600, 'd') + "\\x.txt";
    TError err = nullptr;
    EXPECT_EQ(data.Open(deep.c_str(), FILEMODE_READONLY, &err), nullptr);
    EXPECT_NE(err, nullptr);
    EXPECT_EQ(data.Exists(deep.c_str()), 0);
}

TEST(MultiFileServiceTest, OpensFromTheFirstMemberThatHasTheFile) {
    TMerged m;
    std::unique_ptr<CFile> f(m.multi->Open("Units.ini", FILEMODE_READONLY, nullptr));
    ASSERT_TRUE(f);
    EXPECT_EQ(ReadWholeFile(f.get()), "first units");
    // Starts as an error to show that success clears it, even though the first member doesn't have
    // the file.
    TError err = ERR_UNKNOWN;
    f.reset(m.multi->Open("ONLY.TXT", FILEMODE_READONLY, &err));
    ASSERT_TRUE(f);
    EXPECT_EQ(err, nullptr);
    EXPECT_EQ(ReadWholeFile(f.get()), "only second");
    EXPECT_EQ(m.multi->Open("none.txt", FILEMODE_READONLY, &err), nullptr);
    EXPECT_EQ(err, ERR_FILE_FILENOTFOUND);
    EXPECT_EQ(m.multi->Exists("only.txt"), 1);
    EXPECT_EQ(m.multi->Exists("none.txt"), 0);
    EXPECT_EQ(m.multi->GetFileSize("only.txt", &err), 11u);
    EXPECT_EQ(err, nullptr);
    // The first member that succeeds does the work.
    EXPECT_EQ(m.multi->Delete("b.txt"), nullptr);
    EXPECT_FALSE(m.tmp.Exists("Second/b.txt"));
    EXPECT_EQ(m.multi->Delete("b.txt"), ERR_FILE_FILENOTFOUND);
    EXPECT_EQ(m.multi->MakeDir("", "New"), nullptr);
    EXPECT_TRUE(m.tmp.Exists("First/New"));
    EXPECT_FALSE(m.tmp.Exists("Second/New"));
}

TEST(MultiFileServiceTest, WithoutMembersEveryOperationFailsWithAnErrorName) {
    CMultiFileService empty("EMPTY", nullptr, true);
    TError err = nullptr;
    EXPECT_EQ(empty.Open("x", FILEMODE_READONLY, &err), nullptr);
    EXPECT_EQ(err, ERR_FILE_PATHNOTFOUND);
    EXPECT_EQ(empty.Exists("x"), 0);
    EXPECT_EQ(empty.Delete("x"), ERR_FILE_PATHNOTFOUND);
    EXPECT_EQ(empty.Rename("x", "y"), ERR_FILE_PATHNOTFOUND);
    EXPECT_EQ(empty.MakeDir("x", "y"), ERR_FILE_PATHNOTFOUND);
    EXPECT_EQ(empty.RemoveDir("x", "y"), ERR_FILE_PATHNOTFOUND);
    EXPECT_EQ(empty.Query("x", FILEQUERY_FULLPATH, nullptr), ERR_FILE_PATHNOTFOUND);
    EXPECT_EQ(empty.Control("x", 0, 0), ERR_FILE_PATHNOTFOUND);
    TFindRecord r;
    EXPECT_EQ(empty.FindFirst(&r, "x"), ERR_FILE_PATHNOTFOUND);
    EXPECT_EQ(r.pService, nullptr);
}

TEST(MultiFileServiceTest, OneSearchWalksEveryMemberInOrder) {
    TMerged m;
    TError end = nullptr;
    // Unlike Open, a search doesn't hide duplicates: Units.ini comes once from each member.
    EXPECT_EQ(Search(m.multi.get(), "", &end),
              (std::vector<std::string>{"a.txt", "Units.ini", "b.txt", "Only.txt", "Units.ini"}));
    EXPECT_EQ(end, ERR_NOTFOUND);
    // A member without the directory is passed over.
    m.tmp.Write("Second/Sub/deep.txt", "d");
    EXPECT_EQ(Search(m.multi.get(), "SUB", &end), (std::vector<std::string>{"deep.txt"}));
    m.tmp.MakeDir("First/Empty");
    // The folder is empty in First and absent in Second, and the search ends with the path error,
    // so ERR_NOTFOUND isn't the one sign of an empty result.
    EXPECT_TRUE(Search(m.multi.get(), "Empty", &end).empty());
    EXPECT_EQ(end, ERR_FILE_PATHNOTFOUND);
}

TEST(MultiFileServiceTest, SearchesOfOneServiceRunSideBySide) {
    TMerged m;
    TFindRecord outer;
    TFindRecord inner;
    // The inner search starts and finishes while the outer one stands on its first name. State
    // kept in the service and not in the record would make the two lists differ.
    ASSERT_EQ(m.multi->FindFirst(&outer, ""), nullptr);
    std::vector<std::string> outerNames{outer.pszName};
    ASSERT_EQ(m.multi->FindFirst(&inner, ""), nullptr);
    std::vector<std::string> innerNames{inner.pszName};
    while (m.multi->FindNext(&inner) == nullptr)
        innerNames.emplace_back(inner.pszName);
    while (m.multi->FindNext(&outer) == nullptr)
        outerNames.emplace_back(outer.pszName);
    EXPECT_EQ(innerNames, outerNames);
    EXPECT_EQ(innerNames.size(), 5u);
    EXPECT_EQ(m.multi->FindClose(&inner), nullptr);
    EXPECT_EQ(m.multi->FindClose(&outer), nullptr);

    // Closing in the middle of a search releases the member's search.
    ASSERT_EQ(m.multi->FindFirst(&outer, ""), nullptr);
    ASSERT_EQ(m.multi->FindNext(&outer), nullptr);
    ASSERT_EQ(m.multi->FindNext(&outer), nullptr);
    // The third name is the first one from Second, so the search has already passed from one
    // member to the next.
    EXPECT_STREQ(outer.pszName, "b.txt");
    // The record names the merged service, not the member; otherwise a FindNext through pService
    // would stay inside Second.
    EXPECT_EQ(outer.pService, m.multi.get());
    EXPECT_EQ(m.multi->FindClose(&outer), nullptr);
    EXPECT_EQ(outer.pService, nullptr);
}

} // namespace
