// The plain handles of the exported drawing functions: every bitmap, drawing
// context and engine image is handed out as the address of its CObject, and
// taken back only when the object answers the expected class.
#pragma once

#include "engine/core/Object.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/DC.h"
#include "engine/graphics/Image.h"

#include <cstdint>

inline void* ToHandle(CObject* object) {
    return object;
}

inline CBitmap* AsBitmap(void* handle) {
    return handle ? static_cast<CBitmap*>(static_cast<CObject*>(handle)->IsA(CLASSID_CBitmap)) : nullptr;
}

inline CDC* AsDC(void* handle) {
    return handle ? static_cast<CDC*>(static_cast<CObject*>(handle)->IsA(CLASSID_CDC)) : nullptr;
}

inline CImage* AsImage(void* handle) {
    return handle ? static_cast<CImage*>(static_cast<CObject*>(handle)->IsA(CLASSID_CImage)) : nullptr;
}

// (x, y, width, height) as the engine's inclusive rectangle.
inline TRect BoxRect(int x, int y, int width, int height) {
    return TRect{std::int16_t(x), std::int16_t(y), std::int16_t(x + width - 1), std::int16_t(y + height - 1)};
}
