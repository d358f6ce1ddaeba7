// The map properties sheet: a general page (name and author), a description
// page and a settings page with the header options. The pages hold copies;
// RunMapProperties gives them the document's values and copies them back
// when the sheet ends with OK.
#pragma once

#include "compat/mfc/PropertySheet.h"
#include "mapeditor/dialogs/MapPropertiesModel.h"

class CQuorEditDoc;

class CMapPropertiesGeneralPage : public mfc::CPropertyPage {
public:
    static constexpr UINT IDD = 227;
    CMapPropertiesGeneralPage() : CPropertyPage(IDD) {}
    void DoDataExchange(mfc::CDataExchange* dx) override;

    mfc::CString m_name;
    mfc::CString m_author;
};

class CMapPropertiesDescriptionPage : public mfc::CPropertyPage {
public:
    static constexpr UINT IDD = 309;
    CMapPropertiesDescriptionPage() : CPropertyPage(IDD) {}
    void DoDataExchange(mfc::CDataExchange* dx) override;

    mfc::CString m_description;
};

class CMapPropertiesSettingsPage : public mfc::CPropertyPage {
public:
    static constexpr UINT IDD = 308;
    explicit CMapPropertiesSettingsPage(const TMapProperties& values);

    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    // Takes the four lists' choices; a list without a selection keeps its
    // stored value.
    void OnOK() override;
    void OnGameTypeChanged();
    void OnConditionChanged();
    void OnNumberKillFocus();

    // The options as the page holds them.
    TMapProperties m_values;
    mfc::CComboBox m_mapOption;
    mfc::CComboBox m_gameType;
    mfc::CComboBox m_condition;
    mfc::CComboBox m_limit;

private:
    void FillConditions();
    // Shows the number field and its label for `condition`, or hides them.
    void ShowNumberFor(int condition);
    std::optional<int> SelectedCondition() const;
    CMapSettingsModel m_model;
    int m_number = 0;
};

// The map properties command: true when the sheet ended with OK (the
// document then holds the values and is marked modified).
bool RunMapProperties(CQuorEditDoc& doc, mfc::CWnd* parent);
