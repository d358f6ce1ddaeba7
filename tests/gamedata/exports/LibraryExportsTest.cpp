// Loads the built library QuorEdit and checks that every name the map editor
// and the campaign editor call is exported: C++ names keep their C++ linkage,
// so each exported symbol is demangled, cut to its qualified name, and looked
// up again by its stored name.
#include "compat/SharedLibrary.h"
#include "QuorTestPaths.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Names the editors call, by the service they belong to.
const char* const kEditorNames[] = {
    // Ini objects, random numbers, files.
    "CHashIni::Get",
    "CHashIni::Set",
    "CHashIni::Add",
    "CHashIni::Save",
    "CHashIni::GetFirstKey",
    "CHashIni::GetNextKey",
    "CHashIni::GetKeyName",
    "CHashIni::GetKeyValue",
    "ZykvOpenIni",
    "ZykvCreateIni",
    "ZykvCloseIni",
    "ZykvWriteToFile",
    "ZykvGetFileSize",
    "ZykvReadFromFile",
    "CStdRnd::CStdRnd",
    "CRnd::~CRnd",
    "CStdRnd::SetSeed",
    "CStdRnd::Get",
    // Image records and drawing contexts.
    "ZykCreateImg",
    "ZykLoadImg",
    "ZykDestroyImg",
    "ZykImgWidth",
    "ZykImgHeight",
    "ZykImgInfo",
    "ZykImgBits",
    "ZykPutPixel",
    "ZykCreateMemDC",
    "ZykDestroyDC",
    "ZykSetClipRect",
    "ZykDrawRect",
    "ZykDrawLine",
    "ZykDraw",
    // Start-up and shutdown.
    "QuorInitFileSystem",
    "QuorDoneFileSystem",
    "QuorLoadStrings",
    "QuorFreeStrings",
    "QuorInitGraphics",
    "QuorDoneGraphics",
    "QuorInitImages",
    "QuorDoneImages",
    "QuorInitColors",
    "QuorDoneColors",
    // Files and strings.
    "QuorEnableFirstLevelFileOperations",
    "QuorCopyFile",
    "QuorDeleteFile",
    "QuorIsFileInDir",
    "QuorFindFiles",
    "QuorCancelFindFiles",
    "GetFilePath",
    "QuorGetString",
    // Images of draw definitions.
    "QuorLoadImage",
    "QuorDestroyImage",
    "QuorGetDrawDef",
    "QuorGetHeight",
    "QuorGetPixel",
    "QuorSetFrame",
    "QuorSetFrameX",
    "QuorSetFrameY",
    "QuorGetFrameX",
    "QuorGetFrameY",
    "QuorGetFrameCountX",
    "QuorGetFrameCountY",
    "QuorSetDrawMode",
    "QuorSetParam",
    "QuorGetColorMap",
    "QuorDrawImage",
    "QuorFillTransl50",
    "QuorDrawEdge_cpp",
    "QuorDrawCliff",
    // Colours.
    "QuorGetColor",
    "QuorGetPlayerRGB",
    "QuorGetPlayerColor",
    // Class ids and diplomacy.
    "GetClass",
    "DecodeClass",
    "TDiplomacy::TDiplomacy",
    // Map files.
    "g_bNoMapFileVersion",
    "CreateMapFile",
    "OpenMapFile",
    "CloseMapFile",
    "WriteHeader",
    "FlushMapFile",
    "OpenTmpFile",
    "CloseTmpFile",
    "GetTmpFileSize",
    "ReadTmpFile",
    "WriteTmpFile",
    "DeleteTmpFile",
    "ReadDescription",
    "WriteDescription",
    "ReadKingdomInfo",
    "WriteKingdomInfo",
    "ReadTiles",
    "WriteTiles",
    "GetFirstInfo",
    "ReadNextObject",
    "ReadObjExtData",
    "WriteObjExtData",
    "WriteObject",
    "WriteActionEvent",
    "WriteRule",
    "ReadActionEvent",
    "ReadRule",
    // Sounds and music.
    "QuorInitSounds",
    "QuorDoneSounds",
    "QuorSoundProcess",
    "QuorPlaySound",
    "QuorStopAllSounds",
    "QuorPlayMidi",
    "QuorStopAllMidis",
    "QuorSoundCheck",
    "QuorCheckMidi",
    // Definitions, terrain, trees and computer-player scripts.
    "LoadData",
    "FreeData",
    "QuorLoadTerrainSets",
    "QuorFreeTerrainSets",
    "QuorGetTrnColor",
    "QuorGetTrnRGB",
    "QuorGetTerrainSetCnt",
    "QuorGetTerrainSetInfo",
    "QuozIsStartTerrain",
    "QuorGetStartTerrain",
    "QuorLoadTerrain",
    "QuorFreeTerrain",
    "QuorGetTerrainCnt",
    "QuorGetTerrainName",
    "QuorGetWaterTerrainCnt",
    "IsWaterTerrain",
    "QuorIsTerrainPresent",
    "IsSolidLandTile",
    "IsSolidWaterTile",
    "QuorGetPath",
    "QuorGetTerrainBitmap",
    "QuorGetTerrainCols",
    "QuorGetTerrainRows",
    "QuorGetTerrainVariants",
    "QuorGetTerrainVariantWidth",
    "QuorGetTreesImage",
    "QuorGetTreesShadowsImage",
    "QuorGetTreeCount",
    "QuorGetTreeInfo",
    "g_pObjDef",
    "g_wObjDefCount",
    "FindObjectDef",
    "GetRaceDef",
    "GetDrawDef",
    "g_pDrawDef",
    "g_wDrawDefCount",
    "FindDrawDef",
    "LoadResourceData",
    "QuorLoadAIScriptsInfo",
    "QuorFreeAIScriptInfo",
    "g_pAIScriptInfo",
    "g_dwAIScriptInfoCount",
    "CreateObjData",
    // Campaign files.
    "CreateCampaignFile",
    "OpenCampaignFile",
    "CloseCampaignFile",
    "FlushCmpFile",
    // Random maps.
    "QuorCreateRandomMap",
};

// Names the editors call whose services are still to come into the library:
// reported, not required. Each moves up to kEditorNames when its service lands.
const std::vector<const char*> kAwaitedNames = {};

// The qualified name of a stored symbol: demangled, without its parameters.
std::string QualifiedName(const std::string& stored) {
    int status = 0;
    char* text = abi::__cxa_demangle(stored.c_str(), nullptr, nullptr, &status);
    std::string name = status == 0 && text ? text : stored;
    std::free(text);
    std::size_t open = name.find('(');
    if (open != std::string::npos)
        name.erase(open);
    return name;
}

class LibraryExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> stored;
        ASSERT_TRUE(ListExportedSymbols(QUOR_EDIT_LIBRARY, &stored)) << QUOR_EDIT_LIBRARY;
        for (const std::string& s : stored)
            exported.emplace(QualifiedName(s), s);
    }

    // Qualified name -> one stored name.
    std::multimap<std::string, std::string> exported;
};

TEST_F(LibraryExportsTest, EveryNameTheEditorsCallIsExported) {
    std::string error;
    void* library = LoadSharedLibrary(QUOR_EDIT_LIBRARY, &error);
    ASSERT_NE(library, nullptr) << error;
    for (const char* name : kEditorNames) {
        auto range = exported.equal_range(name);
        EXPECT_NE(range.first, range.second) << name << " is not exported";
        for (auto it = range.first; it != range.second; ++it)
            EXPECT_NE(FindSharedSymbol(library, it->second.c_str()), nullptr) << it->second;
    }
    FreeSharedLibrary(library);
}

TEST_F(LibraryExportsTest, InternalsStayHidden) {
    // Helpers of the map-file layer and the engine's internals are not exported.
    for (const char* name : {"MapFileState", "CloseSection", "OpenMapMember", "ResetMapFileState", "VfsOpen",
                             "InitRootTable", "OpenIniFile"})
        EXPECT_EQ(exported.count(name), 0u) << name;
}

TEST_F(LibraryExportsTest, AwaitedNamesAreReported) {
    std::string missing;
    for (const char* name : kAwaitedNames)
        if (exported.count(name) == 0)
            missing += std::string(missing.empty() ? "" : ", ") + name;
    RecordProperty("awaited_not_yet_exported", missing);
    SUCCEED() << "not yet exported: " << missing;
}

} // namespace
