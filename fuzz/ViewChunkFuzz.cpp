// Chunk 'view' of saved games: the bytes are read as the chunk into the main
// view of an empty 64 x 64 map. A refused chunk must leave the view where it
// stood; a taken one must put the view on the map, save, load into a fresh
// view and save again to the same bytes.
#include "fuzz/FuzzSupport.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/world/GameMap.h"
#include "game/platform/windows/Desktop.h"
#include "game/ui/ingame/GameView.h"

#include <memory>
#include <vector>

namespace {

constexpr int kMapSize = 64;
constexpr TRect kViewRect{0, 0, 799, 599};

std::vector<std::uint8_t> Save(CGameView& view) {
    CByteSaveWriter writer;
    if (view.Save(writer) != kSaveOk)
        FuzzFail("the view cannot be saved");
    if (writer.out.size() != 40)
        FuzzFail("the chunk is not 40 bytes");
    return writer.out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (CreateGameMap(kMapSize) != 0)
        FuzzFail("no map");
    auto desktop = std::make_unique<CDesktop>(nullptr);
    auto* view = new CGameView(desktop.get(), &kViewRect);
    view->ScrollTo(300, 200, false, true);
    CByteSaveReader reader(data, size);
    if (view->Load(reader) != kLoadOk) {
        if (view->GetOriginX() != 300 || view->GetOriginY() != 200)
            FuzzFail("a refused chunk moved the view");
    } else {
        const int x = view->GetOriginX();
        const int y = view->GetOriginY();
        if (x < 0 || y < 0 || x + 800 > kMapSize * 32 || y + 600 > kMapSize * 32 || (x & 1))
            FuzzFail("the view stands off the map");
        for (int i = 0; i < kViewPinnedObjects; ++i)
            if (view->GetPinnedObject(i))
                FuzzFail("a reference the save does not hold was taken");
        const std::vector<std::uint8_t> first = Save(*view);
        delete view;
        view = new CGameView(desktop.get(), &kViewRect);
        CByteSaveReader again(first.data(), first.size());
        if (view->Load(again) != kLoadOk)
            FuzzFail("a saved chunk was refused");
        if (Save(*view) != first)
            FuzzFail("the chunk did not save back to the same bytes");
    }
    delete view;
    desktop.reset();
    DestroyGameMap();
    return 0;
}
