// The orders panel and the small dialogs that take the place of its buttons
// (trade, exchange, gamble, item build) and the quests window live in
// separate files; each side reaches the other only through these entries,
// installed by its own code when the interface starts. An entry left null
// does nothing.
#pragma once

#include <cstdint>

class CWindow;
class CWVisualObject;

// Installed by the order dialogs, called by the orders panel.
struct TOrderDialogHooks {
    // Opens the dialog of an order's action ("trade", "trade1", "gamble",
    // "build_item") over the orders panel. `target` is the panel's first
    // target object (the market, the tavern), or null. False when the dialog
    // was not opened.
    bool (*openOrderDialog)(const char* action, CWindow* panel, CWVisualObject* target) = nullptr;
    // Deletes whichever order dialog is open (the panel's reset and Esc).
    void (*deleteOrderDialogs)() = nullptr;
    // True while an order dialog is open.
    bool (*isOrderDialogOpen)() = nullptr;
    // Opens the quests window (the "view_quests" order).
    void (*openQuests)() = nullptr;
};

// Installed by the orders panel, called by the dialogs and the quests window.
struct TOrdersPanelHooks {
    // Rebuilds the panel for the current selection with reset: the way back
    // from a dialog to the order buttons.
    void (*returnToPanel)() = nullptr;
    // Starts or stops the blinking of the "view_quests" button.
    void (*setQuestButtonBlink)(bool on) = nullptr;
    // The panel's first target object, or null.
    CWVisualObject* (*firstTarget)() = nullptr;
};

TOrderDialogHooks& GetOrderDialogHooks();
TOrdersPanelHooks& GetOrdersPanelHooks();
