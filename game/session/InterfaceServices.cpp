#include "game/session/InterfaceServices.h"

namespace {

CInterfaceServices g_noInterface;
CInterfaceServices* g_interface = &g_noInterface;

} // namespace

void SetInterfaceServices(CInterfaceServices* services) {
    g_interface = services ? services : &g_noInterface;
}

CInterfaceServices& GetInterfaceServices() {
    return *g_interface;
}
