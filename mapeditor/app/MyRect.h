// A rectangle object for the map's areas: left, top, right and lower edge in
// map pixels. Areas are written through the map file's records, never
// through the object itself.
#pragma once

#include "compat/mfc/AfxObject.h"

class CMyRect : public mfc::CObject {
    DECLARE_DYNCREATE(CMyRect)
public:
    CMyRect() = default;
    CMyRect(LONG l, LONG t, LONG r, LONG b) : left(l), top(t), right(r), bottom(b) {}

    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
