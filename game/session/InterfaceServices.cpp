/*
 * Keeps the single pointer through which the game reaches the interface, along with the default
 * methods that do real work by calling into the game session.
 */
#include "game/session/InterfaceServices.h"

#include "game/session/CommandExecutor.h"
#include "game/session/GameSession.h"

namespace {

CInterfaceServices g_noInterface;
CInterfaceServices* g_interface = &g_noInterface;

} // namespace

void CInterfaceServices::RunDefaultAction(const std::uint16_t* handles, std::uint16_t count,
                                          std::uint32_t pixelPoint, std::uint16_t target,
                                          std::uint16_t programKind) {
    GiveDefaultAction(handles, count, pixelPoint, target, programKind);
}

void CInterfaceServices::ShowEndPicture(bool won, std::uint32_t ms) {
    (void)ms;
    ShowEndGameScreen(won);
}

int CInterfaceServices::OpenGameMap(const char* path) {
    tagMapHandle* map = GetGameSessionModules().OpenMap(path);
    if (!map)
        return 1;
    return CreateGame(map, nullptr, nullptr);
}

void SetInterfaceServices(CInterfaceServices* services) {
    // Null selects the fallback object, so the pointer is never null and GetInterfaceServices can
    // dereference it unchecked. The installed object is not owned here and must outlive its use.
    g_interface = services ? services : &g_noInterface;
}

CInterfaceServices& GetInterfaceServices() {
    return *g_interface;
}
