// CMinimap: the small overview map in the HUD's minimap box. It shows the
// map's overview picture with the objects the local player can see, a frame
// for the part of the map that the main view shows, and short-lived location
// markers. Clicking or dragging moves the main view; a right-click sends the
// selected units there (as a command); while the view waits for an order's
// target, clicks are passed to the view as clicks on the same map cell.
//
// One minimap exists while a game runs, as a child of the game screen.
#pragma once

#include "compat/WinTypes.h"
#include "game/objects/core/ObjectGeometry.h"
#include "game/platform/windows/Window.h"

#include <cstdint>
#include <functional>

class CBitmap;
class CWVisualObject;

// Messages the minimap posts to itself.
constexpr DWORD kMinimapDragOutside = 9121;
constexpr DWORD kMinimapMarkerStep = 9122;
constexpr DWORD kMinimapMouse = 9123;
constexpr DWORD kMinimapRefresh = 348895;

constexpr int kMinimapMarkers = 100;
constexpr std::uint32_t kMarkerPlayerColour = 0xFFFFFFFF;
// The colour of the view frame and of selected objects (0x00RRGGBB).
constexpr DWORD kMinimapHighlight = 0x00FFFFFF;

struct TMinimapMarker {
    TRect rect; // window coordinates relative to the minimap
    DWORD colour = 0;
};

// What the minimap asks of the main view while an order waits for its
// target: the kind of the pending target (0: none; 97 moves the view).
// The battlefield input installs it; without it no target is pending.
struct TMinimapViewLink {
    std::function<int()> pendingTargetKind;
    // Clears the view's pending drag after a passed click.
    std::function<void()> clearPendingDrag;
};
TMinimapViewLink& GetMinimapViewLink();

class CMinimap : public CWindow {
public:
    // `box`: the layout's minimap box; `overview`: the map's picture (not
    // owned; 5-5-5 pixels); `frame`: the view frame in cells.
    CMinimap(CWindow* parent, const TRect* box, CBitmap* overview, const TShortRect& frame, int mapSize);
    ~CMinimap() override;

    using CWindow::SetRect;
    // A square of side map size / cells per pixel centred in `box`; the view
    // frame takes the size of the layout's view box.
    void SetRect(const TRect* box, BOOL repaint);
    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    void OnMouse(DWORD code, const TPoint* point) override;

    // Moves the frame's top-left corner to a cell (clamped into the map);
    // with `moveView` the main view follows.
    void SetViewFrame(TShortPoint topLeft, bool moveView);
    void AddMarker(int cellX, int cellY, int player, DWORD colour);
    void RemoveMarker(int index);
    // Draws the overview and the visible objects into the working copy.
    void RefreshObjects();

    // Conversions between window points (relative to the minimap) and cells.
    TShortPoint PointToCell(int x, int y) const;
    TPoint CellToPoint(int cellX, int cellY) const;

    const TShortRect& GetViewFrame() const { return m_frame; }
    TShortPoint GetCellsPerPixel() const { return m_cellsPerPixel; }
    TShortPoint GetScrollOrigin() const { return m_scroll; }
    int GetMarkerCount() const { return m_markerCount; }
    const TMinimapMarker& GetMarker(int i) const { return m_markers[i]; }
    DWORD GetDragState() const { return m_drag; }
    // The working copy's pixel (5-5-5), 0 outside it.
    WORD GetPicturePixel(int x, int y) const;

    // The refresh period at a game speed: 6000 / (speed / 5 + 1) ms.
    static DWORD RefreshPeriod(std::int32_t gameSpeed);

private:
    void HandleMouse(DWORD code, TPoint point);
    void CentreOn(TShortPoint cell);
    void PassClickToView(DWORD code, TShortPoint cell);
    void InvalidateFrame();
    void DrawDot(CWVisualObject& object, std::uint8_t local, bool noFog);
    TRect FrameWindowRect() const;

    TShortPoint m_scroll{0, 0};
    TShortRect m_frame{0, 0, 0, 0};
    TShortRect m_pictureBounds{0, 0, -1, -1};
    TShortRect m_mapBounds{0, 0, -1, -1};
    std::uint32_t m_largePicture = 0;
    TShortPoint m_cellsPerPixel{1, 1};
    TShortPoint m_frameSize{1, 1};
    TShortPoint m_shownSize{0, 0};
    DWORD m_drag = 0;
    CBitmap* m_overview = nullptr;
    CBitmap* m_working = nullptr;
    CBitmap* m_display = nullptr; // the working copy in the screen's format
    bool m_displayStale = true;
    TMinimapMarker m_markers[kMinimapMarkers];
    std::uint16_t m_markerCount = 0;
    int m_mapSize = 0;
};

// The minimap of the running game, null without one.
CMinimap* GetMinimap();

// The two pictures of the map: the full one from its tiles and the shown one,
// into which the cells the local player has explored are copied. Made when a
// game is loaded, freed when it goes.
void CreateMinimapPictures();
void FreeMinimapPictures();
CBitmap* GetMinimapFullPicture();
CBitmap* GetMinimapShownPicture();
// Copies one cell's pixels from the full picture into the shown one.
void CopyMinimapCell(int cellX, int cellY);
// Makes the minimap in the layout's box under the game screen (the desktop
// without one), showing the shown picture.
void CreateMinimapWindow();
