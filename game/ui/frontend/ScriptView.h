// What the interface shows, as the checks of the program's input script ask
// for it: the name of the screen or dialog in front, the counters of the
// game's top bar and the message lines over the battlefield.
#pragma once

#include "game/session/InputScript.h"

#include <cstdint>
#include <string>
#include <vector>

// The name of the front-most visible screen or dialog of the program's
// desktop: "title", "main-menu", "single-menu", "credits", "options",
// "campaign", "custom-maps", "custom-setup", "random-setup", "map-settings",
// "choose-ai", "net-browse", "multi-setup", "image-tool", "loading", "movie",
// "scroll", "load-dialog", "save-dialog", "message", "game-menu",
// "end-game", "diplomacy", "tribute", "quests", "chat", "disconnect",
// "wait-players", or "game" for the running game's screen; empty when none
// of them is shown.
std::string ScriptScreenName();
// A counter of the top bar while a game runs: "gold", "stone", "food",
// "wood" (a stock above the counter's limit reads as the limit plus one) or
// "population" (the people, the first number of the population counter).
bool ScriptCounter(const std::string& name, std::int64_t& value);
// The message lines that the running game's main view shows ("... has left
// the game."), oldest first.
std::vector<TScriptText> ScriptDrawnTexts();

// Makes them the input script's view source; RemoveScriptView takes it out.
void InstallScriptView();
void RemoveScriptView();
