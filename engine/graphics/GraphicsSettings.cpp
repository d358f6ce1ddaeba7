/*
 * Holds the one shared settings object, which callers may also change directly through the
 * returned reference.
 */
#include "engine/graphics/GraphicsSettings.h"

namespace {
TGraphicsSettings g_settings;
}

TGraphicsSettings& GetGraphicsSettings() {
    return g_settings;
}

void ResetGraphicsSettings() {
    g_settings = TGraphicsSettings();
}

void SetScreenKind(int kind) {
    g_settings.screenKind = kind;
    // Any kind other than 3 selects 5-6-5.
    g_settings.use565 = kind != 3;
}

int GetScreenKind() {
    return g_settings.screenKind;
}
