// The minimap: a small floating window that shows the whole map, one pixel
// per tile corner (one pixel per two by two corners on maps wider than 256),
// with the kingdoms' objects and the resources as coloured dots and the part
// of the map the map view shows as a rectangle. Dragging in it scrolls the
// map view. CMiniMapFrame is the floating frame the main frame owns;
// CMiniMapWnd, its only child, holds and paints the picture.
#pragma once

#include "compat/mfc/MiniFrame.h"
#include "gamedata/Colors.h"
#include "mapeditor/app/EditImage.h"
#include "mapeditor/model/EditGeometry.h"

#include <functional>
#include <memory>
#include <vector>

class CGameMap;
class CQuorEditDoc;
class CVisualObj;

// Maps wider than this are drawn at half size.
constexpr int kMiniMapFullWidth = 256;

// A colour as a 15-bit pixel: blue in bits 0-4, green 5-9, red 10-14.
WORD MiniMapPixel(const tagRGB& colour);
// The one or two colours a tile word gives: a cliff tile the cliff colour, a
// tile with a tree the tree colour, else its terrain and, when different,
// its second terrain. Returns the count.
int MiniMapTileColours(WORD tile, tagRGB out[2]);
// The per-byte mean of the colours.
tagRGB MiniMapMean(const tagRGB* colours, int count);
// The colour of an object's dot, false for an object without one: a gold or
// stone deposit its resource colour, another resource none, a unit or
// building its owner's colour.
bool MiniMapDotColour(const CVisualObj& obj, const CQuorEditDoc& doc, tagRGB& colour);

class CMiniMapWnd : public mfc::CWnd {
public:
    CMiniMapWnd() = default;
    ~CMiniMapWnd() override;

    // Builds the picture from the document: false (the window unchanged)
    // when the document has no tile grid or the picture cannot be made.
    bool Rebuild(CQuorEditDoc& doc);
    // Repaints the picture over a tile rectangle: the terrain of the
    // rectangle grown by one, and the dots of the objects in the rectangle
    // grown by three.
    void RedrawArea(const TEditRect& tiles, CQuorEditDoc* doc, bool terrain, bool objects);
    // Repaints the corners of a tile range from the grid.
    void RedrawTerrain(const TEditRect& tiles, CGameMap& grid);

    // The view rectangle in tiles; setting it places the outline (kept inside
    // the window).
    TEditRect GetViewRect() const { return m_viewTiles; }
    void SetViewRect(const TEditRect& tiles);
    TEditRect GetViewPixels() const { return m_viewPixels; }
    void InvalidateViewRect();
    // Moves the outline into the window on each axis where it sticks out on
    // one side only; true when it was inside already.
    bool ClampViewRect();
    // The map view shows `tiles` now: the picture is repainted under the old
    // and the new outline, which moves there.
    void FollowView(const TEditRect& tiles, CQuorEditDoc* doc);

    // Sizes the window to the picture and the frame around it.
    void FitToMap();

    bool IsHalved() const { return m_halved; }
    int MapWidth() const { return m_mapWidth; }
    int MapHeight() const { return m_mapHeight; }
    const CEditImage& Picture() const { return *m_picture; }
    // A pixel of the picture; -1 outside it.
    int PixelAt(int x, int y) const;
    // 1: one pixel per object; any other value a 2 by 2 dot.
    int dotSize = 2;

    // Whether a drag in a minimap is in progress (one for the process).
    static bool IsDragging();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(mfc::CDC* dc) override;
    void OnLButtonDown(UINT flags, mfc::CPoint point) override;
    void OnMouseMove(UINT flags, mfc::CPoint point) override;
    void OnLButtonUp(UINT flags, mfc::CPoint point) override;
    // A drag whose capture another window takes ends there.
    void OnCaptureChanged(mfc::CWnd* wnd) override;

private:
    void PutPixel(int x, int y, WORD pixel);
    void DrawDot(const CVisualObj& obj, const tagRGB& colour);
    // The client size the outline is kept in.
    void ClientSize(int& width, int& height) const;
    // Moves the outline's centre to a client point and the map view after it.
    void DragTo(mfc::CPoint point);

    std::unique_ptr<CEditImage> m_picture = std::make_unique<CEditImage>();
    std::unique_ptr<CEditMemDC> m_dc = std::make_unique<CEditMemDC>();
    TEditRect m_viewPixels;
    TEditRect m_viewTiles;
    bool m_halved = false;
    int m_mapWidth = 64;
    int m_mapHeight = 64;
};

// Sizes a floating frame around its child's window and shows the child at
// its top-left corner.
void FitFrameToChild(mfc::CMiniFrameWnd& frame, mfc::CWnd& child);

class CMiniMapFrame : public mfc::CMiniFrameWnd {
public:
    CMiniMapFrame() = default;

    // The frame, then its minimap child (hidden until shown).
    BOOL Create(const char* className, const char* title, DWORD style, const mfc::RECT& rect,
                mfc::CWnd* parent, UINT id = 0) override;
    // Sizes the frame around the child's window and shows the child at its
    // top-left corner.
    void FitToChild();
    // The position under the profile section "<name>-MiniMap": with none
    // saved the frame is centred over its owner.
    void LoadPosition(const char* name);
    void SavePosition(const char* name);

    CMiniMapWnd& MiniMap() { return m_wndMiniMap; }
    // What closing the frame does (the main frame hides it); without one
    // the frame hides itself.
    std::function<void()> onClose;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The minimap goes first, then the frame.
    BOOL DestroyWindow() override;
    void PostNcDestroy() override;

private:
    CMiniMapWnd m_wndMiniMap;
};

// The minimap window of the main frame; null while there is none. The map
// view keeps it in step with what it shows.
CMiniMapWnd* MainMiniMap();
void SetMainMiniMap(CMiniMapWnd* miniMap);
