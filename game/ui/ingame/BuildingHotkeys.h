// The building hotkeys: Ctrl and a letter step the selection through the
// local player's buildings of the classes that the letter's line in section
// "Ctrl" of DATA\Keys.ini names (words of letters, digits and underscores,
// each a class name), in the kingdom's list order, wrapping around. Without
// Ctrl the letter goes on to its other bindings.
#pragma once

#include <cstdint>

// Opens DATA\Keys.ini and binds the letters A to Z; a missing file leaves
// them unbound.
void InstallBuildingHotkeys();
// Unbinds the letters and closes the file.
void RemoveBuildingHotkeys();
bool AreBuildingHotkeysInstalled();
// The selection step of a letter (its key code, 65 to 90): what Ctrl and the
// letter do when the key is released.
void SelectBuildingsOfKey(std::uint32_t keyCode);
