// The editors' resource bundle: parsed; what parses is walked whole (every
// string, dialog control, menu item, accelerator and tool-bar button).
#include "compat/mfc/ResourceBundle.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// An item without children still leads to a call one level deeper, and the depth is checked before
// the list is looked at. So items may lie no deeper than level kMaxMenuDepth - 1, with the top
// items at level 1.
size_t WalkMenu(const std::vector<mfc::TMenuItem>& items, int depth) {
    if (depth > mfc::CResourceBundle::kMaxMenuDepth)
        std::abort();
    size_t n = 0;
    for (const mfc::TMenuItem& item : items)
        n += item.text.size() + item.command + WalkMenu(item.children, depth + 1);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mfc::CResourceBundle bundle;
    std::string error;
    if (!bundle.Parse(std::string_view(reinterpret_cast<const char*>(data), size), error)) {
        // A refused bundle has to give a reason and stay unloaded with no strings, so a
        // half-filled one stops the run.
        if (error.empty() || bundle.IsLoaded() || !bundle.Strings().empty())
            std::abort();
        return 0;
    }
    size_t total = 0;
    for (const auto& [id, text] : bundle.Strings())
        total += id + text.size();
    for (const auto& [id, dialog] : bundle.Dialogs()) {
        for (const mfc::TControlTemplate& control : dialog.controls) {
            // Equal limits pass, and -1 is the one negative id allowed beside 0 to 65535.
            if (control.minimum > control.maximum || control.id < -1 || control.id > 65535)
                std::abort();
            total += control.label.size();
        }
    }
    for (UINT id = 0; id < 4; ++id) {
        if (const mfc::TMenuTemplate* menu = bundle.FindMenu(id))
            total += WalkMenu(menu->items, 1);
        if (const auto* keys = bundle.FindAccelerators(id))
            total += keys->size();
        if (const auto* buttons = bundle.FindToolBar(id))
            total += buttons->size();
    }
    // Returning something that depends on the total keeps the sums above in use.
    return total == static_cast<size_t>(-1) ? 1 : 0;
}
