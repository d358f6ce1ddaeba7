// CGameView: the main view of a running game, the window that shows the
// battlefield. It keeps the depth-ordered draw list of everything that
// stands on the map, a dirty grid of 16-pixel blocks from which each frame
// repaints only what changed, the view's text lines (hint, notice, message
// lines, score list and clock), its one-shot animations and pinned objects,
// the placement ghost, and the map origin that scrolling moves.
//
// One view exists while a game runs; GetGameView() names it.
#pragma once

#include "compat/WinTypes.h"
#include "game/objects/core/ObjectGeometry.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/windows/Font.h"
#include "game/platform/windows/Window.h"

#include <array>
#include <cstdint>
#include <string>

class CBMPFont;
class CBitmap;
class CFile;
class CFont;
class CImage;
class CNamedPool;
class CSaveReader;
class CSaveWriter;
class CWVisualObject;
struct TLoadedTerrain;
struct tagAnimCreateData;
struct tagDrawDef;

// The view's timers: messages it posts to itself.
constexpr DWORD kViewHeartbeat = 0x66601234;
constexpr DWORD kViewInfoText = 0x66601235;
constexpr DWORD kViewTerrainAnimation = 0x66601236;
constexpr DWORD kViewAnimationFrame = 0x66601237;
constexpr DWORD kViewAmbientSound = 0x66601238;
constexpr DWORD kViewSoundEnvironment = 0x66601239;
constexpr DWORD kViewSmoothScroll = 0x66601241;
constexpr DWORD kViewRainRestart = 0x66601242;
constexpr DWORD kViewEndPlacement = 0x20001003;

constexpr int kViewGridRows = 64;
constexpr int kViewGridColumns = 64;
constexpr int kViewBlockSize = 16;
constexpr int kViewMessageLines = 5;
constexpr int kViewMessageLength = 100;
constexpr int kViewLineLength = 150;
constexpr DWORD kViewMessageLifeMs = 7500;
constexpr int kViewPinnedObjects = 8;
constexpr int kViewPhaseValues = 127;
constexpr std::int16_t kViewHeartbeatMs = 20;
constexpr std::int32_t kHoverHintMs = 500;
// The game screen's cursor mode while a look-at holds the view.
constexpr int kCursorModeLookAt = 3;

// Edge-scroll directions.
enum EScrollDirection : std::int16_t {
    kScrollNone = 0,
    kScrollUp = 1,
    kScrollDown = 2,
    kScrollLeft = 3,
    kScrollRight = 4,
    kScrollUpLeft = 5,
    kScrollUpRight = 6,
    kScrollDownLeft = 7,
    kScrollDownRight = 8,
};

// One entry of the draw list. The record that the object keeps
// (CWVisualObject::viewRecords) is the node's first member, so that the
// object's record leads back to its node. A node without an object stands
// for a tree cell.
struct TViewNode {
    TViewDrawRecord record;      // the three depth keys and the object
    TShortRect rect{1, 1, 0, 0}; // map pixels
    TViewNode* drawNext = nullptr;
    TViewNode* prev = nullptr;
    TViewNode* next = nullptr;
    std::int16_t cellX = 0; // tree cells
    std::int16_t cellY = 0;
    std::uint8_t upper = 0; // the object's second record
};

// One row of the dirty grid: bit 31 of `high` is column 0, bit 0 of `low`
// column 63.
struct TGridRow {
    std::uint32_t high = 0;
    std::uint32_t low = 0;
};

// The column mask and the row range of a rectangle (RectToGridMask).
struct TGridMask {
    TGridRow mask;
    int firstRow = 0;
    int lastRow = -1;
};

// A one-shot animation of the view: the frames of a draw definition played
// at a map point by the view's own timer (nothing of the game's state), a
// number of times, then gone.
struct TViewAnimation {
    tagDrawDef* def = nullptr;
    CImage* image = nullptr;
    std::int16_t x = 0; // map pixels of the hot spot
    std::int16_t y = 0;
    int frame = 0;
    int frames = 1;
    std::uint8_t axis = 0; // the frame index that steps: 0 the column, 1 the row
    DWORD period = 100;    // ms a frame
    std::uint32_t repetitions = 1;
    TViewAnimation* next = nullptr;
};

class CGameView : public CWindow {
public:
    // Takes `rect` (screen pixels), names itself the view, makes the node
    // pool, draws the phase table from the interface's own generator, marks
    // everything dirty and starts its timers.
    CGameView(CWindow* parent, const TRect* rect);
    ~CGameView() override;

    void SetRect(const TRect* rect, BOOL repaint, BOOL moveChildren) override;
    // A full repaint asked by the window system: every node takes part.
    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;

    // ---- Dirty grid and repaint ----

    // Marks a rectangle of map pixels (inclusive) dirty; nothing when it lies
    // wholly outside the paint window.
    void InvalidateMapRect(const TShortRect& rect);
    // Screen coordinates relative to the view (all 0: the whole view).
    void InvalidateViewArea(int x, int y, int width, int height);
    // 0 when the rectangle (map pixels) misses the paint window, else 1 with
    // its column mask and rows.
    int RectToGridMask(const TShortRect& rect, TGridMask& out) const;
    // The repaint pass: cuts the dirty grid into bands, paints each and
    // presents their union once. Nothing while no block is dirty.
    void Repaint(bool presentWhole);
    // Paints one screen rectangle of the view into a surface whose clip is
    // set to it.
    void PaintRect(CDC* surface, const TRect& rect);
    // PaintRect with the rain about it (while rain falls): the particles
    // about the rectangle go first, those in it are drawn again after.
    void PaintWithRain(CDC* surface, const TRect& rect);
    // The rectangles that the last pass painted (screen pixels), for tests
    // and the benchmark.
    int GetLastPaintCount() const { return m_lastPaintCount; }
    const TRect& GetLastPaintRect(int i) const { return m_lastPaint[i < kLastPaintCapacity ? i : 0]; }
    const TRect& GetLastPresent() const { return m_lastPresent; }
    bool IsRepaintPending() const { return m_repaintPending != 0; }
    const TGridRow& GetGridRow(int row) const { return m_grid[row]; }
    const TShortRect& GetPaintWindow() const { return m_paintWindow; }
    const TRect& GetExtraPresent() const { return m_extraPresent; }

    // ---- Draw list ----

    void AddObject(CWVisualObject& object);
    void RemoveObject(CWVisualObject& object);
    void ResortObject(TViewDrawRecord& record);
    // Tree nodes of an 8 x 8 cell block; all blocks again.
    void AddBlockTreeNodes(int blockX, int blockY);
    void RemoveBlockTreeNodes(int blockX, int blockY);
    void RefreshBlocks();
    TViewNode* GetFirstNode() const { return m_first; }
    int GetNodeCount() const { return m_nodeCount; }

    // ---- Texts ----

    // An empty or null text clears the line; `ms` -1 keeps it until replaced.
    void SetHintText(const char* text, std::int32_t ms);
    void SetNoticeText(const char* text, std::int32_t ms);
    const char* GetHintText() const { return m_hint; }
    const char* GetNoticeText() const { return m_notice; }
    // A message line; `player` 255 for none, else the line takes the
    // player's name. Null drops the oldest line.
    void AddMessage(const char* text, std::uint8_t player);
    int GetMessageCount() const { return m_lastMessage + 1; }
    const char* GetMessage(int i) const { return m_messages[i < kViewMessageLines && i >= 0 ? i : 0]; }
    // 0 none, 1 score list and clock, 2 clock only.
    void SetScoreMode(int mode);
    int GetScoreMode() const { return m_scoreMode; }
    void SetScoreArea();
    void SetInfoText(const char* text);
    // The pause notice: `text` with, when given, a player's name centred
    // below it, in a dark box centred in the view until it is hidden.
    void ShowPauseNotice(const char* text, const char* playerName);
    void HidePauseNotice();
    bool HasPauseNotice() const { return m_pauseText[0] != 0; }
    // The notice's box in view pixels from the view's top-left corner
    // (empty while none is shown).
    TRect GetPauseNoticeRect() const;

    // ---- Position and scrolling ----

    // The one place where the origin changes (see the view's scroll rules).
    void ScrollTo(int x, int y, bool centre, bool force);
    void ScrollBy(int dx, int dy);
    void UpdateEdgeScroll(const TPoint& screenPoint);
    void ScrollStep(int amount);
    void SetScrollSpeed(int configValue);
    int GetScrollStep() const { return m_scrollStep; }
    std::int16_t GetEdgeDirection() const { return m_edgeDirection; }
    void BeginSmoothScroll(int x, int y, int speed);
    void EndSmoothScroll();
    void ChangeDialogCount(std::int32_t lower, std::int32_t update);
    std::uint32_t GetDialogCount() const { return m_dialogCount; }
    std::int16_t GetOriginX() const { return m_originX; }
    std::int16_t GetOriginY() const { return m_originY; }
    TShortPoint GetCenterCell() const;
    bool IsRectVisible(const TShortRect& mapRect) const;
    bool IsObjectVisible(const CWVisualObject& object) const;
    const TShortRect& GetVisibleCells() const { return m_visibleCells; }
    const TShortRect& GetBlockWindow() const { return m_blockWindow; }
    int ViewWidth() const { return m_rect.right - m_rect.left + 1; }
    int ViewHeight() const { return m_rect.bottom - m_rect.top + 1; }

    // ---- Look-at ----

    // Ends a running look-at, then centres the view on the object's rectangle
    // (a handle other than 0) or on a map pixel, and keeps it there for
    // `durationMs` (0 or less: until EndLookAt). The heartbeat ends it once
    // the time has passed or the object is gone; while it runs the player
    // cannot scroll and the view follows the object.
    // While it runs nothing can be selected; with `update` the cinematic
    // mode follows it.
    void LookAt(std::uint16_t handle, int x, int y, std::int32_t durationMs, bool update = false);
    void EndLookAt(bool update = false);
    bool IsLookAtActive() const { return m_lookAt.active; }
    std::uint16_t GetLookAtHandle() const { return m_lookAt.active ? m_lookAt.handle : 0; }

    // ---- Placement ----

    CWVisualObject* BeginPlacement(std::uint16_t kind, std::uint8_t kingdom, std::uint32_t value);
    void CancelPlacement();
    int EndPlacement();
    CWVisualObject* GetPlacementGhost() const { return m_ghost; }
    // A press passed on from the minimap leaves no drag behind.
    void ClearPendingDrag();

    // ---- Pinned objects and the 'view' chunk ----

    bool PinObject(CWVisualObject* object);
    CWVisualObject* GetPinnedObject(int i) const { return m_pinned[i]; }
    int Save(CSaveWriter& writer);
    // kLoadOk; kLoadWrongTag (nothing read past the tag, nothing changed).
    int Load(CSaveReader& reader);
    // True once a 'view' chunk has placed the view.
    bool IsPositionRestored() const { return m_positionRestored; }

    // ---- Terrain animation ----

    std::uint32_t GetAnimationCounter() const { return m_animationCounter; }
    void SetWaterPeriod(DWORD ms) { m_waterPeriod = ms ? ms : 1; }
    DWORD GetWaterPeriod() const { return m_waterPeriod; }
    std::uint8_t GetPhaseValue(int i) const { return m_phases[i]; }

    // ---- One-shot animations ----

    // Plays the draw definition that the record names at its pixel point,
    // at its frames per second (10 a second when 0), as many times as its
    // loops say (at least once). Null when the record names no definition.
    TViewAnimation* AddAnimation(const tagAnimCreateData& data);
    void RemoveAnimation(TViewAnimation* record);
    const TViewAnimation* GetFirstAnimation() const { return m_animations; }
    // The map rectangle of an animation's frame.
    TShortRect AnimationRect(const TViewAnimation& animation) const;

    // ---- Full screen and cinematic mode ----

    // The view covers the whole screen (the HUD's windows stay over it), less
    // 12 % of the screen's height at the top and the bottom with `letterbox`;
    // off puts it back into the HUD layout's box.
    void SetFullScreen(bool on, bool letterbox);
    bool IsFullScreen() const { return m_fullScreen; }
    // Full screen with the HUD drawn over the battlefield (F12): the view
    // paints the HUD's frame, the counters and the panels itself, and lets
    // the points over them through to their windows.
    bool IsOverlayMode() const { return m_fullScreen && !m_cinematic; }
    // Nothing is hit in full screen: the panels behind take their points,
    // and the game screen hands the rest back to the view.
    BOOL HitTest(const TPoint* point) override;
    // Cinematic mode hides the game screen's panels around the view and
    // letterboxes it; off shows them again in the layout.
    void SetCinematicMode(bool on);
    // On while a look-at runs or the dialog count is raised.
    void UpdateCinematicMode();
    bool IsCinematic() const { return m_cinematic; }

    // ---- Order feedback and overlays ----

    // The target of an order blinks a few times, framed in the order colour,
    // or with `otherColour` in the colour shown on other kingdoms' targets.
    void FlashObject(CWVisualObject& object, bool otherColour);
    // The colour of a blinking object's frame.
    DWORD FlashColour(CWVisualObject& object) const;
    // Shows a panel over the view, its top-left corner at (x, y) from the
    // view's corner (centred when x is 65535); null hides the one shown.
    void ShowOverlay(CWindow* panel, int x, int y);
    CWindow* GetOverlay() const { return m_overlay; }
    // The score list and the clock with their network squares are painted
    // again.
    void InvalidateScoreArea();

    // One-shot blank: the next painted rectangle is filled black.
    void SetBlankOnce() { m_blankOnce = true; }

    // ---- Mouse and keys: selection, orders, key commands, bookmarks ----

    // Battlefield mouse input: selections, the rubber band, right-click
    // orders, placements, the hover cursor and edge scrolling.
    void OnMouse(DWORD code, const TPoint* point) override;
    // The view's key commands, as the key dispatcher hands them on (key
    // message, virtual key).
    void OnKey(DWORD code, WORD high, WORD low) override;
    // The cursor of the first selected object's default action at the
    // mouse's map point.
    void UpdateHoverCursor();
    // The hint line names the object under the pointer that the selection's
    // order would act on, for a moment.
    void ShowHoverHint(CWVisualObject* target);
    // Control stores the view's origin in bookmark n (0-3), Shift scrolls
    // to it; true when the key was taken.
    bool Bookmark(int n);
    // A picture of the screen (the view's rectangle with `viewOnly`) as the
    // next free "ScrnShots\QuorNNNN.bmp" of the program's folder; the path
    // written, empty when none was.
    std::string TakeScreenshot(bool viewOnly);
    // Hides the interface and starts the frame capture (of a program started
    // to dump its video), or shows it and stops the capture.
    void ToggleInterfaceHidden();
    // One captured frame for each tick of the session while capture runs.
    void CaptureIfTicked();
    // Starts or stops the frame capture of the view.
    void StartCapture();
    void StopCapture();
    // One captured frame (per game tick while capture runs).
    void CaptureFrame();
    bool IsCapturing() const { return m_capture.bitmap != nullptr; }
    bool IsCapturingSound() const { return m_capture.audio != nullptr; }
    std::uint32_t GetCaptureFrame() const { return m_capture.frame; }

    std::uint16_t GetHotkeyGroup() const { return m_hotkeyGroup; }
    TShortPoint GetBookmark(int n) const { return m_bookmarks[n & 3]; }
    TPoint GetKeyScroll() const { return m_keyScroll; }
    bool IsBandShown() const { return m_band.shown; }
    const TShortRect& GetBand() const { return m_band.rect; }
    bool IsShiftHeld() const { return m_keys.shift; }
    bool IsControlHeld() const { return m_keys.control; }
    bool IsAltHeld() const { return m_keys.alt; }
    bool IsInterfaceHidden() const { return m_interfaceHidden; }
    bool AreTreesOpaque() const { return m_treesOpaque; }
    int GetDisplayMode() const { return m_displayMode; }
    int GetStatusBarMode() const { return m_statusBars; }
    // Whose status bars show now: every object's (2) while the key left of
    // 1 is held, else the display that Control with that key toggles and
    // Alt steps (0 none, 1 own objects, 2 every object).
    int GetShownStatusBars() const;
    bool IsSecondDebugOn() const { return m_secondDebug; }
    bool IsMouseInView() const { return m_mouse.inView; }

private:
    // The surface the view paints straight into while rain falls and
    // nothing covers the view (the caller deletes it); null otherwise.
    CDC* RainSurface();
    static constexpr int kLastPaintCapacity = 64;

    TViewNode* NewNode();
    void FreeNode(TViewNode* node);
    void LinkAtHead(TViewNode* node);
    void Unlink(TViewNode* node);
    void FreeAllNodes();
    void RecomputeWindows();
    void UpdateBlockWindow(const TShortRect& oldWindow, const TShortRect& newWindow, bool attachObjects);
    void MarkWholeView();
    void MarkTextStrip(int fromBottom);
    void Heartbeat();
    void AnimateTerrain();
    void DrawTexts(CDC* dc);
    void DrawPauseNotice(CDC* dc);
    void DrawNetworkSquare(CDC* dc, int x, int y, int state, int states);
    // The HUD over the battlefield in overlay mode: the frame's part of the
    // background picture and the counters; with `panels`, the game screen's
    // windows (minimap, orders, selection information, buttons) over them.
    void PaintHudFrame(CDC* dc, const TRect& rect);
    void PaintHudPanels(CDC* dc, const TRect& rect);
    // The timer and thread texts that the chat commands switch on.
    void DrawDebugTexts(CDC* dc);
    void DrawShadowText(CDC* dc, CFont* font, int x, int y, const char* text, TColorRGB colour);
    void PaintTerrain(CDC* dc, const TRect& rect);
    void PaintCell(CDC* dc, int cellX, int cellY, int screenX, int screenY, const TRect& rect);
    void PaintShroud(CDC* dc, const TRect& rect);
    // While the game clock darkens the display, the painted rectangle goes
    // through the display's light table (16-bit surfaces only).
    void ApplyNightLight(CDC* dc, const TRect& rect);
    void DrawSelectionMarks(CDC* dc, CWVisualObject& object, const TRect& rect);
    void DrawTree(CDC* dc, const TViewNode& node);
    int CornerCode(int cellX, int cellY) const;
    // The terrain picture in the surface's pixel format, converted once.
    CBitmap* DisplayTile(CBitmap* picture, const CDC& surface, int a, int b);
    // Draws a cliff cell (tile word with bit 10) from its piece of the kind's
    // cliff sheet, whose green pixels show the kind's ground; false when the
    // set has no sheet for it or the surface is not 16-bit.
    bool PaintCliff(CDC* dc, const TLoadedTerrain& set, int x, int y, std::uint32_t word, int screenX,
                    int screenY, const TRect& cell);
    // Draws a transition cell through its mask in the sheet (srcX, srcY):
    // magenta pixels show kind a's ground and green ones kind b's, each at
    // the cell's place in its ground picture, so that the cell joins its
    // plain neighbours; false when a picture is missing or the surface is
    // not 16-bit.
    bool PaintEdge(CDC* dc, const TLoadedTerrain& set, int x, int y, int a, int b, int srcX, int srcY,
                   int screenX, int screenY, const TRect& cell);
    // The place of cell (x, y) in the plain ground picture of a kind, in
    // the water's current animation frame.
    void GroundOffset(const TLoadedTerrain& set, int kind, int x, int y, int& srcX, int& srcY) const;
    CFont* TextFont() const;

    // Paint window (map pixels) and origin.
    TShortRect m_paintWindow{0, 0, -1, -1};
    std::int16_t m_originX = 0;
    std::int16_t m_originY = 0;
    TShortRect m_mapBounds{0, 0, -1, -1};
    TShortRect m_visibleCells{0, 0, -1, -1};
    std::int16_t m_cellOffsetX = 0;
    std::int16_t m_cellOffsetY = 0;
    TShortRect m_blockWindow{0, 0, -1, -1};
    bool m_blockWindowFrozen = false;
    TShortPoint m_soundCentre{-1000, -1000};

    // Dirty grid.
    std::array<TGridRow, kViewGridRows> m_grid{};
    std::uint32_t m_repaintPending = 0;
    TViewNode* m_drawNow = nullptr;
    TRect m_extraPresent{1, 1, 0, 0};
    TRect m_lastPaint[kLastPaintCapacity] = {};
    int m_lastPaintCount = 0;
    TRect m_lastPresent{1, 1, 0, 0};
    bool m_blankOnce = false;

    // Terrain pictures converted to the surface's format, by terrain pair.
    struct TTileCopy {
        CBitmap* source = nullptr;
        CBitmap* copy = nullptr;
    };
    TTileCopy m_tiles[10][10];

    // Draw list.
    CNamedPool* m_pool = nullptr;
    TViewNode* m_first = nullptr;
    TViewNode* m_last = nullptr;
    int m_nodeCount = 0;
    std::uint32_t m_treeThreshold = 0;

    // Texts.
    char m_hint[kViewLineLength] = {};
    DWORD m_hintExpiry = 0xFFFFFFFF;
    char m_notice[kViewLineLength] = {};
    DWORD m_noticeExpiry = 0xFFFFFFFF;
    std::int16_t m_textMargin = 10;
    char m_messages[kViewMessageLines][kViewMessageLength] = {};
    int m_lastMessage = -1;
    DWORD m_messageTime = 0;
    int m_scoreMode = 0;
    TRect m_scoreArea{1, 1, 0, 0};
    char m_info[2048] = {};
    char m_pauseText[kViewLineLength] = {};
    char m_pauseName[kViewLineLength] = {};
    CBMPFont* m_ownFont = nullptr;

    // Scrolling.
    int m_scrollStep = 32;
    std::int16_t m_edgeDirection = kScrollNone;
    DWORD m_edgeStart = 0;
    DWORD m_edgeLastStep = 0;
    TPoint m_keyScroll{0, 0};
    std::uint32_t m_dialogCount = 0;
    struct TSmoothScroll {
        bool active = false;
        int startX = 0;
        int startY = 0;
        int targetX = 0;
        int targetY = 0;
        int speedX = 0; // pixels per 1000 ms
        int speedY = 0;
        DWORD start = 0;
        DWORD duration = 0;
    } m_smooth;

    // Look-at.
    struct TLookAt {
        bool active = false;
        bool timed = false;
        bool update = false;
        std::uint16_t handle = 0;
        DWORD end = 0;
    } m_lookAt;

    // Placement.
    CWVisualObject* m_ghost = nullptr;
    std::uint32_t m_ghostValue = 0;

    // Pinned objects.
    std::array<CWVisualObject*, kViewPinnedObjects> m_pinned{};
    int m_pinnedCount = 0;
    bool m_positionRestored = false;

    // Timers and terrain animation.
    std::int16_t m_heartbeatMs = kViewHeartbeatMs;
    DWORD m_waterPeriod = 100;
    std::uint32_t m_animationCounter = 0;
    std::array<std::uint8_t, kViewPhaseValues> m_phases{};

    // The latest flashed targets (handles) and whether each takes the other
    // colour.
    struct TFlash {
        std::uint16_t handle = 0;
        bool other = false;
    };
    std::array<TFlash, 8> m_flashes{};
    int m_nextFlash = 0;
    CWindow* m_overlay = nullptr;
    bool m_fullScreen = false;
    TRect m_normalRect{1, 1, 0, 0}; // the view's place before full screen
    bool m_cinematic = false;
    bool m_fullScreenBeforeCinematic = false;
    // The panels that cinematic mode hid, shown again when it ends.
    std::array<CWindow*, 16> m_hiddenPanels{};
    int m_hiddenCount = 0;

    // One-shot animations, newest first.
    TViewAnimation* m_animations = nullptr;
    void StepAnimation(TViewAnimation* record);
    void DrawAnimations(CDC* dc);

    // ---- Mouse and keys ----
    void BindViewKeys();
    TShortPoint ToMap(const TPoint& screen) const;
    void MarkBandEdges();
    void CollapseBand(TShortPoint point);
    void ForwardToGhost(DWORD code);
    void OnRelease(DWORD code);
    bool OnDoubleClick();
    void OnKeyCommand(DWORD code, WORD key);
    void DrawRubberBand(CDC* dc, const TRect& rect);
    void SetTreesSeeThrough(bool on);
    void ShowDestination();

    struct TMouseState {
        bool left = false;
        bool right = false;
        bool inView = false;
        bool drag = false;
    } m_mouse;
    struct TBand {
        bool shown = false;
        TShortRect rect{0, 0, 0, 0}; // map pixels, normalised
        TShortPoint press{0, 0};
        TShortPoint current{0, 0};
    } m_band;
    struct TKeyState {
        bool shift = false;
        bool control = false;
        bool alt = false;
        bool statusHeld = false;
        // F5-F8 whose press set or recalled a bookmark: their release does
        // nothing more, whichever modifier was let go first.
        std::array<bool, 4> bookmarkPressed{};
    } m_keys;
    std::uint16_t m_hotkeyGroup = 0;
    std::array<TShortPoint, 4> m_bookmarks{};
    bool m_interfaceHidden = false;
    bool m_treesOpaque = true;
    bool m_secondDebug = false;
    int m_statusBars = 0;
    int m_displayMode = 0;
    bool m_lookAtOnRelease = false;
    struct TCapture {
        CBitmap* bitmap = nullptr;
        CFile* audio = nullptr; // "audio.raw" while the sound is dumped
        std::uint32_t frame = 0;
        DWORD lastTick = 0xFFFFFFFF;
    } m_capture;
};

// The view of the running game, null without one.
CGameView* GetGameView();

// Whether the battlefield and the minimap leave the object out for the local
// player. With the fog of war on, what is neither the local player's nor an
// ally's nor of a kingdom sharing its vision with the player, and stands
// outside the local sight now (`IsFogged`, asked where it stands, since the
// fogged flag follows changes of sight only): a unit; a building of a
// kingdom that the player has never seen, or for which the picture it left
// in the fog stands (that picture shows instead). The buildings of nature
// and the pictures left in the fog stay shown.
bool IsHiddenInLocalView(CWVisualObject& object);

// Marks a rectangle of map pixels dirty on the view: two packed points (x in
// the low 16 bits, y in the high). Nothing without a view.
void InvalidateScreenRect(std::uint32_t topLeft, std::uint32_t bottomRight);
