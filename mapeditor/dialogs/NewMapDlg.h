// The new-map dialog: two radio buttons switch between an empty-map panel and
// a random-map panel, both embedded in it; the random-map panel opens the
// dialog of the random map's kingdoms. The panels show their page models
// (NewMapModel.h); OK stores both panels and closes only when both took
// their data.
#pragma once

#include "compat/mfc/Dialog.h"
#include "mapeditor/app/ColorStatic.h"
#include "mapeditor/dialogs/NewMapModel.h"

#include <array>
#include <memory>

// The kingdom colours the swatches show: entry 0 neutral, 1 to 8 the
// kingdoms, each blue, green, red, 0.
using TKingdomColourTable = std::array<std::array<BYTE, 4>, 9>;
// The colour of one table entry as a colour value (red in the low byte).
mfc::COLORREF KingdomColour(const std::array<BYTE, 4>& entry);

class CEmptyMapDlg : public mfc::CDialog {
public:
    static constexpr UINT IDD = 138;
    explicit CEmptyMapDlg(CEmptyMapModel& model) : CDialog(IDD), m_model(model) {}

    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    // Takes the lists and check boxes into the model; false when refused.
    bool Store();
    void OnOK() override { Store(); }
    void OnCancel() override {}
    void OnTerrainSetChanged();

    mfc::CComboBox m_sizes;
    mfc::CComboBox m_terrainSets;
    mfc::CComboBox m_startTerrains;

private:
    void FillStartTerrains(int set, int select);
    CEmptyMapModel& m_model;
};

class CRandomMapDlg : public mfc::CDialog {
public:
    static constexpr UINT IDD = 221;
    CRandomMapDlg(CRandomMapModel& model, const TKingdomColourTable& colours)
        : CDialog(IDD), m_model(model), m_colours(colours) {}

    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    bool Store();
    void OnOK() override { Store(); }
    void OnCancel() override {}
    void OnSizeChanged();
    void OnTypeChanged();
    void OnKingdomsChanged();
    void OnKingdomsButton();

    mfc::CComboBox m_types;
    mfc::CSpinButtonCtrl m_kingdoms;
    mfc::CComboBox m_sizes;
    mfc::CComboBox m_terrainSets;

private:
    void FillTypes();
    CRandomMapModel& m_model;
    const TKingdomColourTable& m_colours;
};

class CNewMapDlg : public mfc::CDialog {
public:
    static constexpr UINT IDD = 222;
    CNewMapDlg(const TTerrainCatalogue& catalogue, const TKingdomColourTable& colours,
               mfc::CWnd* parent = nullptr);

    // Fills both panels and the kind from the stored settings, and writes
    // them back.
    void Load(const TNewMapSettings& settings);
    void Store(TNewMapSettings& settings) const;

    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    void OnEmptyMap();
    void OnRandomMap();

    int mapKind = 0; // 0 empty map, 1 random map
    CEmptyMapModel emptyModel;
    CRandomMapModel randomModel;
    CEmptyMapDlg emptyMap;
    CRandomMapDlg randomMap;

private:
    void ShowKind();
};

class CRndMapKingdomsDlg : public mfc::CDialog {
public:
    static constexpr UINT IDD = 312;
    CRndMapKingdomsDlg(const TKingdomColourTable& colours, mfc::CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void OnOK() override;

    CRndMapKingdomsModel model;
    std::array<mfc::CComboBox, kNewMapKingdoms> m_races;
    std::array<CColorStatic, kNewMapKingdoms> m_swatches;

private:
    const TKingdomColourTable& m_colours;
    // Name edits and check boxes exchange through these.
    std::array<mfc::CString, kNewMapKingdoms> m_firstNames;
    std::array<mfc::CString, kNewMapKingdoms> m_secondNames;
    std::array<int, kNewMapKingdoms> m_enabled{};
};

// The controls of each kingdom row of the random map's kingdoms dialog.
struct TRndKingdomControls {
    int enabled;
    int firstName;
    int secondName;
    int race;
    int colour;
};
extern const TRndKingdomControls kRndKingdomControls[kNewMapKingdoms];

// The program's new-map dialog over the stored settings: the settings change
// only on OK. False when the user cancels.
bool RunNewMapDialog(TNewMapSettings& settings, const TKingdomColourTable& colours, mfc::CWnd* parent);
