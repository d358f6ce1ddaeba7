/*
 * Mounts pack archives and block files, plain or LZSS-compressed, and checks what the virtual file
 * system then serves. The fixture tests write archives into a temporary folder, mount them by
 * path, go through the Vfs calls and unmount by key, where a key of 0 means the mount failed. The
 * ArchiveSource tests skip the mount table: they give an in-memory file to OpenArchiveSource and
 * use the returned service directly, which makes it cheap to try hundreds of cut or altered
 * archives.
 */
#include "engine/files/ArchiveMount.h"

#include "engine/files/DiskService.h"
#include "engine/files/BFHP.h"
#include "engine/files/HPFS.h"
#include "engine/files/PackFS.h"
#include "engine/files/Vfs.h"
#include "tests/engine/files/ArchiveTestFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VfsFile.h"
#include "tools/pack/PackWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>

namespace {

using packwriter::Bytes;

// Collects the names found directly in one directory; folders are included but not their contents.
// The set makes the comparison independent of the order in which the service lists them.
std::set<std::string> Search(const char* directory) {
    std::set<std::string> names;
    TFindRecord r;
    for (TError err = VfsFindFirst(&r, directory); !err; err = VfsFindNext(&r))
        names.emplace(r.pszName);
    VfsFindClose(&r);
    return names;
}

std::string PackBytes() {
    std::vector<packwriter::TMember> members = {
        {"DATA\\units.ini", Bytes{'p', 'a', 'c', 'k'}},
        {"DATA\\Sub\\deep.txt", Bytes{'d'}},
        {"IMAGES\\a.bmp", Bytes(3000, 'a')},
    };
    Bytes bytes;
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(packwriter::BuildPackArchive(members, &bytes, &error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

// Compresses the data in blocks of blockSize bytes. Callers choose small blocks so that even these
// short archives span several of them.
std::string Wrap(const std::string& data, DWORD blockSize) {
    Bytes stream;
    std::string error;
    EXPECT_TRUE(
        packwriter::BuildLzssStream(Bytes(data.begin(), data.end()), blockSize, 0xB4, &stream, &error));
    return std::string(stream.begin(), stream.end());
}

// Brings up the root table, the disk service and the built-in roots for one test, and takes them
// down in reverse order. Archives are written beside the Game folder, not in it, so the program
// directory itself stays empty. Tests may end with an archive still mounted.
class ArchiveMountTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.MakeDir("Game");
        SetProgramDirectoryOverride((tmp.Dir() + "Game").c_str());
        ASSERT_EQ(InitRootTable(32), 0);
        ASSERT_EQ(InitDiskService(), nullptr);
        ASSERT_EQ(InitBuiltinRoots(), nullptr);
    }
    void TearDown() override {
        DoneBuiltinRoots();
        DoneDiskService();
        DoneRootTable();
        SetProgramDirectoryOverride(nullptr);
    }
    std::string Dir(const char* relative) const { return tmp.Dir() + relative; }

    CTempFolder tmp;
};

TEST_F(ArchiveMountTest, PackArchivesPlainAndCompressed) {
    tmp.Write("data.wdt", PackBytes());
    tmp.Write("packed.wdt", Wrap(PackBytes(), 1024));
    const DWORD plain = MountPackFile(Dir("data.wdt").c_str(), MOUNT_DATADIR, 0);
    ASSERT_NE(plain, 0u);
    EXPECT_NE(GetPackFileService(plain)->IsA(CLASSID_CPackFS), nullptr);
    EXPECT_EQ(ReadVfsFile("DATA\\Units.ini"), "pack");
    EXPECT_EQ(ReadVfsFile("images\\A.BMP"), std::string(3000, 'a'));
    EXPECT_EQ(Search("DATA"), (std::set<std::string>{"UNITS.INI", "SUB"}));
    EXPECT_EQ(VfsExists("DATA\\SUB\\DEEP.TXT"), 1);
    UnmountPackFile(plain);
    // Proves that the first archive is gone before the second is mounted; otherwise the reads
    // below could be answered by the plain one and say nothing about the compressed one.
    EXPECT_EQ(ReadVfsFile("DATA\\Units.ini"), "<PATHNOTFOUND>");

    const DWORD packed = MountPackFile(Dir("packed.wdt").c_str(), MOUNT_DATADIR, 0);
    ASSERT_NE(packed, 0u);
    EXPECT_EQ(ReadVfsFile("DATA\\SUB\\DEEP.TXT"), "d");
    EXPECT_EQ(ReadVfsFile("IMAGES\\A.BMP"), std::string(3000, 'a'));
}

TEST_F(ArchiveMountTest, DamagedArchivesFailTheMount) {
    std::string bad = PackBytes();
    bad[36] = 0x7F; // directory size past the end
    tmp.Write("bad.wdt", bad);
    tmp.Write("badlzss.wdt", "LZSS\x10\0\0\0\0\0\0\0\xC5\0");
    tmp.Write("short.wdt", "HP");
    // Cut inside the last block, which holds the end of a member: the
    // directory would read, but the archive is refused as a whole.
    const std::string wrapped = Wrap(PackBytes(), 256);
    tmp.Write("cut.wdt", wrapped.substr(0, wrapped.size() - 3));
    for (const char* name : {"bad.wdt", "badlzss.wdt", "short.wdt", "cut.wdt"}) {
        // EXPECT lets the loop go on to the remaining names after a failure.
        EXPECT_EQ(MountPackFile(Dir(name).c_str(), MOUNT_MAPFILE, 0), 0u) << name;
    }
}

TEST_F(ArchiveMountTest, NewBlockFilesAreCreatedFlushedAndReopened) {
    const std::string path = Dir("new.wmp");
    // The last argument, 1, lets the mount create the missing file; the later mounts of existing
    // files pass 0.
    const DWORD key = MountPackFile(path.c_str(), MOUNT_MAPFILE, 1);
    ASSERT_NE(key, 0u);
    CFileService* service = GetPackFileService(key);
    ASSERT_NE(service->IsA(CLASSID_CHPFS), nullptr);
    // One folder per root of the map kind.
    TFindRecord r;
    std::set<std::string> roots;
    for (TError err = service->FindFirst(&r, "\\"); !err; err = service->FindNext(&r))
        roots.emplace(r.pszName);
    service->FindClose(&r);
    EXPECT_EQ(roots,
              (std::set<std::string>{"DATA", "MAPS", "IMAGES", "SOUND", "MUSIC", "LOCAL", "USER", "AI"}));

    ASSERT_EQ(WriteVfsFile("DATA\\map.ini", "[MAP]"), nullptr);
    ASSERT_EQ(VfsMakeDir("MAPS\\", "Sub"), nullptr);
    ASSERT_EQ(WriteVfsFile("MAPS\\Sub\\x.bin", std::string(2000, 'x')), nullptr);
    EXPECT_EQ(ReadVfsFile("DATA\\MAP.INI"), "[MAP]");
    // The flush is checked while the archive is still mounted, so the bytes on disk do not depend
    // on the unmount.
    FlushPackFile(key);
    EXPECT_EQ(tmp.Read("new.wmp").substr(0, 4), "HPFS");
    UnmountPackFile(key);

    const DWORD again = MountPackFile(path.c_str(), MOUNT_MAPFILE, 0);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(ReadVfsFile("DATA\\map.ini"), "[MAP]");
    EXPECT_EQ(ReadVfsFile("MAPS\\SUB\\X.BIN"), std::string(2000, 'x'));
    UnmountPackFile(again);

    // The same block file inside an "LZSS" stream mounts and stays writable.
    tmp.Write("wrapped.wmp", Wrap(tmp.Read("new.wmp"), 512));
    const DWORD wrapped = MountPackFile(Dir("wrapped.wmp").c_str(), MOUNT_MAPFILE, 0);
    ASSERT_NE(wrapped, 0u);
    EXPECT_EQ(ReadVfsFile("MAPS\\Sub\\x.bin"), std::string(2000, 'x'));
    ASSERT_EQ(WriteVfsFile("DATA\\more.txt", "more"), nullptr);
    // There is no FlushPackFile before this, so the unmount alone has to save more.txt. The file
    // must come back as an LZSS stream and not as a bare block file, which the next two checks
    // confirm.
    UnmountPackFile(wrapped);
    EXPECT_EQ(tmp.Read("wrapped.wmp").substr(0, 4), "LZSS");
    ASSERT_NE(MountPackFile(Dir("wrapped.wmp").c_str(), MOUNT_MAPFILE, 0), 0u);
    EXPECT_EQ(ReadVfsFile("DATA\\more.txt"), "more");
}

TEST_F(ArchiveMountTest, BlockFilesInMemory) {
    // Without a path the block file lives in memory only. Flushing it must be harmless, and its
    // contents end with the unmount.
    const DWORD key = MountPackFile(nullptr, MOUNT_CAMPAIGN, 1);
    ASSERT_NE(key, 0u);
    ASSERT_EQ(WriteVfsFile("DATA\\c.txt", "campaign"), nullptr);
    EXPECT_EQ(ReadVfsFile("DATA\\C.TXT"), "campaign");
    FlushPackFile(key);
    UnmountPackFile(key);
    EXPECT_EQ(ReadVfsFile("DATA\\C.TXT"), "<PATHNOTFOUND>");
}

// Damaged archives of every kind go through the whole mount path: the file is
// refused, or served with errors for what is broken; never a crash.
// A compressed archive cut anywhere is refused when it is opened; only the
// whole one opens, and its members read whole.
TEST(ArchiveSource, ACutCompressedArchiveIsRefused) {
    const std::string whole = Wrap(PackBytes(), 256);
    // The bound is inclusive: the last round passes the whole archive and is the one that must
    // open.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        bool block = false;
        std::unique_ptr<CFileService> service(
            OpenArchiveSource(new CArchiveTestFile(Bytes(whole.begin(), whole.begin() + cut)), &block));
        if (cut < whole.size()) {
            EXPECT_EQ(service, nullptr) << cut;
            continue;
        }
        ASSERT_NE(service, nullptr);
        TError err = nullptr;
        // Declared after the service, so it is destroyed first: the file closes while the service
        // that opened it still exists.
        std::unique_ptr<CFile> f(service->Open("IMAGES\\A.BMP", FILEMODE_READONLY, &err));
        ASSERT_NE(f, nullptr);
        std::string s(f->GetSize(), '\0');
        DWORD done = 0;
        EXPECT_EQ(f->Read(s.data(), static_cast<DWORD>(s.size()), &done), nullptr);
        EXPECT_EQ(s, std::string(3000, 'a'));
    }
}

TEST(ArchiveSource, DamagedArchivesOfEveryKind) {
    // A block file with a few folders and files, made in memory.
    Bytes blockFile;
    {
        // Kept as a plain pointer so that the raw bytes can be fetched after the flush. The pool
        // holds the file and fs holds the pool, so neither is deleted here and the bytes must be
        // copied before fs goes out of scope.
        CArchiveTestFile* file = new CArchiveTestFile;
        CBFHP* pool = new CBFHP;
        ASSERT_EQ(pool->Create(file, 512, BFHP_NOLIMIT), nullptr);
        CHPFS fs(pool);
        ASSERT_EQ(fs.MakeDir("", "DATA"), nullptr);
        TError err = nullptr;
        std::unique_ptr<CFile> f(fs.Open("DATA\\A.TXT", FILEMODE_CREATE_RW, &err));
        ASSERT_NE(f, nullptr);
        const std::string text(3000, 't');
        DWORD done = 0;
        ASSERT_EQ(f->Write(text.data(), 3000, &done), nullptr);
        // The file is closed before the flush, so that the flushed image holds its final state.
        f.reset();
        ASSERT_EQ(fs.Flush(), nullptr);
        blockFile = file->Data();
    }
    const std::string pack = PackBytes();
    const std::vector<Bytes> goods = {
        blockFile,
        Bytes(pack.begin(), pack.end()),
        [&] {
            // Blocks of 700 bytes do not line up with the 512-byte blocks inside, so one inner
            // block can straddle two compressed ones.
            const std::string w = Wrap(std::string(blockFile.begin(), blockFile.end()), 700);
            return Bytes(w.begin(), w.end());
        }(),
        [&] {
            const std::string w = Wrap(pack, 256);
            return Bytes(w.begin(), w.end());
        }(),
    };
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(99);
    for (const Bytes& good : goods) {
        bool block = false;
        // The undamaged archive has to open first; otherwise the refusals below would prove
        // nothing.
        CFileService* service = OpenArchiveSource(new CArchiveTestFile(good), &block);
        ASSERT_NE(service, nullptr);
        delete service;
        for (int round = 0; round < 150; ++round) {
            Bytes bad = good;
            // Every third round cuts the archive, possibly to nothing; the others overwrite up to
            // four bytes at random places.
            if (round % 3 == 0)
                bad.resize(rng() % bad.size());
            else
                for (int i = 0; i < 4; ++i)
                    bad[rng() % bad.size()] = static_cast<BYTE>(rng());
            service = OpenArchiveSource(new CArchiveTestFile(bad), &block);
            if (service == nullptr)
                continue;
            // The list covers the members of both archive kinds, so some paths are missing in any
            // given archive and Open simply returns null for them.
            for (const char* path : {"DATA\\A.TXT", "DATA\\UNITS.INI", "IMAGES\\A.BMP"}) {
                TError err = nullptr;
                std::unique_ptr<CFile> f(service->Open(path, FILEMODE_READONLY, &err));
                if (f != nullptr) {
                    // A damaged size field can claim almost anything, so the buffer is capped at 1
                    // MB.
                    std::string s(std::min<DWORD>(f->GetSize(), 1 << 20), '\0');
                    DWORD done = 0;
                    f->Read(s.data(), static_cast<DWORD>(s.size()), &done);
                }
            }
            TFindRecord r;
            if (service->FindFirst(&r, "DATA") == nullptr) {
                // The limit of 100 ends the search even if damage has made the directory chain
                // loop.
                for (int i = 0; i < 100 && service->FindNext(&r) == nullptr; ++i) {
                }
                service->FindClose(&r);
            }
            // Only block files take writes. Creating a file makes the service allocate from
            // damaged structures, and the flush then writes them out.
            if (block) {
                TError err = nullptr;
                std::unique_ptr<CFile> f(service->Open("DATA\\NEW.TXT", FILEMODE_CREATE_RW, &err));
                if (f != nullptr) {
                    DWORD done = 0;
                    f->Write("new", 3, &done);
                }
                f.reset();
                FlushArchiveSource(service);
            }
            delete service;
        }
    }
}

} // namespace
