// One entry of the object palette: the message it sends to the map view when
// chosen, the class or tool id and parameter it carries, the image it places,
// its text and the entries shown below it. Item entries carry their variant
// kind, index and count as well.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct tagDrawDef;

class CObjectPaletteEntry {
public:
    virtual ~CObjectPaletteEntry() = default;

    // The message sent to the active view; 0 for a pure heading.
    DWORD message = 0;
    // An object class id or a tool id.
    DWORD classId = 0;
    // Terrain index, tree id, race or variant index.
    std::int32_t parameter = -1;
    tagDrawDef* drawDef = nullptr;
    std::string text;
    // Set on headings that are themselves selectable.
    DWORD selectableHeading = 0;
    std::vector<std::unique_ptr<CObjectPaletteEntry>> children;

    // Item entries only.
    DWORD variantKind = 0;
    DWORD variantIndex = 0;
    DWORD variantCount = 1;
};
