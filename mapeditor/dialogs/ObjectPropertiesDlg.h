// The object properties sheet and its pages. The pages hold plain values:
// RunObjectProperties fills them from the selected objects (one, or several
// of one kind, values that differ showing empty or indeterminate), runs the
// sheet, and after OK writes back what the pages hold into the objects.
// A page never touches an object itself.
#pragma once

#include "compat/mfc/PropertySheet.h"
#include "mapeditor/dialogs/ObjectPropertiesModel.h"

#include <string>
#include <vector>

class CQuorEditDoc;
class CVisualObj;

// A modal sheet whose standard buttons named by `hiddenButtons` stay hidden
// (0x1 OK, 0x2 Cancel, 0x4 Help, 0x8 Apply). This layer's sheets have OK and
// Cancel only.
class CQuorSheet : public mfc::CPropertySheet {
public:
    explicit CQuorSheet(const std::string& caption, mfc::CWnd* parent = nullptr, UINT firstPage = 0);
    mfc::INT_PTR DoModal() override;

    DWORD hiddenButtons = 14;
};

// Owner, name and title of units and buildings.
class CObjGeneralPage : public mfc::CPropertyPage {
public:
    static constexpr UINT IDD = 280;
    CObjGeneralPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void OnOK() override;
    void OnDefaults();
    void OnOwnerChanged();

    mfc::CComboBox m_owner;
    mfc::CString m_name;
    mfc::CString m_title;
    int m_selected = -1;
    const CObjectDocument* m_pDoc = nullptr;
    const CVisualObj* m_pObject = nullptr;
    int owner = 1;
    int enableTitle = 1;
    int enableName = 1;
    int enableDefaults = 1;

private:
    int SelectedCode() const;
};

// Name, title and lock of an item.
class CItemGeneralPage : public mfc::CPropertyPage {
public:
    static constexpr UINT IDD = 292;
    CItemGeneralPage();
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void OnDefaults();

    mfc::CString m_name;
    mfc::CString m_title;
    int locked = 0;
    const CVisualObj* m_pObject = nullptr;
};

// The two images of a unit (paths of images in the map).
class CUnitIconsPage : public mfc::CPropertyPage {
public:
    static constexpr UINT IDD = 281;
    CUnitIconsPage();
    BOOL OnInitDialog() override;
    void Choose(int which);
    void Preview(int which);
    void OnClear();

    CQuorEditDoc* m_pDoc = nullptr;
    std::string image1;
    std::string image2;

private:
    void ShowTitles();
};

// The values of units or buildings: number texts (empty keeps each object's
// value) paired with checks that say the object has its own value.
class CSkillsPage : public mfc::CPropertyPage {
public:
    CSkillsPage(UINT templateId, EObjectSheet sheet);
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void OnPairedCheck(int checkId);
    void OnDefaults();

    std::vector<CVisualObj*> m_selection;
    TSkillValues m_values;

private:
    void EnablePairs();
    EObjectSheet m_sheet;
};

class CUnitSkillsPage : public CSkillsPage {
public:
    static constexpr UINT IDD = 282;
    CUnitSkillsPage() : CSkillsPage(IDD, SHEET_UNIT) {}
};

class CBuildingSkillsPage : public CSkillsPage {
public:
    static constexpr UINT IDD = 284;
    CBuildingSkillsPage() : CSkillsPage(IDD, SHEET_BUILDING) {}
};

// The amount and flag of resource deposits.
class CResourceAmountPage : public mfc::CPropertyPage {
public:
    static constexpr UINT IDD = 283;
    CResourceAmountPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void OnDefaults();

    std::vector<CVisualObj*> m_selection;
    TAmountValues m_values;
};

// The value page of an item class: its numbers (whole numbers within the
// field's range) and, by class, the magic kind and checks.
class CItemValuePage : public mfc::CPropertyPage {
public:
    CItemValuePage(UINT templateId, EObjectSheet sheet);
    void DoDataExchange(mfc::CDataExchange* dx) override;
    virtual void OnDefaults();

    std::vector<DWORD> m_numbers;

protected:
    EObjectSheet m_sheet;
};

class CItemResPage : public CItemValuePage {
public:
    static constexpr UINT IDD = 291;
    CItemResPage() : CItemValuePage(IDD, SHEET_ITEM_RES) {}
};

class CItemArmourPage : public CItemValuePage {
public:
    static constexpr UINT IDD = 288;
    CItemArmourPage() : CItemValuePage(IDD, SHEET_ITEM_ARMOUR) {}
};

class CItemWeaponPage : public CItemValuePage {
public:
    static constexpr UINT IDD = 287;
    CItemWeaponPage() : CItemValuePage(IDD, SHEET_ITEM_WEAPON) {}
};

class CItemPotionPage : public CItemValuePage {
public:
    static constexpr UINT IDD = 289;
    CItemPotionPage() : CItemValuePage(IDD, SHEET_ITEM_POTION) {}
};

class CItemMagicPage : public CItemValuePage {
public:
    static constexpr UINT IDD = 293;
    CItemMagicPage();
    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void OnOK() override;
    void OnDefaults() override;

    mfc::CListBox m_kinds;
    // Checks 1395, 1396, 1397.
    std::vector<int> m_checks{0, 0, 0};
    BYTE magicKind = 0;

private:
    void EnableValues();
};

class CItemScrollTextPage : public CItemValuePage {
public:
    static constexpr UINT IDD = 294;
    CItemScrollTextPage() : CItemValuePage(IDD, SHEET_ITEM_SCROLL) {}
    void DoDataExchange(mfc::CDataExchange* dx) override;

    mfc::CString text;
    int flag = 0;
};

// The picture, sound and MIDI song a scroll shows (paths of files in the map).
class CItemSrollResourcesPage : public mfc::CPropertyPage {
public:
    static constexpr UINT IDD = 295;
    CItemSrollResourcesPage();
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void OnCancel() override;
    void OnOK() override;
    void ChooseImage();
    void ChooseSound();
    void ChooseMidi();
    void PreviewImage();
    void PlaySound();
    void PlayMidi();
    void OnClear();

    CQuorEditDoc* m_pDoc = nullptr;
    std::string image;
    std::string midi;
    std::string sound;

private:
    void ShowAll();
};

// The name of a file without folder and extension.
std::string FileTitle(const std::string& path);

// The properties of the selection: the sheet of the first object's kind;
// true when it ended with OK and the objects took the values.
bool RunObjectProperties(CQuorEditDoc& doc, const std::vector<CVisualObj*>& selection,
                         mfc::CWnd* parent = nullptr);
