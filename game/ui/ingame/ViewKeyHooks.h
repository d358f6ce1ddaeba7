// The windows that the main view's keys open or step through but that live
// elsewhere in the interface (the chat, the in-game menu, the diplomacy and
// tribute dialogs, the quests window, the options screen, the end-game
// dialog, the notification and chat logs). Each window's own code installs
// its entry when it is built; an entry left null makes its key do nothing.
#pragma once

#include <cstdint>

struct TViewKeyHooks {
    void (*openChat)() = nullptr;
    void (*openMenu)() = nullptr;
    void (*openDiplomacy)() = nullptr;
    void (*openTribute)() = nullptr;
    void (*openQuests)() = nullptr;
    void (*openOptions)() = nullptr;
    // True while the end-game dialog is open; its window flag toggles.
    bool (*isEndDialogOpen)() = nullptr;
    void (*toggleEndDialog)() = nullptr;
    // Steps through the notification log (mode 0-5) or the chat log (0-2).
    void (*browseNotifications)(int mode, bool control) = nullptr;
    void (*browseChat)(int mode) = nullptr;
    // Sends a chat line with the view's location tag (network games).
    void (*sendLocation)(const char* text) = nullptr;
    // The folder (ending in a separator) that holds the screenshot and
    // capture folders; the program's folder when empty.
    const char* picturesBase = nullptr;
};

TViewKeyHooks& GetViewKeyHooks();
