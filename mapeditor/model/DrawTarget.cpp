/*
 * Draws onto a back image by two routes. Pictures and darkened boxes go straight to the image,
 * while lines and outlines go through a memory device context that Context makes on first need and
 * the destructor destroys. The image itself is only borrowed and is not freed here. Without an
 * image the size is 0 x 0 and the drawing calls do nothing.
 */
#include "mapeditor/model/DrawTarget.h"

#include "gamedata/ExportedImages.h"
#include "gamedata/ExportedQuorImages.h"

#include <cstdint>
#include <cstdlib>

CEditDrawTarget::CEditDrawTarget(TImg* back, int originX, int originY)
    : m_back(back), m_originX(originX), m_originY(originY) {}

CEditDrawTarget::~CEditDrawTarget() {
    ZykDestroyDC(m_dc);
}

TEditRect CEditDrawTarget::ToViewRect(const TEditRect& r) const {
    return {r.left - m_originX, r.top - m_originY, r.right - m_originX, r.bottom - m_originY};
}

int CEditDrawTarget::Width() const {
    return m_back ? ZykImgWidth(m_back) : 0;
}

int CEditDrawTarget::Height() const {
    // The stored height may carry a sign, which is dropped here.
    return m_back ? std::abs(ZykImgHeight(m_back)) : 0;
}

void* CEditDrawTarget::Context() {
    if (!m_dc && m_back)
        m_dc = ZykCreateMemDC(m_back);
    return m_dc;
}

// Coordinates are cut to 16 bits, so 40000 would arrive as -25536.
void CEditDrawTarget::DrawImage(CImage* image, int x, int y) {
    if (m_back && image)
        QuorDrawImage(m_back, image, std::int16_t(x), std::int16_t(y), 32000, 32000, 0, 0);
}

void CEditDrawTarget::DrawLine(int x1, int y1, int x2, int y2, DWORD colour) {
    if (void* dc = Context())
        ZykDrawLine(dc, std::int16_t(x1), std::int16_t(y1), std::int16_t(x2), std::int16_t(y2), colour,
                    0xFFFF);
}

void CEditDrawTarget::DrawRect(int x, int y, int width, int height, DWORD colour) {
    if (void* dc = Context())
        ZykDrawRect(dc, std::int16_t(x), std::int16_t(y), std::int16_t(width), std::int16_t(height), colour);
}

void CEditDrawTarget::FillTransl50(int x, int y, int width, int height) {
    if (m_back)
        QuorFillTransl50(m_back, std::int16_t(x), std::int16_t(y), std::int16_t(width), std::int16_t(height));
}
