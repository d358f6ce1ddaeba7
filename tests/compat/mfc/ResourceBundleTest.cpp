/*
 * Parses resource text into a bundle and checks the templates that come out, then the faults that
 * damaged text produces. One sample covers strings, dialogs, menus, accelerators and toolbars,
 * each looked up by its number. A table of broken texts then checks that a fault names its line
 * and that a failed parse leaves nothing behind, not even what an earlier parse had loaded.
 */
#include "compat/mfc/ResourceBundle.h"

#include <gtest/gtest.h>

using namespace mfc;

namespace {

// In a raw literal the backslashes reach the parser as written, so \" and \t are two characters
// each and the parser has to decode them.
constexpr const char* kSample = R"(# sample
string 57344 "Properties"
string 7 "Say \"hi\"\tnow\\"
dialog 286 "Picture" width=200
end
dialog 248 "Panel" child
  edit 1172 "&Name:" limit=31
  radio 1218 "Empty" group
  radio 1219 "Random"
  spin 1212 "Kingdoms:" min=2 max=8
  frame 1485 "" size=300x200
  static -1 "A note"
  static -1 "Another note"
  button 1 "OK" default
end
menu 128
  popup "&File"
    item 57600 "&New\tCtrl+N"
    separator
    popup "Recent"
      item 57616 "1"
    end
  end
  item 32793 "Select"
end
accelerators 128
  key "Ctrl+N" 57600
end
toolbar 128
  button 57600
  separator
  button 32793
end
)";

TEST(ResourceBundle, ReadsEveryKindOfItem) {
    CResourceBundle bundle;
    std::string error;
    ASSERT_TRUE(bundle.Parse(kSample, error)) << error;
    ASSERT_NE(bundle.FindString(57344), nullptr);
    EXPECT_EQ(*bundle.FindString(7), "Say \"hi\"\tnow\\");
    // An unknown id gives a null pointer, not an empty string, so callers must check before they
    // dereference.
    EXPECT_EQ(bundle.FindString(8), nullptr);

    const TDialogTemplate* dialog = bundle.FindDialog(286);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->caption, "Picture");
    EXPECT_EQ(dialog->width, 200);
    EXPECT_FALSE(dialog->child);
    EXPECT_TRUE(dialog->controls.empty());
    ASSERT_NE(bundle.FindDialog(248), nullptr);
    EXPECT_TRUE(bundle.FindDialog(248)->child);
    dialog = bundle.FindDialog(248);
    // The count includes both statics with id -1: that id may repeat, whereas a second control 1
    // is a fault in the table below.
    ASSERT_EQ(dialog->controls.size(), 8u);
    EXPECT_EQ(dialog->controls[0].kind, EControlKind::Edit);
    EXPECT_EQ(dialog->controls[0].id, 1172);
    EXPECT_EQ(dialog->controls[0].label, "&Name:");
    EXPECT_EQ(dialog->controls[0].limit, 31);
    // The option belongs to the first radio only, the one marked "group".
    EXPECT_EQ(dialog->controls[1].options, kCtlGroup);
    EXPECT_EQ(dialog->controls[3].minimum, 2);
    EXPECT_EQ(dialog->controls[3].maximum, 8);
    // size=300x200 is split at the x into width and height.
    EXPECT_EQ(dialog->controls[4].width, 300);
    EXPECT_EQ(dialog->controls[4].height, 200);
    EXPECT_EQ(dialog->controls[5].id, -1);
    EXPECT_EQ(dialog->controls[7].options, kCtlDefault);

    const TMenuTemplate* menu = bundle.FindMenu(128);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 2u);
    // The item, the separator and the nested popup each take one place among the children.
    ASSERT_EQ(menu->items[0].children.size(), 3u);
    EXPECT_EQ(menu->items[0].children[0].command, 57600u);
    EXPECT_EQ(menu->items[0].children[0].text, "&New\tCtrl+N");
    // A separator is stored as command 0, so 0 cannot serve as a real command; "item 0" is refused
    // in the faults test.
    EXPECT_EQ(menu->items[0].children[1].command, 0u);
    EXPECT_EQ(menu->items[0].children[2].children[0].command, 57616u);
    EXPECT_EQ(menu->items[1].command, 32793u);
    ASSERT_NE(bundle.FindAccelerators(128), nullptr);
    EXPECT_EQ(bundle.FindAccelerators(128)->at(0).keys, "Ctrl+N");
    ASSERT_NE(bundle.FindToolBar(128), nullptr);
    // Toolbars mark a separator with 0 as well, which keeps the buttons' order and gaps in one
    // flat list.
    EXPECT_EQ(*bundle.FindToolBar(128), (std::vector<UINT>{57600, 0, 32793}));
}

TEST(ResourceBundle, FaultsNameTheLineAndLeaveTheBundleEmpty) {
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"string 1 \"open", "line 1: unclosed"},
        {"string 1 \"bad \\q\"", "line 1: unclosed text or bad escape"},
        {"string 70000 \"x\"", "line 1: expected an item"},
        {"string -2 \"x\"", "line 1: expected an item"},
        {"string 1 \"a\"\nstring 1 \"b\"", "line 2: string 1 is given twice"},
        {"string 1 word", "line 1: a string needs"},
        {"picture 1", "line 1: unknown item"},
        {"thing 1 \"x\"", "line 1: unknown item"},
        {"dialog 5 \"D\"\n  knob 1 \"x\"\nend", "line 2: unknown control kind"},
        {"dialog 5 \"D\"\n  edit 1 \"x\" limit=99999\nend", "line 2: bad control option"},
        {"dialog 5 \"D\"\n  edit 1 \"x\" shiny\nend", "line 2: bad control option"},
        {"dialog 5 \"D\"\n  spin 1 \"x\" min=5 max=2\nend", "line 2: min is above max"},
        {"dialog 5 \"D\"\n  edit 1 \"x\"\n  check 1 \"y\"\nend", "line 3: control 1 is given twice"},
        {"dialog 5 \"D\"\n  edit \"x\" 1\nend", "line 2: a control needs"},
        {"dialog 5 \"D\"\n  edit 1 \"x\"", "line 3: the last block has no end"},
        {"menu 1\n item 0 \"x\"\nend", "line 2: bad menu command"},
        {"menu 1\n popup \"a\"\n popup \"b\"\n popup \"c\"\n popup \"d\"\n popup \"e\"\n popup \"f\"\n popup "
         "\"g\"\n"
         " popup \"h\"\n",
         "line 9: menus nest too deep"},
        {"accelerators 1\n key Ctrl+N 5\nend", "line 2: expected key"},
        {"toolbar 1\n button 0\nend", "line 2: expected button"},
        {"dialog 5 \"D\" tall\nend", "line 1: unknown dialog option"},
    };
    for (const auto& c : cases) {
        CResourceBundle bundle;
        std::string error;
        // The good parse comes first so that string 99 is there to lose; without it an empty
        // bundle after the fault would prove nothing.
        ASSERT_TRUE(bundle.Parse("string 99 \"kept?\"\n", error));
        EXPECT_FALSE(bundle.Parse(c.text, error)) << c.text;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(error.rfind(c.fault, 0), 0u) << c.text << " -> " << error;
        EXPECT_FALSE(bundle.IsLoaded());
        EXPECT_EQ(bundle.FindString(99), nullptr);
    }
}

TEST(ResourceBundle, AMissingFileIsAClearFault) {
    CResourceBundle bundle;
    std::string error;
    EXPECT_FALSE(bundle.Load("/nonexistent/editors.res", error));
    // The message has to contain the path, so that the user can tell which file was not found.
    EXPECT_NE(error.find("/nonexistent/editors.res"), std::string::npos) << error;
    EXPECT_FALSE(bundle.IsLoaded());
}

} // namespace
