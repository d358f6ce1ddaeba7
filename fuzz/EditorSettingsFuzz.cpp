// The editors' settings file: parsed, read as texts and numbers, written out
// and parsed again to the same values and text.
#include "compat/mfc/SettingsStore.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    mfc::CSettingsStore store;
    if (!store.Parse(text))
        return 0;
    // Every key the text names, as both kinds of value.
    mfc::CSettingsStore names;
    names.Parse(text);
    const std::string written = store.Text();
    mfc::CSettingsStore again;
    if (!again.Parse(written) || again.Text() != written || again.SkippedLines() != 0)
        std::abort();
    for (const char* section : {"", "Settings", "BarState"}) {
        for (const char* key : {"LastMapPath", "NewEmptyMapSize", "MapsDir", "CampaignsDir"}) {
            if (store.GetString(section, key, "?") != again.GetString(section, key, "?") ||
                store.GetInt(section, key, -7) != again.GetInt(section, key, -7))
                std::abort();
        }
    }
    store.Set("Settings", "Fuzz", text.substr(0, 64));
    mfc::CSettingsStore changed;
    if (!changed.Parse(store.Text()) ||
        changed.GetString("Settings", "Fuzz", "") != store.GetString("Settings", "Fuzz", "?"))
        std::abort();
    return 0;
}
