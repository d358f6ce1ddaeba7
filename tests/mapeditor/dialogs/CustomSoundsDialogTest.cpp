// The custom sounds dialog in the running map editor: opened from the menu
// command, it adds sounds under free default names, renames and removes
// them, edits how each plays and where it sits (a tile or a placed object)
// within what the sound record holds, and the map keeps them after saving
// and opening it again.
#include "RulesDialogFixture.h"
#include "mapeditor/dialogs/ConversationsModel.h"
#include "mapeditor/dialogs/CustomSoundsDlg.h"
#include "mapeditor/dialogs/NameChecks.h"
#include "mapeditor/model/Conversation.h"
#include "mapeditor/model/Items.h"

namespace {

class CustomSoundsDialog : public CRulesDialogTest {
protected:
    void SetUp() override {
        CRulesDialogTest::SetUp();
        RememberedCustomSound() = 0;
    }
    CCustomSoundsDlg* OpenDialog() {
        frame->SendCommand(ID_CUSTOM_SOUNDS_DIALOG);
        mfc::AfxPumpPendingMessages();
        CCustomSoundsDlg* dialog = GetOpenCustomSoundsDlg();
        EXPECT_NE(dialog, nullptr);
        EXPECT_EQ(frame->m_pCustomSoundsDlg, dialog);
        return dialog;
    }
    CSoundObj* Sound(std::size_t i) {
        auto& list = doc->CustomSounds();
        return i < list.size() ? list[i].get() : nullptr;
    }
    static std::string Entry(const CCustomSoundsDlg* dialog, int row) {
        auto* list = Control<QListWidget>(dialog, IDC_CS_LIST);
        return list != nullptr && list->item(row) != nullptr ? list->item(row)->text().toStdString() : "";
    }
    mfc::CPropertyPage* ShowPage(CCustomSoundsDlg* dialog, int index) {
        EXPECT_TRUE(dialog->Sheet()->SetActivePage(index));
        mfc::AfxPumpPendingMessages();
        return dialog->Sheet()->GetActivePage();
    }
};

TEST_F(CustomSoundsDialog, AddsNamesAndRemovesSounds) {
    CCustomSoundsDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    // No sound: the empty state, Remove off.
    EXPECT_FALSE(Enabled(dialog, IDC_CS_REMOVE));
    EXPECT_TRUE(Visible(dialog, IDC_CS_NONE_LABEL));
    EXPECT_FALSE(Visible(dialog, IDC_CS_NAME));
    EXPECT_FALSE(dialog->Sheet()->IsWindowVisible());

    // New names skip the ones the map has.
    CSoundObj* taken = dialog->Model().AddSound("Sound");
    taken->name = "Sound0002";
    doc->m_nextSoundNumber = 1;
    doc->SetModifiedFlag(false);
    dialog->Fill();
    for (int i = 0; i < 2; ++i)
        Click(dialog, IDC_CS_ADD);
    ASSERT_EQ(doc->CustomSounds().size(), 3u);
    EXPECT_EQ(Sound(1)->name, "Sound0001");
    EXPECT_EQ(Sound(2)->name, "Sound0003");
    EXPECT_EQ(doc->m_nextSoundNumber, 4);
    EXPECT_TRUE(doc->IsModified());
    // A new sound's record: mode 1, value 20, range 10 to 30, no file.
    EXPECT_EQ(Sound(2)->param1, 1u);
    EXPECT_EQ(Sound(2)->param3, 20);
    EXPECT_EQ(Sound(2)->param4, 10);
    EXPECT_EQ(Sound(2)->param5, 30);
    EXPECT_EQ(Sound(2)->file, "");
    EXPECT_EQ(Entry(dialog, 2), "Sound0003");
    EXPECT_EQ(dialog->GetEditedSound(), Sound(2));
    EXPECT_TRUE(Enabled(dialog, IDC_CS_REMOVE));
    EXPECT_TRUE(dialog->Sheet()->IsWindowVisible());
    EXPECT_EQ(Text(dialog, IDC_CS_NAME), "Sound0003");

    // Renaming: another sound's name and a name breaking the rule are
    // refused; its own name changes nothing; a good name renames.
    TypeAndLeave(dialog, IDC_CS_NAME, "Sound0001");
    EXPECT_EQ(LastMessage(), Resource(IDS_SOUND_NAME_REFUSED));
    EXPECT_EQ(Text(dialog, IDC_CS_NAME), "Sound0003");
    TypeAndLeave(dialog, IDC_CS_NAME, " waves");
    EXPECT_EQ(LastMessage(), Resource(IDS_NAME_BREAKS_RULE));
    const std::size_t shown = boxes.m_shown.size();
    TypeAndLeave(dialog, IDC_CS_NAME, "Sound0003");
    EXPECT_EQ(boxes.m_shown.size(), shown);
    TypeAndLeave(dialog, IDC_CS_NAME, "Harbour waves");
    EXPECT_EQ(Sound(2)->name, "Harbour waves");
    EXPECT_EQ(Entry(dialog, 2), "Harbour waves");

    // Removing asks; removing the first of three selects the new first.
    Pick(dialog, IDC_CS_LIST, 0);
    boxes.Answer(IDNO);
    Click(dialog, IDC_CS_REMOVE);
    EXPECT_EQ(doc->CustomSounds().size(), 3u);
    EXPECT_EQ(LastMessage(), "'Sound0002'\n" + Resource(IDS_CONFIRM_REMOVE_SOUND));
    boxes.Answer(IDYES);
    Click(dialog, IDC_CS_REMOVE);
    ASSERT_EQ(doc->CustomSounds().size(), 2u);
    EXPECT_EQ(Control<QListWidget>(dialog, IDC_CS_LIST)->currentRow(), 0);
    EXPECT_EQ(dialog->GetEditedSound(), Sound(0));
    EXPECT_EQ(Sound(0)->name, "Sound0001");
    for (int i = 0; i < 2; ++i) {
        boxes.Answer(IDYES);
        Click(dialog, IDC_CS_REMOVE);
    }
    EXPECT_TRUE(doc->CustomSounds().empty());
    EXPECT_FALSE(Enabled(dialog, IDC_CS_REMOVE));
    EXPECT_TRUE(Visible(dialog, IDC_CS_NONE_LABEL));
}

TEST(CustomSoundsModel, NamesAndPathsKeepToWhatTheRecordHolds) {
    CQuorEditDoc document;
    CCustomSoundsModel model(document);
    const std::string prefix(40, 'n');
    CSoundObj* first = model.AddSound(prefix);
    EXPECT_EQ(first->name, std::string(31, 'n'));
    // The cut names of further numbers are all the same, so they are taken:
    // a prefix that leaves room for the digits keeps them apart.
    CSoundObj* second = model.AddSound(std::string(27, 'n'));
    EXPECT_EQ(second->name, std::string(27, 'n') + "0002");
    EXPECT_EQ(second->SoundRecord()[31], 0);

    // A file path the record cannot keep whole is refused, not cut.
    TSoundValues values = CCustomSoundsModel::Values(*first);
    values.file = "USER\\" + std::string(54, 'f') + ".wav"; // 63 characters
    EXPECT_EQ(model.SetValues(*first, values), 0u);
    EXPECT_EQ(first->file, values.file);
    const std::string kept = values.file;
    values.file = "USER\\" + std::string(55, 'f') + ".wav";
    EXPECT_EQ(model.SetValues(*first, values), IDS_PATH_NOT_KEPT);
    EXPECT_EQ(first->file, kept);
    CConversationsModel talks(document);
    CPhrase phrase("P");
    EXPECT_EQ(talks.SetMediaPath(phrase.icon, values.file), IDS_PATH_NOT_KEPT);
    EXPECT_EQ(phrase.icon, "");
    EXPECT_EQ(talks.SetMediaPath(phrase.sound, kept), 0u);
    EXPECT_EQ(phrase.sound, kept);
    EXPECT_TRUE(document.IsModified());
}

TEST_F(CustomSoundsDialog, PagesEditHowAndWhereTheSoundPlaysWithinItsRecord) {
    CCustomSoundsDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Click(dialog, IDC_CS_ADD);
    CSoundObj* sound = Sound(0);
    mfc::CPropertyPage* page = ShowPage(dialog, 0);
    ASSERT_EQ(page, &dialog->soundPage);
    // Mode 1: no value field; mode 2: the range; mode 0: the single value.
    EXPECT_FALSE(Enabled(page, IDC_CS_VALUE));
    EXPECT_FALSE(Enabled(page, IDC_CS_FROM));
    EXPECT_FALSE(Enabled(page, IDC_CS_CLEAR_FILE)) << "no file";
    Click(page, IDC_CS_MODE2);
    EXPECT_EQ(sound->param1, 2u);
    EXPECT_TRUE(Enabled(page, IDC_CS_FROM));
    EXPECT_TRUE(Enabled(page, IDC_CS_TO));
    EXPECT_FALSE(Enabled(page, IDC_CS_VALUE));
    TypeAndLeave(page, IDC_CS_FROM, "15");
    TypeAndLeave(page, IDC_CS_TO, "45");
    EXPECT_EQ(sound->param4, 15);
    EXPECT_EQ(sound->param5, 45);
    Click(page, IDC_CS_MODE0);
    EXPECT_TRUE(Enabled(page, IDC_CS_VALUE));
    EXPECT_FALSE(Enabled(page, IDC_CS_FROM));

    // Numbers that are not numbers, or beyond what the record holds, are
    // refused and change nothing.
    const struct {
        const char* typed;
        WORD kept;
    } cases[] = {{"abc", 20}, {"70000", 20}, {"-3", 20}, {"300", 300}, {"65535", 65535}};
    for (const auto& c : cases) {
        const std::size_t shown = boxes.m_shown.size();
        TypeAndLeave(page, IDC_CS_VALUE, c.typed);
        EXPECT_EQ(sound->param3, c.kept) << c.typed;
        EXPECT_EQ(boxes.m_shown.size() > shown, c.kept != 65535 && c.kept != 300) << c.typed;
        TypeAndLeave(page, IDC_CS_VALUE, std::to_string(sound->param3).c_str());
    }
    Click(page, IDC_CS_FLAG);
    EXPECT_EQ(sound->param2, 1u);

    // The source page: a tile on the map, or a placed object.
    page = ShowPage(dialog, 1);
    ASSERT_EQ(page, &dialog->sourcePage);
    CCSSourcePage& source = dialog->sourcePage;
    EXPECT_TRUE(source.m_posDlg.IsWindowVisible());
    EXPECT_FALSE(source.m_linkDlg.IsWindowVisible());
    TypeAndLeave(&source.m_posDlg, IDC_CS_X, "7");
    TypeAndLeave(&source.m_posDlg, IDC_CS_Y, "9");
    EXPECT_EQ(sound->tileX, 7);
    EXPECT_EQ(sound->tileY, 9);
    const int size = doc->GetMapSize();
    TypeAndLeave(&source.m_posDlg, IDC_CS_X, std::to_string(size).c_str());
    EXPECT_EQ(LastMessage(), Resource(IDS_SOUND_OFF_MAP));
    EXPECT_EQ(sound->tileX, 7);
    EXPECT_EQ(Text(&source.m_posDlg, IDC_CS_X), "7");
    TypeAndLeave(&source.m_posDlg, IDC_CS_Y, "x");
    EXPECT_EQ(sound->tileY, 9);

    Click(page, IDC_CS_AT_OBJECT);
    EXPECT_EQ(sound->param6, 1);
    EXPECT_FALSE(source.m_posDlg.IsWindowVisible());
    EXPECT_TRUE(source.m_linkDlg.IsWindowVisible());
    EXPECT_EQ(Text(&source.m_linkDlg, IDC_CS_OBJECT), Resource(10125));
    EXPECT_FALSE(Enabled(&source.m_linkDlg, IDC_CS_CLEAR_OBJECT));
    CVisualObj* soldier = PlaceSelectedSoldier(5, 5);
    ASSERT_NE(soldier, nullptr);
    Click(&source.m_linkDlg, IDC_CS_TAKE_OBJECT);
    view->selection->selected.clear();
    const WORD linked = soldier->number;
    EXPECT_NE(linked, 0);
    EXPECT_EQ(sound->linkId, linked);
    EXPECT_EQ(Text(&source.m_linkDlg, IDC_CS_OBJECT), soldier->GetName());
    EXPECT_TRUE(Enabled(&source.m_linkDlg, IDC_CS_SHOW_OBJECT));
    Click(&source.m_linkDlg, IDC_CS_SHOW_OBJECT);

    // Closed through the frame and saved, the map keeps every value.
    frame->CloseCustomSoundsDlg();
    EXPECT_EQ(GetOpenCustomSoundsDlg(), nullptr);
    EXPECT_EQ(frame->m_pCustomSoundsDlg, nullptr);
    const std::string path = (std::filesystem::path(temp.Path()) / "sounds.wmp").string();
    ASSERT_TRUE(doc->OnSaveDocument(path));
    ASSERT_TRUE(doc->OnOpenDocument(path));
    ASSERT_EQ(doc->CustomSounds().size(), 1u);
    CSoundObj* read = Sound(0);
    EXPECT_EQ(read->name, "Sound0001");
    EXPECT_EQ(read->param1, 0u);
    EXPECT_EQ(read->param2, 1u);
    EXPECT_EQ(read->param3, 65535);
    EXPECT_EQ(read->param4, 15);
    EXPECT_EQ(read->param5, 45);
    EXPECT_EQ(read->param6, 1);
    EXPECT_EQ(read->tileX, 7);
    EXPECT_EQ(read->tileY, 9);
    EXPECT_EQ(read->linkId, linked);
}

} // namespace
