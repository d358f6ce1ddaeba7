// The session's chunk of a saved game, tag 'data' (the bytes "atad" in the
// file), little-endian, in this order:
//
//   u32 tag
//   the player setup table: 12 records of 106 bytes
//   u16 player count, u8 local block byte, u8 local player number
//   u32 network-game flag
//   u32 explore option, u32 its saved copy, u32 fog option, u32 its saved
//       copy, u32 game speed
//   u8, u16, u16, u32 network game options, u16 further option
//   the tile grid: size x size cells of two u32 words, row by row
//   the corner grid: (size + 1) x (size + 1) u32 words, row by row
//   the map file name: its characters and a terminating zero
//   u32 campaign flag, char[64] campaign name (zero-terminated, zero-filled)
//   56 bytes of random-map settings, u32 random-map flag
//   u32 id of the time limit object (save type 33), 0 for none
//   session blocks of 48, 20, 4, 12 and 4 bytes
//   u32 quest count, then per quest u32 id and the title and the text, each
//       with its terminating zero
//   u32 bytes per cell of the per-cell records, then size x size records
//   u32 count of 27-byte records, then the records
//
// The size is the map size of the session (from the save's header), or that
// of the open game map when the session has none.
#pragma once

class CSaveReader;
class CSaveWriter;

// Writes the chunk; kSaveFailed without a map.
int SaveSessionData(CSaveWriter& writer);
// Reads the chunk (the tag consumed): kLoadWrongTag for another tag. A chunk
// that is cut, whose map size is outside 1-512 or differs from an open map
// or sight map, whose texts do not end within their fields, whose counts
// pass the chunk, or whose time limit id names no time limit is refused
// with kLoadFailed before anything of the session changes. A taken chunk
// makes the map and the sight map when they do not exist yet and replaces
// the session's saved state.
int LoadSessionData(CSaveReader& reader);
// After a failed load: the time limit that a taken chunk brought is deleted
// and the session's saved blocks, quests and records emptied.
void TakeDownSessionData();
