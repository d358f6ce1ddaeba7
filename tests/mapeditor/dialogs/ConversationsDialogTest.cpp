// The conversations dialog in the running map editor: opened from the menu
// command, it makes, names, marks and deletes conversations and phrases,
// edits a phrase's texts, tied object and follow-ups on its pages within
// what the map stores, and what it made is in the map after saving and
// opening it again.
#include "RulesDialogFixture.h"
#include "mapeditor/dialogs/ConversationsDlg.h"
#include "mapeditor/dialogs/NameChecks.h"
#include "mapeditor/dialogs/NameDlg.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/Conversation.h"

#include <QPlainTextEdit>

namespace {

class ConversationsDialog : public CRulesDialogTest {
protected:
    void SetUp() override {
        CRulesDialogTest::SetUp();
        RememberedConversationChoices() = TConversationChoices{};
    }
    CConversationsDlg* OpenDialog() {
        frame->SendCommand(ID_CONVERSATIONS_DIALOG);
        mfc::AfxPumpPendingMessages();
        CConversationsDlg* dialog = GetOpenConversationsDlg();
        EXPECT_NE(dialog, nullptr);
        EXPECT_EQ(frame->m_pConversationsDlg, dialog);
        return dialog;
    }
    // A button that asks for a name: the name proposed; `name` (when not
    // null) is typed over it, and OK or Cancel ends the name dialog.
    std::string AskName(CConversationsDlg* dialog, int button, const char* name, bool ok = true) {
        std::string proposed;
        WhenModalShown<CNameDlg>([&](CNameDlg& ask) {
            proposed = Text(&ask, 1172);
            if (name != nullptr)
                ask.SetDlgItemText(1172, name);
            Click(&ask, ok ? 1 : 2);
            // A refused name keeps the name dialog open.
            if (ask.GetWidget() != nullptr && ask.IsWindowVisible())
                Click(&ask, 2);
        });
        Click(dialog, button);
        return proposed;
    }
    static QListWidget* Phrases(const CConversationsDlg* dialog) {
        return Control<QListWidget>(dialog, IDC_CONV_PHRASES);
    }
    CConversation* Conversation(std::size_t i) {
        auto& list = doc->Scenario().conversations;
        return i < list.size() ? list[i].get() : nullptr;
    }
    // The active page of the phrase sheet, after making page `index` active.
    mfc::CPropertyPage* ShowPage(CConversationsDlg* dialog, int index) {
        EXPECT_TRUE(dialog->Sheet()->SetActivePage(index));
        mfc::AfxPumpPendingMessages();
        return dialog->Sheet()->GetActivePage();
    }
    // A conversation with phrases named P1, P2 ... made in the dialog.
    CConversation* MakeConversation(CConversationsDlg* dialog, int phrases) {
        AskName(dialog, IDC_CONV_NEW, nullptr);
        CConversation* conversation = Conversation(doc->Scenario().conversations.size() - 1);
        for (int i = 1; i <= phrases; ++i) {
            const std::string name = "P" + std::to_string(i);
            AskName(dialog, IDC_CONV_NEW_PHRASE, name.c_str());
        }
        return conversation;
    }
};

TEST_F(ConversationsDialog, MakesNamesAndDeletesConversationsAndPhrases) {
    CConversationsDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    frame->SendCommand(ID_CONVERSATIONS_DIALOG);
    EXPECT_EQ(GetOpenConversationsDlg(), dialog) << "the command brings the open dialog forward";

    // An empty map: only New does anything.
    EXPECT_TRUE(Visible(dialog, IDC_CONV_NONE_LABEL));
    EXPECT_FALSE(Enabled(dialog, IDC_CONV_LIST));
    EXPECT_FALSE(Enabled(dialog, IDC_CONV_DELETE));
    EXPECT_FALSE(Visible(dialog, IDC_CONV_PHRASES));
    EXPECT_FALSE(dialog->Sheet()->IsWindowVisible());

    // A cancelled name makes nothing; the proposal counts from 1.
    EXPECT_EQ(AskName(dialog, IDC_CONV_NEW, nullptr, false), "Conversation0001");
    EXPECT_TRUE(doc->Scenario().conversations.empty());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(AskName(dialog, IDC_CONV_NEW, "Market talk"), "Conversation0001");
    ASSERT_EQ(doc->Scenario().conversations.size(), 1u);
    EXPECT_EQ(Conversation(0)->name, "Market talk");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(Visible(dialog, IDC_CONV_NONE_LABEL));
    EXPECT_TRUE(Visible(dialog, IDC_CONV_NO_PHRASE_LABEL));
    EXPECT_FALSE(Visible(dialog, IDC_CONV_PHRASE_NAME));
    EXPECT_FALSE(Enabled(dialog, IDC_CONV_DELETE_PHRASE));

    // Phrases get numbered default names.
    for (const char* expected : {"Phrase0001", "Phrase0002", "Phrase0003"})
        EXPECT_EQ(AskName(dialog, IDC_CONV_NEW_PHRASE, nullptr), expected);
    CConversation* talk = Conversation(0);
    ASSERT_EQ(talk->phrases.size(), 3u);
    EXPECT_EQ(Phrases(dialog)->count(), 3);
    EXPECT_EQ(Phrases(dialog)->currentRow(), 2);
    EXPECT_EQ(dialog->GetEditedPhrase(), talk->phrases[2].get());
    EXPECT_TRUE(dialog->Sheet()->IsWindowVisible());
    EXPECT_EQ(dialog->Sheet()->GetPageCount(), 4);
    EXPECT_EQ(Text(dialog, IDC_CONV_PHRASE_NAME), "Phrase0003");

    // Renaming: a taken name and one that breaks the rule are refused and
    // the old name comes back; a good one renames the entry.
    Pick(dialog, IDC_CONV_PHRASES, 0);
    TypeAndLeave(dialog, IDC_CONV_PHRASE_NAME, "Phrase0002");
    EXPECT_EQ(LastMessage(), Resource(IDS_PHRASE_TAKEN));
    EXPECT_EQ(Text(dialog, IDC_CONV_PHRASE_NAME), "Phrase0001");
    TypeAndLeave(dialog, IDC_CONV_PHRASE_NAME, "Hello!");
    EXPECT_EQ(LastMessage(), Resource(IDS_NAME_BREAKS_RULE));
    EXPECT_EQ(talk->phrases[0]->name, "Phrase0001");
    TypeAndLeave(dialog, IDC_CONV_PHRASE_NAME, "Greeting");
    EXPECT_EQ(talk->phrases[0]->name, "Greeting");
    EXPECT_EQ(Phrases(dialog)->item(0)->text().toStdString(), "Greeting");
    EXPECT_EQ(Phrases(dialog)->currentRow(), 0);

    // Deleting a phrase asks; No keeps it, Yes selects the entry at its
    // place.
    Pick(dialog, IDC_CONV_PHRASES, 1);
    boxes.Answer(IDNO);
    Click(dialog, IDC_CONV_DELETE_PHRASE);
    EXPECT_EQ(talk->phrases.size(), 3u);
    EXPECT_EQ(LastMessage(), "'Phrase0002'\n" + Resource(IDS_CONFIRM_DELETE_PHRASE));
    boxes.Answer(IDYES);
    Click(dialog, IDC_CONV_DELETE_PHRASE);
    ASSERT_EQ(talk->phrases.size(), 2u);
    EXPECT_EQ(Phrases(dialog)->currentRow(), 1);
    EXPECT_EQ(dialog->GetEditedPhrase(), talk->phrases[1].get());

    // An action playing the conversation follows its renaming and deletion.
    auto* play = static_cast<CAConversation*>(CAction::Create(20));
    play->name = "A0001";
    play->conversation = "Market talk";
    doc->Scenario().actions.emplace_back(play);
    EXPECT_EQ(AskName(dialog, IDC_CONV_NEW, "Second talk"), "Conversation0002");
    Choose(dialog, IDC_CONV_LIST, 0);
    EXPECT_EQ(dialog->GetEditedConversation(), talk);
    AskName(dialog, IDC_CONV_RENAME, "Second talk");
    EXPECT_EQ(LastMessage(), Resource(10067)) << "another conversation has the name";
    AskName(dialog, IDC_CONV_RENAME, "Harbour talk");
    EXPECT_EQ(talk->name, "Harbour talk");
    EXPECT_EQ(play->conversation, "Harbour talk");
    EXPECT_EQ(Control<QComboBox>(dialog, IDC_CONV_LIST)->itemText(0).toStdString(), "Harbour talk");
    boxes.Answer(IDYES);
    Click(dialog, IDC_CONV_DELETE);
    ASSERT_EQ(doc->Scenario().conversations.size(), 1u);
    EXPECT_EQ(play->conversation, "");
    EXPECT_EQ(Conversation(0)->name, "Second talk");
    EXPECT_EQ(dialog->GetEditedConversation(), Conversation(0));
    EXPECT_EQ(Phrases(dialog)->count(), 0);
}

TEST_F(ConversationsDialog, MarksAtMostEightPhrasesAndKeepsTextsWithinWhatTheMapStores) {
    CConversationsDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    CConversation* talk = MakeConversation(dialog, 9);
    ASSERT_EQ(talk->phrases.size(), 9u);
    doc->SetModifiedFlag(false);
    QListWidget* list = Phrases(dialog);
    for (int i = 0; i < 9; ++i) {
        list->item(i)->setCheckState(Qt::Checked);
        mfc::AfxPumpPendingMessages();
    }
    EXPECT_EQ(talk->CountCheckedPhrases(), 8);
    EXPECT_EQ(talk->phrases[8]->checkMark, 0);
    EXPECT_EQ(list->item(8)->checkState(), Qt::Unchecked) << "the ninth mark is taken back";
    EXPECT_EQ(LastMessage(), Resource(IDS_TOO_MANY_CHECKED));
    EXPECT_TRUE(doc->IsModified());
    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(8)->setCheckState(Qt::Checked);
    mfc::AfxPumpPendingMessages();
    EXPECT_EQ(talk->phrases[0]->checkMark, 0);
    EXPECT_EQ(talk->phrases[8]->checkMark, 1);

    // The general page: two short texts of at most 127 characters.
    Pick(dialog, IDC_CONV_PHRASES, 3);
    CPhrase* phrase = talk->phrases[3].get();
    mfc::CPropertyPage* general = ShowPage(dialog, 0);
    ASSERT_EQ(general, &dialog->generalPage);
    EXPECT_EQ(Text(general, IDC_PHRASE_OBJECT), Resource(10125));
    EXPECT_FALSE(Enabled(general, IDC_PHRASE_CLEAR_OBJECT));
    const std::string longShort(200, 's');
    TypeAndLeave(general, IDC_PHRASE_TEXT1, longShort.c_str());
    TypeAndLeave(general, IDC_PHRASE_TEXT2, "Who goes there?");
    EXPECT_EQ(phrase->generalText1, std::string(127, 's'));
    EXPECT_EQ(phrase->generalText2, "Who goes there?");

    // The text page: a text longer than the map keeps is cut to 1000.
    mfc::CPropertyPage* textPage = ShowPage(dialog, 1);
    ASSERT_EQ(textPage, &dialog->textPage);
    const std::string longText(1023, 't');
    TypeAndLeave(textPage, IDC_PHRASE_TEXT, longText.c_str());
    EXPECT_EQ(Control<QPlainTextEdit>(textPage, IDC_PHRASE_TEXT)->toPlainText().size(), 1000);
    EXPECT_EQ(phrase->text, std::string(1000, 't'));

    // Another phrase and back: the pages show each phrase's own texts, and
    // the remembered page stays active.
    Pick(dialog, IDC_CONV_PHRASES, 4);
    EXPECT_EQ(dialog->Sheet()->GetActivePage(), &dialog->textPage);
    EXPECT_EQ(Text(&dialog->textPage, IDC_PHRASE_TEXT), "");
    EXPECT_EQ(talk->phrases[4]->text, "");
    Pick(dialog, IDC_CONV_PHRASES, 3);
    EXPECT_EQ(Text(&dialog->textPage, IDC_PHRASE_TEXT), std::string(1000, 't'));

    // A tied object: taken from the view's selection, shown by name, cleared.
    CVisualObj* soldier = PlaceSelectedSoldier(5, 5);
    ASSERT_NE(soldier, nullptr);
    general = ShowPage(dialog, 0);
    Click(general, IDC_PHRASE_TAKE_OBJECT);
    EXPECT_EQ(phrase->objectNumber, soldier->number);
    EXPECT_EQ(Text(general, IDC_PHRASE_OBJECT), soldier->GetName());
    EXPECT_TRUE(Enabled(general, IDC_PHRASE_SHOW_OBJECT));
    Click(general, IDC_PHRASE_SHOW_OBJECT);
    Click(general, IDC_PHRASE_CLEAR_OBJECT);
    EXPECT_EQ(phrase->objectNumber, 0);
    EXPECT_EQ(Text(general, IDC_PHRASE_OBJECT), Resource(10125));
    view->selection->selected.clear();
}

TEST_F(ConversationsDialog, FollowUpsAreChosenFromTheConversationUpToSix) {
    CConversationsDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    CConversation* talk = MakeConversation(dialog, 7);
    Pick(dialog, IDC_CONV_PHRASES, 0);
    CPhrase* first = talk->phrases[0].get();
    talk->phrases[2]->text = "Third text";
    mfc::CPropertyPage* page = ShowPage(dialog, 3);
    ASSERT_EQ(page, &dialog->followupsPage);
    EXPECT_FALSE(Enabled(page, IDC_PHRASE_REMOVE_FOLLOWUP));
    EXPECT_FALSE(Visible(page, IDC_PHRASE_TEXT));

    // The chooser offers every phrase that is not a follow-up yet, the
    // phrase itself included, and shows the text of the one selected.
    std::vector<std::string> offered;
    std::string shownText;
    const auto choose = [&](int row, bool ok = true) {
        WhenModalShown<CPhraseChooserDlg>([&, row, ok](CPhraseChooserDlg& chooser) {
            offered.clear();
            auto* list = Control<QListWidget>(&chooser, IDC_CONV_PHRASES);
            for (int i = 0; i < list->count(); ++i)
                offered.push_back(list->item(i)->text().toStdString());
            Pick(&chooser, IDC_CONV_PHRASES, row);
            shownText = Text(&chooser, IDC_PHRASE_TEXT);
            Click(&chooser, ok ? 1 : 2);
        });
        Click(page, IDC_PHRASE_ADD_FOLLOWUP);
    };
    choose(2, false);
    EXPECT_EQ(offered, (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5", "P6", "P7"}));
    EXPECT_EQ(shownText, "Third text");
    EXPECT_TRUE(first->followUps.empty()) << "cancel adds nothing";
    choose(0);
    ASSERT_EQ(first->followUps.size(), 1u);
    EXPECT_EQ(first->followUps[0], first) << "a phrase may follow itself";
    choose(1);
    EXPECT_EQ(offered.front(), "P2");
    EXPECT_EQ(first->followUps[1], talk->phrases[2].get());
    EXPECT_EQ(Text(page, IDC_PHRASE_TEXT), "Third text");
    // The edit stores into the selected follow-up's text.
    TypeAndLeave(page, IDC_PHRASE_TEXT, "Changed third");
    EXPECT_EQ(talk->phrases[2]->text, "Changed third");
    for (int i = 0; i < 4; ++i)
        choose(0);
    EXPECT_EQ(first->followUps.size(), 6u);
    EXPECT_FALSE(Enabled(page, IDC_PHRASE_ADD_FOLLOWUP)) << "six follow-ups at most";

    // Removing selects the entry at the same place.
    Pick(page, IDC_PHRASE_FOLLOWUPS, 1);
    Click(page, IDC_PHRASE_REMOVE_FOLLOWUP);
    EXPECT_EQ(first->followUps.size(), 5u);
    EXPECT_FALSE(first->HasFollowUp(talk->phrases[2].get()));
    EXPECT_EQ(Control<QListWidget>(page, IDC_PHRASE_FOLLOWUPS)->currentRow(), 1);
    EXPECT_TRUE(Enabled(page, IDC_PHRASE_ADD_FOLLOWUP));

    // A phrase that has every phrase as follow-up is told so.
    CPhrase* only = nullptr;
    {
        AskName(dialog, IDC_CONV_NEW, nullptr);
        AskName(dialog, IDC_CONV_NEW_PHRASE, nullptr);
        only = Conversation(1)->phrases[0].get();
    }
    page = ShowPage(dialog, 3);
    choose(0);
    EXPECT_EQ(only->followUps.size(), 1u);
    Click(page, IDC_PHRASE_ADD_FOLLOWUP);
    EXPECT_EQ(LastMessage(), Resource(IDS_NO_FOLLOWUP_CANDIDATE));
}

TEST_F(ConversationsDialog, ClosingChecksTheNameBeingTypedAndTheMapKeepsTheConversations) {
    CConversationsDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    CConversation* talk = MakeConversation(dialog, 3);
    Pick(dialog, IDC_CONV_PHRASES, 1);
    CPhrase* second = talk->phrases[1].get();
    second->followUps = {talk->phrases[2].get(), second};
    second->checkMark = 1;
    ShowPage(dialog, 1);
    TypeAndLeave(&dialog->textPage, IDC_PHRASE_TEXT, "Well met.");

    // A taken name in the name field keeps the dialog open.
    mfc::CWnd* nameEdit = dialog->GetDlgItem(IDC_CONV_PHRASE_NAME);
    nameEdit->SetWindowText("P3");
    dialog->GetWidget()->activateWindow();
    dialog->GotoDlgCtrl(nameEdit);
    mfc::AfxPumpPendingMessages();
    ASSERT_EQ(mfc::CWnd::GetFocus(), nameEdit);
    dialog->OnCancel();
    ASSERT_EQ(GetOpenConversationsDlg(), dialog);
    EXPECT_EQ(LastMessage(), Resource(IDS_PHRASE_TAKEN));
    EXPECT_EQ(Text(dialog, IDC_CONV_PHRASE_NAME), "P2");
    dialog->SendMessage(mfc::WM_CLOSE);
    mfc::AfxPumpPendingMessages();
    EXPECT_EQ(GetOpenConversationsDlg(), nullptr);
    EXPECT_EQ(frame->m_pConversationsDlg, nullptr);
    EXPECT_EQ(RememberedConversationChoices().phrase, 1);

    const std::string path = (std::filesystem::path(temp.Path()) / "talks.wmp").string();
    ASSERT_TRUE(doc->OnSaveDocument(path));
    ASSERT_TRUE(doc->OnOpenDocument(path));
    ASSERT_EQ(doc->Scenario().conversations.size(), 1u);
    CConversation* read = Conversation(0);
    ASSERT_EQ(read->phrases.size(), 3u);
    CPhrase* again = read->phrases[1].get();
    EXPECT_EQ(again->name, "P2");
    EXPECT_EQ(again->text, "Well met.");
    EXPECT_EQ(again->checkMark, 1);
    ASSERT_EQ(again->followUps.size(), 2u);
    EXPECT_EQ(again->followUps[0], read->phrases[2].get());
    EXPECT_EQ(again->followUps[1], again);

    // Opened again, the dialog comes back at the phrase it was left on.
    dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetEditedPhrase(), again);
    EXPECT_EQ(Phrases(dialog)->item(1)->checkState(), Qt::Checked);
}

} // namespace
