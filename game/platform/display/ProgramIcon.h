// The program's icons, which the windows of the terminals show in the
// desktop's task bar and title bars. They are drawn by the program itself:
// a program here carries no resources.
#pragma once

#include "compat/WinTypes.h"

#include <vector>

// The resource id of the game's own icon.
constexpr int PROGRAM_ICON_ID = 104;

// The icon of a resource id as 0xAARRGGBB pixels, row by row; false for an id
// the program has no icon for.
bool GetProgramIcon(int id, std::vector<DWORD>* pixels, int* width, int* height);
