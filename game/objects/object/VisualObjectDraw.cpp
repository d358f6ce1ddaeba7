// How the root game object is shown in the game view: its draw states,
// frames, colouring, status bars, rectangles and repaints. These operations
// take their behaviour with the drawing of objects; until then they draw
// nothing, repaint nothing and answer empty rectangles.
#include "game/objects/object/VisualObject.h"

void CWVisualObject::Draw(CDC*, std::int32_t, std::int32_t) {}

void CWVisualObject::ShowObjectMessage(const char*, std::uint32_t) {}

void CWVisualObject::SetDepth(std::int16_t) {}

void CWVisualObject::DrawStatusBars(CDC*, std::int32_t, std::int32_t) {}

void CWVisualObject::GetStatusBarRect(TShortRect& rect) {
    rect = TShortRect{};
}

void CWVisualObject::SetFrame(std::int32_t, std::int32_t) {}

void CWVisualObject::StepFrame(std::int32_t, std::int32_t) {}

void CWVisualObject::Invalidate(const TShortRect*) {}

void CWVisualObject::InvalidateMarks() {}

std::uint32_t CWVisualObject::GetPlayerColour() {
    return 0;
}

void CWVisualObject::SetDrawDef(tagDrawDef*, std::int32_t, std::int32_t, std::int32_t) {}

void CWVisualObject::UpdateLook() {}

void CWVisualObject::GetRect(TShortRect& rect) {
    rect = TShortRect{};
}

void CWVisualObject::GetImageRect(TShortRect& rect) {
    rect = TShortRect{};
}
