// Definitions and pictures that a test changes and gives back: a copy of
// each object definition taken before its first change, and each picture's
// footprint, restored by Restore (or when the keeper goes).
#pragma once

#include "engine/graphics/DrawDef.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "tests/support/TestPictures.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class CKeptDefs {
public:
    CKeptDefs() = default;
    CKeptDefs(const CKeptDefs&) = delete;
    CKeptDefs& operator=(const CKeptDefs&) = delete;
    ~CKeptDefs() { Restore(); }

    // The definition of the kind and block, kept the first time; null when
    // there is none.
    TObjectDef* Keep(std::uint16_t kind, std::uint8_t block) {
        TObjectDef* def = FindObjectDef(kind, block);
        if (def)
            m_defs.try_emplace(std::make_pair(kind, block), *def);
        return def;
    }
    // The named picture (the content's own when it has one, else a test
    // picture of `columns` frames) with a footprint of w x h cells.
    tagDrawDef* Picture(const char* name, std::int16_t w, std::int16_t h, int columns = 1) {
        tagDrawDef* def = FindDrawDef(name);
        if (!def)
            def = AddTestPicture(name, columns, 1);
        if (!def)
            return nullptr;
        m_sizes.emplace_back(def, std::make_pair(def->objWidth, def->objHeight));
        def->objWidth = w;
        def->objHeight = h;
        return def;
    }
    void Restore() {
        for (auto it = m_sizes.rbegin(); it != m_sizes.rend(); ++it) {
            it->first->objWidth = it->second.first;
            it->first->objHeight = it->second.second;
        }
        m_sizes.clear();
        for (auto& [key, copy] : m_defs)
            if (TObjectDef* def = FindObjectDef(key.first, key.second))
                *def = copy;
        m_defs.clear();
    }

private:
    std::map<std::pair<std::uint16_t, std::uint8_t>, TObjectDef> m_defs;
    std::vector<std::pair<tagDrawDef*, std::pair<std::int16_t, std::int16_t>>> m_sizes;
};
