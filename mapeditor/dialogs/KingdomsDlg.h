// The kingdoms dialog: five pages (general, resources, computer players,
// forbidden and initial lists, diplomacy) shown one at a time in one frame
// and switched by a row of radio buttons. The pages show and edit a
// CKingdomsModel; the caller loads the model from the document before the
// dialog runs and stores it back after OK.
#pragma once

#include "compat/mfc/Dialog.h"
#include "gamedata/defs/SmallTables.h"
#include "mapeditor/app/ColorStatic.h"
#include "mapeditor/dialogs/KingdomsModel.h"

#include <array>
#include <memory>

// The colours of the player colour table by colour number (0 neutral grey,
// 1 to 8 the players).
using TKingdomColours = std::array<mfc::COLORREF, 9>;

constexpr UINT IDD_KINGDOMS = 234;
constexpr UINT IDD_KINGDOMS_GENERAL = 229;
constexpr UINT IDD_KINGDOMS_RESOURCES = 231;
constexpr UINT IDD_KINGDOMS_FORBIDDEN = 232;
constexpr UINT IDD_KINGDOMS_DIPLOMACY = 233;
constexpr UINT IDD_KINGDOMS_AI = 235;

// Control ids, kingdoms 1 to 8 in order.
using TKingdomIds = std::array<int, kKingdomRows>;
inline constexpr TKingdomIds kTakesPartIds = {1246, 1248, 1256, 1261, 1266, 1271, 1276, 1281};
inline constexpr TKingdomIds kCivilisationIds = {1247, 1250, 1259, 1264, 1269, 1274, 1279, 1284};
inline constexpr TKingdomIds kKingdomValueIds = {1249, 1251, 1260, 1265, 1270, 1275, 1280, 1285};
inline constexpr TKingdomIds kKingdomNameIds = {1254, 1255, 1258, 1263, 1268, 1273, 1278, 1283};
inline constexpr TKingdomIds kRulerNameIds = {1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017};
inline constexpr TKingdomIds kSwatchIds = {1328, 1329, 1330, 1331, 1332, 1333, 1334, 1335};
// Resources by EResourceKind (gold, stone, food, wood).
inline constexpr std::array<TKingdomIds, RES_COUNT> kAmountIds = {{
    {1264, 1271, 1280, 1287, 1292, 1297, 1302, 1307},
    {1265, 1274, 1281, 1288, 1293, 1298, 1303, 1308},
    {1260, 1269, 1276, 1285, 1290, 1295, 1300, 1305},
    {1261, 1270, 1279, 1286, 1291, 1296, 1301, 1306},
}};
inline constexpr TKingdomIds kFlag0Ids = {1327, 1337, 1340, 1343, 1346, 1354, 1355, 1356};
inline constexpr TKingdomIds kFlag1Ids = {1326, 1338, 1341, 1344, 1347, 1349, 1350, 1351};
inline constexpr TKingdomIds kScriptIds = {1325, 1336, 1339, 1342, 1345, 1348, 1352, 1353};
// Diplomacy: the first button of each relation group (ally, then neutral
// and enemy), and the three share checks.
inline constexpr TKingdomIds kRelationIds = {1532, 1540, 1546, 1552, 1558, 1564, 1570, 1576};
inline constexpr TKingdomIds kVisionIds = {1535, 1541, 1547, 1553, 1559, 1565, 1571, 1577};
inline constexpr TKingdomIds kSharedResourcesIds = {1536, 1542, 1548, 1554, 1560, 1566, 1572, 1578};
inline constexpr TKingdomIds kSharedUnitsIds = {1537, 1543, 1549, 1555, 1561, 1567, 1573, 1579};
// The neutral and enemy buttons of each relation group.
int NeutralButtonId(int kingdom);
int EnemyButtonId(int kingdom);

constexpr int IDC_KINGDOM_PAGE_FIRST = 1322;
inline constexpr std::array<int, KPAGE_COUNT> kPageButtonIds = {1322, 1323, 1243, 1325, 1326};
// Where the pages stand: the first page at 1221, the others beside it.
inline constexpr std::array<int, KPAGE_COUNT> kPagePlaceIds = {1221, 1391, 1392, 1393, 1394};
constexpr int IDC_LEVEL_LOW = 1350;
constexpr int IDC_LEVEL_MEDIUM = 1351;
constexpr int IDC_LEVEL_HIGH = 1352;
constexpr int IDC_COPY_TO_KINGDOMS = 1321;
constexpr int IDC_COPY_TO_RESOURCES = 1322;
constexpr int IDC_COPY_COLUMN = 1323;
constexpr int IDC_COPY_KINGDOM = 1324;
constexpr int IDC_CATEGORY_FIRST = 1264;
inline constexpr TKingdomIds kForbiddenKingdomIds = {1271, 1273, 1274, 1275, 1276, 1278, 1279, 1280};
inline constexpr TKingdomIds kCivilisationLabelIds = {1356, 1357, 1358, 1359, 1360, 1361, 1362, 1363};
constexpr int IDC_RESEARCH_FIRST = 1364;
constexpr int IDC_RESEARCH_LABEL = 1366;
constexpr int IDC_FORBIDDEN_LIST = 1269;
constexpr int IDC_CATEGORY_LABEL = 1270;
constexpr int IDC_DIPLOMACY_KINGDOM = 1112;
constexpr int IDC_DIPLOMACY_SWATCH = 1580;
constexpr int IDC_OWN_FLAG = 1179;

// Strings: civilisations 1 to 3, the categories, the kingdom values and the
// refusal of a script path too long.
constexpr UINT IDS_CIVILISATION_1 = 10032;
constexpr UINT IDS_CATEGORY_UNITS = 10090;
constexpr UINT IDS_CATEGORY_FORBIDDEN_RESEARCHES = 10091;
constexpr UINT IDS_CATEGORY_UPGRADES = 10092;
constexpr UINT IDS_CATEGORY_BUILDINGS = 10093;
constexpr UINT IDS_CATEGORY_INITIAL_RESEARCHES = 10094;
constexpr UINT IDS_KINGDOM_VALUE_FIRST = 10620;
constexpr UINT IDS_SCRIPT_PATH_TOO_LONG = 10625;

class CKingdomsPage : public mfc::CDialog {
public:
    CKingdomsPage(UINT templateId, CKingdomsModel& model, const TKingdomColours& colours);
    BOOL OnInitDialog() override;
    // Shows the model's values again.
    virtual void Refresh();
    // Takes the controls' values into the model; false when a value is
    // refused (the page stays).
    virtual bool Leave();
    void OnOK() override {}
    void OnCancel() override {}

protected:
    // The names and colour swatches of the rows, from `shown`.
    void ShowKingdoms(const TKingdomsShown& shown, bool names);
    mfc::COLORREF Colour(int number) const;
    CKingdomsModel& m_model;
    const TKingdomColours& m_colours;
    std::array<CColorStatic, kKingdomRows> m_swatches;
};

class CKingdomsGeneralPage : public CKingdomsPage {
public:
    CKingdomsGeneralPage(CKingdomsModel& model, const TKingdomColours& colours);
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void Refresh() override;
};

class CKingdomsResourcesPage : public CKingdomsPage {
public:
    CKingdomsResourcesPage(CKingdomsModel& model, const TKingdomColours& colours, const TResourceData& data);
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void Refresh() override;
    // The amount edit that last had the focus; 0 for none.
    int FocusedAmount() const { return m_focused; }
    void OnButton(int id);

private:
    const TResourceData& m_data;
    int m_focused = 0;
};

class CKingdomsAIPage : public CKingdomsPage {
public:
    CKingdomsAIPage(CKingdomsModel& model, const TKingdomColours& colours);
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void Refresh() override;
};

class CKingdomsForbiddenPage : public CKingdomsPage {
public:
    CKingdomsForbiddenPage(CKingdomsModel& model, const TKingdomColours& colours,
                           const TKingdomDefinitionLists& defs);
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void Refresh() override;
    bool Leave() override;
    // A radio button changed: the list shown is stored, the new one shown.
    void OnChoice();
    mfc::CCheckListBox m_wndList;
    int m_category = 0;
    int m_kingdom = 0;
    int m_research = 0;

private:
    void StoreList();
    void ShowList();
    const TKingdomDefinitionLists& m_defs;
    std::vector<TForbiddenCandidate> m_candidates;
    int m_shownCategory = -1;
    int m_shownKingdom = 0;
    int m_shownResearch = 0;
};

class CKingdomsDiplomacyPage : public CKingdomsPage {
public:
    CKingdomsDiplomacyPage(CKingdomsModel& model, const TKingdomColours& colours);
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void Refresh() override;
    bool Leave() override;
    void OnKingdomChanged();
    void OnRelation(int kingdom);
    int m_kingdom = 0;

private:
    void FillKingdoms();
    void LoadRows();
    void StoreRows();
    void UpdateRows();
    std::array<CKingdomsDiplomacyModel::TRow, kKingdomRows> m_rows{};
    int m_own = 0;
    int m_rowsOf = 0;
    CColorStatic m_swatch;
};

class CKingdomsDlg : public mfc::CDialog {
public:
    CKingdomsDlg(CKingdomsModel& model, const TKingdomDefinitionLists& defs, const TKingdomColours& colours,
                 const TResourceData& data, mfc::CWnd* parent = nullptr);
    ~CKingdomsDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void OnOK() override;
    // A page button was clicked.
    void OnPageButton();
    CKingdomsPage* Page(int index) const { return m_pages[index].get(); }
    int GetPageIndex() const { return m_page; }
    // Switches to the page as its button does; false when the shown page
    // refuses its values.
    bool ShowPage(int index);

private:
    CKingdomsModel& m_model;
    std::array<std::unique_ptr<CKingdomsPage>, KPAGE_COUNT> m_pages;
    int m_page = 0;
};
