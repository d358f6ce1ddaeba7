/*
 * Runs the modal property sheets for the selected map objects and writes the result back on OK.
 * RunObjectProperties picks the kind of sheet from the first selected object, narrows the
 * selection to the objects edited together and hands them to one of three runners. A runner fills
 * pages on its stack from the objects, runs the sheet, and applies the pages' values and marks the
 * document modified only after IDOK. In between, the pages own the values: DoDataExchange moves
 * most of them to and from the controls, while owner, magic kind and media paths are kept by the
 * pages' own handlers.
 */
#include "mapeditor/dialogs/ObjectPropertiesDlg.h"

#include "compat/mfc/Providers.h"
#include "gamedata/ExportedSound.h"
#include "gamedata/defs/SmallTables.h"
#include "mapeditor/app/EditImage.h"
#include "mapeditor/dialogs/MediaDialogs.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/ObjectFactory.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/Units.h"
#include "mapeditor/model/VisualObj.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr UINT IDS_WEAPON_ITEM = 10057;
constexpr UINT IDS_ARMOUR_ITEM = 10058;
constexpr UINT IDS_PROPERTIES_WORD = 10086;
constexpr UINT IDS_SEVERAL_OBJECTS = 10131;
constexpr UINT IDS_SEVERAL_DEPOSITS = 10132;
constexpr UINT IDS_BAD_FIELD_NUMBER = 10500;
constexpr UINT IDS_PATH_TOO_LONG = 10501;

constexpr int IDC_DEFAULTS = 1441;
constexpr int IDC_OWNER = 1112;
constexpr int IDC_NAME = 1172;
constexpr int IDC_TITLE = 1414;
constexpr int IDC_LOCKED = 1399;
constexpr int IDC_AMOUNT = 1108;
constexpr int IDC_RES_FLAG = 1448;
constexpr int IDC_MAGIC_KINDS = 1098;
constexpr int IDC_MAGIC_FLAG1 = 1395;
constexpr int IDC_MAGIC_FLAG2 = 1396;
constexpr int IDC_MAGIC_FLAG3 = 1397;
constexpr int IDC_MAGIC_VALUE1 = 1086;
constexpr int IDC_MAGIC_VALUE2 = 1457;
constexpr int IDC_SCROLL_TEXT = 1367;
constexpr int IDC_SCROLL_FLAG = 1087;
// The unit icons page.
constexpr int IDC_IMAGE1_TITLE = 1446;
constexpr int IDC_IMAGE2_TITLE = 1447;
constexpr int IDC_IMAGE1_CHOOSE = 1482;
// The same number as IDC_SCROLL_IMAGE_VIEW. The two controls belong to different pages and each
// page looks up ids among its own controls, so they must not be put on one page.
constexpr int IDC_IMAGE2_CHOOSE = 1192;
constexpr int IDC_IMAGE1_VIEW = 1443;
constexpr int IDC_IMAGE2_VIEW = 1442;
// The scroll resources page.
constexpr int IDC_SCROLL_IMAGE_TITLE = 1188;
constexpr int IDC_SCROLL_IMAGE_CHOOSE = 1191;
constexpr int IDC_SCROLL_IMAGE_VIEW = 1192;
constexpr int IDC_SCROLL_SOUND_TITLE = 1459;
constexpr int IDC_SCROLL_SOUND_CHOOSE = 1458;
constexpr int IDC_SCROLL_SOUND_PLAY = 1460;
constexpr int IDC_SCROLL_MIDI_TITLE = 1190;
constexpr int IDC_SCROLL_MIDI_CHOOSE = 1193;
constexpr int IDC_SCROLL_MIDI_PLAY = 1194;
// The longest image paths a unit keeps (its two extension texts).
constexpr std::size_t kUnitImageChars = 63;
// One below kScrollStringSize, so a path of exactly that length is already refused.
constexpr std::size_t kScrollPathChars = kScrollStringSize - 1;

// An id without a string gives an empty text, so captions and list entries turn blank instead of
// reading through a null pointer.
std::string ResourceString(UINT id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? *text : std::string();
}

// A control the page does not have is skipped.
void EnableItem(mfc::CWnd& page, int id, bool on) {
    if (mfc::CWnd* control = page.GetDlgItem(id))
        control->EnableWindow(on ? TRUE : FALSE);
}

// Null when the page has no such control or when it is not a button, so callers test the result.
mfc::CButton* CheckBox(mfc::CWnd& page, int id) {
    return dynamic_cast<mfc::CButton*>(page.GetDlgItem(id));
}

// A media chooser in select mode over the map; the chosen map path, empty
// when none was chosen or it is longer than the field keeps (then said).
std::string ChooseMedia(CSelectMediaDlg& chooser, std::size_t limit) {
    if (chooser.DoModal() != IDOK || chooser.m_strPath.IsEmpty())
        return {};
    std::string path = chooser.m_strPath.Str();
    if (path.size() > limit) {
        char text[512];
        // The resource text itself is the format and receives one unsigned argument, the limit. A
        // changed or translated text must keep a matching placeholder; a longer result is cut to
        // the buffer.
        std::snprintf(text, sizeof text, ResourceString(IDS_PATH_TOO_LONG).c_str(), unsigned(limit));
        mfc::AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return {};
    }
    return path;
}

// Opens no window for an empty path or for an image that does not load.
void PreviewMapImage(mfc::CWnd* parent, const std::string& path) {
    if (path.empty())
        return;
    CImagePreviewDlg preview(parent);
    if (preview.LoadImage(path.c_str()))
        preview.DoModal();
}

void StopPlayback() {
    QuorStopAllSounds();
    QuorStopAllMidis();
}

// Refuses a number text that is neither empty nor a whole number the field
// holds, naming the allowed range.
void CheckFieldNumber(mfc::CDataExchange* dx, int id, const std::string& text, DWORD highest) {
    std::optional<DWORD> value;
    if (ParseFieldNumber(text, highest, value))
        return;
    // PrepareEditCtrl has to come before Fail, since it names the control that gets the focus
    // back. Fail throws, so the rest of the exchange does not run and the caller does not store
    // the refused text.
    dx->PrepareEditCtrl(id);
    char message[512];
    std::snprintf(message, sizeof message, ResourceString(IDS_BAD_FIELD_NUMBER).c_str(), unsigned(highest));
    mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    dx->Fail();
}

// The type of the variable given to DDX_Text sets the range it can parse, so a field whose highest
// value fits 16 bits goes through a WORD and a larger one through a UINT. The WORD branch keeps
// only the low 16 bits of the incoming value.
void ExchangeNumber(mfc::CDataExchange* dx, int id, DWORD& value, DWORD highest) {
    if (highest > 0xFFFF) {
        UINT v = value;
        mfc::DDX_Text(dx, id, v);
        value = v;
    } else {
        WORD v = static_cast<WORD>(value);
        mfc::DDX_Text(dx, id, v);
        value = v;
    }
}

std::string ObjectCaption(const CVisualObj& obj) {
    return obj.GetName() + " " + ResourceString(IDS_PROPERTIES_WORD);
}

} // namespace

// The folder is cut before the dot is searched, so a dot in a folder name does no harm:
// "maps.old/horn" gives "horn" and "a/b.c.wav" gives "b.c". A name whose only dot comes first,
// such as ".wav", stays whole.
std::string FileTitle(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// ---- CQuorSheet ----

CQuorSheet::CQuorSheet(const std::string& caption, mfc::CWnd* parent, UINT firstPage)
    : CPropertySheet(0, parent, firstPage) {
    // The base class is given caption id 0, so the real caption is set here as text.
    SetTitle(caption.c_str());
}

// hiddenButtons is a bit mask. The runners set 12, binary 1100, which leaves the two low bits
// clear, so the sheet runs; 1, 2 or 3 would return IDCANCEL without showing anything.
mfc::INT_PTR CQuorSheet::DoModal() {
    // The sheet here offers OK and Cancel only; a sheet that hides one of
    // them could not be ended as the user wants, so it does not run.
    if ((hiddenButtons & 0x3) != 0)
        return IDCANCEL;
    return CPropertySheet::DoModal();
}

// ---- CObjGeneralPage ----

CObjGeneralPage::CObjGeneralPage() : CPropertyPage(IDD) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_DEFAULTS, [this] { OnDefaults(); });
    OnNotifyEntry(mfc::CBN_SELCHANGE, IDC_OWNER, [this] { OnOwnerChanged(); });
}

BOOL CObjGeneralPage::OnInitDialog() {
    // The base call runs the first data exchange, which attaches m_owner to its control. The list
    // cannot be filled before that.
    CPropertyPage::OnInitDialog();
    EnableItem(*this, IDC_NAME, enableName != 0);
    EnableItem(*this, IDC_TITLE, enableTitle != 0);
    EnableItem(*this, IDC_DEFAULTS, enableDefaults != 0);
    m_owner.ResetContent();
    for (int code = 1; code <= 10; ++code) {
        const int at = m_owner.AddString(GetPlayerName(static_cast<unsigned char>(code), m_pDoc).c_str());
        // The owner code travels as item data, and SelectedCode reads it back from there.
        m_owner.SetItemData(at, mfc::DWORD_PTR(code));
    }
    // Owner 3 is entry 2, because codes 1 to 10 were added in order. This holds only while the
    // list box does not sort its strings. An owner outside the range selects nothing.
    m_selected = owner >= 1 && owner <= 10 ? owner - 1 : -1;
    m_owner.SetCurSel(m_selected);
    return TRUE;
}

void CObjGeneralPage::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Control(dx, IDC_OWNER, m_owner);
    mfc::DDX_Text(dx, IDC_NAME, m_name);
    // Each length check must directly follow the DDX_Text of its own field, because a failure is
    // reported against the control exchanged last.
    mfc::DDV_MaxChars(dx, m_name, kObjectTextChars);
    mfc::DDX_Text(dx, IDC_TITLE, m_title);
    mfc::DDV_MaxChars(dx, m_title, kObjectTextChars);
}

// Returns 0 when no owner is selected; OnOK hands that 0 on as the owner.
int CObjGeneralPage::SelectedCode() const {
    const int at = m_owner.GetCurSel();
    return at < 0 ? 0 : int(std::intptr_t(m_owner.GetItemData(at)));
}

void CObjGeneralPage::OnDefaults() {
    if (const auto* obj = dynamic_cast<const CQuorObj*>(m_pObject))
        m_name = obj->GetDefaultName();
    // The default title is the player name of the owner now selected in the list, which may differ
    // from the owner the object still has.
    m_title = GetPlayerName(static_cast<unsigned char>(SelectedCode()), m_pDoc);
    UpdateData(FALSE);
}

void CObjGeneralPage::OnOwnerChanged() {
    // Takes in the typed title first, so the decision below rests on what the user sees. If
    // validation fails, m_selected stays as it was, and the next change still starts from the
    // owner handled last.
    if (!UpdateData(TRUE))
        return;
    const int now = m_owner.GetCurSel();
    if (now != m_selected) {
        // The control already shows the new entry, so the old code can only come from the
        // remembered index; 0 means none was selected.
        const int oldCode = m_selected < 0 ? 0 : int(std::intptr_t(m_owner.GetItemData(m_selected)));
        const std::string title = TitleAfterOwnerChange(m_title.Str(), oldCode, SelectedCode(), m_pDoc);
        if (title != m_title.Str()) {
            m_title = title;
            UpdateData(FALSE);
        }
    }
    // Remembered even when the title stayed the same, since the next change needs this entry as
    // its old owner.
    m_selected = now;
}

void CObjGeneralPage::OnOK() {
    // The owner is not part of DoDataExchange, so it is fetched here while the list still exists.
    // The runner reads it after the sheet has closed.
    owner = SelectedCode();
    CPropertyPage::OnOK();
}

// ---- CItemGeneralPage ----

CItemGeneralPage::CItemGeneralPage() : CPropertyPage(IDD) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_DEFAULTS, [this] { OnDefaults(); });
}

void CItemGeneralPage::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Text(dx, IDC_NAME, m_name);
    mfc::DDV_MaxChars(dx, m_name, kObjectTextChars);
    mfc::DDX_Text(dx, IDC_TITLE, m_title);
    mfc::DDV_MaxChars(dx, m_title, kObjectTextChars);
    mfc::DDX_Check(dx, IDC_LOCKED, locked);
}

void CItemGeneralPage::OnDefaults() {
    // Reads the controls first, because the UpdateData(FALSE) below writes all of them back:
    // without this, an unsaved change of the lock check would be lost.
    if (!UpdateData(TRUE))
        return;
    if (const auto* obj = dynamic_cast<const CQuorObj*>(m_pObject))
        m_name = obj->GetDefaultName();
    // Items default to an empty title, unlike units and buildings, which take the player's name.
    m_title = "";
    UpdateData(FALSE);
}

// ---- CUnitIconsPage ----

CUnitIconsPage::CUnitIconsPage() : CPropertyPage(IDD) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_IMAGE1_CHOOSE, [this] { Choose(1); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_IMAGE2_CHOOSE, [this] { Choose(2); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_IMAGE1_VIEW, [this] { Preview(1); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_IMAGE2_VIEW, [this] { Preview(2); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_DEFAULTS, [this] { OnClear(); });
}

BOOL CUnitIconsPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    ShowTitles();
    return TRUE;
}

// Only the bare file titles are shown. The full paths stay in image1 and image2, so this must be
// called after either changes.
void CUnitIconsPage::ShowTitles() {
    SetDlgItemText(IDC_IMAGE1_TITLE, FileTitle(image1).c_str());
    SetDlgItemText(IDC_IMAGE2_TITLE, FileTitle(image2).c_str());
}

// Cancelling, or choosing a path over 63 characters, leaves the present image in place.
void CUnitIconsPage::Choose(int which) {
    CSelectImageDlg chooser(m_pDoc, TRUE, this);
    const std::string path = ChooseMedia(chooser, kUnitImageChars);
    if (path.empty())
        return;
    (which == 1 ? image1 : image2) = path;
    ShowTitles();
}

void CUnitIconsPage::Preview(int which) {
    PreviewMapImage(this, which == 1 ? image1 : image2);
}

// Clears only the page's copies; the unit receives the empty paths when the sheet ends with OK.
void CUnitIconsPage::OnClear() {
    image1.clear();
    image2.clear();
    ShowTitles();
}

// ---- Skills pages ----

CSkillsPage::CSkillsPage(UINT templateId, EObjectSheet sheet) : CPropertyPage(templateId), m_sheet(sheet) {
    // A number with a checkId can be edited only while that check is on. The id is captured by
    // value because the click comes long after this loop.
    for (const TSkillNumber& field : SkillNumbers(sheet))
        if (field.checkId != 0)
            OnNotifyEntry(mfc::BN_CLICKED, UINT(field.checkId),
                          [this, id = field.checkId] { OnPairedCheck(id); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_DEFAULTS, [this] { OnDefaults(); });
}

BOOL CSkillsPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // OnDefaults takes its values from the first object alone, so the button is offered only when
    // SameDefinition accepts the selection.
    EnableItem(*this, IDC_DEFAULTS, SameDefinition(m_selection, true));
    // Several objects may disagree on a check, so each box gets a third, mixed state. A single
    // object keeps plain on and off.
    if (m_selection.size() > 1)
        for (const int id : SkillChecks(m_sheet))
            if (mfc::CButton* box = CheckBox(*this, id))
                box->SetButtonStyle(mfc::BS_AUTO3STATE);
    // The base call filled the boxes while they still had two states. This second pass lets mixed
    // values show, and it must come before EnablePairs, which reads the boxes.
    UpdateData(FALSE);
    EnablePairs();
    return TRUE;
}

void CSkillsPage::DoDataExchange(mfc::CDataExchange* dx) {
    const std::vector<TSkillNumber>& fields = SkillNumbers(m_sheet);
    const std::vector<int>& checks = SkillChecks(m_sheet);
    // Values and field tables are matched by position, so both vectors are brought to the tables'
    // lengths before they are indexed.
    m_values.numbers.resize(fields.size());
    m_values.checks.resize(checks.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The number passes through a temporary text and is stored only once CheckFieldNumber
        // accepts it. On a refusal this entry and the later ones keep their old values, while
        // earlier entries have already been taken over.
        mfc::CString text(m_values.numbers[i]);
        mfc::DDX_Text(dx, fields[i].id, text);
        if (dx->m_bSaveAndValidate) {
            CheckFieldNumber(dx, fields[i].id, text.Str(), fields[i].highest);
            m_values.numbers[i] = text.Str();
        }
    }
    for (std::size_t i = 0; i < checks.size(); ++i)
        mfc::DDX_Check(dx, checks[i], m_values.checks[i]);
}

void CSkillsPage::EnablePairs() {
    for (const TSkillNumber& field : SkillNumbers(m_sheet))
        if (field.checkId != 0) {
            const mfc::CButton* box = CheckBox(*this, field.checkId);
            // Only a plain on (1) opens the number field; off, mixed or a missing box closes it.
            EnableItem(*this, field.id, box != nullptr && box->GetCheck() == 1);
        }
}

void CSkillsPage::OnPairedCheck(int checkId) {
    // Once clicked, the check says on or off for every object.
    if (mfc::CButton* box = CheckBox(*this, checkId))
        box->SetButtonStyle(mfc::BS_AUTOCHECKBOX);
    EnablePairs();
}

// Writes the defaults into the controls only, and m_values follows at the next saving exchange.
// The checks are left alone, so a closed number field can receive a new text too.
void CSkillsPage::OnDefaults() {
    if (m_selection.empty())
        return;
    const std::vector<std::string> defaults = SkillDefaults(*m_selection.front(), m_sheet);
    const std::vector<TSkillNumber>& fields = SkillNumbers(m_sheet);
    for (std::size_t i = 0; i < fields.size() && i < defaults.size(); ++i)
        SetDlgItemText(fields[i].id, defaults[i].c_str());
}

// ---- CResourceAmountPage ----

CResourceAmountPage::CResourceAmountPage() : CPropertyPage(IDD) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_DEFAULTS, [this] { OnDefaults(); });
}

BOOL CResourceAmountPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    EnableItem(*this, IDC_DEFAULTS, SameDefinition(m_selection, false));
    // Any value but 0 and 1 means the deposits disagree. The style changes before SetCheck,
    // because a two-state box cannot show the mixed state, and the check is set again because the
    // base call's exchange ran before the change.
    if (m_values.resFlag != 0 && m_values.resFlag != 1)
        if (mfc::CButton* box = CheckBox(*this, IDC_RES_FLAG)) {
            box->SetButtonStyle(mfc::BS_AUTO3STATE);
            box->SetCheck(kCheckMixed);
        }
    return TRUE;
}

void CResourceAmountPage::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::CString amount(m_values.amount);
    mfc::DDX_Text(dx, IDC_AMOUNT, amount);
    if (dx->m_bSaveAndValidate) {
        // The amount may use the full 32 bits, up to 4294967295.
        CheckFieldNumber(dx, IDC_AMOUNT, amount.Str(), 0xFFFFFFFF);
        m_values.amount = amount.Str();
    }
    mfc::DDX_Check(dx, IDC_RES_FLAG, m_values.resFlag);
}

void CResourceAmountPage::OnDefaults() {
    if (m_selection.empty())
        return;
    // The default depends on the class of the first deposit, and the settings are read anew at
    // each click.
    const DWORD amount = DefaultDepositAmount(m_selection.front()->GetClassId(), ReadResourceSettings());
    SetDlgItemText(IDC_AMOUNT, std::to_string(amount).c_str());
}

// ---- Item value pages ----

CItemValuePage::CItemValuePage(UINT templateId, EObjectSheet sheet)
    : CPropertyPage(templateId), m_sheet(sheet) {
    // One zero per field of the sheet, so OnDefaults finds matching sizes from the start.
    m_numbers.assign(ItemNumbers(sheet).size(), 0);
    OnNotifyEntry(mfc::BN_CLICKED, IDC_DEFAULTS, [this] { OnDefaults(); });
}

void CItemValuePage::DoDataExchange(mfc::CDataExchange* dx) {
    const std::vector<TItemNumber>& fields = ItemNumbers(m_sheet);
    // The runner replaces the whole vector before the sheet opens, so its length is set again
    // before the loop indexes it.
    m_numbers.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        ExchangeNumber(dx, fields[i].id, m_numbers[i], fields[i].highest);
}

void CItemValuePage::OnDefaults() {
    const std::vector<DWORD> defaults = ItemPageDefaults(m_sheet, ReadResourceSettings());
    // A set of defaults that does not cover the fields one to one is dropped whole, leaving the
    // page unchanged.
    if (defaults.size() != m_numbers.size())
        return;
    m_numbers = defaults;
    const std::vector<TItemNumber>& fields = ItemNumbers(m_sheet);
    // Only the number controls are written. UpdateData(FALSE) would also run a derived page's
    // exchange and put its old text and checks back over unsaved input.
    for (std::size_t i = 0; i < fields.size(); ++i)
        SetDlgItemText(fields[i].id, std::to_string(m_numbers[i]).c_str());
}

CItemMagicPage::CItemMagicPage() : CItemValuePage(IDD, SHEET_ITEM_MAGIC) {
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MAGIC_FLAG2, [this] { EnableValues(); });
    OnNotifyEntry(mfc::BN_CLICKED, IDC_MAGIC_FLAG3, [this] { EnableValues(); });
}

BOOL CItemMagicPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    m_kinds.ResetContent();
    // Stays -1 when magicKind is not among the listed kinds; nothing is selected then, and OnOK
    // turns that into kind 0.
    int chosen = -1;
    for (const TMagicKind& kind : MagicKinds()) {
        const int at = m_kinds.AddString(ResourceString(kind.stringId).c_str());
        m_kinds.SetItemData(at, kind.kind);
        if (kind.kind == magicKind)
            chosen = at;
    }
    m_kinds.SetCurSel(chosen);
    EnableValues();
    return TRUE;
}

void CItemMagicPage::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Control(dx, IDC_MAGIC_KINDS, m_kinds);
    m_checks.resize(3);
    // The slots follow the flag numbers, not the order of these calls: flag 1 is slot 0, flag 2
    // slot 1 and flag 3 slot 2. OnDefaults uses the same order.
    mfc::DDX_Check(dx, IDC_MAGIC_FLAG3, m_checks[2]);
    mfc::DDX_Check(dx, IDC_MAGIC_FLAG1, m_checks[0]);
    mfc::DDX_Check(dx, IDC_MAGIC_FLAG2, m_checks[1]);
    CItemValuePage::DoDataExchange(dx);
}

// The pairing is shifted by one: flag 2 opens value 1 and flag 3 opens value 2, while flag 1 opens
// nothing.
void CItemMagicPage::EnableValues() {
    const mfc::CButton* recharge = CheckBox(*this, IDC_MAGIC_FLAG2);
    const mfc::CButton* charges = CheckBox(*this, IDC_MAGIC_FLAG3);
    EnableItem(*this, IDC_MAGIC_VALUE1, recharge != nullptr && recharge->GetCheck() == 1);
    EnableItem(*this, IDC_MAGIC_VALUE2, charges != nullptr && charges->GetCheck() == 1);
}

void CItemMagicPage::OnDefaults() {
    std::vector<int> checks;
    const std::vector<DWORD> defaults = ItemPageDefaults(SHEET_ITEM_MAGIC, TResourceData{}, &checks);
    // Both lists must be complete, or nothing on the page changes.
    if (defaults.size() != 2 || checks.size() != 3)
        return;
    CheckDlgButton(IDC_MAGIC_FLAG1, checks[0]);
    CheckDlgButton(IDC_MAGIC_FLAG2, checks[1]);
    CheckDlgButton(IDC_MAGIC_FLAG3, checks[2]);
    // The defaults come in the opposite order to the control names: the first goes to value 2, the
    // second to value 1.
    SetDlgItemText(IDC_MAGIC_VALUE2, std::to_string(defaults[0]).c_str());
    SetDlgItemText(IDC_MAGIC_VALUE1, std::to_string(defaults[1]).c_str());
    // Setting a check from code sends no click, so the value fields have to be brought in line by
    // hand.
    EnableValues();
}

void CItemMagicPage::OnOK() {
    const int at = m_kinds.GetCurSel();
    // The list is read here because the exchange only attaches it. The runner picks up magicKind
    // after the sheet closes.
    magicKind = at < 0 ? 0 : static_cast<BYTE>(m_kinds.GetItemData(at));
    CItemValuePage::OnOK();
}

void CItemScrollTextPage::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Text(dx, IDC_SCROLL_TEXT, text);
    // A text that is too long ends the exchange here, so neither the numbers nor the flag are
    // taken from the controls.
    mfc::DDV_MaxChars(dx, text, kScrollTextChars);
    CItemValuePage::DoDataExchange(dx);
    mfc::DDX_Check(dx, IDC_SCROLL_FLAG, flag);
}

// ---- CItemSrollResourcesPage ----

CItemSrollResourcesPage::CItemSrollResourcesPage() : CPropertyPage(IDD) {
    const std::pair<int, void (CItemSrollResourcesPage::*)()> buttons[] = {
        {IDC_SCROLL_IMAGE_CHOOSE, &CItemSrollResourcesPage::ChooseImage},
        {IDC_SCROLL_SOUND_CHOOSE, &CItemSrollResourcesPage::ChooseSound},
        {IDC_SCROLL_MIDI_CHOOSE, &CItemSrollResourcesPage::ChooseMidi},
        {IDC_SCROLL_IMAGE_VIEW, &CItemSrollResourcesPage::PreviewImage},
        {IDC_SCROLL_SOUND_PLAY, &CItemSrollResourcesPage::PlaySound},
        {IDC_SCROLL_MIDI_PLAY, &CItemSrollResourcesPage::PlayMidi},
        {IDC_DEFAULTS, &CItemSrollResourcesPage::OnClear},
    };
    for (const auto& [id, handler] : buttons)
        OnNotifyEntry(mfc::BN_CLICKED, UINT(id), [this, handler = handler] {
            // Each button first silences what is playing, so a new sound replaces the old one and
            // the choosers open in silence.
            StopPlayback();
            (this->*handler)();
        });
}

BOOL CItemSrollResourcesPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    ShowAll();
    return TRUE;
}

// Must follow any change of the three paths: it refreshes the titles and lets view and play be
// pressed only where a path is set.
void CItemSrollResourcesPage::ShowAll() {
    SetDlgItemText(IDC_SCROLL_IMAGE_TITLE, FileTitle(image).c_str());
    SetDlgItemText(IDC_SCROLL_SOUND_TITLE, FileTitle(sound).c_str());
    SetDlgItemText(IDC_SCROLL_MIDI_TITLE, FileTitle(midi).c_str());
    EnableItem(*this, IDC_SCROLL_IMAGE_VIEW, !image.empty());
    EnableItem(*this, IDC_SCROLL_SOUND_PLAY, !sound.empty());
    EnableItem(*this, IDC_SCROLL_MIDI_PLAY, !midi.empty());
}

BOOL CItemSrollResourcesPage::OnKillActive() {
    // Playback goes on independently of the page, so it is stopped when the user turns to another
    // page; OnCancel and OnOK do the same for closing.
    StopPlayback();
    return CPropertyPage::OnKillActive();
}

void CItemSrollResourcesPage::OnCancel() {
    StopPlayback();
    CPropertyPage::OnCancel();
}

void CItemSrollResourcesPage::OnOK() {
    StopPlayback();
    CPropertyPage::OnOK();
}

void CItemSrollResourcesPage::ChooseImage() {
    CSelectImageDlg chooser(m_pDoc, TRUE, this);
    // An empty result means cancelled or too long, and the old image stays. The sound and music
    // choosers follow the same rule.
    if (const std::string path = ChooseMedia(chooser, kScrollPathChars); !path.empty()) {
        image = path;
        ShowAll();
    }
}

void CItemSrollResourcesPage::ChooseSound() {
    CSelectSoundDlg chooser(m_pDoc, TRUE, this);
    if (const std::string path = ChooseMedia(chooser, kScrollPathChars); !path.empty()) {
        sound = path;
        ShowAll();
    }
}

void CItemSrollResourcesPage::ChooseMidi() {
    CSelectMidiDlg chooser(m_pDoc, TRUE, this);
    if (const std::string path = ChooseMedia(chooser, kScrollPathChars); !path.empty()) {
        midi = path;
        ShowAll();
    }
}

void CItemSrollResourcesPage::PreviewImage() {
    PreviewMapImage(this, image);
}

void CItemSrollResourcesPage::PlaySound() {
    const TMediaPlayback& playback = MediaPlayback();
    // A sound needs both the sound setting and a working output, while music below asks only for
    // its own setting.
    if (!sound.empty() && playback.soundOn && playback.soundOutput)
        QuorPlaySound(sound.c_str());
}

void CItemSrollResourcesPage::PlayMidi() {
    if (!midi.empty() && MediaPlayback().musicOn)
        QuorPlayMidi(midi.c_str());
}

void CItemSrollResourcesPage::OnClear() {
    image.clear();
    sound.clear();
    midi.clear();
    ShowAll();
}

// ---- The sheets ----

namespace {

// Needs at least one object. With several, the pages show merged values, and only the owner and
// the skills can be edited.
bool RunUnitsOrBuildings(CQuorEditDoc& doc, const std::vector<CVisualObj*>& objects, EObjectSheet sheet,
                         mfc::CWnd* parent) {
    const bool single = objects.size() == 1;
    CObjGeneralPage general;
    const TGeneralValues before = MergeGeneralValues(objects, &doc);
    general.m_pDoc = &doc;
    general.m_pObject = objects.front();
    general.owner = before.owner;
    general.m_name = before.name;
    general.m_title = before.title;
    if (!single)
        general.enableName = general.enableTitle = general.enableDefaults = 0;
    CUnitIconsPage icons;
    // Null for a building. The icon paths are loaded from the first unit even in a group, but the
    // page is added, and its paths written back, only for a single unit.
    auto* unit = dynamic_cast<CUnit*>(objects.front());
    if (unit != nullptr) {
        icons.m_pDoc = &doc;
        icons.image1 = unit->text;
        icons.image2 = unit->text2;
    }
    CUnitSkillsPage unitSkills;
    CBuildingSkillsPage buildingSkills;
    // Both skill pages exist, but only the one for this sheet is filled and added. The cast gives
    // the two branches a common type.
    CSkillsPage& skills = sheet == SHEET_UNIT ? static_cast<CSkillsPage&>(unitSkills) : buildingSkills;
    skills.m_selection = objects;
    skills.m_values = MergeSkillValues(objects, sheet);

    CQuorSheet quorSheet(single ? ObjectCaption(*objects.front()) : ResourceString(IDS_SEVERAL_OBJECTS),
                         parent);
    quorSheet.hiddenButtons = 12;
    quorSheet.AddPage(&general);
    if (single && unit != nullptr)
        quorSheet.AddPage(&icons);
    quorSheet.AddPage(&skills);
    if (quorSheet.DoModal() != IDOK)
        return false;

    TGeneralValues after;
    after.owner = general.owner;
    after.name = general.m_name.Str();
    after.title = general.m_title.Str();
    ApplyGeneralValues(objects, after, &doc);
    ApplySkillValues(objects, sheet, skills.m_values);
    // The same condition as for adding the icons page, so paths the user could not see are not
    // written.
    if (single && unit != nullptr) {
        unit->text = icons.image1;
        unit->text2 = icons.image2;
    }
    doc.SetModifiedFlag();
    if (single)
        doc.UpdateAllViews(HINT_OBJECT, objects.front());
    else
        doc.Host().UpdateAllViews(HINT_OBJECT_LIST, &objects);
    return true;
}

bool RunResources(CQuorEditDoc& doc, const std::vector<CVisualObj*>& objects, mfc::CWnd* parent) {
    CResourceAmountPage page;
    page.m_selection = objects;
    // One page serves one or many deposits; merging first lets it show where they differ.
    page.m_values = MergeAmountValues(objects);
    CQuorSheet sheet(
        objects.size() == 1 ? ObjectCaption(*objects.front()) : ResourceString(IDS_SEVERAL_DEPOSITS), parent);
    sheet.hiddenButtons = 12;
    sheet.AddPage(&page);
    if (sheet.DoModal() != IDOK)
        return false;
    ApplyAmountValues(objects, page.m_values);
    doc.SetModifiedFlag();
    return true;
}

// Edits a single item. All the page objects are built, and the switch points page at the one this
// sheet uses.
bool RunItem(CQuorEditDoc& doc, CVisualObj& item, EObjectSheet sheet, mfc::CWnd* parent) {
    TItemValues values = ReadItemValues(item, sheet);
    CItemGeneralPage general;
    general.m_pObject = &item;
    general.m_name = values.name;
    general.m_title = values.title;
    general.locked = values.locked;

    CItemResPage res;
    CItemArmourPage armour;
    CItemWeaponPage weapon;
    CItemPotionPage potion;
    CItemMagicPage magic;
    CItemScrollTextPage scrollText;
    CItemSrollResourcesPage scrollResources;
    CItemValuePage* page = nullptr;
    std::string caption = ObjectCaption(item);
    switch (sheet) {
    case SHEET_ITEM_RES:
        page = &res;
        break;
    case SHEET_ITEM_ARMOUR:
        page = &armour;
        // Armour and weapons get a fixed caption in place of the item's own name.
        caption = ResourceString(IDS_ARMOUR_ITEM) + " " + ResourceString(IDS_PROPERTIES_WORD);
        break;
    case SHEET_ITEM_WEAPON:
        page = &weapon;
        caption = ResourceString(IDS_WEAPON_ITEM) + " " + ResourceString(IDS_PROPERTIES_WORD);
        break;
    case SHEET_ITEM_POTION:
        page = &potion;
        break;
    case SHEET_ITEM_MAGIC:
        page = &magic;
        magic.m_checks = values.checks;
        magic.magicKind = values.magicKind;
        break;
    case SHEET_ITEM_SCROLL:
        page = &scrollText;
        scrollText.text = values.scrollText;
        scrollText.flag = values.scrollFlag;
        scrollResources.m_pDoc = &doc;
        scrollResources.image = values.image;
        scrollResources.sound = values.sound;
        scrollResources.midi = values.midi;
        break;
    // A sheet kind without an item page ends here, before page, still null, is used.
    default:
        return false;
    }
    page->m_numbers = values.numbers;
    CQuorSheet quorSheet(caption, parent);
    quorSheet.hiddenButtons = 12;
    quorSheet.AddPage(&general);
    quorSheet.AddPage(page);
    if (sheet == SHEET_ITEM_SCROLL)
        quorSheet.AddPage(&scrollResources);
    if (quorSheet.DoModal() != IDOK)
        return false;

    // values still holds what was read at the start, so fields this sheet does not show go back as
    // they came.
    values.name = general.m_name.Str();
    values.title = general.m_title.Str();
    values.locked = general.locked;
    values.numbers = page->m_numbers;
    if (sheet == SHEET_ITEM_MAGIC) {
        values.checks = magic.m_checks;
        values.magicKind = magic.magicKind;
        // Set before the values are applied, so this kind stays current even if ApplyItemValues
        // refuses them.
        SetCurrentMagicKind(magic.magicKind);
    }
    if (sheet == SHEET_ITEM_SCROLL) {
        values.scrollText = scrollText.text.Str();
        values.scrollFlag = scrollText.flag;
        values.image = scrollResources.image;
        values.sound = scrollResources.sound;
        values.midi = scrollResources.midi;
    }
    // When the values are refused, the document is not marked as modified and the caller gets
    // false, the same as for Cancel.
    if (!ApplyItemValues(item, sheet, values))
        return false;
    doc.SetModifiedFlag();
    return true;
}

} // namespace

// Returns true only when the user chose OK and the values were applied.
bool RunObjectProperties(CQuorEditDoc& doc, const std::vector<CVisualObj*>& selection, mfc::CWnd* parent) {
    if (selection.empty())
        return false;
    const EObjectSheet sheet = ChooseObjectSheet(selection.front());
    const std::vector<CVisualObj*> objects = EditedObjects(selection, sheet);
    // The narrowed list can be empty although the selection was not, and the runners read its
    // first object without asking.
    if (objects.empty())
        return false;
    switch (sheet) {
    case SHEET_UNIT:
    case SHEET_BUILDING:
        return RunUnitsOrBuildings(doc, objects, sheet, parent);
    case SHEET_RESOURCE:
        return RunResources(doc, objects, parent);
    // Item sheets take only the first object. Any other kind lands here too and is turned away by
    // RunItem's own default.
    default:
        return RunItem(doc, *objects.front(), sheet, parent);
    }
}
