/*
 * Installs itself as the platform services and logs light-table requests in call order; the
 * destructor uninstalls it if still current.
 */
#include "tests/support/FakePlatform.h"

CFakePlatform::CFakePlatform() {
    SetPlatformServices(this);
}

CFakePlatform::~CFakePlatform() {
    if (&GetPlatformServices() == this)
        SetPlatformServices(nullptr);
}

void CFakePlatform::BuildLightTables(float red, float green, float blue, float fourth, float strength) {
    lightTables.push_back({red, green, blue, fourth, strength});
}
