// A small data set on disk for the definition tests: a fresh temporary folder
// mounted as a data directory of the file system, a string table held by the
// test, and helpers that write the data files.
#pragma once

#include "compat/MessageBox.h"
#include "engine/core/ByteOrder.h"
#include "engine/core/FatalError.h"
#include "engine/files/DiskService.h"
#include "engine/files/Vfs.h"
#include "gamedata/defs/AIScripts.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/DefLinks.h"
#include "gamedata/defs/DefsDebug.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// A temporary folder with a "Game" folder in it; text files are written with
// CR LF line ends unless asked otherwise.
class CDefsTestFolder {
public:
    CDefsTestFolder() { m_tmp.MakeDir("Game"); }

    std::string Dir() const { return m_tmp.Dir(); }
    // Writes a file below the folder; "\n" line ends become CR LF when `crlf`.
    void Write(const std::string& relative, const std::string& text, bool crlf = true) const {
        std::string bytes;
        for (char c : text) {
            if (c == '\n' && crlf)
                bytes += '\r';
            bytes += c;
        }
        m_tmp.Write(relative, bytes);
    }
    void WriteBytes(const std::string& relative, const std::vector<unsigned char>& bytes) const {
        m_tmp.Write(relative, std::string(bytes.begin(), bytes.end()));
    }
    void MakeDir(const std::string& relative) const { m_tmp.MakeDir(relative); }

private:
    CTempFolder m_tmp;
};

// The string table of the tests: section -> ordered (key, value) pairs, written
// to LOCAL\strings.ini and loaded as the library's string table by Install.
class CTestStrings {
public:
    static CTestStrings& Get() {
        static CTestStrings strings;
        return strings;
    }
    void Clear() { m_sections.clear(); }
    void Set(const std::string& section, const std::string& key, const std::string& value) {
        m_sections[section].emplace_back(key, value);
    }
    void Install(const CDefsTestFolder& folder) const {
        std::string text;
        for (const auto& [section, entries] : m_sections) {
            text += "[" + section + "]\n";
            for (const auto& [key, value] : entries)
                text += key + " = " + value + "\n";
        }
        folder.Write("LOCAL/strings.ini", text);
        QuorFreeStrings();
        ASSERT_EQ(LoadStringFile("LOCAL\\strings.ini", nullptr), 0);
    }

private:
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> m_sections;
};

// A 24-bit .bmp of the given size.
inline std::vector<unsigned char> Bitmap24(int width, int height) {
    const unsigned rowBytes = (static_cast<unsigned>(width) * 3 + 3) & ~3u;
    std::vector<unsigned char> b;
    ByteWriter w(b);
    w.Raw("BM", 2);
    w.U32(54 + rowBytes * height);
    w.U32(0);
    w.U32(54);
    w.U32(40);
    w.U32(width);
    w.U32(height);
    w.U16(1);
    w.U16(24);
    w.U32(0);
    w.U32(rowBytes * height);
    w.U32(2835);
    w.U32(2835);
    w.U32(0);
    w.U32(0);
    b.insert(b.end(), static_cast<std::size_t>(rowBytes) * height, 0x40);
    return b;
}

inline std::vector<std::string>& MissingFiles() {
    static std::vector<std::string> files;
    return files;
}

class DefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramDirectoryOverride((tmp.Dir() + "Game").c_str());
        ASSERT_EQ(InitRootTable(32), 0);
        ASSERT_EQ(InitDiskService(), nullptr);
        ASSERT_EQ(InitBuiltinRoots(), nullptr);
        ASSERT_NE(MountPackFile(tmp.Dir().c_str(), MOUNT_DATADIR, 0), 0u);
        MissingFiles().clear();
        SetMissingFileHandler([](const char* name) { MissingFiles().emplace_back(name); });
        CTestStrings::Get().Clear();
        const TDefLinks noIcons{};
        SetDefLinks(&noIcons);
        ResetClassNames();
        ClearDefsDebugLog();
        ClearHeadlessMessageBoxLog();
    }
    void TearDown() override {
        // Terrain pictures hold draw definitions: the set goes first.
        QuorFreeTerrain();
        FreeData();
        QuorFreeTerrainSets();
        QuorFreeAIScriptInfo();
        SetDefLinks(nullptr);
        QuorFreeStrings();
        SetMissingFileHandler(nullptr);
        ResetClassNames();
        UnmountPackFile(0);
        DoneBuiltinRoots();
        DoneDiskService();
        DoneRootTable();
        SetProgramDirectoryOverride(nullptr);
    }

    // The files every object load reads: orders, menus, research and tech trees.
    void WriteBaseFiles() {
        tmp.Write("DATA/orders.ini", "[move]\nACTION = walk fast  now\nIMG = 3\nPLACE = 1\n"
                                     "[build_farm]\nACTION = build\nCLASSNAME = farm\nSUBMENU = peon_build\n"
                                     "[train_knight]\nACTION = train knight\nCLASSNAME = knight\n");
        tmp.Write("DATA/menu.ini",
                  "[peon_menu]\ndefault = move\nmove = m\nbuild_farm = f\n[castle_menu]\ncapturekeys = 1\n");
        tmp.Write("DATA/upgrades.ini", "");
        tmp.Write("DATA/technologies.ini", "");
        tmp.Write("DATA/techtree euro.ini", "");
        tmp.Write("DATA/techtree arab.ini", "");
        tmp.Write("DATA/techtree asia.ini", "");
        tmp.Write("DATA/bonus.ini", "");
        tmp.Write("DATA/images.ini", "");
        tmp.Write("DATA/heroes.ini", "");
    }

    void InstallStrings() { CTestStrings::Get().Install(tmp); }

    CDefsTestFolder tmp;
};
