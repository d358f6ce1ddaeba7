/*
 * Exercises a file service that keeps folders and files in a block pool, which itself lives in one
 * in-memory archive file. The helpers build a service on a new pool or on saved bytes, and
 * ownership passes along the chain: the pool takes the file and the service takes the pool. To
 * check what is stored, a test flushes, copies the archive bytes while the service is alive and
 * opens a second service on the copy. The damage tests change bytes in such a copy and require
 * errors instead of crashes.
 */
#include "engine/files/HPFS.h"

#include "engine/core/ByteOrder.h"
#include "engine/files/BFHP.h"
#include "engine/files/HPFile.h"
#include "tests/engine/files/ArchiveTestFile.h"
#include "tests/support/VfsFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>

namespace {

using Bytes = std::vector<BYTE>;

std::unique_ptr<CHPFS> NewService(CArchiveTestFile* file, DWORD blockSize = 512) {
    CBFHP* pool = new CBFHP;
    EXPECT_EQ(pool->Create(file, blockSize, BFHP_NOLIMIT), nullptr);
    return std::make_unique<CHPFS>(pool);
}

// Returns null when the bytes do not open as a pool, which random damage can cause. A failed Open
// leaves the file with the caller, so both objects are deleted here; after a success the service
// takes over.
std::unique_ptr<CHPFS> OpenService(const Bytes& bytes) {
    CBFHP* pool = new CBFHP;
    CArchiveTestFile* file = new CArchiveTestFile(bytes);
    if (pool->Open(file) != nullptr) {
        delete file;
        delete pool;
        return nullptr;
    }
    return std::make_unique<CHPFS>(pool);
}

// Creates or empties the file, writes the text and returns the first error. The stream closes on
// return, so it does not block a later open or delete of the same path.
TError WriteFile(CFileService& fs, const char* path, const std::string& text) {
    TError err = nullptr;
    std::unique_ptr<CFile> f(fs.Open(path, FILEMODE_CREATE_RW, &err));
    if (f == nullptr)
        return err;
    DWORD done = 0;
    return f->Write(text.data(), static_cast<DWORD>(text.size()), &done);
}

// Collects names in a set, so the order of the search does not matter. The prefix d: or f: makes
// the comparison cover the entry's kind as well as its name.
std::set<std::string> List(CFileService& fs, const char* dir) {
    std::set<std::string> names;
    TFindRecord rec;
    TError err = fs.FindFirst(&rec, dir);
    while (err == nullptr) {
        names.insert(std::string(rec.dwAttributes & FILEATTR_DIRECTORY ? "d:" : "f:") + rec.pszName);
        err = fs.FindNext(&rec);
    }
    EXPECT_EQ(err, ERR_FILE_NOMOREFILES);
    // A search that never opened, as in an empty folder, leaves no data to close.
    if (rec.pData != nullptr)
        fs.FindClose(&rec);
    return names;
}

TEST(HPFS, NestedFoldersSurviveReopening) {
    CArchiveTestFile* file = new CArchiveTestFile;
    Bytes saved;
    {
        auto fs = NewService(file);
        ASSERT_TRUE(fs->IsValid());
        // The pool's user value holds the handle of the root folder. A reopened service gets
        // nothing but the pool, so this is how it can find the root again.
        EXPECT_EQ(fs->GetPool()->GetUserValue(), fs->GetRoot());
        ASSERT_EQ(fs->MakeDir("\\", "DATA"), nullptr);
        ASSERT_EQ(fs->MakeDir("\\", "MAPS"), nullptr);
        EXPECT_EQ(fs->MakeDir("\\", "data"), ERR_FILE_ALREADYEXISTS);
        EXPECT_EQ(fs->MakeDir("\\", "A\\B"), ERR_BADPARAMS);
        EXPECT_EQ(fs->MakeDir("NOPE", "X"), ERR_NOTFOUND);
        ASSERT_EQ(fs->MakeDir("DATA", "UNITS"), nullptr);
        ASSERT_EQ(fs->MakeDir("DATA\\UNITS\\", "DEEP"), nullptr);
        ASSERT_EQ(WriteFile(*fs, "DATA\\units.txt", "PEASANT=1"), nullptr);
        // 5000 bytes need at least ten blocks of 512, so this file also tests a chain of blocks.
        // The leading backslash and lower-case folder names must lead to the same folder.
        ASSERT_EQ(WriteFile(*fs, "\\data\\UNITS\\deep\\x.bin", std::string(5000, 'x')), nullptr);
        ASSERT_EQ(WriteFile(*fs, "data/units/a.txt", "A"), nullptr);
        EXPECT_EQ(WriteFile(*fs, "NOPE\\a.txt", "A"), ERR_NOTFOUND);
        EXPECT_EQ(WriteFile(*fs, "DATA\\units.txt\\a", "A"), ERR_UNKNOWN); // not a folder
        EXPECT_EQ(ReadServiceFile(*fs, "DATA\\UNITS.TXT"), "PEASANT=1");
        // An empty path means the root folder, and only its direct children are listed.
        EXPECT_EQ(List(*fs, ""), (std::set<std::string>{"d:DATA", "d:MAPS"}));
        EXPECT_EQ(List(*fs, "DATA\\"), (std::set<std::string>{"d:UNITS", "f:units.txt"}));
        // Flush comes before the copy so that the bytes hold every change. The copy is taken
        // inside this block because the file goes away with the service.
        ASSERT_EQ(fs->Flush(), nullptr);
        saved = file->Data();
    }
    auto fs = OpenService(saved);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(ReadServiceFile(*fs, "data\\units\\deep\\X.BIN"), std::string(5000, 'x'));
    EXPECT_EQ(ReadServiceFile(*fs, "DATA\\UNITS\\A.TXT"), "A");
    EXPECT_EQ(List(*fs, "DATA\\UNITS"), (std::set<std::string>{"d:DEEP", "f:a.txt"}));
    TFindRecord rec;
    EXPECT_EQ(fs->FindFirst(&rec, "MAPS"), ERR_FILE_NOMOREFILES);
    // A folder counts as existing here, while CDiskService answers 0 for one.
    EXPECT_EQ(fs->Exists("DATA\\UNITS"), 1);
    EXPECT_EQ(fs->Exists("DATA\\UNITS\\B.TXT"), 0);
}

TEST(HPFS, DeleteRenameAndRemoveDir) {
    auto fs = NewService(new CArchiveTestFile);
    ASSERT_EQ(fs->MakeDir("", "A"), nullptr);
    ASSERT_EQ(fs->MakeDir("A", "B"), nullptr);
    ASSERT_EQ(WriteFile(*fs, "A\\B\\F.TXT", "hello"), nullptr);
    ASSERT_EQ(WriteFile(*fs, "A\\G.TXT", "world"), nullptr);

    EXPECT_EQ(fs->RemoveDir("A", "B"), ERR_UNKNOWN); // not empty
    EXPECT_EQ(fs->Delete("A\\B"), ERR_UNKNOWN);      // a folder
    // Rename also moves an entry to another folder; the content stays readable under the new path
    // only.
    EXPECT_EQ(fs->Rename("A\\B\\F.TXT", "A\\H.TXT"), nullptr);
    EXPECT_EQ(ReadServiceFile(*fs, "A\\H.TXT"), "hello");
    EXPECT_EQ(fs->Exists("A\\B\\F.TXT"), 0);
    // A target that exists or a missing folder: the old name stays.
    EXPECT_EQ(fs->Rename("A\\H.TXT", "A\\G.TXT"), ERR_UNKNOWN);
    EXPECT_EQ(fs->Rename("A\\H.TXT", "Z\\H.TXT"), ERR_UNKNOWN);
    EXPECT_EQ(ReadServiceFile(*fs, "A\\H.TXT"), "hello");
    EXPECT_EQ(ReadServiceFile(*fs, "A\\G.TXT"), "world");
    // Folders move with their contents.
    ASSERT_EQ(WriteFile(*fs, "A\\B\\K.TXT", "k"), nullptr);
    EXPECT_EQ(fs->Rename("A\\B", "C"), nullptr);
    EXPECT_EQ(ReadServiceFile(*fs, "C\\K.TXT"), "k");

    // Next block minus free count follows the number of blocks in use, up to a constant. It must
    // be lower after the deletes, which shows that files and folders give their blocks back.
    const DWORD next = fs->GetPool()->GetNextBlock();
    const DWORD free = fs->GetPool()->GetFreeCount();
    EXPECT_EQ(fs->Delete("A\\G.TXT"), nullptr);
    EXPECT_EQ(fs->Delete("A\\G.TXT"), ERR_NOTFOUND);
    EXPECT_EQ(fs->Delete("C\\K.TXT"), nullptr);
    // C can be removed now because K.TXT, its only entry, was deleted just before.
    EXPECT_EQ(fs->RemoveDir("", "C"), nullptr);
    EXPECT_EQ(fs->RemoveDir("", "C"), ERR_NOTFOUND);
    EXPECT_LT(fs->GetPool()->GetNextBlock() - fs->GetPool()->GetFreeCount(), next - free);
    EXPECT_EQ(List(*fs, "A"), (std::set<std::string>{"f:H.TXT"}));
}

TEST(HPFS, SharingRules) {
    auto fs = NewService(new CArchiveTestFile);
    ASSERT_EQ(WriteFile(*fs, "F", "data"), nullptr);
    // The second open is tried while the first is still held. It succeeds only if each side shares
    // the access the other asks for: a reader that shares reading admits another such reader, but
    // not a writer.
    struct Case {
        DWORD first;
        DWORD second;
        bool allowed;
    } cases[] = {
        {FILEMODE_READ | FILEMODE_WRITE, FILEMODE_READ | FILEMODE_WRITE, false},
        {FILEMODE_READ_SHAREALL, FILEMODE_READ_SHAREALL, true},
        {FILEMODE_READ, FILEMODE_READ, false},
        {FILEMODE_READ | FILEMODE_SHAREREAD, FILEMODE_READ | FILEMODE_SHAREREAD, true},
        {FILEMODE_RW_SHAREREAD, FILEMODE_READ_SHAREALL, true},
        {FILEMODE_RW_SHAREREAD, FILEMODE_RW_SHAREREAD, false},
        {FILEMODE_READ_SHAREALL, FILEMODE_RW_SHAREREAD, true},
        {FILEMODE_READ | FILEMODE_SHAREREAD, FILEMODE_RW_SHAREREAD, false},
    };
    for (const Case& c : cases) {
        TError err = nullptr;
        std::unique_ptr<CFile> a(fs->Open("F", c.first, &err));
        ASSERT_NE(a, nullptr);
        std::unique_ptr<CFile> b(fs->Open("F", c.second, &err));
        EXPECT_EQ(b != nullptr, c.allowed) << c.first << " " << c.second;
        if (!c.allowed) {
            // An open refused for sharing reports ERR_UNKNOWN, whereas deleting an open file
            // reports ERR_FILE_SHARING.
            EXPECT_EQ(err, ERR_UNKNOWN);
        }
    }
    // An open file cannot be deleted; once closed it can.
    TError err = nullptr;
    std::unique_ptr<CFile> open(fs->Open("F", FILEMODE_READ_SHAREALL, &err));
    EXPECT_EQ(fs->Delete("F"), ERR_FILE_SHARING);
    open.reset();
    EXPECT_EQ(fs->Delete("F"), nullptr);
}

TEST(HPFS, FileStreamSemantics) {
    // With blocks of 64 bytes, the 1000 bytes written below spread over at least 16 blocks.
    auto fs = NewService(new CArchiveTestFile, 64);
    TError err = nullptr;
    std::unique_ptr<CFile> f(fs->Open("S", FILEMODE_CREATE_RW, &err));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetClassID(), CLASSID_CHPFSFile);
    EXPECT_NE(f->IsA(CLASSID_CHPFile), nullptr);
    const std::string text(1000, 'q');
    DWORD done = 0;
    ASSERT_EQ(f->Write(text.data(), 1000, &done), nullptr);
    EXPECT_EQ(f->GetSize(), 1000u);
    char buf[16];
    EXPECT_EQ(f->Read(buf, 1, &done), nullptr); // at the end
    EXPECT_EQ(done, 0u);
    ASSERT_EQ(f->Seek(-4, FILESEEK_END), nullptr);
    // Only four bytes are left, and without a count the caller could not learn of the short read,
    // so it is an error.
    EXPECT_EQ(f->Read(buf, 10, nullptr), ERR_UNKNOWN);
    // The same read succeeds once there is a count. Getting 4 bytes also shows that the failed
    // call did not move the position from 996.
    EXPECT_EQ(f->Read(buf, 10, &done), nullptr);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(f->Seek(-1, FILESEEK_BEGIN), ERR_FILE_SEEKFAIL);
    EXPECT_EQ(f->Seek(0, 7), ERR_FILE_SEEKFAIL);
    // The two refused seeks left the position where the read ended, 996 + 4.
    EXPECT_EQ(f->Tell(), 1000u);
    // A write past the end leaves a gap of zeros, also where freed blocks
    // that held other data are reused.
    ASSERT_EQ(WriteFile(*fs, "OLD", std::string(3000, 'o')), nullptr);
    ASSERT_EQ(fs->Delete("OLD"), nullptr);
    ASSERT_EQ(f->Seek(2000, FILESEEK_BEGIN), nullptr);
    ASSERT_EQ(f->Write("Z", 1, &done), nullptr);
    EXPECT_EQ(f->GetSize(), 2001u);
    // Filled with '?' so that the zeros compared below must come from the file: offsets 1000 to
    // 1999 are the gap and 2000 holds the Z.
    std::string gap(1001, '?');
    ASSERT_EQ(f->ReadAt(gap.data(), 1000, 1001, &done), nullptr);
    EXPECT_EQ(gap, std::string(1000, '\0') + "Z");
    ASSERT_EQ(f->Seek(500, FILESEEK_BEGIN), nullptr);
    ASSERT_EQ(f->Truncate(), nullptr);
    EXPECT_EQ(f->GetSize(), 500u);
    EXPECT_EQ(f->Flush(), nullptr);
    f.reset();
    // Opening with create empties; read-only opens cannot write.
    std::unique_ptr<CFile> r(fs->Open("S", FILEMODE_READONLY, &err));
    EXPECT_EQ(r->GetSize(), 500u);
    EXPECT_EQ(r->Write("x", 1, &done), ERR_FILE_ACCESSDENIED);
    r.reset();
    std::unique_ptr<CFile> c(fs->Open("S", FILEMODE_CREATE_RW, &err));
    EXPECT_EQ(c->GetSize(), 0u);
    // The empty path names the root folder, which cannot be opened as a file.
    EXPECT_EQ(fs->Open("", FILEMODE_READONLY, &err), nullptr);
    EXPECT_EQ(fs->Open("MISSING", FILEMODE_READONLY, &err), nullptr);
    EXPECT_EQ(err, ERR_NOTFOUND);
}

TEST(HPFS, FilesOutliveTheirService) {
    auto fs = NewService(new CArchiveTestFile);
    TError err = nullptr;
    std::unique_ptr<CFile> f(fs->Open("X", FILEMODE_CREATE_RW, &err));
    ASSERT_NE(f, nullptr);
    // The stream stays with the test after its service is gone. Reading and writing must then fail
    // with some error, and destroying the stream at the end must not need the service.
    fs.reset();
    char c = 0;
    DWORD done = 0;
    EXPECT_NE(f->Write(&c, 1, &done), nullptr);
    EXPECT_NE(f->Read(&c, 1, &done), nullptr);
}

TEST(HPFS, DamagedDirectoriesGiveErrors) {
    CArchiveTestFile* file = new CArchiveTestFile;
    Bytes saved;
    DWORD root = 0;
    {
        auto fs = NewService(file, 64);
        ASSERT_EQ(fs->MakeDir("", "DIR"), nullptr);
        ASSERT_EQ(WriteFile(*fs, "DIR\\FILE.TXT", std::string(300, 'f')), nullptr);
        ASSERT_EQ(WriteFile(*fs, "TOP.TXT", "top"), nullptr);
        ASSERT_EQ(fs->Flush(), nullptr);
        // The root handle is kept for the layout arithmetic below, since the service ends with
        // this block.
        root = fs->GetRoot();
        saved = file->Data();
    }
    // The root directory's entry for DIR: a name length that runs past the
    // directory, and a handle that names no block.
    const std::size_t rootData = [&] {
        // The root's only data block follows its head in a fresh file.
        const DWORD first = LoadLE16(saved.data() + root * 64 + 8);
        return static_cast<std::size_t>(first) * 64;
    }();
    // Confirms the assumed layout before bytes are damaged: the first entry's name starts at
    // offset 8 with the D of DIR.
    ASSERT_EQ(saved[rootData + 8], 'D');
    {
        Bytes bad = saved;
        // The length byte becomes 255. TOP.TXT is stored behind this entry, so looking it up,
        // listing the root and checking for a duplicate name all have to step over the bad length.
        bad[rootData + 6] = 0xFF;
        auto fs = OpenService(bad);
        ASSERT_NE(fs, nullptr);
        TError err = nullptr;
        EXPECT_EQ(fs->Open("TOP.TXT", FILEMODE_READONLY, &err), nullptr);
        EXPECT_EQ(err, ERR_INVALIDFORMAT);
        TFindRecord rec;
        EXPECT_EQ(fs->FindFirst(&rec, ""), ERR_INVALIDFORMAT);
        EXPECT_EQ(fs->MakeDir("", "NEW"), ERR_INVALIDFORMAT);
    }
    {
        Bytes bad = saved;
        // The entry's handle becomes 0xEEEE, or 61166, far beyond the blocks of this small
        // archive. Its name length is intact, so TOP.TXT behind it can still be found.
        bad[rootData + 0] = 0xEE;
        bad[rootData + 1] = 0xEE;
        auto fs = OpenService(bad);
        ASSERT_NE(fs, nullptr);
        TError err = nullptr;
        EXPECT_EQ(fs->Open("DIR\\FILE.TXT", FILEMODE_READONLY, &err), nullptr);
        EXPECT_NE(err, nullptr);
        EXPECT_EQ(ReadServiceFile(*fs, "TOP.TXT"), "top");
    }
    // Random damage: errors, never a crash.
    std::mt19937 rng(8);
    for (int round = 0; round < 200; ++round) {
        Bytes bad = saved;
        // Each round overwrites three bytes at random offsets, leaving the first 32 bytes of the
        // archive as they were.
        for (int i = 0; i < 3; ++i)
            bad[32 + rng() % (bad.size() - 32)] = static_cast<BYTE>(rng());
        auto fs = OpenService(bad);
        if (fs == nullptr)
            continue;
        for (const char* path : {"DIR\\FILE.TXT", "TOP.TXT"}) {
            TError err = nullptr;
            std::unique_ptr<CFile> f(fs->Open(path, FILEMODE_READONLY, &err));
            if (f != nullptr) {
                // A damaged head may claim a huge size, so the buffer is capped at 100000 bytes.
                std::string s(std::min<DWORD>(f->GetSize(), 100000), '\0');
                DWORD done = 0;
                f->Read(s.data(), static_cast<DWORD>(s.size()), &done);
            }
        }
        TFindRecord rec;
        if (fs->FindFirst(&rec, "DIR") == nullptr) {
            while (fs->FindNext(&rec) == nullptr) {
            }
            fs->FindClose(&rec);
        }
        // The results of these changes are ignored: on damaged data either success or an error
        // will do, as long as the calls return.
        WriteFile(*fs, "DIR\\NEW.TXT", "new");
        fs->Delete("TOP.TXT");
    }
}

} // namespace
