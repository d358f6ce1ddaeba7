// The sight map of a game: one word per corner of the map's cells, which
// says which players have ever explored the corner and how many of the local
// player's sight sources see it now. Explored corners uncover the terrain and
// the minimap; seen corners decide whether other kingdoms' objects are drawn.
//
// The grid has (map size + 1) x (map size + 1) words, row by row; corner
// (x, y) is the top-left corner of cell (x, y). Bits 0-8 of a word: explored
// by player 0-8; bits 9-19: the sight count; bits 20-23: the wood left in the
// tree of the corner's cell.
//
// The sight counts, the fogged state of objects and the tile variants that
// sight picks for the terrain drawing belong to the local player's view:
// nothing that the simulation reads depends on them, so that machines with
// different local players stay in step. The explored bits are the same on
// every machine.
//
// The session builds the map with the game's map (InitSightMap) and takes it
// away at the end (DoneSightMap).
#pragma once

#include <cstdint>
#include <vector>

class CWVisualObject;

constexpr std::uint32_t kExploredBits = 0x1FF; // players 0-8
constexpr std::uint32_t kSightCountShift = 9;
constexpr std::uint32_t kSightCountMask = 0x7FF << kSightCountShift;
constexpr std::uint32_t kSightCountMax = 0x7FF;
constexpr std::uint8_t kLastExploringPlayer = 8;
constexpr std::uint32_t kCornerWoodShift = 20;
constexpr std::uint32_t kCornerWoodMask = 0xF << kCornerWoodShift;

// Makes an empty grid for a map of `mapSize` cells, replacing what was
// there; the circles are those of the circle offset tables (made here when
// the interface has not made them). Answers 0, or non-zero (and no grid) for a size
// outside 1-512.
int InitSightMap(std::int16_t mapSize);
// Frees the grid.
void DoneSightMap();
bool HasSightMap();
// The side of the grid's map in cells, 0 without a grid.
std::int16_t GetSightMapSize();

// The word of a corner, 0 outside the grid.
std::uint32_t GetSightCorner(std::int32_t x, std::int32_t y);
// The words of corner row y, from corner (0, y) to (map size, y), for a
// reader that walks whole rows; null outside the grid.
const std::uint32_t* GetSightCornerRow(std::int32_t y);
// Stores a corner's whole word as a saved game holds it; nothing outside the
// grid.
void SetSightCorner(std::int32_t x, std::int32_t y, std::uint32_t word);
std::uint32_t GetSightCount(std::int32_t x, std::int32_t y);
// The sum over every cell (x, y) of bits 1-8 of corner (x, y)'s word (the
// explored bits of players 1-8, taken as a number), with 32-bit wrap-around:
// GetExploredSum keeps it as the corners change, SumExploredCells counts it
// afresh over the whole grid. Both answer 0 without a grid.
std::uint32_t GetExploredSum();
std::uint32_t SumExploredCells();
bool IsCornerExplored(std::int32_t x, std::int32_t y, std::uint8_t player);
// The wood left in the tree of cell (x, y) (0-15, bits 20-23 of its top-left
// corner's word), 0 outside the grid; setting it keeps the word's other bits
// and does nothing outside the grid.
std::uint8_t GetCornerWood(std::int32_t x, std::int32_t y);
void SetCornerWood(std::int32_t x, std::int32_t y, std::uint8_t wood);
// True when all four corners of the cell have a sight count.
bool IsCellSeen(std::int32_t x, std::int32_t y);

// Adds delta (+1 or -1) to the sight count of every corner of circle r
// around cell (x, y), or of the corners x..x+w-1, y..y+h-1. Nothing when the
// fog-of-war option is off. A count never goes below 0 or above 2047.
// Where a count starts or stops, the corner's cells are repainted, and
// objects standing there without active sight of their own are fogged or
// unfogged.
void AdjustSightCircle(int radius, std::int32_t x, std::int32_t y, std::int32_t delta);
void AdjustSightRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t delta);

// Marks the corners of circle r around cell (x, y), or the corners
// x..x+w-1, y..y+h-1, explored for the player and for the players 1-8 that
// the object (if given) is allied with, and uncovers what the local player
// may see of them. Nothing when everything is explored or for a player
// above 8. The fourth argument of the circle form and the fifth of the
// rectangle form are not read.
void RevealCircle(int radius, std::int32_t x, std::int32_t y, std::int32_t unused, std::uint8_t player,
                  CWVisualObject* object);
void RevealRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t unused,
                std::uint8_t player, CWVisualObject* object);

// Every cell corner explored by a becomes explored by b. Nothing when
// everything is explored, or when a or b has no explored bit (above 8).
void ShareVision(std::uint8_t a, std::uint8_t b);

// The tile variant that the local view draws for a cell whose terrain asks
// for one picked once it is first seen (1 to the terrain's variant count),
// 0 while none was picked.
std::uint8_t GetCellViewVariant(std::int32_t x, std::int32_t y);
