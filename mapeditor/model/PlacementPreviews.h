// What the bridge and fish placement tools do with their preview objects: the
// preview follows the cursor centred on the tile under it, and a click where
// it fits places a new object of the same kind. Points are map pixels; the
// tool framework converts view points and routes its mouse and key events
// here.
#pragma once

#include "mapeditor/model/VisualObj.h"

#include <memory>

class CObjectDocument;

// The footprint of `obj` centred on the tile under a map pixel.
TEditPoint CentredTile(const CVisualObj& obj, TEditPoint mapPixel);

class CBridgeTool {
public:
    // The preview: a horizontal bridge of `player` at the tile under the point.
    void CreatePreview(TEditPoint mapPixel, int player);
    // Moves the preview there and, when it fits, places a bridge of the same
    // orientation. True when a bridge was placed.
    bool LeftButtonDown(TEditPoint mapPixel, CObjectDocument& doc);
    // The Alt key turns the preview vertical while it is held.
    void KeyDown(unsigned key, TEditPoint cursor, CObjectDocument& doc) {
        SwapPreview(key, cursor, doc, true);
    }
    void KeyUp(unsigned key, TEditPoint cursor, CObjectDocument& doc) {
        SwapPreview(key, cursor, doc, false);
    }
    CVisualObj* Preview() const { return m_preview.get(); }

    static constexpr unsigned kAltKey = 18;

private:
    void SwapPreview(unsigned key, TEditPoint cursor, CObjectDocument& doc, bool vertical);
    std::unique_ptr<CVisualObj> Make(TEditPoint tile, bool vertical) const;

    std::unique_ptr<CVisualObj> m_preview;
    int m_player = 0;
};

class CFishPatchTool {
public:
    // The preview: a shoal with the default fish amount at the tile under the point.
    void CreatePreview(TEditPoint mapPixel);
    // Moves the preview there and, when it fits, places a new shoal. True
    // when a shoal was placed.
    bool LeftButtonDown(TEditPoint mapPixel, CObjectDocument& doc);
    CVisualObj* Preview() const { return m_preview.get(); }

private:
    std::unique_ptr<CVisualObj> Make(TEditPoint tile) const;

    std::unique_ptr<CVisualObj> m_preview;
};
