/*
 * Runs the main window of the map editor: it owns the map view, the tool bars, the status bar and
 * the palette, and opens the dialogs that edit the current map. The constructor registers command
 * and update handlers while no window exists yet; Create then builds the windows and restores the
 * saved layout, and AttachDocument points them at a map. Update handlers read the shared edit
 * state whenever they run, so a tool changes that state and need not know the buttons. Closing
 * runs through WindowProc, which shuts the modeless editors, asks about unsaved work, closes the
 * document and destroys the window; PostNcDestroy finally deletes the frame.
 */
#include "mapeditor/app/MainFrame.h"

#include "compat/mfc/ProgramMain.h"
#include "compat/mfc/Providers.h"
#include "mapeditor/app/FileConstants.h"
#include "mapeditor/app/QuorEditApp.h"
#include "mapeditor/app/SplashWnd.h"
#include "gamedata/defs/AIScripts.h"
#include "gamedata/defs/SmallTables.h"
#include "mapeditor/dialogs/KingdomsDlg.h"
#include "mapeditor/dialogs/MapPropertiesDlg.h"
#include "mapeditor/dialogs/MapTexts.h"
#include "mapeditor/dialogs/MediaDialogs.h"
#include "mapeditor/app/MiniMap.h"
#include "mapeditor/app/ObjectListWnd.h"
#include "mapeditor/dialogs/RulesDlg.h"
#include "mapeditor/dialogs/ConversationsDlg.h"
#include "mapeditor/dialogs/CustomSoundsDlg.h"
#include "mapeditor/model/ObjectDocument.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/resources/MapEditorResourceIds.h"
#include "mapeditor/tools/EditState.h"
#include "mapeditor/tools/QuorTool.h"
#include "mapeditor/tools/Selection.h"
#include "gamedata/ExportedSound.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The frame of the program while it has a window.
CMainFrame* g_currentFrame = nullptr;

// The status bar's panes: messages, the current player, the cursor's tile.
const UINT kIndicators[] = {0, ID_PANE_PLAYER, ID_PANE_CURSOR};

// Bar styles added to every bar: tool tips, prompts while the mouse is on a
// button, and a size that follows the docking.
constexpr DWORD kBarExtraStyles = mfc::CBRS_TOOLTIPS | mfc::CBRS_FLYBY | mfc::CBRS_SIZE_DYNAMIC;
// A visible child bar aligned at the top.
constexpr DWORD kTopBarStyle = 0x50002800;
constexpr DWORD kStatusBarStyle = 0x50008200;

// ShowToolBars and the brush buttons' update handlers both use this test, so the brush bar shows
// for the same tools that enable its sized buttons.
bool IsBrushTool(WORD tool) {
    return tool == TOOL_TERRAIN || tool == TOOL_TREES || tool == TOOL_ERASE_PATCH;
}

// The button pictures of the kingdom and brush bars, drawn here: a square
// in each player's colour (a crossed white one for no owner), and a square
// of each brush's size.
void RegisterBarIcons(const std::array<TPlayerColour, 9>& colours) {
    constexpr int kSize = 16;
    constexpr std::uint32_t kBlack = 0xFF000000u;
    constexpr std::uint32_t kClear = 0x00000000u;
    constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
    // Leaves the outermost pixels clear and draws a black edge at 1 and 14 on both axes, with the
    // fill inside.
    const auto square = [&](std::uint32_t fill, bool cross) {
        std::vector<std::uint32_t> pixels(static_cast<size_t>(kSize * kSize), kClear);
        for (int y = 1; y < kSize - 1; ++y) {
            for (int x = 1; x < kSize - 1; ++x) {
                const bool edge = x == 1 || y == 1 || x == kSize - 2 || y == kSize - 2;
                // The two diagonals of the cross: in row 4, for example, columns 4 and 11 turn
                // black.
                const bool mark = cross && (x == y || x == kSize - 1 - y);
                pixels[static_cast<size_t>(y * kSize + x)] = edge || mark ? kBlack : fill;
            }
        }
        return pixels;
    };
    // Player colours are stored blue first and red last, while the icon wants alpha, red, green,
    // blue from the top byte down. The bytes {10, 20, 30} become 0xFF1E140A.
    const auto argb = [](const TPlayerColour& c) {
        return 0xFF000000u | (std::uint32_t{c[2]} << 16) | (std::uint32_t{c[1]} << 8) | std::uint32_t{c[0]};
    };
    // Players 1 to 8 take colour entries 1 to 8 and need consecutive command ids. Entry 0 is left
    // for the ninth button below.
    for (int player = 1; player <= 8; ++player)
        mfc::RegisterIcon(ID_PLAYER_1 + static_cast<UINT>(player - 1), kSize, kSize,
                          square(argb(colours[static_cast<size_t>(player)]), false));
    mfc::RegisterIcon(ID_PLAYER_9, kSize, kSize, square(argb(colours[0]), false));
    mfc::RegisterIcon(ID_PLAYER_10, kSize, kSize, square(kWhite, true));
    for (const auto& [id, size] :
         {std::pair{ID_BRUSH_0, 0}, std::pair{ID_BRUSH_1, 1}, std::pair{ID_BRUSH_3, 3},
          std::pair{ID_BRUSH_5, 5}, std::pair{ID_BRUSH_7, 7}, std::pair{ID_BRUSH_9, 9}}) {
        std::vector<std::uint32_t> pixels(static_cast<size_t>(kSize * kSize), kClear);
        // Size 0 paints one corner: a dot; the others a square of 1 to 9
        // cells of 1.5 pixels.
        const int half = size == 0 ? 1 : (size * 3 + 3) / 4;
        // The square is centred on the 16-pixel icon. Brush 5 gives half = 18 / 4 = 4, so pixels 4
        // to 11 are filled; brush 9 gives 7, so pixels 1 to 14, which still fits inside the array.
        for (int y = 8 - half; y < 8 + half; ++y)
            for (int x = 8 - half; x < 8 + half; ++x)
                pixels[static_cast<size_t>(y * kSize + x)] = kBlack;
        mfc::RegisterIcon(id, kSize, kSize, pixels);
    }
}

} // namespace

// Null until Create has built the view and the bars, and null again once the window is being
// destroyed, so a caller must test the result.
CMainFrame* CMainFrame::Current() {
    return g_currentFrame;
}

// The handlers capture this frame and look up the document, bars and dialogs only when they run,
// because none of the windows exist during construction.
CMainFrame::CMainFrame(CQuorEditApp& app) : m_app(app) {
    OnCommandEntry(ID_FILE_SAVE, [this] { OnFileSave(); });
    OnCommandEntry(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    OnCommandEntry(ID_EXPORT_TEXTS, [this] { OnExportTexts(); });
    OnCommandEntry(ID_IMPORT_TEXTS, [this] { OnImportTexts(); });
    OnCommandEntry(ID_MAP_PROPERTIES, [this] {
        if (CQuorEditDoc* doc = Doc(); doc != nullptr && doc->GetGameMap() != nullptr)
            RunMapProperties(*doc, this);
    });
    OnCommandEntry(ID_MAP_OPTION_310, [this] {
        if (CQuorEditDoc* doc = Doc())
            doc->ToggleOption310();
    });
    OnCommandEntry(ID_MAP_OPTION_311, [this] {
        if (CQuorEditDoc* doc = Doc())
            doc->ToggleOption311();
    });
    OnCommandEntry(ID_KINGDOMS, [this] { OnKingdoms(); });
    OnCommandEntry(ID_MAP_IMAGES, [this] { OnMapMedia(MEDIA_IMAGES); });
    OnCommandEntry(ID_MAP_SOUNDS, [this] { OnMapMedia(MEDIA_SOUNDS); });
    OnCommandEntry(ID_MAP_MIDIS, [this] { OnMapMedia(MEDIA_MIDI); });
    OnCommandEntry(ID_MAP_SONGS, [this] { OnSongs(); });
    OnCommandEntry(ID_RULES, [this] { OnRules(); });
    OnCommandEntry(ID_CUSTOM_SOUNDS_DIALOG, [this] { OnCustomSoundsDlg(); });
    OnCommandEntry(ID_CONVERSATIONS_DIALOG, [this] { OnConversationsDlg(); });
    // The entry stays enabled while the dialog exists, so that choosing it can bring the dialog
    // forward; otherwise it needs an open map. The check mark shows visibility, not mere
    // existence.
    OnUpdateEntry(ID_RULES, [this](mfc::CCmdUI* ui) {
        ui->Enable(m_rulesDlg != nullptr || (Doc() != nullptr && Doc()->GetGameMap() != nullptr));
        ui->SetCheck(m_rulesDlg != nullptr && m_rulesDlg->IsWindowVisible() ? 1 : 0);
    });
    for (const UINT id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_EXPORT_TEXTS, ID_IMPORT_TEXTS, ID_MAP_PROPERTIES,
                          ID_KINGDOMS, ID_MAP_IMAGES, ID_MAP_SOUNDS, ID_MAP_MIDIS, ID_MAP_SONGS})
        OnUpdateEntry(
            id, [this](mfc::CCmdUI* ui) { ui->Enable(Doc() != nullptr && Doc()->GetGameMap() != nullptr); });
    // Exit posts a close message instead of destroying the window itself, so it takes the same
    // path as the window's close button, including the question about unsaved changes, and the
    // command handler has returned by then.
    OnCommandEntry(mfc::ID_APP_EXIT, [this] { PostMessage(mfc::WM_CLOSE); });
    // The status bar's player and cursor panes are always enabled.
    for (const UINT id : {ID_PANE_PLAYER, ID_PANE_CURSOR})
        OnUpdateEntry(id, [](mfc::CCmdUI* ui) { ui->Enable(TRUE); });
    OnMessageEntry(WM_STATUS_PANE, [this](WPARAM pane, LPARAM value) { return OnStatusPane(pane, value); });
    OnMessageEntry(mfc::WM_ACTIVATEAPP, [this](WPARAM active, LPARAM) {
        OnActivateApp(active != 0);
        return LRESULT{0};
    });
    // Current must stop handing out this frame as soon as its window goes, which is before the
    // object itself is deleted. The comparison keeps one frame from clearing another's entry.
    OnMessageEntry(mfc::WM_DESTROY, [this](WPARAM, LPARAM) {
        if (g_currentFrame == this)
            g_currentFrame = nullptr;
        return LRESULT{0};
    });
    // The bars.
    OnCommandEntry(ID_VIEW_TOOLBAR,
                   [this] { ShowControlBar(&m_wndToolBar, m_wndToolBar.IsVisible() ? FALSE : TRUE, FALSE); });
    OnCommandEntry(ID_VIEW_STATUS_BAR, [this] {
        ShowControlBar(&m_wndStatusBar, m_wndStatusBar.IsVisible() ? FALSE : TRUE, FALSE);
    });
    OnCommandEntry(ID_VIEW_PALETTE,
                   [this] { ShowControlBar(&m_wndPalette, m_wndPalette.IsVisible() ? FALSE : TRUE, FALSE); });
    // The command ids of the tabs are consecutive, so the distance from the first id is the tab
    // index, starting at 0.
    OnCommandRangeEntry(ID_PALETTE_TAB_FIRST, ID_PALETTE_TAB_LAST,
                        [this](UINT id) { OnPaletteTab(static_cast<int>(id - ID_PALETTE_TAB_FIRST)); });
    RegisterMiniMapCommands();
    RegisterObjectListCommands();
    RegisterUpdateHandlers();
}

// An editor still open holds a callback that captures this frame, so it must close before the
// frame's members go. After a normal close the pointers are already null and these calls do
// nothing.
CMainFrame::~CMainFrame() {
    CloseRulesDlg();
    CloseCustomSoundsDlg();
    CloseConversationsDlg();
    if (g_currentFrame == this)
        g_currentFrame = nullptr;
}

void CMainFrame::RegisterUpdateHandlers() {
    // The inner handler refers to the bar member itself, which lives as long as the frame, so it
    // may be used long after this helper has returned.
    const auto bar = [this](UINT id, mfc::CControlBar& which) {
        OnUpdateEntry(id, [&which](mfc::CCmdUI* ui) {
            ui->Enable(TRUE);
            ui->SetCheck(which.IsVisible() ? 1 : 0);
        });
    };
    bar(ID_VIEW_TOOLBAR, m_wndToolBar);
    bar(ID_VIEW_STATUS_BAR, m_wndStatusBar);
    bar(ID_VIEW_PALETTE, m_wndPalette);
    // The handlers keep the address of the pointer member, not its present value: both dialogs are
    // closed now and come and go later.
    for (mfc::CWnd** dialog : {&m_pCustomSoundsDlg, &m_pConversationsDlg}) {
        const UINT id = dialog == &m_pCustomSoundsDlg ? ID_CUSTOM_SOUNDS_DIALOG : ID_CONVERSATIONS_DIALOG;
        OnUpdateEntry(id, [this, dialog](mfc::CCmdUI* ui) {
            ui->Enable(*dialog != nullptr || (Doc() != nullptr && Doc()->GetGameMap() != nullptr));
            ui->SetCheck(*dialog != nullptr && (*dialog)->IsWindowVisible() ? 1 : 0);
        });
    }
    // The tools.
    OnUpdateEntry(ID_TOOL_SELECT, [](mfc::CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetRadio(EditState().currentToolId == TOOL_SELECT);
    });
    OnUpdateEntry(ID_TOOL_START_LOCATION, [](mfc::CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetRadio(EditState().currentToolId == TOOL_START_LOCATION);
    });
    // Size 0 exists for the terrain tool alone, so this button has its own handler, apart from the
    // sizes that trees and patch erasing share.
    OnUpdateEntry(ID_BRUSH_0, [](mfc::CCmdUI* ui) {
        const TEditState& state = EditState();
        ui->Enable(state.currentToolId == TOOL_TERRAIN);
        ui->SetRadio(state.terrainBrushSize == 0);
    });
    for (const auto& [id, size] :
         {std::pair{ID_BRUSH_1, 1}, std::pair{ID_BRUSH_3, 3}, std::pair{ID_BRUSH_5, 5},
          std::pair{ID_BRUSH_7, 7}, std::pair{ID_BRUSH_9, 9}}) {
        // The size is copied into a capture of its own, because a structured binding cannot be
        // captured portably under its own name and the loop variable ends before the handler runs.
        OnUpdateEntry(id, [size = size](mfc::CCmdUI* ui) {
            const TEditState& state = EditState();
            ui->Enable(IsBrushTool(state.currentToolId));
            // Each brush tool remembers its own size. The value -1 equals no button's size, so
            // under other tools none of these buttons appears pressed.
            int current = -1;
            if (state.currentToolId == TOOL_TERRAIN)
                current = state.terrainBrushSize;
            else if (state.currentToolId == TOOL_TREES)
                current = state.treeBrushSize;
            else if (state.currentToolId == TOOL_ERASE_PATCH)
                current = state.eraseBrushSize;
            ui->SetRadio(current == size);
        });
    }
    // Start locations belong to players 1 to 8, so the last two buttons pass false and are
    // disabled under that tool. With the select tool no player button appears pressed, whatever
    // the current player is.
    const auto player = [](mfc::CCmdUI* ui, int which, bool startToolAllowed) {
        const TEditState& state = EditState();
        ui->Enable(startToolAllowed || state.currentToolId != TOOL_START_LOCATION);
        ui->SetRadio(state.currentToolId != TOOL_SELECT && state.currentPlayer == which);
    };
    // Maps consecutive ids to player numbers: ID_PLAYER_1 + 2 gives player 3.
    OnUpdateRangeEntry(ID_PLAYER_1, ID_PLAYER_1 + 7, [player](mfc::CCmdUI* ui) {
        player(ui, static_cast<int>(ui->m_nID - ID_PLAYER_1) + 1, true);
    });
    OnUpdateEntry(ID_PLAYER_9, [player](mfc::CCmdUI* ui) { player(ui, 9, false); });
    OnUpdateEntry(ID_PLAYER_10, [player](mfc::CCmdUI* ui) { player(ui, kNoOwnerPlayer, false); });
    OnUpdateEntry(ID_TREE_ADD_MODE, [](mfc::CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetCheck(EditState().treeAddMode != 0 ? 1 : 0);
    });
    OnUpdateRangeEntry(ID_TREE_DENSITY_10, ID_TREE_DENSITY_100, [](mfc::CCmdUI* ui) {
        ui->Enable(TRUE);
        // The ids stand for steps of ten percent and must be consecutive: ID_TREE_DENSITY_10 + 3
        // gives (3 + 1) * 10 = 40.
        ui->SetRadio(EditState().treeDensity == static_cast<int>(ui->m_nID - ID_TREE_DENSITY_10 + 1) * 10);
    });
    // The palette's tabs.
    OnUpdateRangeEntry(ID_PALETTE_TAB_FIRST, ID_PALETTE_TAB_LAST, [this](mfc::CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetRadio(m_wndPalette.GetCurSel() == static_cast<int>(ui->m_nID - ID_PALETTE_TAB_FIRST));
    });
    // The selection's commands.
    for (const UINT id : {ID_OBJECT_PROPERTIES, static_cast<UINT>(ID_EDIT_DELETE)}) {
        OnUpdateEntry(id, [this](mfc::CCmdUI* ui) {
            bool any = false;
            FirstSelected(any);
            ui->Enable(any);
        });
    }
    // Stepping through frames is offered by the first selected object alone: it must be a unit,
    // and the rest of the selection is not examined.
    for (const UINT id : {static_cast<UINT>(ID_FRAME_NEXT), static_cast<UINT>(ID_FRAME_PREVIOUS)}) {
        OnUpdateEntry(id, [this](mfc::CCmdUI* ui) {
            bool any = false;
            const CVisualObj* first = FirstSelected(any);
            ui->Enable(any && first != nullptr && (first->flags & OBJFLAG_UNIT) != 0);
        });
    }
    // The map's media commands are on whenever a map is open; the two
    // picture options only while the map holds that picture.
    OnUpdateEntry(ID_MAP_OPTION_310, [this](mfc::CCmdUI* ui) {
        CQuorEditDoc* doc = Doc();
        ui->Enable(doc != nullptr && doc->m_hasMinimapImage);
        ui->SetCheck(doc != nullptr && doc->m_option310 ? 1 : 0);
    });
    OnUpdateEntry(ID_MAP_OPTION_311, [this](mfc::CCmdUI* ui) {
        CQuorEditDoc* doc = Doc();
        ui->Enable(doc != nullptr && doc->m_hasTitleImage);
        ui->SetCheck(doc != nullptr && doc->m_option311 ? 1 : 0);
    });
}

// Sets `any` whenever the select tool is active, a view exists and the selection is not empty. The
// tests run in this order so that the selection is known to exist before it is read; on failure
// `any` is false and the result is null.
CVisualObj* CMainFrame::FirstSelected(bool& any) const {
    any = false;
    if (EditState().currentToolId != TOOL_SELECT || GetActiveView() == nullptr || !m_wndView.selection ||
        m_wndView.selection->IsEmpty())
        return nullptr;
    any = true;
    return m_wndView.selection->selected.front();
}

// Asks the application each time instead of keeping a pointer, so the frame holds nothing stale
// after a document closes. The result may be null.
CQuorEditDoc* CMainFrame::Doc() const {
    return m_app.GetDocument();
}

// The order matters: the view and the bars are children of the frame, and the saved layout can
// only be applied to windows that exist. The first failure returns FALSE, before the sound timer
// is started.
BOOL CMainFrame::Create() {
    if (!LoadFrame(IDR_MAINFRAME))
        return FALSE;
    const mfc::RECT place{0, 0, 800, 600};
    if (!m_wndView.Create(nullptr, "", 0, place, this, AFX_IDW_PANE_FIRST))
        return FALSE;
    SetCentralWindow(&m_wndView);
    SetActiveView(&m_wndView);
    m_wndView.SetFrame(this);
    if (!CreateBars())
        return FALSE;
    // Set only once the view and the bars exist, so code that reaches the frame through Current
    // finds them built.
    g_currentFrame = this;
    if (!CreateMiniMap())
        return FALSE;
    CSplashWnd::ShowSplashScreen(this);
    // The sound output is fed every 10 ms.
    SetTimer(kSoundTimer, kSoundTimerMs);
    // The layout of the last run: the bars' sizes first, then their places.
    CSizingControlBar::LoadAllBarStates(kBarStateProfile);
    LoadBarState(kBarStateProfile);
    // The minimap's place is restored apart from the bars' layout, and only after CreateMiniMap
    // has succeeded above.
    LoadMiniMapPosition();
    m_wndPalette.ApplyRememberedSize();
    return TRUE;
}

// Creates each bar, then sets styles and titles, then docks. It stops with false at the first bar
// that cannot be created or loaded. The icons are registered first, ahead of the bars whose button
// ids they carry.
bool CMainFrame::CreateBars() {
    RegisterBarIcons(m_app.m_playerColours);
    if (!m_wndToolBar.CreateEx(this, mfc::TBSTYLE_FLAT, kTopBarStyle, mfc::AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return false;
    // The two tool-option bars start hidden: the current tool chooses.
    if (!m_wndKingdomBar.CreateEx(this, mfc::TBSTYLE_FLAT, kTopBarStyle & ~mfc::WS_VISIBLE, ID_KINGDOM_BAR) ||
        !m_wndKingdomBar.LoadToolBar(IDR_KINGDOM_BAR))
        return false;
    if (!m_wndBrushBar.CreateEx(this, mfc::TBSTYLE_FLAT, kTopBarStyle & ~mfc::WS_VISIBLE, ID_BRUSH_BAR) ||
        !m_wndBrushBar.LoadToolBar(IDR_BRUSH_BAR))
        return false;
    if (!m_wndStatusBar.Create(this, kStatusBarStyle, mfc::AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return false;
    if (!m_wndPalette.Create(EditorString(IDS_PALETTE_TITLE).c_str(), this, mfc::CSize(190, 190), TRUE,
                             ID_PALETTE_BAR, kTopBarStyle))
        return false;
    // The extra styles are combined with the present ones, so what creation set, such as the
    // alignment, is kept.
    for (mfc::CControlBar* bar : std::initializer_list<mfc::CControlBar*>{&m_wndToolBar, &m_wndKingdomBar,
                                                                          &m_wndBrushBar, &m_wndPalette})
        bar->SetBarStyle(bar->GetBarStyle() | kBarExtraStyles);
    m_wndToolBar.SetBarTitle(EditorString(IDS_MAIN_BAR_TITLE).c_str());
    m_wndKingdomBar.SetBarTitle(EditorString(IDS_KINGDOM_BAR_TITLE).c_str());
    m_wndBrushBar.SetBarTitle(EditorString(IDS_BRUSH_BAR_TITLE).c_str());
    m_wndToolBar.EnableDocking(mfc::CBRS_ALIGN_ANY);
    m_wndKingdomBar.EnableDocking(mfc::CBRS_ALIGN_ANY);
    m_wndBrushBar.EnableDocking(mfc::CBRS_ALIGN_ANY);
    // The palette docks at the left or right side only.
    m_wndPalette.EnableDocking(mfc::CBRS_ALIGN_LEFT | mfc::CBRS_ALIGN_RIGHT);
    // The frame must allow docking before the first DockControlBar call, since this is what gives
    // it the dock bars at its sides.
    EnableDocking(mfc::CBRS_ALIGN_ANY);
    // The option bars share the main tool bar's row, beside it.
    DockControlBar(&m_wndToolBar, mfc::AFX_IDW_DOCKBAR_TOP);
    DockControlBar(&m_wndBrushBar, mfc::AFX_IDW_DOCKBAR_TOP);
    DockControlBar(&m_wndKingdomBar, mfc::AFX_IDW_DOCKBAR_TOP);
    DockControlBar(&m_wndPalette, mfc::AFX_IDW_DOCKBAR_LEFT);
    return true;
}

// The layout has to be saved while the bars still exist, and under the same profile name that
// Create reads. Without a widget there is no layout to save.
BOOL CMainFrame::DestroyWindow() {
    if (GetWidget() != nullptr) {
        CSizingControlBar::SaveAllBarStates(kBarStateProfile);
        SaveBarState(kBarStateProfile);
    }
    KillTimer(kSoundTimer);
    return CFrameWnd::DestroyWindow();
}

// Only the sound timer is handled; any other timer id is ignored.
void CMainFrame::OnTimer(mfc::UINT_PTR id) {
    if (id == kSoundTimer)
        QuorSoundProcess();
}

// Chooses the option bar from the current tool, so it must be called again after the tool or the
// object to be placed changes. At most one of the two bars is shown.
void CMainFrame::ShowToolBars() {
    const TEditState& state = EditState();
    const WORD tool = state.currentToolId;
    bool brush = false;
    bool kingdom = false;
    if (IsBrushTool(tool)) {
        brush = true;
    } else if (tool == TOOL_CLIFF) {
        // Neither bar.
    } else if (tool == TOOL_SELECT || tool == TOOL_START_LOCATION || tool == TOOL_AREA) {
        kingdom = true;
    } else {
        // An object placement: the kingdom bar for objects that belong to a
        // player.
        const CVisualObj* obj = state.currentObject.get();
        // One of the two flags is enough. With no current object, or one that is neither unit nor
        // building, both option bars are hidden.
        kingdom = obj != nullptr && (obj->flags & (OBJFLAG_UNIT | OBJFLAG_BUILDING)) != 0;
    }
    ShowControlBar(&m_wndBrushBar, brush ? TRUE : FALSE, FALSE);
    ShowControlBar(&m_wndKingdomBar, kingdom ? TRUE : FALSE, FALSE);
}

// A tab chosen while the palette is hidden brings the palette back first, since the selection
// would otherwise not be seen.
void CMainFrame::OnPaletteTab(int tab) {
    if (!m_wndPalette.IsVisible())
        ShowControlBar(&m_wndPalette, TRUE, FALSE);
    m_wndPalette.SelectTab(tab);
}

// Other parts post this message rather than write to the status bar. The pane arrives as its
// command id and is translated to its position in kIndicators: 1 for the player, 2 for the cursor.
LRESULT CMainFrame::OnStatusPane(WPARAM pane, LPARAM value) {
    if (pane == ID_PANE_PLAYER) {
        const int player = EditState().currentPlayer;
        std::string text;
        // Players 1 to 8 take their name from the document; without a document, or for an unknown
        // number, the text stays empty and clears the pane.
        if (player >= 1 && player <= 8) {
            if (const CQuorEditDoc* doc = Doc())
                text = doc->GetPlayerRecordName(player);
        } else if (player == 9) {
            text = EditorString(IDS_PLAYER_NEUTRAL);
        } else if (player == kNoOwnerPlayer) {
            text = EditorString(IDS_PLAYER_NO_OWNER);
        }
        m_wndStatusBar.SetPaneText(1, text.c_str(), TRUE);
    } else if (pane == ID_PANE_CURSOR) {
        // The tile is packed into one value, column in the low 16 bits and row in the high 16
        // bits: 0x00050003 shows as (3, 5).
        const auto column = static_cast<int>(mfc::LOWORD(static_cast<std::uintptr_t>(value)));
        const auto row = static_cast<int>(mfc::HIWORD(static_cast<std::uintptr_t>(value)));
        const std::string text =
            EditorString(IDS_CURSOR_TILE) + " (" + std::to_string(column) + ", " + std::to_string(row) + ")";
        m_wndStatusBar.SetPaneText(2, text.c_str(), TRUE);
    }
    return 0;
}

void CMainFrame::OnActivateApp(bool active) {
    // A drag in the minimap ends when the program loses the mouse.
    if (!active && m_pMiniMap != nullptr && m_pMiniMap->IsWindowVisible())
        m_pMiniMap->MiniMap().SendMessage(mfc::WM_LBUTTONUP);
    // With sound switched off in the application, the output is neither started nor stopped here,
    // and the play buttons keep their state.
    if (m_app.m_soundOn == 0)
        return;
    if (active) {
        // A result of 0 means the output started. Since each deactivation ends it, each activation
        // starts it anew and may fail; the flag records the outcome for the play buttons.
        m_soundRunning = QuorInitSounds() == 0;
    } else {
        QuorDoneSounds();
        m_soundRunning = false;
    }
    // The play buttons of the open editors follow the sound output.
    MediaPlayback().soundOn = true;
    MediaPlayback().soundOutput = m_soundRunning;
    RefreshSoundState();
}

// The two editors are kept as plain window pointers, so the cast finds their real type. A cast of
// null yields null, which skips an editor that is not open.
void CMainFrame::RefreshSoundState() {
    if (m_rulesDlg != nullptr)
        m_rulesDlg->RefreshSoundButtons();
    if (auto* sounds = dynamic_cast<CCustomSoundsDlg*>(m_pCustomSoundsDlg))
        sounds->RefreshSoundPage();
    if (auto* conversations = dynamic_cast<CConversationsDlg*>(m_pConversationsDlg))
        conversations->UpdateIconSoundButtons();
}

// The type is 1 for images, 2 for sounds and 3 for MIDI, as OnMapMedia passes it. The rules dialog
// is told of each type, the conversations of 1 and 2, the custom sounds of 2 alone.
void CMainFrame::RefreshMediaLists(int type) {
    if (m_rulesDlg != nullptr)
        m_rulesDlg->RefreshMediaPage(type);
    // A phrase shows an icon and a sound.
    if (auto* conversations = dynamic_cast<CConversationsDlg*>(m_pConversationsDlg);
        conversations && type != 3)
        conversations->RefreshIconSoundPage();
    if (auto* sounds = dynamic_cast<CCustomSoundsDlg*>(m_pCustomSoundsDlg); sounds && type == 2)
        sounds->RefreshSoundPage();
}

BOOL CMainFrame::OnSetCursor(mfc::CWnd* wnd, UINT hitTest, UINT message) {
    // Over any window but the map view, what follows the mouse in the view
    // is put away.
    if (wnd != &m_wndView && m_wndView.GetSafeHwnd() != nullptr)
        m_wndView.PutAwayCursorFollowers();
    return CFrameWnd::OnSetCursor(wnd, hitTest, message);
}

namespace {

// Closes a modeless editor of the map as its cancel does. A refused pending
// name keeps it open; the map goes all the same, so it goes too, without the
// name.
template <class T> void CloseModelessEditor(mfc::CWnd*& slot) {
    if (slot != nullptr)
        slot->SendMessage(mfc::WM_CLOSE);
    // The slot is a reference and is read again here: if the close message already led to its
    // being cleared, the cast gives null and the dialog is not closed twice.
    if (auto* dialog = dynamic_cast<T*>(slot))
        dialog->Close();
    slot = nullptr;
}

// Brings the open modeless editor forward, or opens one over the document;
// `slot` keeps it while it is open.
template <class T>
void OpenModelessEditor(CMainFrame* frame, CQuorEditDoc* doc, mfc::CWnd*& slot,
                        std::function<void()> closed) {
    // At most one editor of each kind is open, so a second request shows the existing one and
    // leaves its unsaved entries alone.
    if (slot != nullptr) {
        slot->ShowWindow(mfc::SW_SHOW);
        slot->SetFocus();
        return;
    }
    if (doc == nullptr || doc->GetGameMap() == nullptr)
        return;
    auto* dialog = new T(*doc, frame);
    // The callback is in place before the window is created, so a close is reported from the first
    // moment the dialog can be used.
    dialog->onClosed = std::move(closed);
    if (!dialog->CreateModeless()) {
        // A dialog that never opened must not report a close while it is deleted, so the callback
        // is removed first. The slot is still null at this point and needs no repair.
        dialog->onClosed = nullptr;
        delete dialog;
        return;
    }
    slot = dialog;
}

} // namespace

void CMainFrame::CloseCustomSoundsDlg() {
    CloseModelessEditor<CCustomSoundsDlg>(m_pCustomSoundsDlg);
}

void CMainFrame::CloseConversationsDlg() {
    CloseModelessEditor<CConversationsDlg>(m_pConversationsDlg);
}

void CMainFrame::OnCustomSoundsDlg() {
    OpenModelessEditor<CCustomSoundsDlg>(this, Doc(), m_pCustomSoundsDlg,
                                         [this] { OnCustomSoundsDlgClosed(); });
}

void CMainFrame::OnConversationsDlg() {
    OpenModelessEditor<CConversationsDlg>(this, Doc(), m_pConversationsDlg,
                                          [this] { OnConversationsDlgClosed(); });
}

// The list is only hidden, not destroyed, so it can be shown again.
void CMainFrame::HideObjectList() {
    if (m_pObjectList != nullptr)
        m_pObjectList->ShowWindow(mfc::SW_HIDE);
}

// Connects a newly opened or created map to the windows. The view needs the document before its
// initial update, and the select tool is chosen before ShowToolBars, which reads the current tool.
void CMainFrame::AttachDocument(CQuorEditDoc& doc) {
    m_wndView.SetFrame(this);
    m_wndView.SetDocument(&doc);
    m_wndView.OnInitialUpdate();
    RebuildMiniMap(doc);
    if (CObjectListDlg* list = GetObjectListDlg())
        list->Refresh();
    // Every map starts with the select tool.
    m_wndView.SendCommand(ID_TOOL_SELECT);
    // A new map starts the rules dialog's lists at their first entries.
    RememberedRulesChoices() = TRulesChoices{};
    // A new map starts the media dialogs at their first entries and knows
    // whether it brings its own pictures.
    ResetMediaSelections();
    RecomputeMapPictures(doc);
    // The first tab of the palette follows the map's terrain set.
    if (m_wndPalette.GetSafeHwnd() != nullptr)
        m_wndPalette.BuildTerrainTab();
    ShowToolBars();
    // Posted, so the player's name is written after this method has finished, when the new
    // document is in place.
    PostMessage(WM_STATUS_PANE, ID_PANE_PLAYER);
    m_wndView.SetFocus();
    UpdateTitle();
    m_wndView.Invalidate();
}

// A map without a title is shown under the untitled text, so the window title never begins with a
// bare dash.
void CMainFrame::UpdateTitle() {
    const CQuorEditDoc* doc = Doc();
    std::string title = doc != nullptr ? doc->GetTitle() : std::string();
    if (title.empty())
        title = EditorString(IDS_UNTITLED_MAP);
    SetWindowText((title + " - " + EditorString(IDR_MAINFRAME)).c_str());
}

void CMainFrame::ReportSaveFailure(const std::string& path) {
    std::string text = EditorString(IDS_SAVE_FAILED) + "\n" + path;
    if (CQuorEditDoc* doc = Doc(); doc != nullptr && !doc->GetLastError().empty())
        text += "\n" + doc->GetLastError();
    mfc::AfxMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
}

// A save can return false without leaving an error text; then no message appears. The title is
// rebuilt in either case, since saving may have changed the map's name.
void CMainFrame::OnFileSave() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr)
        return;
    if (!doc->OnFileSave() && !doc->GetLastError().empty())
        ReportSaveFailure(doc->GetLastSaveTarget());
    UpdateTitle();
}

void CMainFrame::OnFileSaveAs() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr)
        return;
    if (!doc->OnFileSaveAs() && !doc->GetLastError().empty())
        ReportSaveFailure(doc->GetLastSaveTarget());
    UpdateTitle();
}

// Returns true when the caller may go on: nothing was changed, the user declined to save, or the
// save succeeded. Cancel and a save that did not happen both return false, which stops the closing
// and keeps the edits.
bool CMainFrame::SaveModified() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr || !doc->IsModified())
        return true;
    std::string name = doc->GetTitle();
    if (name.empty())
        name = EditorString(IDS_UNTITLED_MAP);
    const std::string question = EditorString(IDS_SAVE_QUESTION) + " " + name + "?";
    const int answer = mfc::AfxMessageBox(question.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer != IDYES)
        return true;
    const bool saved = doc->OnFileSave();
    if (!saved && !doc->GetLastError().empty())
        ReportSaveFailure(doc->GetLastSaveTarget());
    UpdateTitle();
    return saved;
}

// Asks for the map texts file to write (open FALSE) or to read (open TRUE),
// starting at `path`; false when the user cancels.
bool CMainFrame::AskTextsFile(BOOL open, const std::string& path, std::string& chosen) {
    // The filter is a label and a pattern, each ended by a zero character, with one more zero to
    // end the list. The zeros are appended singly because a C string would stop at the first.
    std::string filter = EditorString(IDS_ALL_FILES);
    filter += '\0';
    filter += "*.*";
    filter += '\0';
    filter += '\0';
    char file[260] = {};
    // copy writes no terminator, so the cleared array and the one byte held back provide it. A
    // suggestion longer than 259 characters is cut.
    path.copy(file, sizeof file - 1);
    const DWORD flags = mfc::OFN_HIDEREADONLY | (open ? mfc::OFN_FILEMUSTEXIST : mfc::OFN_OVERWRITEPROMPT);
    mfc::CFileDialog dialog(open, "txt", nullptr, flags, nullptr, this);
    dialog.m_ofn.lpstrFilter = filter.c_str();
    dialog.m_ofn.lpstrFile = file;
    dialog.m_ofn.nMaxFile = sizeof file;
    // The dialog keeps only a pointer to the text, so the string needs a name and must live until
    // DoModal returns, as the filter and the file buffer do.
    const std::string title = EditorString(IDS_MAP_TEXTS);
    dialog.m_ofn.lpstrTitle = title.c_str();
    if (dialog.DoModal() != IDOK)
        return false;
    chosen = dialog.GetPathName().Str();
    return true;
}

void CMainFrame::OnExportTexts() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr)
        return;
    // A saved map suggests its own path. An unsaved one suggests the current folder with the map's
    // title, or with "map" if that is empty too. The extension then becomes .txt.
    std::string path =
        doc->GetPathName().empty()
            ? (fs::current_path() / (doc->GetTitle().empty() ? "map" : doc->GetTitle())).string()
            : doc->GetPathName();
    path = ReplaceFileExtension(path, kTextExtension);
    std::string chosen;
    if (!AskTextsFile(FALSE, path, chosen))
        return;
    std::string error;
    if (!ExportMapTexts(*doc, chosen, &error))
        mfc::AfxMessageBox((EditorString(IDS_TEXTS_FAILED) + "\n" + error).c_str(), MB_OK | MB_ICONWARNING);
}

void CMainFrame::OnImportTexts() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr)
        return;
    std::string path =
        doc->GetPathName().empty() ? std::string() : ReplaceFileExtension(doc->GetPathName(), kTextExtension);
    std::string chosen;
    if (!AskTextsFile(TRUE, path, chosen))
        return;
    std::string error;
    if (!ImportMapTexts(*doc, chosen, &error))
        mfc::AfxMessageBox((EditorString(IDS_TEXTS_FAILED) + "\n" + error).c_str(), MB_OK | MB_ICONWARNING);
    // The views and the title are refreshed whether or not the import reported an error.
    doc->UpdateAllViews(HINT_ALL, nullptr);
    UpdateTitle();
}

// The dialog works on a model loaded from the document, and only OK stores it back, so Cancel
// leaves the map as it was.
void CMainFrame::OnKingdoms() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr || doc->GetGameMap() == nullptr)
        return;
    // The script table is loaded for this dialog alone. The model receives a pointer to it, so it
    // must stay loaded until the dialog has ended; both OK and Cancel reach the matching free call
    // at the end.
    QuorLoadAIScriptsInfo();
    CKingdomsModel model;
    model.SetScripts(g_pAIScriptInfo, g_dwAIScriptInfoCount);
    model.Load(*doc);
    TResourceData levels{};
    LoadResourceData(&levels);
    // The application's definition lists by civilisation.
    TKingdomDefinitionLists defs;
    // Only the pointers are copied, to lists of const definitions: the dialog reads the
    // application's own definitions and must not outlive them.
    const auto copy = [](const std::vector<TObjectDef*>& from, std::vector<const TObjectDef*>& to) {
        to.assign(from.begin(), from.end());
    };
    // The four lists of units, and likewise those of buildings, follow one another in the
    // application's table, so the index is simply added to the first: i = 2 takes the third list
    // of each.
    for (int i = 0; i < 4; ++i) {
        copy(m_app.m_definitionLists[DEFLIST_UNITS_A + i], defs.units[i]);
        copy(m_app.m_definitionLists[DEFLIST_BUILDINGS_A + i], defs.buildings[i]);
    }
    copy(m_app.m_definitionLists[DEFLIST_UPGRADES], defs.upgrades);
    copy(m_app.m_definitionLists[DEFLIST_RESEARCHES], defs.researches);
    TKingdomColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const TPlayerColour& c = m_app.m_playerColours[i];
        // The stored order is blue, green, red, hence the reversed indices: the bytes {10, 20, 30}
        // become RGB(30, 20, 10).
        colours[i] = mfc::RGB(c[2], c[1], c[0]);
    }
    CKingdomsDlg dialog(model, defs, colours, levels, this);
    if (dialog.DoModal() == IDOK) {
        model.Store(*doc);
        // WindowProc answers this by refreshing the names in an open rules dialog. Posting lets
        // this handler finish first, with the model already stored.
        PostMessage(WM_KINGDOMS_CHANGED);
        PostMessage(WM_STATUS_PANE, ID_PANE_PLAYER);
        UpdateTitle();
    }
    QuorFreeAIScriptInfo();
}

void CMainFrame::OnMapMedia(int kind) {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr || doc->GetGameMap() == nullptr)
        return;
    // The application's sound and music settings are copied just before the dialog opens, so its
    // playback follows their present values.
    MediaPlayback().soundOn = m_app.m_soundOn != 0;
    MediaPlayback().musicOn = m_app.m_musicOn != 0;
    CSelectMediaDlg dialog(kind, doc, FALSE, this);
    // The result is not consulted: the open editors' lists are refreshed however the dialog ends.
    dialog.DoModal();
    // Files imported into the map, or taken out of it (which leaves the
    // phrases and sounds that used them), show in the open editors.
    RefreshMediaLists(kind == MEDIA_IMAGES ? 1 : kind == MEDIA_SOUNDS ? 2 : 3);
    UpdateTitle();
}

void CMainFrame::OnSongs() {
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr || doc->GetGameMap() == nullptr)
        return;
    MediaPlayback().musicOn = m_app.m_musicOn != 0;
    CMidiListDlg dialog(doc, doc->m_songs, this);
    if (dialog.DoModal() == IDOK) {
        // The edited list replaces the document's only on OK. The modified flag is set with it, so
        // closing the map will ask about saving.
        doc->m_songs = dialog.m_result;
        doc->SetModifiedFlag();
    }
    UpdateTitle();
}

// Sees each message before the base class does. Only a message swallowed by the splash, a close
// and a session end are answered here; the others go on to the base class even when some work was
// done for them.
LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A key or button pressed while the splash shows only hides it.
    if (CSplashWnd::PreTranslateAppMessage(message))
        return 0;
    if (message == mfc::WM_CLOSE) {
        // The rules dialog hands its pending edits to the map first, so that
        // the question to save knows of them.
        CloseRulesDlg();
        CloseCustomSoundsDlg();
        CloseConversationsDlg();
        // Returning 0 keeps the window and the map open after Cancel or an unsuccessful save,
        // though the modeless editors have been closed by then.
        if (!SaveModified())
            return 0;
        if (CQuorEditDoc* doc = Doc())
            doc->OnCloseDocument();
        CSplashWnd::HideSplashScreen();
        // Destroying the window leads to PostNcDestroy, which deletes this frame, so no member may
        // be used after this call.
        DestroyWindow();
        return 0;
    }
    if (message == WM_KINGDOMS_CHANGED && m_rulesDlg != nullptr)
        m_rulesDlg->RefreshKingdomNames();
    // The system asks whether the session may end: 1 agrees, 0 refuses, as when the user cancels
    // the question about saving.
    if (message == mfc::WM_QUERYENDSESSION)
        return SaveModified() ? 1 : 0;
    // The minimap and the object list are destroyed while the frame is still intact, before the
    // base class handles the message.
    if (message == mfc::WM_DESTROY) {
        DestroyMiniMap();
        DestroyObjectList();
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

void CMainFrame::OnRules() {
    if (m_rulesDlg != nullptr) {
        m_rulesDlg->ShowWindow(mfc::SW_SHOW);
        m_rulesDlg->SetFocus();
        return;
    }
    CQuorEditDoc* doc = Doc();
    if (doc == nullptr || doc->GetGameMap() == nullptr)
        return;
    auto* dialog = new CRulesDlg(*doc, this);
    // The dialog can close by itself, so it clears the frame's pointer; otherwise the next request
    // would use a dialog that is gone.
    dialog->onClosed = [this] { m_rulesDlg = nullptr; };
    if (!dialog->CreateModeless()) {
        dialog->onClosed = nullptr;
        delete dialog;
        return;
    }
    m_rulesDlg = dialog;
}

void CMainFrame::CloseRulesDlg() {
    if (m_rulesDlg == nullptr)
        return;
    // Cancelling may clear the member through onClosed, and the dialog may then be gone. The copy
    // is therefore only compared at first, and used again only if the member still holds it, which
    // shows the dialog stayed open.
    CRulesDlg* dialog = m_rulesDlg;
    dialog->OnCancel();
    // A refused pending name keeps the dialog open; the map goes all the
    // same, so the dialog goes too, without the name.
    if (m_rulesDlg == dialog)
        dialog->Close();
    m_rulesDlg = nullptr;
}

// The last call in the window's life. It ends the message loop only if this was the main window,
// and clears the application's pointer before the object goes. The frame must have been created
// with new, since it deletes itself here.
void CMainFrame::PostNcDestroy() {
    if (m_app.m_pMainWnd == this) {
        m_app.m_pMainWnd = nullptr;
        mfc::AfxPostQuitMessage(0);
    }
    delete this;
}
