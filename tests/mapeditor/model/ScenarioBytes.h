// Bytes spelled out for the scenario tests, and a map in memory whose
// sections they read and write.
#pragma once

#include "EditorFixtureKit.h"
#include "compat/WinTypes.h"
#include "gamedata/mapfile/MapFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Bytes = std::vector<BYTE>;

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A text as the records keep it: its characters and a zero byte.
inline Bytes Str(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

inline Bytes W(WORD v) {
    return {BYTE(v), BYTE(v >> 8)};
}

inline Bytes D(DWORD v) {
    return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
}

// The shared library started and a map in memory for each test.
class CMemoryMapTest : public ::testing::Test {
protected:
    explicit CMemoryMapTest(const char* name) : m_name(name) {}
    void SetUp() override {
        ASSERT_TRUE(library.Started());
        map = CreateMemoryMapFile(m_name);
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override {
        if (map)
            CloseMapFile(map);
    }

    CEditorLibrary library;
    tagMapHandle* map = nullptr;

private:
    const char* m_name;
};
