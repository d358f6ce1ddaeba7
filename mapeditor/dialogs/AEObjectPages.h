// The pages of the action and event sheet that say which placed objects,
// which object classes and which map areas a node refers to: the object
// page (listed objects or a class filter), the holder page (a chosen holder
// or holders by class), the area pages (a rectangle or the ground around an
// object; the second area page edits a node's second area) and the spawn
// page (class, number and kingdom of new objects). The object, holder and
// area pages each hold two panels, of which the one of the node's form
// shows.
#pragma once

#include "mapeditor/dialogs/AEObjectPagesModel.h"
#include "mapeditor/dialogs/AEPropertyPage.h"

#include <array>
#include <vector>

class CAEObj;
class CQuorEditDoc;
class CVisualObj;
class CQuorEditView;
struct CAEArea;

// The text shown for a placed object's number: its name, string 10125 for
// 0, or a note that no object of the map has the number.
std::string ObjectLabel(const CQuorEditDoc* doc, WORD number);
// The first object of the active map view's selection; null when nothing is
// selected.
CVisualObj* FirstSelected();
// Centres the active map view on the object of that number, if any.
void GoToObject(const CQuorEditDoc* doc, WORD number);

// Page ids (the dialog templates).
constexpr UINT IDD_AE_OBJECTS = 246;
constexpr UINT IDD_AE_HOLDER = 253;
constexpr UINT IDD_AE_AREA = 255;
constexpr UINT IDD_AE_AREA2 = 126;
constexpr UINT IDD_AE_SPAWN = 277;

// Controls of the pages and panels.
enum : int {
    IDC_AE_PANEL_PLACE = 1221,
    IDC_AE_PANEL_PLACE2 = 1395,
    IDC_AE_LISTED_FORM = 1090,
    IDC_AE_CLASS_FORM = 1144,
    IDC_AE_HOLDER_OBJECT_FORM = 1401,
    IDC_AE_AREA_RECT_FORM = 1150,
    IDC_AE_AREA_OBJECT_FORM = 1151,
    IDC_AE_OBJECT_LIST = 1145,
    IDC_AE_LIST_OPTION = 1050,
    IDC_AE_LIST_OPTION_ALL = 1398,
    IDC_AE_ADD_SELECTED = 1587,
    IDC_AE_REMOVE = 1479,
    IDC_AE_GO_TO = 1520,
    IDC_AE_CLASS = 1146,
    IDC_AE_COUNT_OPTION = 1147,
    IDC_AE_COUNT = 1152,
    IDC_AE_COUNT_LABEL = 1530,
    IDC_AE_COUNT_NOTE = 1149,
    IDC_AE_OWNER_FIRST = 1155, // to 1162 for kingdom 8
    IDC_AE_OWNER_9 = 1164,
    IDC_AE_OWNER_10 = 1163,
    IDC_AE_ALL = 1585,
    IDC_AE_NONE = 1586,
    IDC_AE_OBJECT_NAME = 1400,
    IDC_AE_AREA_TEXT = 1149,
    IDC_AE_PICK = 1519,
    IDC_AE_CORNER_1 = 1522,
    IDC_AE_CORNER_2 = 1523,
    IDC_AE_CENTRE_ON_VIEW = 1528,
    IDC_AE_SPAWN_KINGDOM = 1112,
    IDC_AE_SPAWN_COUNT = 1420,
};

// The most objects a node lists.
constexpr int kMaxListedObjects = 32;

// A panel of a page: a child dialog that edits part of the page's node.
class CAEPanel : public mfc::CDialog {
public:
    CAEPanel(UINT templateId, CAEPropertyPage& page) : CDialog(templateId, nullptr), m_page(page) {}
    virtual void LoadData() = 0;
    virtual void SaveData() = 0;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    CAEObj* Node() const { return m_page.GetAEObj(); }
    CQuorEditDoc* Doc() const { return m_page.GetAEDocument(); }
    void Enable(int id, bool on);
    void Show(int id, bool on);
    CAEPropertyPage& m_page;
};

// The class combo box with its owner boxes, shared by the object and the
// holder page's class panels.
class CAEClassPanel : public CAEPanel {
public:
    CAEClassPanel(UINT templateId, CAEPropertyPage& page);
    BOOL OnInitDialog() override;
    void OnAll(bool on);
    const std::vector<TClassItem>& Items() const { return m_items; }

protected:
    virtual WORD ClassMask() const = 0;
    void LoadClass(int listIndex, WORD classId, int race);
    // The chosen entry: index, class id and race; false with none chosen.
    bool SaveClass(int& listIndex, WORD& classId, int& race) const;
    void LoadOwners(WORD flags);
    WORD SaveOwners() const;
    std::vector<TClassItem> m_items;
};

// The listed objects of an object selector.
class CObjListDlg : public CAEPanel {
public:
    static constexpr UINT IDD = 248;
    explicit CObjListDlg(CAEPropertyPage& page);
    BOOL OnInitDialog() override;
    void LoadData() override;
    void SaveData() override;
    void OnAddSelected();
    void OnRemove();
    void OnGoTo();
    void UpdateButtons();
    mfc::CListBox m_list;
};

// An object selector's class filter: class, count and owners.
class CObjTypeDlg : public CAEClassPanel {
public:
    static constexpr UINT IDD = 249;
    explicit CObjTypeDlg(CAEPropertyPage& page);
    BOOL OnInitDialog() override;
    void LoadData() override;
    void SaveData() override;

protected:
    WORD ClassMask() const override;
};

// A holder chosen on the map.
class CHolderObjDlg : public CAEPanel {
public:
    static constexpr UINT IDD = 250;
    explicit CHolderObjDlg(CAEPropertyPage& page);
    void LoadData() override;
    void SaveData() override {}
    void OnTakeSelected();
    void OnClear();
    void OnGoTo();
};

// Holders by class and owners.
class CHolderTypeDlg : public CAEClassPanel {
public:
    static constexpr UINT IDD = 251;
    explicit CHolderTypeDlg(CAEPropertyPage& page);
    void LoadData() override;
    void SaveData() override;

protected:
    WORD ClassMask() const override { return 3; }
};

// The rectangle of an area.
class CAreaRectDlg : public CAEPanel {
public:
    static constexpr UINT IDD = 256;
    CAreaRectDlg(CAEPropertyPage& page, int areaIndex);
    void LoadData() override;
    void SaveData() override {}
    void OnPick();
    void OnGoTo();
    void OnCentreOnView();
    // The pick button goes up (picking ended).
    void Uncheck();
    bool IsPicking() const;
    int areaIndex;

private:
    CAEArea* Area() const;
};

// The ground around an object: the object and its distance text.
class CAreaObjectDlg : public CAEPanel {
public:
    static constexpr UINT IDD = 257;
    CAreaObjectDlg(CAEPropertyPage& page, int areaIndex);
    void LoadData() override;
    void SaveData() override;
    void OnTakeSelected();
    void OnClear();
    void OnGoTo();
    int areaIndex;

private:
    CAEArea* Area() const;
};

// A page whose two panels share its place, one shown at a time.
class CAETwoPanelPage : public CAEPropertyPage {
public:
    CAETwoPanelPage(UINT templateId, CAEPanel& first, CAEPanel& second, int firstRadio, int secondRadio);
    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;
    // The panel of the form: 0 the first, 1 the second.
    void ShowForm(int form);
    int ShownForm() const { return m_form; }
    // A radio button clicked.
    virtual void OnForm(int form);

protected:
    CAEPanel& m_first;
    CAEPanel& m_second;
    int m_firstRadio;
    int m_secondRadio;
    int m_form = 0;
};

class CAEObjPage : public CAETwoPanelPage {
public:
    CAEObjPage();
    void LoadData() override;
    void SaveData() override;
    CObjListDlg listPanel{*this};
    CObjTypeDlg classPanel{*this};
};

class CAEHolderPage : public CAETwoPanelPage {
public:
    CAEHolderPage();
    void LoadData() override;
    void SaveData() override;
    CHolderObjDlg objectPanel{*this};
    CHolderTypeDlg classPanel{*this};
};

class CAEAreaPage : public CAETwoPanelPage {
public:
    // Area 1 on template 255; the second area page is this class with
    // index 2 under its own page id.
    explicit CAEAreaPage(int areaIndex = 1, UINT pageId = IDD_AE_AREA);
    void LoadData() override;
    void SaveData() override;
    void OnForm(int form) override;
    BOOL OnKillActive() override;
    // A rectangle picked on the map, in tiles: stored and shown.
    void SetArea(int left, int top, int right, int bottom);
    void SetAreaIndex(int index);
    int GetAreaIndex() const { return m_areaIndex; }
    UINT GetPageId() const { return m_pageId; }
    // Shows the node's rectangle on the map, or hides it.
    void Highlight(bool on);
    CAreaRectDlg rectPanel;
    CAreaObjectDlg objectPanel;

private:
    int m_areaIndex;
    UINT m_pageId;
};

class CAESpawnObjPage : public CAEPropertyPage {
public:
    CAESpawnObjPage();
    BOOL OnInitDialog() override;
    void LoadData() override;
    void SaveData() override;
    void RefreshKingdomNames() override;
    const std::vector<TClassItem>& Items() const { return m_items; }

private:
    std::vector<TClassItem> m_items;
};
