/*
 * Keeps both hook tables as function statics, built on first use.
 */
#include "game/ui/ingame/OrderDialogHooks.h"

TOrderDialogHooks& GetOrderDialogHooks() {
    static TOrderDialogHooks hooks;
    return hooks;
}

TOrdersPanelHooks& GetOrdersPanelHooks() {
    static TOrdersPanelHooks hooks;
    return hooks;
}
