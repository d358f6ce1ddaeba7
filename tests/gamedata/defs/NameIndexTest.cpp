#include "gamedata/defs/NameIndex.h"

#include "engine/core/StringUtil.h"
#include "gamedata/defs/ClassNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

int Scan(const std::vector<std::string>& table, int count, const char* name) {
    for (int i = 0; i < count; ++i) {
        if (StrCompareNoCase(table[std::size_t(i)].c_str(), name) == 0) {
            return i;
        }
    }
    return -1;
}

// Lookups through the index against a scan from the start, while the table
// grows, shrinks and is rebuilt: names that differ only in case, repeats, and
// characters outside a-z whose case does not fold.
TEST(NameIndex, GivesTheFirstMatchOfAScan) {
    std::mt19937 rng(3);
    const char* stems[] = {"peon",    "PEON",     "Peon",     "e_castle", "E_CASTLE_s",
                           "gr_ruin", "\xC4rger", "\xE4rger", ""};
    std::vector<std::string> table;
    CNameIndex index;
    auto nameOf = [&table](int e) { return table[std::size_t(e)].c_str(); };
    for (int round = 0; round < 3000; ++round) {
        const int op = int(rng() % 10);
        if (op < 6 && table.size() < 700) {
            std::string name = stems[rng() % std::size(stems)];
            if (rng() % 2 == 0) {
                name += std::to_string(rng() % 150);
            }
            table.push_back(name);
        } else if (op == 6 && !table.empty()) {
            // Entries removed from the end: the index notices the count.
            table.resize(table.size() - 1 - rng() % std::min<std::size_t>(table.size(), 20));
        } else if (op == 7 && !table.empty()) {
            // Renamed or moved entries need a reset.
            std::swap(table[rng() % table.size()], table[rng() % table.size()]);
            index.Reset();
        }
        std::string probe = stems[rng() % std::size(stems)];
        if (rng() % 2 == 0) {
            probe += std::to_string(rng() % 150);
        }
        for (char& c : probe) {
            if (rng() % 3 == 0 && c >= 'a' && c <= 'z') {
                c = char(c - 'a' + 'A');
            }
        }
        const int count = int(table.size());
        ASSERT_EQ(index.Find(probe.c_str(), count, nameOf), Scan(table, count, probe.c_str())) << probe;
    }
}

TEST(NameIndex, ClassNamesFollowAddsAndResets) {
    ResetClassNames();
    EXPECT_EQ(GetClass("NoSuchClassYet"), 0);
    const WORD id = AddClass("NoSuchClassYet");
    ASSERT_NE(id, 0);
    EXPECT_EQ(GetClass("nosuchclassyet"), id);
    // A second entry of the same name is never found: the first wins.
    const WORD again = AddClass("NOSUCHCLASSYET");
    ASSERT_EQ(again, id + 1);
    EXPECT_EQ(GetClass("NoSuchClassYet"), id);
    // Changing a slot through the table itself is seen by the next lookup.
    std::strcpy(GetClassTable().names[id], "Renamed");
    EXPECT_EQ(GetClass("renamed"), id);
    EXPECT_EQ(GetClass("NoSuchClassYet"), again);
    ResetClassNames();
    EXPECT_EQ(GetClass("Renamed"), 0);
}

} // namespace
