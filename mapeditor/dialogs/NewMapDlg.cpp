/*
 * Shows the new-map dialog and its panels on top of the page models. RunNewMapDialog loads the
 * settings into the models and writes them back only after OK. On opening, a panel first lets its
 * model correct stale values, then attaches its controls, then fills its lists. Check boxes and
 * numbers pass through DoDataExchange straight into the model, while list selections are handed
 * over by Store through the model's Take. The kingdoms dialog works on a copy of the random
 * model's kingdom setup.
 */
#include "mapeditor/dialogs/NewMapDlg.h"

#include "compat/mfc/DialogBars.h"
#include "compat/mfc/Providers.h"

namespace {

// Controls of the new-map dialog.
constexpr int IDC_EMPTY_MAP = 1218;
constexpr int IDC_RANDOM_MAP = 1219;
constexpr int IDC_EMPTY_PLACE = 1221;
constexpr int IDC_RANDOM_PLACE = 1222;
// Controls of the two panels.
constexpr int IDC_SIZE = 1001;
constexpr int IDC_START_TERRAIN = 1002;
constexpr int IDC_TERRAIN_SET = 1004;
constexpr int IDC_TYPE = 1197;
constexpr int IDC_ANIMALS = 1205;
constexpr int IDC_PATCHES = 1202;
constexpr int IDC_ROCKS = 1203;
constexpr int IDC_TREES = 1206;
constexpr int IDC_CLIFFS = 1207;
constexpr int IDC_RESOURCES = 1209;
constexpr int IDC_ITEMS = 1215;
constexpr int IDC_TOWERS = 1216;
constexpr int IDC_KINGDOMS = 1217;
// Has the same number as IDC_EMPTY_MAP. They do not collide, because this control is in the
// random-map panel and the radio button in the outer dialog, and an id is looked up within its own
// dialog.
constexpr int IDC_GATEWAYS = 1218;
constexpr int IDC_KINGDOMS_BUTTON = 1581;

std::string ResourceString(UINT id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? *text : std::string();
}

// The position in the box doubles as the catalogue index, both in OnTerrainSetChanged and in the
// models' Take. Each set therefore gets an entry, even one with an empty name, and the entries
// must stay in catalogue order.
void FillTerrainSets(mfc::CComboBox& box, const TTerrainCatalogue& catalogue, int select) {
    box.ResetContent();
    for (const TTerrainSetChoice& set : catalogue)
        box.AddString(set.name.c_str());
    box.SetCurSel(select);
}

// The seven sizes, each with its row as item data; the row of `size` is
// selected.
void FillSizes(mfc::CComboBox& box, int size) {
    box.ResetContent();
    const auto table = MapSizeTable();
    for (std::size_t row = 0; row < table.size(); ++row) {
        const int at = box.AddString(ResourceString(table[row].captionId).c_str());
        box.SetItemData(at, row);
    }
    // A size that is not in the table gives -1, which leaves the box without a selection.
    box.SetCurSel(MapSizeRowOf(size));
}

// Gives -1 when nothing is selected; the models ignore a negative row and keep their size.
int SelectedRow(const mfc::CComboBox& box) {
    const int at = box.GetCurSel();
    return at < 0 ? -1 : int(box.GetItemData(at));
}

} // namespace

// The table stores blue first, so the bytes are turned round: the entry {0x10, 0x20, 0x30, 0}
// becomes RGB(0x30, 0x20, 0x10), the value 0x00102030.
mfc::COLORREF KingdomColour(const std::array<BYTE, 4>& entry) {
    return mfc::RGB(entry[2], entry[1], entry[0]);
}

// Row k belongs to model.kingdoms[k] and to colour entry k + 1. The columns follow the field order
// of TRndKingdomControls: check box, first name, second name, race, colour.
const TRndKingdomControls kRndKingdomControls[kNewMapKingdoms] = {
    {1246, 1254, 1010, 1247, 1328}, {1248, 1255, 1011, 1250, 1329}, {1256, 1258, 1012, 1259, 1330},
    {1261, 1263, 1013, 1264, 1331}, {1266, 1268, 1014, 1269, 1332}, {1271, 1273, 1015, 1274, 1333},
    {1276, 1278, 1016, 1279, 1334}, {1281, 1283, 1017, 1284, 1335},
};

// ---- The empty map ----

BOOL CEmptyMapDlg::OnInitDialog() {
    OnNotifyEntry(mfc::CBN_SELCHANGE, IDC_TERRAIN_SET, [this] { OnTerrainSetChanged(); });
    // Comes before the lists are filled, so that a stored terrain set beyond the catalogue is
    // already replaced by 0 when it is used as a selection.
    m_model.Open();
    CDialog::OnInitDialog();
    FillTerrainSets(m_terrainSets, m_model.Catalogue(), m_model.terrainSet);
    FillStartTerrains(m_model.terrainSet, m_model.StartTerrainIndex());
    FillSizes(m_sizes, m_model.size);
    return TRUE;
}

void CEmptyMapDlg::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Control(dx, IDC_SIZE, m_sizes);
    mfc::DDX_Control(dx, IDC_TERRAIN_SET, m_terrainSets);
    mfc::DDX_Control(dx, IDC_START_TERRAIN, m_startTerrains);
    mfc::DDX_Check(dx, IDC_ANIMALS, m_model.animals);
    mfc::DDX_Check(dx, IDC_PATCHES, m_model.patches);
    mfc::DDX_Check(dx, IDC_ROCKS, m_model.rocks);
}

void CEmptyMapDlg::FillStartTerrains(int set, int select) {
    m_startTerrains.ResetContent();
    for (const TStartTerrainChoice& choice : StartTerrainChoices(m_model.Catalogue(), set)) {
        const int at = m_startTerrains.AddString(choice.name.c_str());
        m_startTerrains.SetItemData(at, mfc::DWORD_PTR(choice.number));
    }
    m_startTerrains.SetCurSel(select);
}

void CEmptyMapDlg::OnTerrainSetChanged() {
    // The old start terrain need not exist in the new set, so the selection goes back to the first
    // entry.
    FillStartTerrains(m_terrainSets.GetCurSel(), 0);
}

bool CEmptyMapDlg::Store() {
    // A panel without a window has nothing to read; its model keeps the loaded values and the
    // outer dialog may close.
    if (GetWidget() == nullptr)
        return true;
    mfc::CString start;
    if (m_startTerrains.GetCurSel() >= 0)
        m_startTerrains.GetLBText(m_startTerrains.GetCurSel(), start);
    // The start terrain is passed as its text, which Take looks up among the terrains of the
    // chosen set. An empty selection passes an empty text.
    m_model.Take(m_terrainSets.GetCurSel(), start.Str(), SelectedRow(m_sizes));
    return UpdateData(TRUE) != FALSE;
}

// ---- The random map ----

BOOL CRandomMapDlg::OnInitDialog() {
    OnNotifyEntry(mfc::CBN_SELCHANGE, IDC_SIZE, [this] { OnSizeChanged(); });
    OnNotifyEntry(mfc::CBN_SELCHANGE, IDC_TYPE, [this] { OnTypeChanged(); });
    OnNotifyEntry(mfc::EN_CHANGE, IDC_KINGDOMS, [this] { OnKingdomsChanged(); });
    OnCommandEntry(IDC_KINGDOMS_BUTTON, [this] { OnKingdomsButton(); });
    m_model.Open();
    // Open has just set this flag, so it is cleared after that call. Filling the kingdoms field
    // can send change notifications, and OnKingdomsChanged would then reset the stored choice of
    // kingdoms: a setup with only the first and fourth taking part would become the first and
    // second.
    m_model.initialised = false;
    CDialog::OnInitDialog();
    FillTerrainSets(m_terrainSets, m_model.Catalogue(), m_model.terrainSet);
    FillSizes(m_sizes, m_model.size);
    // The range goes in before the position, because a spin control limits its position to its
    // current range.
    m_kingdoms.SetRange(2, m_model.MaxKingdoms());
    m_kingdoms.SetPos(int(m_model.kingdoms));
    FillTypes();
    m_model.initialised = true;
    return TRUE;
}

void CRandomMapDlg::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Control(dx, IDC_TYPE, m_types);
    mfc::DDX_Control(dx, IDC_KINGDOMS, m_kingdoms);
    mfc::DDX_Control(dx, IDC_SIZE, m_sizes);
    mfc::DDX_Control(dx, IDC_TERRAIN_SET, m_terrainSets);
    mfc::DDX_Check(dx, IDC_CLIFFS, m_model.cliffs);
    mfc::DDX_Check(dx, IDC_PATCHES, m_model.patches);
    mfc::DDX_Check(dx, IDC_ROCKS, m_model.rocks);
    mfc::DDX_Check(dx, IDC_ITEMS, m_model.items);
    mfc::DDX_Check(dx, IDC_TREES, m_model.trees);
    mfc::DDX_Text(dx, IDC_KINGDOMS, m_model.kingdoms);
    // Follows its DDX_Text directly, so that a refused number puts the focus back on the kingdoms
    // field.
    mfc::DDV_MinMaxUInt(dx, m_model.kingdoms, 2, 8);
    // The value is the index of the chosen button within the radio group that starts at this
    // control.
    mfc::DDX_Radio(dx, IDC_RESOURCES, m_model.resources);
    mfc::DDX_Check(dx, IDC_ANIMALS, m_model.animals);
    mfc::DDX_Check(dx, IDC_TOWERS, m_model.towers);
    mfc::DDX_Check(dx, IDC_GATEWAYS, m_model.gateways);
}

// The types on offer depend on the model's size, so the list is rebuilt after each size change. A
// type the size does not offer leaves no selection.
void CRandomMapDlg::FillTypes() {
    m_types.ResetContent();
    for (const TMapType& type : m_model.Types()) {
        const int at = m_types.AddString(ResourceString(type.captionId).c_str());
        m_types.SetItemData(at, mfc::DWORD_PTR(type.type));
    }
    m_types.SetCurSel(m_model.TypeIndex());
}

// The first UpdateData brings the user's current entries into the model; without it the last one
// would overwrite them with older values. In between, SizeChosen may lower the number of kingdoms
// and reset the type, so the spin range and type list are refreshed after it.
void CRandomMapDlg::OnSizeChanged() {
    if (!UpdateData(TRUE))
        return;
    m_model.SizeChosen(SelectedRow(m_sizes));
    m_kingdoms.SetRange(2, m_model.MaxKingdoms());
    FillTypes();
    UpdateData(FALSE);
}

void CRandomMapDlg::OnTypeChanged() {
    const int at = m_types.GetCurSel();
    if (at >= 0)
        m_model.TypeChosen(int(m_types.GetItemData(at)));
}

void CRandomMapDlg::OnKingdomsChanged() {
    if (!m_model.initialised || !UpdateData(TRUE))
        return;
    m_model.KingdomsChanged();
}

void CRandomMapDlg::OnKingdomsButton() {
    CRndMapKingdomsDlg dialog(m_colours, this);
    // The number of kingdoms on the panel is the number of boxes that must be ticked before the
    // dialog accepts OK. The setup is copied in and copied back only on IDOK.
    dialog.model.required = m_model.kingdoms;
    dialog.model.kingdoms = m_model.kingdomSetup;
    if (dialog.DoModal() == IDOK)
        m_model.kingdomSetup = dialog.model.kingdoms;
}

bool CRandomMapDlg::Store() {
    if (GetWidget() == nullptr)
        return true;
    const int type = m_types.GetCurSel();
    // Without a selected type the 0 is only a filler: the false flag beside it makes Take keep the
    // type the model has.
    m_model.Take(m_terrainSets.GetCurSel(), SelectedRow(m_sizes),
                 type >= 0 ? int(m_types.GetItemData(type)) : 0, type >= 0);
    return UpdateData(TRUE) != FALSE;
}

// ---- The new-map dialog ----

CNewMapDlg::CNewMapDlg(const TTerrainCatalogue& catalogue, const TKingdomColourTable& colours,
                       mfc::CWnd* parent)
    : CDialog(IDD, parent), emptyModel(catalogue), randomModel(catalogue), emptyMap(emptyModel),
      randomMap(randomModel, colours) {}

void CNewMapDlg::Load(const TNewMapSettings& settings) {
    // Any stored mode other than 1 opens on the empty map, which keeps mapKind a valid index for
    // the two radio buttons.
    mapKind = settings.mode == 1 ? 1 : 0;
    emptyModel.Load(settings);
    randomModel.Load(settings);
}

// Both models are written whatever kind was chosen, so entries on the hidden panel are kept too.
void CNewMapDlg::Store(TNewMapSettings& settings) const {
    settings.mode = mapKind;
    emptyModel.Store(settings);
    randomModel.Store(settings);
}

BOOL CNewMapDlg::OnInitDialog() {
    OnCommandEntry(IDC_EMPTY_MAP, [this] { OnEmptyMap(); });
    OnCommandEntry(IDC_RANDOM_MAP, [this] { OnRandomMap(); });
    CDialog::OnInitDialog();
    // The panels are child windows laid over placeholder controls, which exist once the base call
    // has run. ShowKind comes last because it needs both panels.
    if (emptyMap.Create(CEmptyMapDlg::IDD, this))
        mfc::PlaceAtDlgItem(this, IDC_EMPTY_PLACE, &emptyMap);
    if (randomMap.Create(CRandomMapDlg::IDD, this))
        mfc::PlaceAtDlgItem(this, IDC_RANDOM_PLACE, &randomMap);
    ShowKind();
    return TRUE;
}

void CNewMapDlg::DoDataExchange(mfc::CDataExchange* dx) {
    mfc::DDX_Radio(dx, IDC_EMPTY_MAP, mapKind);
}

void CNewMapDlg::ShowKind() {
    emptyMap.ShowWindow(mapKind == 0 ? mfc::SW_SHOW : mfc::SW_HIDE);
    randomMap.ShowWindow(mapKind == 1 ? mfc::SW_SHOW : mfc::SW_HIDE);
}

void CNewMapDlg::OnEmptyMap() {
    UpdateData(TRUE);
    // Set explicitly after the exchange, so the kind matches the clicked button whatever the
    // exchange read.
    mapKind = 0;
    ShowKind();
}

void CNewMapDlg::OnRandomMap() {
    UpdateData(TRUE);
    mapKind = 1;
    ShowKind();
}

void CNewMapDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // Both panels keep what was entered, the hidden one too; a panel that
    // refuses its data keeps the dialog open and comes to the front.
    if (!emptyMap.Store()) {
        mapKind = 0;
        // Moves the radio buttons to the panel that refused, so they agree with what ShowKind
        // displays.
        UpdateData(FALSE);
        ShowKind();
        return;
    }
    if (!randomMap.Store()) {
        mapKind = 1;
        UpdateData(FALSE);
        ShowKind();
        return;
    }
    EndDialog(IDOK);
}

// The models may already hold changes from the panels' handlers or a refused OK. They are dropped
// with the dialog, since the settings are written only after IDOK.
void CNewMapDlg::OnCancel() {
    EndDialog(IDCANCEL);
}

// ---- The random map's kingdoms ----

CRndMapKingdomsDlg::CRndMapKingdomsDlg(const TKingdomColourTable& colours, mfc::CWnd* parent)
    : CDialog(IDD, parent), m_colours(colours) {}

BOOL CRndMapKingdomsDlg::OnInitDialog() {
    // The names and check marks must be in the exchange arrays before the base call, which copies
    // them into the controls.
    for (int k = 0; k < kNewMapKingdoms; ++k) {
        m_firstNames[std::size_t(k)] = model.kingdoms[std::size_t(k)].kingdomName;
        m_secondNames[std::size_t(k)] = model.kingdoms[std::size_t(k)].rulerName;
        m_enabled[std::size_t(k)] = model.kingdoms[std::size_t(k)].takesPart ? 1 : 0;
    }
    CDialog::OnInitDialog();
    for (int k = 0; k < kNewMapKingdoms; ++k) {
        const TRndKingdomControls& ids = kRndKingdomControls[k];
        mfc::CComboBox& races = m_races[std::size_t(k)];
        races.SubclassDlgItem(UINT(ids.race), this);
        races.ResetContent();
        for (int race = 0; race < 4; ++race) {
            const int at = races.AddString(ResourceString(kRaceChoiceIds[race]).c_str());
            races.SetItemData(at, mfc::DWORD_PTR(race));
        }
        const int race = model.kingdoms[std::size_t(k)].civilisation;
        // A civilisation outside 0 to 3 is shown as the first entry, and OK then stores what the
        // box shows.
        races.SetCurSel(race >= 0 && race < 4 ? race : 0);
        CColorStatic& swatch = m_swatches[std::size_t(k)];
        swatch.SubclassDlgItem(UINT(ids.colour), this);
        // Entry 0 of the table is the neutral colour, so kingdom 0 takes entry 1 and kingdom 7
        // takes entry 8.
        swatch.SetBkColor(KingdomColour(m_colours[std::size_t(k + 1)]));
    }
    return TRUE;
}

// Exchanges with the private arrays and not with the model, so a failed exchange or check leaves
// the model's kingdoms as they were.
void CRndMapKingdomsDlg::DoDataExchange(mfc::CDataExchange* dx) {
    for (int k = 0; k < kNewMapKingdoms; ++k) {
        const TRndKingdomControls& ids = kRndKingdomControls[k];
        mfc::DDX_Check(dx, ids.enabled, m_enabled[std::size_t(k)]);
        mfc::DDX_Text(dx, ids.firstName, m_firstNames[std::size_t(k)]);
        mfc::DDV_MaxChars(dx, m_firstNames[std::size_t(k)], 31);
        mfc::DDX_Text(dx, ids.secondName, m_secondNames[std::size_t(k)]);
        mfc::DDV_MaxChars(dx, m_secondNames[std::size_t(k)], 31);
    }
}

void CRndMapKingdomsDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // The check counts the boxes as they are now; nothing is taken back
    // while it fails.
    CRndMapKingdomsModel checked = model;
    for (int k = 0; k < kNewMapKingdoms; ++k)
        checked.kingdoms[std::size_t(k)].takesPart = m_enabled[std::size_t(k)] != 0;
    if (const UINT message = checked.Check(); message != 0) {
        mfc::AfxMessageBox(message, MB_OK | MB_ICONWARNING);
        return;
    }
    for (int k = 0; k < kNewMapKingdoms; ++k) {
        TNewMapKingdom& kingdom = model.kingdoms[std::size_t(k)];
        kingdom.takesPart = m_enabled[std::size_t(k)] != 0;
        kingdom.kingdomName = m_firstNames[std::size_t(k)].Str();
        kingdom.rulerName = m_secondNames[std::size_t(k)].Str();
        const int at = m_races[std::size_t(k)].GetCurSel();
        // A race box without a selection keeps the kingdom's race.
        if (at >= 0)
            kingdom.civilisation = int(m_races[std::size_t(k)].GetItemData(at));
    }
    EndDialog(IDOK);
}

// ---- The program's dialog ----

bool RunNewMapDialog(TNewMapSettings& settings, const TKingdomColourTable& colours, mfc::CWnd* parent) {
    // Read anew for each run and declared before the dialog, so it outlives the models built on
    // it.
    const TTerrainCatalogue catalogue = ReadTerrainCatalogue();
    CNewMapDlg dialog(catalogue, colours, parent);
    dialog.Load(settings);
    if (dialog.DoModal() != IDOK)
        return false;
    dialog.Store(settings);
    return true;
}
