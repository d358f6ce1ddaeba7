// The game's mouse cursors. One cursor shows at a time, chosen by a small
// number (a cursor id) that the view, the orders and the spells ask for.
// Two sets exist, drawn from the game data's draw definitions: hardware
// cursors ("ch_" + name), handed to the system's pointer, and software
// cursors ("cs_" + name), drawn by the game into the frame at the mouse
// position. The player chooses between them; the program starts with the
// hardware set.
//
// Ids 50 (busy) and 51 (arrow) have no pictures: they stand for the system's
// own pointers. While no game exists, the hardware set shows the system
// arrow for every id but 50.
#pragma once

#include "compat/WinTypes.h"
#include "engine/graphics/DC.h"

#include <cstdint>

class CDesktop;
class CImage;

constexpr std::uint32_t kCursorIds = 257;
constexpr std::uint32_t kCursorBusy = 50;
constexpr std::uint32_t kCursorSystemArrow = 51;
// The id after a switch of set, so that the next request is always applied.
constexpr std::uint32_t kCursorNone = 0xFFF;

// The name of an id's pictures, null for an id without one.
const char* GetCursorName(std::uint32_t id);

// Looks the definitions of both sets up, opens their pictures, hooks the
// desktop's mouse moves (for the software set), switches hardware cursors on
// and makes id 0 current; `hardware` then chooses the set. 0, 1 when a
// definition was missing, the engine's failure value when id 0 could not be
// set.
std::uint32_t LoadCursors(bool hardware, CDesktop* desktop);
// Lets go of every picture and of the hook; the system pointer goes back to
// the arrow.
void FreeCursors();
bool AreCursorsLoaded();

// Makes an id current. The current id again, or an id above 256, is refused
// (non-zero).
std::uint32_t SetGameCursor(std::uint32_t id);
std::uint32_t GetGameCursorId();
CImage* GetCurrentCursor();
// The software cursor's rectangle (screen pixels).
void GetCursorRect(TRect* rect);
void SetHardwareCursor(bool on);
bool IsHardwareCursor();
// Draws the software cursor into `dc` when the software set is on, a
// picture is current and the cursor is not hidden.
void DrawSoftwareCursor(CDC* dc);
// Hidden while the count is above 0 (software); the system pointer's hide
// and show (hardware).
void HideGameCursor();
void ShowGameCursor();
// The system's arrow, or its busy pointer for id 50 (screens outside the
// game).
void SetSystemCursor(std::uint32_t id);
// Which system pointer the hardware set shows: 50 or 51, 0 for a picture of
// the set.
std::uint32_t GetSystemCursorShown();
