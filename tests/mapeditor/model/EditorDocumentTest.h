// A map document of the editor over the started library, whose temporary
// map files go to a folder of the test's own, with the new-map settings
// those of an empty 64 x 64 map. Fixtures that want the map made at once
// call NewMap from their SetUp.
#pragma once

#include "EditorFixtureKit.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/app/MapSizeTable.h"
#include "mapeditor/model/NewMapSettings.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

class CEditorDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library.Started());
        setenv("TMPDIR", temp.Path().c_str(), 1);
        g_bNoMapFileVersion = 0;
        ValidateNewMapSettings(GetNewMapSettings());
        GetNewMapSettings().mode = 0;
        GetNewMapSettings().emptySize = 64;
    }
    void TearDown() override {
        doc.OnCloseDocument();
        doc.SetModifiedFlag(false);
        unsetenv("TMPDIR");
    }
    void NewMap() { ASSERT_TRUE(doc.OnNewDocument()) << doc.GetLastError(); }

    CEditorLibrary library;
    CTempFolder temp;
    CQuorEditDoc doc;
};
