// An index of a definition table by name: names compare ignoring the case of
// the letters a-z (as StrCompareNoCase does), and a name gives the first entry
// of that name in table order, as a scan from the start would.
#pragma once

#include "engine/core/StringUtil.h"

#include <cstdint>
#include <vector>

class CNameIndex {
public:
    // Forgets every entry: the next lookup indexes the table again. Called
    // whenever entries are removed, moved or renamed.
    void Reset() {
        m_slots.clear();
        m_indexed = 0;
    }

    // Entries indexed so far.
    int Indexed() const { return m_indexed; }

    // The first of the table's `count` entries whose name equals `name`, or -1.
    // nameOf(i) gives entry i's name. Entries past those of the last lookup are
    // indexed now, so a table that only grows needs no Reset, provided an entry
    // has its name before the next lookup.
    template <typename NameOf> int Find(const char* name, int count, NameOf nameOf) {
        if (count < m_indexed) {
            Reset();
        }
        while (m_indexed < count) {
            if (2 * (m_indexed + 1) > static_cast<int>(m_slots.size())) {
                Grow(nameOf);
            }
            Insert(m_indexed++, nameOf);
        }
        if (m_slots.empty()) {
            return -1;
        }
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = Hash(name) & mask;; at = (at + 1) & mask) {
            const int entry = m_slots[at];
            if (entry < 0) {
                return -1;
            }
            if (StrCompareNoCase(nameOf(entry), name) == 0) {
                return entry;
            }
        }
    }

private:
    // FNV-1a over the names with a-z folded to A-Z.
    static std::uint32_t Hash(const char* s) {
        std::uint32_t h = 2166136261u;
        for (; *s != 0; ++s) {
            char c = *s;
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - ('a' - 'A'));
            }
            h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
        }
        return h;
    }

    // Keeps the earlier entry of a name: entries arrive in table order.
    template <typename NameOf> void Insert(int entry, NameOf nameOf) {
        const char* name = nameOf(entry);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = Hash(name) & mask;; at = (at + 1) & mask) {
            const int other = m_slots[at];
            if (other < 0) {
                m_slots[at] = entry;
                return;
            }
            if (StrCompareNoCase(nameOf(other), name) == 0) {
                return;
            }
        }
    }

    template <typename NameOf> void Grow(NameOf nameOf) {
        const std::size_t size = m_slots.empty() ? 64 : 2 * m_slots.size();
        m_slots.assign(size, -1);
        for (int i = 0; i < m_indexed; ++i) {
            Insert(i, nameOf);
        }
    }

    std::vector<int> m_slots; // entry numbers, -1 for a free slot
    int m_indexed = 0;        // entries 0 .. m_indexed - 1 are in the slots
};
