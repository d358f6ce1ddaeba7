/*
 * Lets the user edit a map's header in a modal three-page sheet. RunMapProperties reads the
 * document into a plain copy, hands it to the pages and writes the result back after OK, so a
 * cancelled sheet leaves the document untouched. The settings page and its model share one
 * TMapProperties: the model holds a reference to the page's m_values, and list choices, check
 * boxes and typed numbers all end up there. A game type choice is stored at once because the
 * condition list depends on it, while the other lists are read in OnOK.
 */
#include "mapeditor/dialogs/MapPropertiesDlg.h"

#include "gamedata/defs/Strings.h"
#include "mapeditor/model/QuorEditDoc.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr UINT IDS_MAP_PROPERTIES = 10077;
constexpr int IDC_NAME = 1172;
constexpr int IDC_AUTHOR = 1239;
constexpr int IDC_DESCRIPTION = 1235;
constexpr int IDC_MAP_OPTION = 1017;
constexpr int IDC_GAME_TYPE = 1503;
constexpr int IDC_CONDITION = 1504;
constexpr int IDC_LIMIT = 1506;
constexpr int IDC_FLAG78 = 1511;
constexpr int IDC_FLAG79 = 1512;
constexpr int IDC_NUMBER = 1513;
constexpr int IDC_NUMBER_LABEL = 1515;

std::string ResourceString(UINT id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? *text : std::string();
}

// Tries the sources in the order resource, string table, literal text. A missing or empty
// string-table entry shows its key, so the list never gets a blank line from there: game type 1
// would read "g_type_1".
std::string ChoiceText(const TOptionChoice& choice) {
    if (choice.stringId != 0)
        return ResourceString(choice.stringId);
    if (choice.section != nullptr && choice.key != nullptr) {
        const char* text = QuorGetString(choice.section, choice.key, 0);
        return text != nullptr && *text != 0 ? text : choice.key;
    }
    return choice.text != nullptr ? choice.text : "";
}

// Fills the list with the choices, each carrying its value, and selects the
// one of `value` (none when no entry carries it).
void Fill(mfc::CComboBox& box, const std::vector<TOptionChoice>& choices, int value) {
    // The condition list is refilled after each game type choice, so the old entries have to go
    // first.
    box.ResetContent();
    for (const TOptionChoice& choice : choices) {
        const int at = box.AddString(ChoiceText(choice).c_str());
        box.SetItemData(at, mfc::DWORD_PTR(std::uintptr_t(std::intptr_t(choice.value))));
    }
    // IndexOf counts positions in `choices`, so the box must keep the entries in the order they
    // were added. An index of -1 clears the selection.
    box.SetCurSel(CMapSettingsModel::IndexOf(choices, value));
}

// The text without carriage returns, as a multi-line edit gives it back.
std::string WithoutReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

std::optional<int> Selected(const mfc::CComboBox& box) {
    const int at = box.GetCurSel();
    if (at < 0)
        return std::nullopt;
    // Undoes the casts made in Fill, through the signed type, so that a negative value would
    // survive the trip too.
    return int(std::intptr_t(box.GetItemData(at)));
}

} // namespace

void CMapPropertiesGeneralPage::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Text(dx, IDC_NAME, m_name);
    mfc::DDV_MaxChars(dx, m_name, kMapTextFieldChars);
    mfc::DDX_Text(dx, IDC_AUTHOR, m_author);
    mfc::DDV_MaxChars(dx, m_author, kMapTextFieldChars);
}

void CMapPropertiesDescriptionPage::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Text(dx, IDC_DESCRIPTION, m_description);
}

// The model is bound to the member m_values, not to the parameter, and so edits the page's own
// copy. m_values is declared before m_model and is therefore constructed first.
CMapPropertiesSettingsPage::CMapPropertiesSettingsPage(const TMapProperties& values)
    : CPropertyPage(IDD), m_values(values), m_model(m_values) {
    OnNotifyEntry(mfc::CBN_SELCHANGE, IDC_GAME_TYPE, [this] { OnGameTypeChanged(); });
    OnNotifyEntry(mfc::CBN_SELCHANGE, IDC_CONDITION, [this] { OnConditionChanged(); });
    OnNotifyEntry(mfc::EN_KILLFOCUS, IDC_NUMBER, [this] { OnNumberKillFocus(); });
}

BOOL CMapPropertiesSettingsPage::OnInitDialog() {
    // The base call runs the data exchange that attaches the combo box members to their controls;
    // Fill needs them attached.
    CPropertyPage::OnInitDialog();
    Fill(m_mapOption, CMapSettingsModel::MapOptionChoices(), m_values.mapOption);
    Fill(m_gameType, CMapSettingsModel::GameTypeChoices(), m_values.gameType);
    FillConditions();
    Fill(m_limit, CMapSettingsModel::LimitChoices(), m_values.limit);
    return TRUE;
}

void CMapPropertiesSettingsPage::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Control(dx, IDC_MAP_OPTION, m_mapOption);
    mfc::DDX_Control(dx, IDC_GAME_TYPE, m_gameType);
    mfc::DDX_Control(dx, IDC_CONDITION, m_condition);
    mfc::DDX_Control(dx, IDC_LIMIT, m_limit);
    mfc::DDX_Text(dx, IDC_NUMBER, m_number);
    mfc::DDX_Check(dx, IDC_FLAG78, m_values.flag78);
    mfc::DDX_Check(dx, IDC_FLAG79, m_values.flag79);
}

std::optional<int> CMapPropertiesSettingsPage::SelectedCondition() const {
    return Selected(m_condition);
}

void CMapPropertiesSettingsPage::ShowNumberFor(int condition) {
    const UINT label = CMapSettingsModel::NumberLabel(condition);
    mfc::CWnd* labelWnd = GetDlgItem(IDC_NUMBER_LABEL);
    mfc::CWnd* number = GetDlgItem(IDC_NUMBER);
    if (labelWnd == nullptr || number == nullptr)
        return;
    if (label == 0) {
        labelWnd->ShowWindow(mfc::SW_HIDE);
        number->ShowWindow(mfc::SW_HIDE);
        return;
    }
    labelWnd->SetWindowText(ResourceString(label).c_str());
    // The dereference relies on NumberLabel and NumberOf agreeing: both know exactly the
    // conditions 2 and 3, so a non-zero label means a non-null number.
    m_number = *m_model.NumberOf(condition);
    SetDlgItemInt(IDC_NUMBER, m_number);
    labelWnd->ShowWindow(mfc::SW_SHOW);
    number->ShowWindow(mfc::SW_SHOW);
}

void CMapPropertiesSettingsPage::FillConditions() {
    Fill(m_condition, CMapSettingsModel::ConditionChoices(m_values.gameType), m_values.condition);
    ShowNumberFor(m_values.condition);
}

void CMapPropertiesSettingsPage::OnGameTypeChanged() {
    if (const std::optional<int> type = Selected(m_gameType)) {
        // Must come before FillConditions, which reads the new type and the reset condition from
        // m_values. Going from type 0 with condition 3 to type 1 gives condition 0 and hides the
        // number field.
        m_model.GameTypeChosen(*type);
        FillConditions();
    }
}

void CMapPropertiesSettingsPage::OnConditionChanged() {
    // No number belongs to -1, so an empty selection hides the field. The condition itself is not
    // stored until OnOK.
    ShowNumberFor(SelectedCondition().value_or(-1));
}

void CMapPropertiesSettingsPage::OnNumberKillFocus() {
    const std::optional<int> condition = SelectedCondition();
    if (!condition)
        return;
    // A text that is no whole number goes nowhere; the page's data check
    // speaks of it when the page is left.
    const mfc::CString text = GetDlgItemText(IDC_NUMBER);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, hence the reset. "12 " is
    // accepted as 12, while "12a", an empty field and 3000000000 leave the stored number as it
    // was.
    errno = 0;
    const long long value = std::strtoll(text.GetString(), &end, 10);
    if (end == text.GetString() || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        return;
    while (*end == ' ')
        ++end;
    if (*end != 0)
        return;
    m_model.NumberEdited(*condition, std::int32_t(value));
}

void CMapPropertiesSettingsPage::OnOK() {
    // The number typed last counts even when the field kept the focus.
    OnNumberKillFocus();
    // Take stores the game type directly; going through GameTypeChosen here would reset the
    // condition the user has picked.
    m_model.Take(Selected(m_mapOption), Selected(m_gameType), SelectedCondition(), Selected(m_limit));
    CPropertyPage::OnOK();
}

bool RunMapProperties(CQuorEditDoc& doc, mfc::CWnd* parent) {
    const TMapProperties before = ReadMapProperties(doc);
    CMapPropertiesGeneralPage general;
    general.m_name = before.name;
    general.m_author = before.author;
    CMapPropertiesDescriptionPage description;
    description.m_description = before.description;
    CMapPropertiesSettingsPage settings(before);
    mfc::CPropertySheet sheet(IDS_MAP_PROPERTIES, parent);
    sheet.AddPage(&general);
    sheet.AddPage(&description);
    sheet.AddPage(&settings);
    if (sheet.DoModal() != IDOK)
        return false;
    // Starts from the settings page's full copy, so only the three texts of the other pages have
    // to be filled in.
    TMapProperties after = settings.m_values;
    after.name = general.m_name.Str();
    after.author = general.m_author.Str();
    // A description the user left alone keeps its own line ends.
    after.description = description.m_description.Str();
    // A stored "a\r\nb" that comes back as "a\nb" counts as unchanged, and the stored form is put
    // back.
    if (after.description == WithoutReturns(before.description))
        after.description = before.description;
    WriteMapProperties(doc, after);
    return true;
}
