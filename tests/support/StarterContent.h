// The starter content that the build writes, started as the game starts the
// library on it: file system, strings, terrain sets, graphics, images and
// colours. The tree is written once per build and shared by every test that
// reads it (QUOR_STARTER_CONTENT_DIR names it); tests only read it.
#pragma once

#include "compat/MessageBox.h"
#include "engine/core/FatalError.h"
#include "engine/files/DiskService.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/Colors.h"
#include "gamedata/Startup.h"
#include "gamedata/defs/AIScripts.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/DefsDebug.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/defs/TerrainSets.h"
#include "gamedata/mapfile/MapFile.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CStarterContent {
public:
    CStarterContent() {
        SetProgramDirectoryOverride(QUOR_STARTER_CONTENT_DIR);
        Missing().clear();
        SetMissingFileHandler([](const char* name) { Missing().emplace_back(name); });
        ResetClassNames();
        ResetMapFileState();
        ClearHeadlessMessageBoxLog();
        ClearDefsDebugLog();
    }
    ~CStarterContent() {
        QuorFreeTerrain();
        FreeData();
        QuorFreeTerrainSets();
        QuorFreeAIScriptInfo();
        QuorFreeStrings();
        QuorDoneColors();
        DoneImages();
        DoneGraphics();
        ResetMapFileState();
        QuorDoneFileSystem();
        SetMissingFileHandler(nullptr);
        ResetClassNames();
        SetProgramDirectoryOverride(nullptr);
    }
    CStarterContent(const CStarterContent&) = delete;
    CStarterContent& operator=(const CStarterContent&) = delete;

    // True when every step started; the test asserts on it.
    bool Start() {
        return QuorInitFileSystem() == nullptr && QuorLoadStrings() == 0 && (QuorLoadTerrainSets(), true) &&
               InitGraphics() == nullptr && InitImages() == nullptr && QuorInitColors() == 1;
    }
    static std::string Path(const std::string& relative) { return QUOR_STARTER_CONTENT_DIR + relative; }
    static std::vector<std::string>& Missing() {
        static std::vector<std::string> names;
        return names;
    }
};
