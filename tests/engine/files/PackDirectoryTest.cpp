/*
 * Tests CPackDirectory, which looks names up in a sorted, prefix-compressed directory. An entry is
 * a length byte L, a byte P for the characters shared with the previous name, the L - P remaining
 * characters and 8 payload bytes, so rebuilding a name depends on the entries before it.
 * Directories with samples are compared with ones whose step is too large to have any, which serve
 * as the reference. Validate is fed hand-made bytes and has to refuse whatever breaks the order or
 * the lengths.
 */
#include "engine/files/PackDirectory.h"

#include "tools/pack/PackWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using packwriter::Bytes;

// Reads a little-endian number: 2C 01 00 00 gives 300. The casts come before the shifts because a
// byte would otherwise be promoted to int, whose sign bit a shift by 24 can reach.
DWORD U32(const Bytes& b, std::size_t at) {
    return static_cast<DWORD>(b[at]) | static_cast<DWORD>(b[at + 1]) << 8 |
           static_cast<DWORD>(b[at + 2]) << 16 | static_cast<DWORD>(b[at + 3]) << 24;
}

// A directory over the directory bytes of an archive made by the writer.
std::unique_ptr<CPackDirectory> MakeDirectory(const std::vector<std::string>& names, WORD step,
                                              bool storeCount = true) {
    std::vector<packwriter::TMember> members;
    for (const std::string& n : names) {
        // The size follows from the name's length, so a test can tell from the name alone what
        // payload[1] must hold: 2 for AB.
        members.push_back({n, Bytes(n.size() % 7, 0x5A)});
    }
    Bytes archive;
    std::string error;
    EXPECT_TRUE(packwriter::BuildPackArchive(members, &archive, &error, storeCount)) << error;
    // The header keeps the entry count at 32 and the directory size at 36; the directory starts at
    // 40.
    const DWORD count = U32(archive, 32);
    const DWORD size = U32(archive, 36);
    DWORD walked = 0;
    EXPECT_EQ(
        CPackDirectory::Validate(archive.data() + 40, size, static_cast<DWORD>(archive.size()), &walked),
        nullptr);
    HMEM h = AllocHandle(size == 0 ? 1 : size);
    std::memcpy(LockHandle(h), archive.data() + 40, size);
    UnlockHandle(h);
    return std::make_unique<CPackDirectory>(8, 4, h, size, count, step);
}

std::string Name(int i) {
    char buf[64];
    // The running number makes names unique, while i % 13 spreads neighbours over folders, so
    // longer inputs are not in sorted order. Name(14) is DATA\SET01\FILE00014.BMP.
    std::snprintf(buf, sizeof buf, "DATA\\SET%02d\\FILE%05d.%s", i % 13, i, i % 3 == 0 ? "TXT" : "BMP");
    return buf;
}

TEST(PackDirectory, SmallDirectoryCases) {
    auto dir = MakeDirectory({"A", "AB", "ABC"}, 100);
    DWORD payload[2] = {};
    EXPECT_TRUE(dir->FindExact("AB", payload));
    EXPECT_EQ(payload[1], 2u);
    EXPECT_FALSE(dir->FindExact("ABD", payload));
    EXPECT_FALSE(dir->FindExact("", payload));
    EXPECT_FALSE(dir->FindExact("ABCD", payload));
    EXPECT_FALSE(dir->FindExact("B", payload));

    char full[256];
    DWORD number = 99;
    EXPECT_TRUE(dir->FindPrefix("AB", full, &number));
    EXPECT_STREQ(full, "AB");
    EXPECT_EQ(number, 1u);
    EXPECT_TRUE(dir->FindPrefix("", full, &number));
    EXPECT_STREQ(full, "A");
    EXPECT_EQ(number, 0u);
    EXPECT_FALSE(dir->FindPrefix("AC", full, &number));

    EXPECT_TRUE(dir->NextName(nullptr, full));
    EXPECT_STREQ(full, "A");
    // Input and output are the same buffer here, as in a loop over all names, so the key must not
    // be overwritten while it is still needed.
    EXPECT_TRUE(dir->NextName(full, full));
    EXPECT_STREQ(full, "AB");
    EXPECT_TRUE(dir->NextName("AB", full));
    EXPECT_STREQ(full, "ABC");
    EXPECT_FALSE(dir->NextName("ABC", full));
    EXPECT_FALSE(dir->NextName("ABX", full));

    // A key below every entry, sharing leading characters with the first.
    auto dir2 = MakeDirectory({"ABC", "ABD"}, 100);
    // AA shares its A with ABC but sorts below it; a walk that counts matching characters must not
    // take that for a hit.
    EXPECT_FALSE(dir2->FindExact("AA", payload));
    EXPECT_FALSE(dir2->FindPrefix("AA", full, &number));
    EXPECT_TRUE(dir2->FindPrefix("ABD", full, &number));
    EXPECT_EQ(number, 1u);
}

TEST(PackDirectory, SampleTableSizes) {
    // One sample belongs to each full step: 99 / 100 is 0 and 250 / 100 is 2.
    struct Case {
        int entries;
        DWORD samples;
    } cases[] = {{1, 0}, {99, 0}, {100, 1}, {250, 2}, {10000, 100}};
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (int i = 0; i < c.entries; ++i) {
            names.push_back(Name(i));
        }
        auto dir = MakeDirectory(names, 100);
        EXPECT_EQ(dir->GetCount(), static_cast<DWORD>(c.entries));
        EXPECT_EQ(dir->GetSampleCount(), c.samples) << c.entries;
        auto counted = MakeDirectory(names, 100, false);
        EXPECT_EQ(counted->GetCount(), static_cast<DWORD>(c.entries));
    }
}

// Every name, prefix and neighbour is found the same way with samples (step
// 100) and without (a step larger than the directory).
TEST(PackDirectory, LookupsAgreeWithAndWithoutSamples) {
    for (int entries : {1, 99, 250, 10000}) {
        std::vector<std::string> names;
        for (int i = 0; i < entries; ++i) {
            names.push_back(Name(i));
        }
        auto sampled = MakeDirectory(names, 100);
        auto plain = MakeDirectory(names, 65535);
        ASSERT_EQ(plain->GetSampleCount(), 0u);
        std::vector<std::string> sorted = names;
        // FindPrefix reports an entry's place in the sorted directory, so a sorted copy of the
        // names gives the expected numbers.
        std::sort(sorted.begin(), sorted.end());
        // 7 and 100 share no factor, so the shortened run still meets every distance from a
        // sample.
        const int stride = entries > 1000 ? 7 : 1;
        for (int i = 0; i < entries; i += stride) {
            const std::string& n = sorted[static_cast<std::size_t>(i)];
            DWORD a[2] = {};
            DWORD b[2] = {};
            ASSERT_TRUE(sampled->FindExact(n.c_str(), a)) << n;
            ASSERT_TRUE(plain->FindExact(n.c_str(), b)) << n;
            EXPECT_EQ(a[0], b[0]);
            EXPECT_EQ(a[1], n.size() % 7);
            char fa[256];
            char fb[256];
            DWORD na = 0;
            DWORD nb = 0;
            ASSERT_TRUE(sampled->FindPrefix(n.c_str(), fa, &na));
            ASSERT_TRUE(plain->FindPrefix(n.c_str(), fb, &nb));
            EXPECT_STREQ(fa, n.c_str());
            EXPECT_EQ(na, static_cast<DWORD>(i));
            EXPECT_EQ(nb, static_cast<DWORD>(i));
            const bool hasNext = i + 1 < entries;
            EXPECT_EQ(sampled->NextName(n.c_str(), fa), hasNext);
            if (hasNext) {
                EXPECT_STREQ(fa, sorted[static_cast<std::size_t>(i) + 1].c_str());
            }
            // Near misses: one character more, one changed, the name cut short.
            for (std::string miss :
                 {n + "X", n.substr(0, n.size() - 1), n.substr(0, n.size() - 1) + "\x01"}) {
                // These results are compared with each other, not with a fixed answer: the
                // shortened name is still a prefix of an entry, while the final 0x01 sorts the key
                // in front of that entry.
                EXPECT_EQ(sampled->FindExact(miss.c_str(), a), plain->FindExact(miss.c_str(), b)) << miss;
                DWORD ma = 0;
                DWORD mb = 0;
                const bool pa = sampled->FindPrefix(miss.c_str(), fa, &ma);
                const bool pb = plain->FindPrefix(miss.c_str(), fb, &mb);
                ASSERT_EQ(pa, pb) << miss;
                if (pa) {
                    EXPECT_STREQ(fa, fb);
                    EXPECT_EQ(ma, mb);
                }
            }
        }
        // Prefixes that name folders.
        for (const char* prefix :
             {"DATA\\", "DATA\\SET0", "DATA\\SET12\\", "DATA\\SET99", "A", "Z", "DATA\\SET05\\FILE"}) {
            char fa[256];
            char fb[256];
            DWORD ma = 0;
            DWORD mb = 0;
            const bool pa = sampled->FindPrefix(prefix, fa, &ma);
            ASSERT_EQ(pa, plain->FindPrefix(prefix, fb, &mb)) << prefix;
            std::string expect;
            DWORD expectNumber = 0;
            // A plain scan finds the first match. SET99 never matches, since folders end at SET12,
            // and with a single entry only the first two prefixes do.
            for (std::size_t i = 0; i < sorted.size(); ++i) {
                if (sorted[i].compare(0, std::strlen(prefix), prefix) == 0) {
                    expect = sorted[i];
                    expectNumber = static_cast<DWORD>(i);
                    break;
                }
            }
            EXPECT_EQ(pa, !expect.empty()) << prefix;
            if (pa) {
                EXPECT_EQ(fa, expect);
                EXPECT_STREQ(fb, expect.c_str());
                EXPECT_EQ(ma, expectNumber);
                EXPECT_EQ(mb, expectNumber);
            }
        }
    }
}

TEST(PackDirectory, ValidationRejectsDamagedDirectories) {
    // Entries: "AB" (L 2, P 0), "AC" (L 2, P 1), each with 8 payload bytes.
    const Bytes good = {2, 0, 'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 'C', 40, 0, 0, 0, 0, 0, 0, 0};
    // The entries take 2 + 2 + 8 = 12 and 2 + 1 + 8 = 11 bytes, so the second begins at 12, with
    // its member offset at 15 and its size at 19.
    DWORD count = 0;
    ASSERT_EQ(CPackDirectory::Validate(good.data(), static_cast<DWORD>(good.size()), 100, &count), nullptr);
    EXPECT_EQ(count, 2u);

    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    } cases[] = {
        {"first entry shares characters", 1, 1},
        {"P beyond the previous name", 13, 3},
        {"L below P", 12, 0},
        {"L of 0", 0, 0},
        {"entry runs past the directory", 12, 9},
        {"member past the end of the archive", 19, 61},
    };
    for (const Case& c : cases) {
        // One byte is changed per case. The 9 at 12 asks for 8 characters and 8 payload bytes
        // where 11 bytes are left in all; the 61 at 19 makes the member end at 40 + 61 = 101 of
        // 100.
        Bytes bad = good;
        bad[c.at] = c.value;
        EXPECT_EQ(CPackDirectory::Validate(bad.data(), static_cast<DWORD>(bad.size()), 100, &count),
                  ERR_INVALIDFORMAT)
            << c.what;
    }
    // Names must ascend strictly, with P exactly the characters they share.
    const Bytes duplicate = {2, 0, 'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes descending = {2, 0, 'A', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 'B', 0, 0, 0, 0, 0, 0, 0, 0};
    // A after AB: the shorter name has to come first.
    const Bytes prefixAfter = {2, 0, 'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    // AB and AC are in order, but P says 0 where they share one character.
    const Bytes sharedUnderstated = {2, 0, 'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0,
                                     2, 0, 'A', 'C', 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes zeroInName = {2, 0, 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const Bytes* bad : {&duplicate, &descending, &prefixAfter, &sharedUnderstated, &zeroInName}) {
        // Members at offset 0 with size 0 fit even an archive of 0 bytes, so only the names can
        // cause the refusal.
        EXPECT_EQ(CPackDirectory::Validate(bad->data(), static_cast<DWORD>(bad->size()), 0, &count),
                  ERR_INVALIDFORMAT)
            << bad - &duplicate;
    }
    // A name that extends the previous one follows it.
    const Bytes longer = {1, 0, 'A', 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 'B', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(CPackDirectory::Validate(longer.data(), static_cast<DWORD>(longer.size()), 0, &count), nullptr);
    EXPECT_EQ(count, 2u);

    // Cut anywhere inside an entry.
    for (std::size_t cut = 1; cut < good.size(); ++cut) {
        // A cut at 12 leaves exactly the first entry, which is a whole directory by itself.
        if (cut == 12) {
            continue;
        }
        EXPECT_EQ(CPackDirectory::Validate(good.data(), static_cast<DWORD>(cut), 0, &count),
                  ERR_INVALIDFORMAT)
            << cut;
    }
}

} // namespace
