/*
 * Gives the neutral behaviour of an image without pixels, and the frame and draw-mode state of an
 * image bound to a draw definition. The base class draws nothing, reports a size of 0 and a grid
 * of one frame, and refuses operations with a not-implemented error, so a concrete class overrides
 * just what it supports.
 */
#include "engine/graphics/Image.h"

#include "engine/graphics/DrawDef.h"

CImage::~CImage() = default;

TClassID CImage::GetClassID() const {
    return CLASSID_CImage;
}

void* CImage::IsA(TClassID id) {
    return id == CLASSID_CImage ? this : CObject::IsA(id);
}

void CImage::Draw(CDC*, int, int, int, int, int, int) {}
int CImage::GetWidth() const {
    return 0;
}
int CImage::GetHeight() const {
    return 0;
}
TError CImage::SetSize(int, int) {
    return ERR_NOTIMPLEMENTED;
}
TError CImage::SetFrame(int, int) {
    return ERR_NOTIMPLEMENTED;
}
// Goes through the virtual SetFrame with the current row, so a class that overrides SetFrame gets
// its wrapping here too.
TError CImage::SetFrameColumn(int column) {
    return SetFrame(column, GetFrameRow());
}
TError CImage::SetFrameRow(int row) {
    return SetFrame(GetFrameColumn(), row);
}
int CImage::GetFrameColumn() const {
    return 0;
}
int CImage::GetFrameRow() const {
    return 0;
}
TError CImage::Reserved12() {
    return ERR_NOTIMPLEMENTED;
}
int CImage::GetColumns() const {
    return 1;
}
int CImage::GetRows() const {
    return 1;
}
TError CImage::SetParam(int, std::intptr_t) {
    return ERR_NOTIMPLEMENTED;
}
std::intptr_t CImage::GetParam(int) const {
    return 0;
}
std::intptr_t CImage::Reserved17() const {
    return 0;
}
TError CImage::Create(int, int, int) {
    return ERR_NOTIMPLEMENTED;
}
TError CImage::Load(tagDrawDef*) {
    return ERR_NOTIMPLEMENTED;
}
std::int32_t CImage::GetPixel(int, int) const {
    return -1;
}
CPalette* CImage::GetBitmapPalette() const {
    return nullptr;
}
void CImage::SetGrid(int, int) {}
void CImage::SetDrawMode(int, int, int) {}
void CImage::RefreshDrawMode() {}
std::intptr_t CImage::Reserved25() const {
    return 0;
}
void CImage::SetTable(const void*) {}

// ---- CDefImage ----

CDefImage::~CDefImage() {
    // Reads the definition, which must therefore outlive the image. The count is raised in
    // LoadDrawDefImage, not by SetDrawDef.
    if (m_pDrawDef && m_pDrawDef->useCount > 0)
        --m_pDrawDef->useCount;
}

TError CDefImage::SetFrame(int column, int row) {
    // A definition without a grid counts as one column and one row.
    const int columns = m_pDrawDef && m_pDrawDef->cols > 0 ? m_pDrawDef->cols : 1;
    const int rows = m_pDrawDef && m_pDrawDef->rows > 0 ? m_pDrawDef->rows : 1;
    column %= columns;
    row %= rows;
    // In C++ the remainder keeps the sign of the dividend: with 8 columns, -1 stays -1 and becomes
    // 7 here, while 9 has already become 1.
    m_nColumn = std::int16_t(column < 0 ? column + columns : column);
    m_nRow = std::int16_t(row < 0 ? row + rows : row);
    return nullptr;
}

TError CDefImage::Create(int, int, int) {
    return ERR_NOTIMPLEMENTED;
}
TError CDefImage::Load(tagDrawDef*) {
    return ERR_NOTIMPLEMENTED;
}
std::int32_t CDefImage::GetPixel(int, int) const {
    return -1;
}
void CDefImage::RefreshDrawMode() {
    SetDrawMode(m_nMode, m_nModeLevel, m_nModeIndex);
}
