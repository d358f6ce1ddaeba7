// The definitions as a saved game carries them: chunk 'clas' holds the
// class-name table, chunk 'objd' what of the object definitions can change
// during a game, the order table and the menus. A game loaded from a save
// plays on with the definitions as they stood when it was saved, whatever the
// data files say now.
#pragma once

#include "game/objects/core/SessionServices.h"

#include <cstddef>

// The fields of one definition record that chunk 'objd' keeps after its class
// name: flags, first resistance value, terrain kind, the five counters, and
// 58 bytes for each of the three race parts.
constexpr std::size_t kSavedDefFieldsSize = 199;

// Chunk 'clas': the tag, the 513 name slots of 32 bytes as they lie, then the
// six group bases (u16 each). Answers kSaveOk.
int SaveClasses(CSaveWriter& writer);
// Reads the tag (consuming it) and answers kLoadWrongTag for another one.
// Otherwise replaces the whole class-name table and the group bases. A short
// chunk, or a name slot without its terminating zero, answers kLoadFailed and
// leaves the table as it was.
int LoadClasses(CSaveReader& reader);

// Chunk 'objd': the tag, the definition record count (u16) and the next order
// id (u32); for every record index and every block, the record's class name
// and its changeable fields; for every record index, block and race part, the
// depend and required lists by class name; the 2000 order records of 594
// bytes and the order count (u16); the menu count (u16) and every menu's name
// and entries (u8, order name, text). Answers kSaveFailed, writing nothing,
// when a menu has more entries than a 16-bit count holds.
int SaveObjectDefs(CSaveWriter& writer);
// Reads the tag (consuming it) and answers kLoadWrongTag for another one.
// Otherwise restores what the chunk holds: the changeable fields go to the
// definition of the saved class name in each block (a name the current
// definitions lack is read and dropped), the lists to the record at the saved
// index, whose entries are the block's definitions of the saved names; the
// order table is replaced, every order's argument reference cleared; every
// menu slot gets the saved name and a chain of entries rebuilt from the saved
// order names. Records past a smaller saved count are freed.
//
// The whole chunk is read before anything changes: a bad chunk (short, a
// count beyond its table's 256 records, 2000 orders or 2000 menus, a name
// longer than its field, an order text without its zero, records without
// definitions loaded) answers kLoadFailed and leaves the definitions, orders
// and menus exactly as they were.
int LoadSavedObjectDefs(CSaveReader& reader);
