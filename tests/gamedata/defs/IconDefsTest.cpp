/*
 * Loads icon definitions from an ini file and looks them up by name, through an object
 * definition's race part and by class id. Draw definitions are loaded first where an icon has a
 * picture, since the icon record points to it. A missing file or too many sections still count as
 * a successful load.
 */
#include "gamedata/defs/IconDefs.h"

#include "engine/graphics/Image.h"
#include "gamedata/defs/DefLinks.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "tests/gamedata/defs/DefsTestData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class IconDefsTest : public DefsTest {
protected:
    // Icons point to pictures, so they go before the base fixture cleans up. A test may have freed
    // them already, so a second call on an empty table must work.
    void TearDown() override {
        FreeIconDefs();
        DefsTest::TearDown();
    }
};

TEST_F(IconDefsTest, IconsLoadTheirPicturesAndAreFoundByName) {
    tmp.Write("DATA/images.ini", "");
    tmp.WriteBytes("IMAGES/icons/gold.bmp", Bitmap24(4, 2));
    tmp.Write("DATA/icons.ini", "[gold]\nimage = IMAGES\\icons\\gold.bmp\nindex = 3\n[wood]\nindex = -2\n");
    ASSERT_EQ(LoadDrawDefs(), 0);
    SetDefLinks(nullptr); // the library's own icon table
    ASSERT_EQ(GetDefLinks().loadIconDefs(), 0);
    ASSERT_EQ(GetIconDefCount(), 2);
    tagIconDef* gold = FindIconDef("GOLD");
    ASSERT_NE(gold, nullptr);
    ASSERT_NE(gold->picture, nullptr);
    EXPECT_EQ(gold->index, 3);
    EXPECT_EQ(GetDefLinks().findIconDef("gold"), gold);
    tagIconDef* wood = FindIconDef("wood");
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(wood->picture, nullptr);
    EXPECT_EQ(wood->index, -2);
    EXPECT_EQ(FindIconDef("stone"), nullptr);
    // The cast picks the overload by name; a bare nullptr would fit the object definition overload
    // as well.
    EXPECT_EQ(FindIconDef(static_cast<const char*>(nullptr)), nullptr);

    // Through an object definition's race part, and by class id.
    auto def = std::make_unique<TObjectDef>();
    GetRaceDef(def.get(), 1)->icons[0] = gold;
    EXPECT_EQ(FindIconDef(def.get(), 1), gold);
    EXPECT_EQ(FindIconDef(static_cast<const TObjectDef*>(nullptr), 1), nullptr);
    EXPECT_EQ(FindIconDef(WORD(0), 1), nullptr);
    EXPECT_EQ(FindIconDef(WORD(1), 1), nullptr); // no definitions loaded

    FreeIconDefs();
    EXPECT_EQ(GetIconDefCount(), 0);
}

TEST_F(IconDefsTest, MissingFileIsReportedAndTheTableStaysEmpty) {
    ASSERT_EQ(LoadIconDefs(), 0);
    EXPECT_EQ(GetIconDefCount(), 0);
    ASSERT_EQ(MissingFiles().size(), 1u);
    EXPECT_EQ(MissingFiles()[0], "DATA\\icons.ini");
}

TEST_F(IconDefsTest, TableIsBounded) {
    std::string many;
    // Writes three sections more than the table holds; the surplus is dropped without an error
    // code.
    for (int i = 0; i < kMaxIconDefs + 3; ++i)
        many += "[icon" + std::to_string(i) + "]\nindex = 1\n";
    tmp.Write("DATA/icons.ini", many);
    ASSERT_EQ(LoadIconDefs(), 0);
    EXPECT_EQ(GetIconDefCount(), kMaxIconDefs);
}

} // namespace
