// What the tavern and the market share: menus of their own (a copy of the
// race definition's menu named after the building, and empty offer menus),
// offers that each keep the create-data record of what they sell with an
// order of their own, the corner where a purchase appears, and the save
// record of offers and names.
//
// An offer's order stays defined when the offer goes: its object name is
// cleared, which marks it free, and the next offer of the building takes it
// again, so that the order table does not grow with every offer.
#pragma once

#include "game/objects/core/ObjectTable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CSaveReader;
class CSaveWriter;
class CWBuilding;
class CWVisualObject;
struct tagMenuDef;
struct tagMenuEntry;
struct tagOrderDef;

// The commands of the tavern's and the market's orders.
constexpr std::uint16_t kCmdSpawn = 102;
constexpr std::uint16_t kCmdLoan = 105;
constexpr std::uint16_t kCmdLoanReturn = 106;
constexpr std::uint16_t kCmdSellItem = 117;

// The most offers a menu of offers holds.
constexpr int kMaxOffers = 8;
// The rings searched for a free cell around a purchase's corner.
constexpr std::uint16_t kPurchaseSearchRings = 8;
// The factory flags of a purchase: no cost, no population check.
constexpr std::uint32_t kPurchaseCreateFlags = 24;
// The longest menu name and order name, the zero included.
constexpr std::size_t kOfferMenuNameSize = 33;
constexpr std::size_t kOfferOrderNameSize = 32;

// One offer: the create-data record of what it sells (it begins with its
// own size), the order of its menu entry and how many it brings.
struct TOffer {
    std::vector<std::uint8_t> record;
    tagOrderDef* order = nullptr;
    std::uint16_t count = 0;
};

// The resource of a letter: G gold 0, S stone 1, F food 2, W wood 3,
// M manna 4 (either case); -1 for any other.
int ResourceTypeFromLetter(char letter);

// A menu of the building's own named `name` with the entries of `source`
// (none without one). A menu of that name left by an earlier building of
// the same handle is emptied and filled again rather than made twice. Null
// when the menu table is full.
tagMenuDef* MakeOwnMenu(const tagMenuDef* source, const char* name);
// The entry of the menu whose order is `order` (by address), or whose
// order's name is `name`; null when there is none.
tagMenuEntry* FindEntryOfOrder(tagMenuDef* menu, const tagOrderDef* order);
tagMenuEntry* FindEntryNamed(tagMenuDef* menu, const char* name);
// Replaces the order of the menu's entry named `templateName` by an order
// named `name` made from it, whose submenu is `name`. Nothing when the menu
// has no such entry.
void ReplaceEntryOrder(tagMenuDef* menu, const char* templateName, const char* name);

// Whether an order of offers is free for a new offer, and marking it so.
bool IsOfferOrderFree(const tagOrderDef& order);
void FreeOfferOrder(tagOrderDef& order);
// The order for a new offer: the names that `nameOf` gives for 0 to 7 are
// tried in turn; the first that does not exist is created from `model`
// (may be null), or the first existing one that is free is taken. Null
// when all eight are in use or the order table is full.
tagOrderDef* TakeOfferOrder(const std::function<void(int, char (&)[kOfferOrderNameSize])>& nameOf,
                            const tagOrderDef* model);

// Takes the offer at `index` out of the list: its order is marked free, its
// menu entry deleted and its record freed; the later offers move up.
void RemoveOffer(std::vector<TOffer>& offers, std::size_t index, tagMenuDef* menu);

// The cell at a corner of the building's footprint: 0 right and below,
// 1 left and below, 2 right and above, 3 left and above.
void GetOfferCorner(const CWBuilding& building, std::int32_t corner, std::int16_t& x, std::int16_t& y);

// The create-data record of an object (its record operation), copied: empty
// when it makes none or one shorter than the base record.
std::vector<std::uint8_t> TakeCreateRecord(CWVisualObject& object);
// The size of the record that objects of the kind make; 0 for a kind
// without a class.
std::size_t GetClassRecordSize(std::uint16_t kind);
// A u16 field of a record.
std::uint16_t RecordWord(const std::vector<std::uint8_t>& record, std::size_t offset);
void SetRecordWord(std::vector<std::uint8_t>& record, std::size_t offset, std::uint16_t value);

// ---- Save record parts ----

// A name with its zero (a single zero for null).
void WriteSaveName(CSaveWriter& writer, const char* name);
// Reads a zero-ended name into a field of `size` bytes; false when the
// record ends first or the name does not fit.
bool ReadSaveName(CSaveReader& reader, char* field, std::size_t size);
// A slot: u16 0 for no offer; else u16 1, the record's size (u16), the
// record, the order's name with its zero and, with `withCount`, the count.
void WriteOfferSlot(CSaveWriter& writer, const TOffer* offer, bool withCount);
// Reads a slot; `present` tells whether it held an offer. The record's size
// must be the size that objects of the record's class make, the record must
// begin with that size, `acceptKind` must take the record's class, and the
// order must exist. False for a cut or spoilt slot.
bool ReadOfferSlot(CSaveReader& reader, bool withCount, const std::function<bool(std::uint16_t)>& acceptKind,
                   TOffer& offer, bool& present);
// A list of offers: u16 count, then kMaxOffers slots (the offers first, then
// empty ones).
void WriteOfferList(CSaveWriter& writer, const std::vector<TOffer>& offers, bool withCount);
// Reads such a list into `offers`; false when the count is above kMaxOffers,
// does not match the filled slots, or a slot is cut or spoilt.
bool ReadOfferList(CSaveReader& reader, bool withCount, const std::function<bool(std::uint16_t)>& acceptKind,
                   std::vector<TOffer>& offers);
// Reads a menu's name: none for an empty name; false when the record ends
// first or the named menu does not exist.
bool ReadSavedMenu(CSaveReader& reader, tagMenuDef*& menu);
// Makes an offer's order buy its object: the caption, the action "spawn", no
// submenu and the class name of the kind (empty when the kind has none).
void SetSpawnOrder(tagOrderDef& order, const char* caption, std::uint16_t kind);
