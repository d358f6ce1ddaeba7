/*
 * Runs the kingdoms dialog as a frame with five child pages that all edit the same CKingdomsModel
 * by reference. Refresh carries values from the model to a page's controls and Leave carries them
 * back, both by way of the page's DoDataExchange. Switching pages leaves the old page first and
 * refreshes the new one afterwards. What the general page changes is passed on through the model's
 * GeneralChanged before the other pages are refreshed. OK leaves the last page, checks the script
 * paths and only then remembers the choices and closes.
 */
#include "mapeditor/dialogs/KingdomsDlg.h"

#include "compat/mfc/DialogBars.h"
#include "compat/mfc/Providers.h"

#include <climits>

namespace {

// An unknown id gives an empty string, so callers can use the result without a test.
std::string Text(UINT id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? *text : std::string();
}

// A text field through a mfc::CString for the exchange; `limit` characters at
// most may be typed.
void ExchangeText(mfc::CDataExchange* dx, int id, std::string& value, int limit) {
    mfc::CString text = value.c_str();
    mfc::DDX_Text(dx, id, text);
    mfc::DDV_MaxChars(dx, text, limit);
    // Only the reading direction writes back; filling the control leaves the value as it was.
    if (dx->m_bSaveAndValidate)
        value = text.Str();
}

} // namespace

// The first row's three buttons are numbered upwards from the ally button, but in the other rows
// neutral and enemy come just before it. Row 0 starts at 1532, so neutral is 1533 and enemy 1534;
// row 1 has ally at 1540, so neutral is 1538 and enemy 1539.
int NeutralButtonId(int kingdom) {
    return kingdom == 0 ? kRelationIds[0] + 1 : kRelationIds[kingdom] - 2;
}

int EnemyButtonId(int kingdom) {
    return kingdom == 0 ? kRelationIds[0] + 2 : kRelationIds[kingdom] - 1;
}

// ---- The page base ----

CKingdomsPage::CKingdomsPage(UINT templateId, CKingdomsModel& model, const TKingdomColours& colours)
    : CDialog(templateId), m_model(model), m_colours(colours) {}

// The swatches are attached before Refresh, which skips those without a widget. Refresh is
// virtual, so the derived page's version runs here; derived pages therefore fill their boxes and
// attach their own controls before calling this base method.
BOOL CKingdomsPage::OnInitDialog() {
    mfc::CDataExchange dx(this, FALSE);
    for (int k = 0; k < kKingdomRows; ++k)
        mfc::DDX_Control(&dx, kSwatchIds[k], m_swatches[k]);
    Refresh();
    return TRUE;
}

void CKingdomsPage::Refresh() {
    UpdateData(FALSE);
}

bool CKingdomsPage::Leave() {
    return UpdateData(TRUE) != FALSE;
}

mfc::COLORREF CKingdomsPage::Colour(int number) const {
    // A number outside the table falls back to entry 0: with nine colours, 9 and -1 both give the
    // neutral grey.
    return m_colours[number >= 0 && number < int(m_colours.size()) ? number : 0];
}

// Pass false for `names` on a page that shows the kingdom names in other controls.
void CKingdomsPage::ShowKingdoms(const TKingdomsShown& shown, bool names) {
    for (int k = 0; k < kKingdomRows; ++k) {
        if (m_swatches[k].GetWidget() != nullptr)
            m_swatches[k].SetBkColor(Colour(shown.colours[k]));
        if (names)
            SetDlgItemText(kKingdomNameIds[k], shown.names[k].c_str());
    }
}

// ---- General ----

CKingdomsGeneralPage::CKingdomsGeneralPage(CKingdomsModel& model, const TKingdomColours& colours)
    : CKingdomsPage(IDD_KINGDOMS_GENERAL, model, colours) {}

BOOL CKingdomsGeneralPage::OnInitDialog() {
    for (int k = 0; k < kKingdomRows; ++k) {
        auto* civilisation = dynamic_cast<mfc::CComboBox*>(GetDlgItem(kCivilisationIds[k]));
        auto* value = dynamic_cast<mfc::CComboBox*>(GetDlgItem(kKingdomValueIds[k]));
        // The boxes get their entries before the base method runs, because its Refresh selects by
        // index and needs the entries in place. The loop conditions also skip a control the dialog
        // lacks.
        for (int i = 0; civilisation != nullptr && i < CKingdomsGeneralModel::kCivilisations; ++i)
            civilisation->AddString(Text(IDS_CIVILISATION_1 + i).c_str());
        for (int i = 0; value != nullptr && i < CKingdomsGeneralModel::kValueChoices; ++i)
            value->AddString(Text(IDS_KINGDOM_VALUE_FIRST + i).c_str());
    }
    return CKingdomsPage::OnInitDialog();
}

void CKingdomsGeneralPage::DoDataExchange(mfc::CDataExchange* dx) {
    for (int k = 0; k < kKingdomRows; ++k) {
        // The exchange works on the model's row itself, so what is read here needs no separate
        // storing step.
        auto& row = m_model.general.rows[k];
        mfc::DDX_Check(dx, kTakesPartIds[k], row.takesPart);
        mfc::DDX_CBIndex(dx, kCivilisationIds[k], row.civilisation);
        mfc::DDX_CBIndex(dx, kKingdomValueIds[k], row.value);
        ExchangeText(dx, kKingdomNameIds[k], row.name, kKingdomNameEditChars);
        ExchangeText(dx, kRulerNameIds[k], row.ruler, kKingdomNameEditChars);
    }
}

// The colours come from the general rows, not from a TKingdomsShown as on the other pages, and the
// names are already filled by this page's own exchange.
void CKingdomsGeneralPage::Refresh() {
    CKingdomsPage::Refresh();
    for (int k = 0; k < kKingdomRows; ++k)
        if (m_swatches[k].GetWidget() != nullptr)
            m_swatches[k].SetBkColor(Colour(m_model.general.rows[k].colour));
}

// ---- Resources ----

CKingdomsResourcesPage::CKingdomsResourcesPage(CKingdomsModel& model, const TKingdomColours& colours,
                                               const TResourceData& data)
    : CKingdomsPage(IDD_KINGDOMS_RESOURCES, model, colours), m_data(data) {
    // Clicking a button takes the focus away from the amount, so the last focused edit is noted
    // for OnButton. The id is captured by value because the handler runs long after the loop. Ids
    // are distinct only within a page: 1264 is an amount here and a civilisation box on the
    // general page.
    for (const auto& ids : kAmountIds)
        for (const int id : ids)
            OnNotifyEntry(mfc::EN_SETFOCUS, UINT(id), [this, id] { m_focused = id; });
    for (const int id : {IDC_LEVEL_LOW, IDC_LEVEL_MEDIUM, IDC_LEVEL_HIGH, IDC_COPY_TO_KINGDOMS,
                         IDC_COPY_TO_RESOURCES, IDC_COPY_COLUMN, IDC_COPY_KINGDOM})
        OnNotifyEntry(mfc::BN_CLICKED, UINT(id), [this, id] { OnButton(id); });
}

void CKingdomsResourcesPage::DoDataExchange(mfc::CDataExchange* dx) {
    for (int k = 0; k < kKingdomRows; ++k) {
        for (int i = 0; i < RES_COUNT; ++i) {
            // The amount passes through a local so that the range check, 0 to INT_MAX, stands
            // before the write to the model.
            int amount = m_model.resources.amounts[k][i];
            mfc::DDX_Text(dx, kAmountIds[i][k], amount);
            mfc::DDV_MinMaxInt(dx, amount, 0, INT_MAX);
            m_model.resources.amounts[k][i] = amount;
        }
    }
}

void CKingdomsResourcesPage::Refresh() {
    CKingdomsPage::Refresh();
    ShowKingdoms(m_model.resources.shown, true);
}

// The buttons act on the amount that last had the focus, found by searching the id table. With
// 1276 focused, the match is kAmountIds[2][2], so resource 2 of kingdom 2. The initial 0 matches
// no id, and the button then does nothing.
void CKingdomsResourcesPage::OnButton(int id) {
    int kingdom = -1;
    int resource = -1;
    for (int i = 0; i < RES_COUNT; ++i)
        for (int k = 0; k < kKingdomRows; ++k)
            if (kAmountIds[i][k] == m_focused) {
                kingdom = k;
                resource = i;
            }
    // The typed amounts are read first so that the action starts from what is on screen; a refused
    // amount stops it.
    if (kingdom < 0 || !UpdateData(TRUE))
        return;
    CKingdomsResourcesModel& model = m_model.resources;
    switch (id) {
    case IDC_LEVEL_LOW:
        model.SetLevel(kingdom, CKingdomsResourcesModel::LEVEL_LOW, m_data);
        break;
    case IDC_LEVEL_MEDIUM:
        model.SetLevel(kingdom, CKingdomsResourcesModel::LEVEL_MEDIUM, m_data);
        break;
    case IDC_LEVEL_HIGH:
        model.SetLevel(kingdom, CKingdomsResourcesModel::LEVEL_HIGH, m_data);
        break;
    case IDC_COPY_TO_KINGDOMS:
        model.CopyToOtherKingdoms(kingdom, resource);
        break;
    case IDC_COPY_TO_RESOURCES:
        model.CopyToOtherResources(kingdom, resource);
        break;
    case IDC_COPY_COLUMN:
        model.CopyColumnToOtherResources(resource);
        break;
    // The copy-kingdom button is the one id registered in the constructor that has no case of its
    // own.
    default:
        model.CopyKingdomToOthers(kingdom);
        break;
    }
    // The model's new amounts are shown, then the focus goes back to the edit so that another
    // button can be pressed for the same amount.
    UpdateData(FALSE);
    GotoDlgCtrl(GetDlgItem(m_focused));
}

// ---- Computer players ----

CKingdomsAIPage::CKingdomsAIPage(CKingdomsModel& model, const TKingdomColours& colours)
    : CKingdomsPage(IDD_KINGDOMS_AI, model, colours) {}

BOOL CKingdomsAIPage::OnInitDialog() {
    for (int k = 0; k < kKingdomRows; ++k) {
        auto* combo = dynamic_cast<mfc::CComboBox*>(GetDlgItem(kScriptIds[k]));
        if (combo == nullptr)
            continue;
        combo->LimitText(kKingdomScriptEditChars);
        // A row stores its choice as an index, so the entries must stay in the order Choices
        // returns them.
        for (const auto& choice : m_model.ai.Choices(k))
            combo->AddString(choice.text.c_str());
    }
    return CKingdomsPage::OnInitDialog();
}

void CKingdomsAIPage::DoDataExchange(mfc::CDataExchange* dx) {
    for (int k = 0; k < kKingdomRows; ++k) {
        auto& row = m_model.ai.rows[k];
        mfc::DDX_Check(dx, kFlag0Ids[k], row.flag0);
        mfc::DDX_Check(dx, kFlag1Ids[k], row.flag1);
        // Nothing chosen keeps the choice the row had.
        int choice = row.choice;
        mfc::DDX_CBIndex(dx, kScriptIds[k], choice);
        if (choice >= 0)
            row.choice = choice;
    }
}

void CKingdomsAIPage::Refresh() {
    CKingdomsPage::Refresh();
    ShowKingdoms(m_model.ai.shown, true);
}

// ---- Forbidden and initial lists ----

CKingdomsForbiddenPage::CKingdomsForbiddenPage(CKingdomsModel& model, const TKingdomColours& colours,
                                               const TKingdomDefinitionLists& defs)
    : CKingdomsPage(IDD_KINGDOMS_FORBIDDEN, model, colours), m_defs(defs) {
    // The page starts from the choices kept by the last accepted dialog. DoDataExchange takes in
    // later values only when they are in range.
    const TKingdomsDialogMemory& memory = KingdomsDialogMemory();
    m_category = memory.category;
    m_kingdom = memory.forbiddenKingdom;
    m_research = memory.research;
    // All the radio buttons share one handler; which one is checked is found out by the exchange.
    for (int i = 0; i < FCAT_COUNT; ++i)
        OnNotifyEntry(mfc::BN_CLICKED, UINT(IDC_CATEGORY_FIRST + i), [this] { OnChoice(); });
    for (const int id : kForbiddenKingdomIds)
        OnNotifyEntry(mfc::BN_CLICKED, UINT(id), [this] { OnChoice(); });
    for (int i = 0; i < 2; ++i)
        OnNotifyEntry(mfc::BN_CLICKED, UINT(IDC_RESEARCH_FIRST + i), [this] { OnChoice(); });
}

// The list is attached first because the base method ends in ShowList, which does nothing while
// the list has no widget.
BOOL CKingdomsForbiddenPage::OnInitDialog() {
    mfc::CDataExchange dx(this, FALSE);
    mfc::DDX_Control(&dx, IDC_FORBIDDEN_LIST, m_wndList);
    return CKingdomsPage::OnInitDialog();
}

void CKingdomsForbiddenPage::DoDataExchange(mfc::CDataExchange* dx) {
    // A group without a checked button keeps its choice.
    int category = m_category;
    int kingdom = m_kingdom;
    int research = m_research;
    mfc::DDX_Radio(dx, IDC_CATEGORY_FIRST, category);
    mfc::DDX_Radio(dx, kForbiddenKingdomIds[0], kingdom);
    mfc::DDX_Radio(dx, IDC_RESEARCH_FIRST, research);
    if (category >= 0 && category < FCAT_COUNT)
        m_category = category;
    if (kingdom >= 0 && kingdom < kKingdomRows)
        m_kingdom = kingdom;
    if (research >= 0 && research < 2)
        m_research = research;
}

void CKingdomsForbiddenPage::Refresh() {
    CKingdomsPage::Refresh();
    const CKingdomsForbiddenModel& model = m_model.forbidden;
    // The names on this page belong on its radio buttons, written below, so only the swatches are
    // asked for.
    ShowKingdoms(model.shown, false);
    for (int k = 0; k < kKingdomRows; ++k) {
        SetDlgItemText(kForbiddenKingdomIds[k], model.shown.names[k].c_str());
        // Civilisations count from 1 here, unlike the box index on the general page: 1 gives
        // string 10032, 3 gives 10034, and 0 leaves the label blank.
        const int civilisation = model.civilisations[k];
        SetDlgItemText(kCivilisationLabelIds[k],
                       civilisation >= 1 ? Text(IDS_CIVILISATION_1 + civilisation - 1).c_str() : "");
    }
    ShowList();
}

// Writes the check marks back under the category, research kind and kingdom the list was filled
// for, not the current choices, which may already have moved on. A shown category of -1 means the
// list was never filled, and storing then would pass on an empty set.
void CKingdomsForbiddenPage::StoreList() {
    if (m_shownCategory < 0 || m_wndList.GetWidget() == nullptr)
        return;
    std::vector<int> checks(m_candidates.size(), 0);
    for (int i = 0; i < int(checks.size()) && i < m_wndList.GetCount(); ++i)
        checks[i] = m_wndList.GetCheck(i) != 0 ? 1 : 0;
    m_model.forbidden.SetChecks(m_candidates, checks, m_shownCategory, m_shownResearch, m_shownKingdom);
}

void CKingdomsForbiddenPage::ShowList() {
    if (m_wndList.GetWidget() == nullptr)
        return;
    // The candidates are kept because row i of the list stands for candidate i; StoreList pairs
    // them up again by that position.
    m_candidates = m_model.forbidden.Candidates(m_defs, m_category, m_kingdom);
    const std::vector<int> checks = m_model.forbidden.Checks(m_candidates, m_category, m_research, m_kingdom);
    m_wndList.ResetContent();
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        const int index = m_wndList.AddString(m_candidates[i].text.c_str());
        m_wndList.SetCheck(index, checks[i]);
    }
    // From here on the list belongs to these three choices, and the next StoreList files it under
    // them.
    m_shownCategory = m_category;
    m_shownKingdom = m_kingdom;
    m_shownResearch = m_research;
    static constexpr UINT kLabels[] = {IDS_CATEGORY_BUILDINGS, IDS_CATEGORY_UNITS, 0, IDS_CATEGORY_UPGRADES};
    // Researches never index the table: their label depends on whether the forbidden or the
    // initial list is chosen.
    const UINT label =
        m_category == FCAT_RESEARCHES
            ? (m_research == CKingdomsForbiddenModel::RESEARCH_FORBIDDEN ? IDS_CATEGORY_FORBIDDEN_RESEARCHES
                                                                         : IDS_CATEGORY_INITIAL_RESEARCHES)
            : kLabels[m_category];
    SetDlgItemText(IDC_CATEGORY_LABEL, Text(label).c_str());
    const int show = m_category == FCAT_RESEARCHES ? mfc::SW_SHOW : mfc::SW_HIDE;
    for (const int id : {IDC_RESEARCH_LABEL, IDC_RESEARCH_FIRST, IDC_RESEARCH_FIRST + 1})
        if (mfc::CWnd* control = GetDlgItem(id))
            control->ShowWindow(show);
}

// The old list has to be stored before ShowList replaces both its rows and the candidates, or the
// marks just made would be lost.
void CKingdomsForbiddenPage::OnChoice() {
    StoreList();
    UpdateData(TRUE);
    ShowList();
}

// Check marks and radio choices have no invalid state to report, so this page does not hold the
// user back.
bool CKingdomsForbiddenPage::Leave() {
    StoreList();
    UpdateData(TRUE);
    return true;
}

// ---- Diplomacy ----

CKingdomsDiplomacyPage::CKingdomsDiplomacyPage(CKingdomsModel& model, const TKingdomColours& colours)
    : CKingdomsPage(IDD_KINGDOMS_DIPLOMACY, model, colours) {
    m_kingdom = KingdomsDialogMemory().diplomacyKingdom;
    // m_rowsOf names the kingdom whose rows are held in m_rows, while m_kingdom follows the combo
    // box. The two differ between reading a new selection and loading its rows.
    m_rowsOf = m_kingdom;
    OnNotifyEntry(mfc::CBN_SELCHANGE, IDC_DIPLOMACY_KINGDOM, [this] { OnKingdomChanged(); });
    // The three relation buttons of a row lead to the same handler with the row number; the
    // exchange then tells which is checked.
    for (int j = 0; j < kKingdomRows; ++j)
        for (const int id : {kRelationIds[j], NeutralButtonId(j), EnemyButtonId(j)})
            OnNotifyEntry(mfc::BN_CLICKED, UINT(id), [this, j] { OnRelation(j); });
}

BOOL CKingdomsDiplomacyPage::OnInitDialog() {
    mfc::CDataExchange dx(this, FALSE);
    mfc::DDX_Control(&dx, IDC_DIPLOMACY_SWATCH, m_swatch);
    FillKingdoms();
    LoadRows();
    return CKingdomsPage::OnInitDialog();
}

// This runs on each Refresh, since the names can change on the general page. The old entries are
// cleared to avoid doubling them, and the selection is set again afterwards.
void CKingdomsDiplomacyPage::FillKingdoms() {
    auto* combo = dynamic_cast<mfc::CComboBox*>(GetDlgItem(IDC_DIPLOMACY_KINGDOM));
    if (combo == nullptr)
        return;
    combo->ResetContent();
    for (const std::string& name : m_model.diplomacy.shown.names)
        combo->AddString(name.c_str());
    combo->SetCurSel(m_kingdom);
}

// Copies the kingdom's rows out of the model; edits stay in the copy until StoreRows. A remembered
// kingdom out of range becomes 0.
void CKingdomsDiplomacyPage::LoadRows() {
    if (m_kingdom < 0 || m_kingdom >= kKingdomRows)
        m_kingdom = 0;
    m_rowsOf = m_kingdom;
    m_rows = m_model.diplomacy.RowsOf(m_kingdom);
    m_own = m_model.diplomacy.OwnFlag(m_kingdom) ? 1 : 0;
}

// The rows go back to the kingdom they were loaded for, even if the combo box already shows
// another.
void CKingdomsDiplomacyPage::StoreRows() {
    m_model.diplomacy.StoreRows(m_rowsOf, m_rows);
    m_model.diplomacy.SetOwnFlag(m_rowsOf, m_own != 0);
}

void CKingdomsDiplomacyPage::DoDataExchange(mfc::CDataExchange* dx) {
    int kingdom = m_kingdom;
    mfc::DDX_CBIndex(dx, IDC_DIPLOMACY_KINGDOM, kingdom);
    if (kingdom >= 0)
        m_kingdom = kingdom;
    mfc::DDX_Check(dx, IDC_OWN_FLAG, m_own);
    for (int j = 0; j < kKingdomRows; ++j) {
        // A kingdom has no relation to itself, and UpdateRows hides the controls of that row.
        if (j == m_rowsOf)
            continue;
        auto& row = m_rows[j];
        int relation = row.relation;
        // The index counts from the group's first button, ally. A negative result means none is
        // checked, and the row keeps its relation.
        mfc::DDX_Radio(dx, kRelationIds[j], relation);
        if (relation >= 0)
            row.relation = relation;
        mfc::DDX_Check(dx, kVisionIds[j], row.vision);
        mfc::DDX_Check(dx, kSharedResourcesIds[j], row.resources);
        mfc::DDX_Check(dx, kSharedUnitsIds[j], row.units);
    }
}

// Hides the row of the kingdom being edited and shows all the others, which also brings back the
// row hidden for the kingdom before. The share checks can be used only while the relation is ally.
void CKingdomsDiplomacyPage::UpdateRows() {
    for (int j = 0; j < kKingdomRows; ++j) {
        const bool own = j == m_rowsOf;
        const int show = own ? mfc::SW_HIDE : mfc::SW_SHOW;
        for (const int id : {kKingdomNameIds[j], kSwatchIds[j], kRelationIds[j], NeutralButtonId(j),
                             EnemyButtonId(j), kVisionIds[j], kSharedResourcesIds[j], kSharedUnitsIds[j]})
            if (mfc::CWnd* control = GetDlgItem(id))
                control->ShowWindow(show);
        const BOOL ally = m_rows[j].relation == RELATION_ALLY;
        for (const int id : {kVisionIds[j], kSharedResourcesIds[j], kSharedUnitsIds[j]})
            if (mfc::CWnd* control = GetDlgItem(id))
                control->EnableWindow(ally);
    }
    if (m_swatch.GetWidget() != nullptr)
        m_swatch.SetBkColor(Colour(m_model.diplomacy.shown.colours[m_rowsOf]));
}

// The rows are loaded before the base method because its exchange fills the controls from them.
// Loading overwrites m_rows, so pending edits must have been stored by Leave beforehand.
void CKingdomsDiplomacyPage::Refresh() {
    FillKingdoms();
    LoadRows();
    CKingdomsPage::Refresh();
    ShowKingdoms(m_model.diplomacy.shown, true);
    UpdateRows();
}

bool CKingdomsDiplomacyPage::Leave() {
    // The exchange may take a different kingdom from the combo box, but the rows on screen are
    // still those of m_rowsOf, so the selection is put back to it.
    const int kingdom = m_rowsOf;
    UpdateData(TRUE);
    m_kingdom = kingdom;
    StoreRows();
    return true;
}

// Going from kingdom 2 to 5, the exchange sets m_kingdom to 5 while the rows read still belong to
// 2. They are stored for 2 first; loading earlier would overwrite them.
void CKingdomsDiplomacyPage::OnKingdomChanged() {
    UpdateData(TRUE);
    StoreRows();
    LoadRows();
    UpdateData(FALSE);
    UpdateRows();
}

// The exchange puts the clicked relation into the row, ChooseRelation applies the model's rule to
// it, and the controls are filled again to show the outcome.
void CKingdomsDiplomacyPage::OnRelation(int kingdom) {
    UpdateData(TRUE);
    CKingdomsDiplomacyModel::ChooseRelation(m_rows[kingdom], m_rows[kingdom].relation);
    UpdateData(FALSE);
    UpdateRows();
}

// ---- The dialog ----

CKingdomsDlg::CKingdomsDlg(CKingdomsModel& model, const TKingdomDefinitionLists& defs,
                           const TKingdomColours& colours, const TResourceData& data, mfc::CWnd* parent)
    : CDialog(IDD_KINGDOMS, parent), m_model(model) {
    // The pages keep references to the model, colours, definitions and resource data, so all of
    // these must outlive the dialog.
    m_pages[KPAGE_GENERAL] = std::make_unique<CKingdomsGeneralPage>(model, colours);
    m_pages[KPAGE_RESOURCES] = std::make_unique<CKingdomsResourcesPage>(model, colours, data);
    m_pages[KPAGE_AI] = std::make_unique<CKingdomsAIPage>(model, colours);
    m_pages[KPAGE_FORBIDDEN] = std::make_unique<CKingdomsForbiddenPage>(model, colours, defs);
    m_pages[KPAGE_DIPLOMACY] = std::make_unique<CKingdomsDiplomacyPage>(model, colours);
    m_page = KingdomsDialogMemory().page;
    // The remembered page is used as an index into m_pages, so a value out of range falls back to
    // the general page.
    if (m_page < 0 || m_page >= KPAGE_COUNT)
        m_page = KPAGE_GENERAL;
    for (const int id : kPageButtonIds)
        OnNotifyEntry(mfc::BN_CLICKED, UINT(id), [this] { OnPageButton(); });
}

// The page windows are closed here, while the page objects still exist; m_pages frees the objects
// after this body. Pages whose window was not created are skipped.
CKingdomsDlg::~CKingdomsDlg() {
    for (auto& page : m_pages)
        if (page->GetWidget() != nullptr)
            page->DestroyWindow();
}

BOOL CKingdomsDlg::OnInitDialog() {
    // All pages get their windows at once and only the current one is visible, so later steps can
    // refresh or read a hidden page. A page that cannot be created is passed over.
    for (int i = 0; i < KPAGE_COUNT; ++i) {
        CKingdomsPage& page = *m_pages[i];
        if (!page.Create(page.GetTemplateId(), this))
            continue;
        mfc::PlaceAtDlgItem(this, kPagePlaceIds[i], &page);
        page.ShowWindow(i == m_page ? mfc::SW_SHOW : mfc::SW_HIDE);
    }
    UpdateData(FALSE);
    return TRUE;
}

void CKingdomsDlg::DoDataExchange(mfc::CDataExchange* dx) {
    // The page number doubles as the index of the checked button, so the buttons must stand in
    // page order.
    mfc::DDX_Radio(dx, IDC_KINGDOM_PAGE_FIRST, m_page);
}

bool CKingdomsDlg::ShowPage(int index) {
    if (index < 0 || index >= KPAGE_COUNT)
        return false;
    CKingdomsPage& shown = *m_pages[m_page];
    // The shown page is left even when its own button was clicked. On refusal m_page is unchanged,
    // and filling the buttons from it moves the mark back to the page still visible.
    if (!shown.Leave()) {
        UpdateData(FALSE);
        return false;
    }
    if (index == m_page)
        return true;
    shown.ShowWindow(mfc::SW_HIDE);
    // GeneralChanged has to run before the refreshes so that the other pages read the updated
    // model. The loop relies on the general page coming before KPAGE_RESOURCES.
    if (m_page == KPAGE_GENERAL) {
        m_model.GeneralChanged();
        for (int i = KPAGE_RESOURCES; i < KPAGE_COUNT; ++i)
            if (m_pages[i]->GetWidget() != nullptr)
                m_pages[i]->Refresh();
    }
    m_page = index;
    m_pages[m_page]->Refresh();
    m_pages[m_page]->ShowWindow(mfc::SW_SHOW);
    UpdateData(FALSE);
    return true;
}

void CKingdomsDlg::OnPageButton() {
    // The button is read into a local, not through UpdateData, which would overwrite m_page before
    // ShowPage could leave the old page.
    mfc::CDataExchange dx(this, TRUE);
    int index = -1;
    mfc::DDX_Radio(&dx, IDC_KINGDOM_PAGE_FIRST, index);
    if (index >= 0)
        ShowPage(index);
}

void CKingdomsDlg::OnOK() {
    if (!m_pages[m_page]->Leave())
        return;
    // Closing straight from the general page does not pass through ShowPage, so its changes are
    // handed on here, ahead of the path check.
    if (m_page == KPAGE_GENERAL)
        m_model.GeneralChanged();
    const int tooLong = m_model.ai.FirstPathTooLong();
    // The first kingdom whose path is too long keeps the dialog open: its page is shown, the
    // message names the kingdom and path, and the focus goes to its box.
    if (tooLong >= 0) {
        ShowPage(KPAGE_AI);
        const std::string text = Text(IDS_SCRIPT_PATH_TOO_LONG) + "\n" + m_model.ai.shown.names[tooLong] +
                                 ": " + m_model.ai.ChosenPath(tooLong);
        mfc::AfxMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
        // The box must be looked up on the page, not on the frame: id 1325 is the first script box
        // there but a page button here.
        GotoDlgCtrl(m_pages[KPAGE_AI]->GetDlgItem(kScriptIds[tooLong]));
        return;
    }
    // The choices shown are remembered for the next time.
    TKingdomsDialogMemory& memory = KingdomsDialogMemory();
    memory.page = m_page;
    // The casts hold because the constructor puts exactly these page types at these two indexes.
    const auto& forbidden = static_cast<const CKingdomsForbiddenPage&>(*m_pages[KPAGE_FORBIDDEN]);
    memory.category = forbidden.m_category;
    memory.forbiddenKingdom = forbidden.m_kingdom;
    memory.research = forbidden.m_research;
    memory.diplomacyKingdom = static_cast<const CKingdomsDiplomacyPage&>(*m_pages[KPAGE_DIPLOMACY]).m_kingdom;
    EndDialog(IDOK);
}
