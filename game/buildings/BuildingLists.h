// The building module's lists that live as long as a game: the field
// registry (the fields that farms look after) and the object list that the
// resource deposits use. A game makes them at its start and frees them at its
// end; a saved game holds them as chunk 'bldg'.
#pragma once

#include <cstdint>

class CSaveReader;
class CSaveWriter;
class ObjList;

// Makes the lists (the old ones, when left, are freed first): the field
// registry (GetFieldRegistry, Fields.h) and the deposits' list.
void InitBuildingLists();
// Frees both lists.
void FreeBuildingLists();
// The deposits' list; null outside a game.
ObjList* GetDepositList();

// Chunk 'bldg': the tag as the u32 0x626C6467 (in the file the bytes
// "gdlb"), the field registry's id (u32, a chunk of save type 12; 0 while
// there is none) and the deposits' list id (u32, a chunk of type 4).
int SaveBuildingLists(CSaveWriter& writer);
// Reads the tag (consuming it) and answers kLoadWrongTag for another one.
// Otherwise reads both ids and takes the restored list (none for id 0) in
// place of the current one. A cut chunk, a registry id that names no field
// registry or a list id that names no list answers kLoadFailed and keeps the
// current lists.
int LoadBuildingLists(CSaveReader& reader);
