/*
 * Tests CPackFS, a file service over one archive, from opening members and listing folders to
 * refusing damaged input. Archives are built in memory by the writer and passed to the service as
 * a file object; for the failures, bytes are patched at known offsets or cut off. Folders come out
 * of the member names, which are kept sorted. The directory is checked while the archive is
 * opened, so the damage tests look only at the result of Open.
 */
#include "engine/files/PackFS.h"

#include "engine/core/ByteOrder.h"

#include "tests/engine/files/ArchiveTestFile.h"
#include "tests/support/VfsFile.h"
#include "tools/pack/PackWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace {

using packwriter::Bytes;

Bytes Archive(const std::vector<std::pair<std::string, std::string>>& files, bool storeCount = true) {
    std::vector<packwriter::TMember> members;
    for (const auto& [name, text] : files)
        members.push_back({name, Bytes(text.begin(), text.end())});
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(packwriter::BuildPackArchive(members, &bytes, &error, storeCount)) << error;
    return bytes;
}

std::unique_ptr<CPackFS> OpenPack(const Bytes& bytes, TError* error = nullptr) {
    auto pack = std::make_unique<CPackFS>();
    TError err = pack->Open(new CArchiveTestFile(bytes));
    if (error != nullptr)
        *error = err;
    return err == nullptr ? std::move(pack) : nullptr;
}

// Marks folders with d: and files with f:, taking attribute value 17 for a folder. A finished
// listing has to end with ERR_NOTFOUND; the record is closed only if it holds search data.
std::vector<std::string> List(CPackFS& pack, const char* dir) {
    std::vector<std::string> out;
    TFindRecord rec;
    TError err = pack.FindFirst(&rec, dir);
    while (err == nullptr) {
        out.push_back(std::string(rec.dwAttributes == 17 ? "d:" : "f:") + rec.pszName);
        err = pack.FindNext(&rec);
    }
    EXPECT_EQ(err, ERR_NOTFOUND);
    if (rec.pData != nullptr)
        pack.FindClose(&rec);
    return out;
}

TEST(PackFS, OpensMembersByAnyCase) {
    auto pack =
        OpenPack(Archive({{"data\\units.txt", "PEASANT"}, {"DATA/AI/ai.ini", "[AI]"}, {"README", ""}}));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(ReadServiceFile(*pack, "data\\units.txt"), "PEASANT");
    EXPECT_EQ(ReadServiceFile(*pack, "DATA\\UNITS.TXT"), "PEASANT");
    EXPECT_EQ(ReadServiceFile(*pack, "\\Data/Ai/AI.INI"), "[AI]");
    EXPECT_EQ(ReadServiceFile(*pack, "readme"), "");
    EXPECT_EQ(ReadServiceFile(*pack, "DATA\\UNITS"), std::string("<") + ERR_FILE_FILENOTFOUND + ">");
    // A length byte can't express 300 characters, so no member can match, and the path must simply
    // end as not found.
    EXPECT_EQ(ReadServiceFile(*pack, std::string(300, 'A').c_str()),
              std::string("<") + ERR_FILE_FILENOTFOUND + ">");
    TError err = nullptr;
    EXPECT_EQ(pack->Open("DATA\\UNITS.TXT", FILEMODE_RW_SHAREREAD, &err), nullptr);
    EXPECT_EQ(err, ERR_FILE_ACCESSDENIED);
    EXPECT_EQ(pack->GetFileSize("data\\units.txt", &err), 7u);
    EXPECT_EQ(err, nullptr);

    // A read through a member window past the member's size.
    std::unique_ptr<CFile> f(pack->Open("DATA\\UNITS.TXT", FILEMODE_READONLY, &err));
    char buf[16];
    // 16 bytes are asked of a member of 7. The window has to end the read at the member's size,
    // though the archive may go on behind it.
    EXPECT_EQ(f->Read(buf, 16, nullptr), ERR_FILE_EOF);

    // A folder exists when a member name continues with a backslash after it. DAT and DATA\UNIT
    // are mere beginnings of names, and the empty path counts as absent.
    struct Case {
        const char* path;
        int exists;
    } cases[] = {{"DATA\\UNITS.TXT", 1}, {"data", 1}, {"DATA\\", 1}, {"DATA\\AI", 1}, {"DAT", 0},
                 {"DATA\\UNIT", 0},      {"", 0},     {"ZZZ", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(pack->Exists(c.path), c.exists) << c.path;
    }
}

TEST(PackFS, ListingReportsSubfoldersOnce) {
    auto pack = OpenPack(Archive({{"MAPS\\A.WMP", "a"},
                                  {"MAPS\\SUB\\B.WMP", "b"},
                                  {"MAPS\\SUB\\C.WMP", "c"},
                                  {"MAPS\\Z.WMP", "z"},
                                  {"MAPSX.TXT", "x"},
                                  {"DATA\\X", "x"}}));
    ASSERT_NE(pack, nullptr);
    // B.WMP and C.WMP both lie in SUB, but it is reported once. MAPSX.TXT begins with MAPS and
    // still isn't inside it.
    EXPECT_EQ(List(*pack, "MAPS"), (std::vector<std::string>{"f:A.WMP", "d:SUB", "f:Z.WMP"}));
    EXPECT_EQ(List(*pack, "maps\\sub\\"), (std::vector<std::string>{"f:B.WMP", "f:C.WMP"}));
    // X sorts before the backslash in ASCII, so MAPSX.TXT comes before the members of MAPS.
    EXPECT_EQ(List(*pack, ""), (std::vector<std::string>{"d:DATA", "f:MAPSX.TXT", "d:MAPS"}));
    TFindRecord rec;
    EXPECT_EQ(pack->FindFirst(&rec, "NONE"), ERR_NOTFOUND);
    TFindRecord empty;
    EXPECT_EQ(pack->FindNext(&empty), ERR_ALLOCFAIL);
}

// Archives of 1, 99, 250 and 10,000 entries: every member found, with and
// without a stored entry count.
TEST(PackFS, LargeArchives) {
    for (int entries : {1, 99, 250, 10000}) {
        std::vector<std::pair<std::string, std::string>> files;
        for (int i = 0; i < entries; ++i) {
            files.push_back({"IMAGES\\SET" + std::to_string(i % 17) + "\\F" + std::to_string(i) + ".RLE",
                             std::to_string(i * 7)});
        }
        for (bool storeCount : {true, false}) {
            auto pack = OpenPack(Archive(files, storeCount));
            ASSERT_NE(pack, nullptr);
            EXPECT_EQ(pack->GetDirectory()->GetCount(), static_cast<DWORD>(entries));
            EXPECT_EQ(pack->GetDirectory()->GetSampleCount(), static_cast<DWORD>(entries / 100));
            for (int i = 0; i<entries; i += entries> 1000 ? 13 : 1) {
                EXPECT_EQ(ReadServiceFile(*pack, files[static_cast<std::size_t>(i)].first.c_str()),
                          files[static_cast<std::size_t>(i)].second);
            }
        }
    }
}

// The 61 bytes of an archive whose directory holds the member A twice (L 1,
// P 0, "A", then L 1, P 1): listing it would report A for ever.
Bytes DuplicateMember() {
    // The archive of one empty member has 40 header and 11 directory bytes, 51 in all. The second
    // entry adds 10, as it has no characters of its own, which makes 21 directory bytes and 61 in
    // total. Only the low byte of each header field is set, since both values are small.
    Bytes b = Archive({{"A", ""}});
    b[32] = 2;  // entries
    b[36] = 21; // directory bytes
    const Bytes again = {1, 1, 40, 0, 0, 0, 0, 0, 0, 0};
    b.insert(b.begin() + 51, again.begin(), again.end());
    return b;
}

// An "LZSS" stream of about a kilobyte that stands for 3.75 GB: a pack header
// (in its first block, the rest of which reads as zeros) announcing a
// directory of 3.5 GB, then empty blocks.
// A file of 0xF0000000 bytes, without the memory: a pack header that claims
// a directory of 3.5 GB, then zeros.
class CDirectoryBombFile : public CFile {
public:
    CDirectoryBombFile() {
        m_header = Archive({{"A", ""}});
        m_header.resize(PACK_HEADERSIZE);
        StoreLE32(m_header.data() + 32, 0);          // entries: counted
        // 40 + 0xE0000000 is still below the file size of 0xF0000000, so comparing the directory's
        // end with the file's end can't refuse it.
        StoreLE32(m_header.data() + 36, 0xE0000000); // directory bytes
        m_bOpen = true;
        m_dwOpenMode = FILEMODE_READONLY;
    }
    TError Read(void* buffer, DWORD count, DWORD* done) override {
        // Cut to what is left before the end, which also keeps m_pos + i below kSize: 4 bytes
        // before the end, a request for 16 yields 4.
        const DWORD n = m_pos < kSize ? std::min<DWORD>(count, kSize - m_pos) : 0;
        BYTE* out = static_cast<BYTE*>(buffer);
        for (DWORD i = 0; i < n; ++i)
            out[i] = m_pos + i < m_header.size() ? m_header[m_pos + i] : 0;
        m_pos += n;
        if (done != nullptr)
            *done = n;
        return n == count ? nullptr : ERR_FILE_EOF;
    }
    TError Write(const void*, DWORD, DWORD* done) override {
        if (done != nullptr)
            *done = 0;
        return ERR_FILE_ACCESSDENIED;
    }
    TError Seek(LONG offset, int origin) override {
        // Worked out in 64 bits because kSize doesn't fit a signed 32-bit number, and a base plus
        // a negative offset has to be seen as negative.
        const std::int64_t base = origin == FILESEEK_CURRENT ? std::int64_t(m_pos)
                                  : origin == FILESEEK_END   ? std::int64_t(kSize)
                                                             : 0;
        if (base + offset < 0)
            return ERR_FILE_SEEKFAIL;
        m_pos = DWORD(base + offset);
        return nullptr;
    }
    DWORD GetSize() override { return kSize; }
    DWORD Tell() override { return m_pos; }

private:
    static constexpr DWORD kSize = 0xF0000000;
    Bytes m_header;
    DWORD m_pos = 0;
};

// The directory is read and checked a piece at a time: the zeros after the
// header are refused as soon as the first piece is read, long before 3.5 GB
// would have been allocated and read.
TEST(PackFS, ADirectoryIsCheckedBeforeItIsAllInMemory) {
    CPackFS pack;
    // The zeros read as an entry with L 0, which is invalid.
    EXPECT_EQ(pack.Open(new CDirectoryBombFile), ERR_INVALIDFORMAT);
    // A directory longer than one piece still opens whole.
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 6000; ++i) {
        // Even with all digits but one shared, an entry takes 2 + 6 + 8 = 16 bytes, so 6000 of
        // them pass 65536.
        many.emplace_back("FOLDER\\MEMBER" + std::to_string(100000 + i) + ".DATA", std::to_string(i));
    }
    auto big = OpenPack(Archive(many));
    ASSERT_NE(big, nullptr);
    EXPECT_GT(big->GetDirectory()->GetAllocatedSize(), 65536u);
    EXPECT_EQ(big->GetDirectory()->GetCount(), 6000u);
    EXPECT_EQ(ReadServiceFile(*big, "folder\\member105999.data"), "5999");
}

TEST(PackFS, DamagedArchivesAreRefused) {
    const Bytes good = Archive({{"A\\ONE", "1111"}, {"A\\TWO", "22"}, {"B", "333"}});
    // The undamaged archive must open, or the refusals below would prove nothing.
    ASSERT_NE(OpenPack(good), nullptr);
    auto set32 = [&](std::size_t at, DWORD v) {
        Bytes b = good;
        StoreLE32(b.data() + at, v);
        return b;
    };
    auto setByte = [&](std::size_t at, BYTE v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    // Directory: entry 0 at 40 (L 5, P 0, "A\ONE"), entry 1 at 55 (L 5, P 2, "TWO").
    struct Case {
        const char* what;
        Bytes bytes;
        // ERR_UNKNOWN is expected when the header text is wrong, ERR_INVALIDFORMAT when the header
        // is recognised but the contents don't hold together.
        TError expect;
    } cases[] = {
        {"header text", setByte(3, 'e'), ERR_UNKNOWN},
        {"directory past the end", set32(36, 100000), ERR_INVALIDFORMAT},
        {"directory size near 4 GB", set32(36, 0xFFFFFFF0), ERR_INVALIDFORMAT},
        {"entry count differs", set32(32, 4), ERR_INVALIDFORMAT},
        {"P beyond the previous name", setByte(56, 6), ERR_INVALIDFORMAT},
        {"L below P", setByte(55, 1), ERR_INVALIDFORMAT},
        {"first entry with P", setByte(41, 1), ERR_INVALIDFORMAT},
        {"member offset past the end", set32(47, 100000), ERR_INVALIDFORMAT},
        {"member size past the end", set32(51, 0xFFFFFFFF), ERR_INVALIDFORMAT},
        {"a member twice", DuplicateMember(), ERR_INVALIDFORMAT},
    };
    // Two cases aim at 32-bit overflow: 40 + 0xFFFFFFF0 wraps to 24, and an offset plus 0xFFFFFFFF
    // wraps to one less than the offset, so both would look as if they fit.
    for (const Case& c : cases) {
        TError err = nullptr;
        EXPECT_EQ(OpenPack(c.bytes, &err), nullptr) << c.what;
        EXPECT_EQ(err, c.expect) << c.what;
    }
    // Every shorter length is tried, from an empty file to one lacking its last byte. The error
    // may depend on where the cut falls, so only its presence is checked.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        TError err = nullptr;
        EXPECT_EQ(OpenPack(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), &err),
                  nullptr)
            << cut;
        EXPECT_NE(err, nullptr);
    }
}

} // namespace
