// The numbered questions that game code asks an object through its Query
// operation (what kind of thing it is, whether an order applies to it, small
// records), the setter SetQueryValue that goes with them, and the records
// that travel with them: the 196-byte information record of the information
// panel, the order-button count, the trade route of a caravan. The minimap
// dot rules that the object classes answer query 10020 with live here too.
//
// Every class answers the ids that concern it and hands the others to its
// base class; the root answers 10000 (its contained objects), 10010 (its own
// answer to 10009), 10025 (its own answer to 10015), 10026 (1) and 0 for
// every other id.
#pragma once

#include <cstddef>
#include <cstdint>

class CWVisualObject;
struct tagIconDef;
struct tagOrderDef;

enum EObjectQuery : std::uint32_t {
    kQueryItemDrawDef = 4096,          // items: the item's current tagDrawDef
    kQueryContainedObjects = 10000,    // the contained-objects ObjList, null when none
    kQueryFillInfo = 10002,            // argument: a 196-byte information record
    kQueryOrderCount = 10003,          // argument: a TQueryOrderCount
    kQueryTradeSourceResource = 10004, // 0 gold, 1 stone, 2 food, 3 wood
    kQueryTradeDestResource = 10005,
    kQueryTradeSourceMarket = 10006, // market handle, 0 = none
    kQueryTradeDestMarket = 10007,
    kQuerySetTradeRoute = 10008, // only through SetQueryValue: five u32 cells
    kQueryNotLiving = 10009,
    kQueryRepairable = 10010,
    kQueryInfantry = 10011,
    kQueryMagical = 10012,
    kQueryMounted = 10013,
    kQueryNotCapturable = 10014,
    kQueryNoLevel = 10015,
    kQueryTradeAmount = 10016,
    kQueryTavernSecondAmount = 10017,
    kQueryFishes = 10018,
    kQueryTradeCapacity = 10019, // goods per trade trip, 0 = cannot trade
    kQueryMinimapDot = 10020,
    kQueryOutsidePopulation = 10021,
    kQueryFake = 10022,
    kQueryAnimal = 10024,
    kQueryNoDummyTraining = 10025,
    kQueryNotWorkingBuilding = 10026,
};

// ---- The information record (query 10002) ----
//
// 196 bytes, little-endian, which the object clears and fills with what it
// has:
//   0  u32  icon (an icon number, GetIconDefId; 0 = none)
//   4  u16  health, or another amount
//   6  u16  maximum health (0: no health bar)
//   8  u16  second bar (manna)
//   10 u16  second bar maximum
//   12 char[32] first name line
//   44 char[32] second name line
//   76 six value lines of (u32 icon number, char[16] text)
// Texts are cut to fit and always end with a zero byte.

constexpr std::size_t kObjectInfoSize = 196;
constexpr std::size_t kObjectInfoNameSize = 32;
constexpr std::size_t kObjectInfoValueTextSize = 16;
constexpr int kObjectInfoValueLines = 6;
constexpr std::size_t kObjectInfoIconOffset = 0;
constexpr std::size_t kObjectInfoHealthOffset = 4;
constexpr std::size_t kObjectInfoMaxHealthOffset = 6;
constexpr std::size_t kObjectInfoBarOffset = 8;
constexpr std::size_t kObjectInfoBarMaxOffset = 10;
constexpr std::size_t kObjectInfoNameOffset[2] = {12, 44};
constexpr std::size_t kObjectInfoValuesOffset = 76;
constexpr std::size_t kObjectInfoValueLineSize = 4 + kObjectInfoValueTextSize;
static_assert(kObjectInfoValuesOffset + kObjectInfoValueLines * kObjectInfoValueLineSize == kObjectInfoSize);

// Writes the fields of an information record.
class CObjectInfoWriter {
public:
    explicit CObjectInfoWriter(std::uint8_t* record) : m_record(record) {}

    // Zeroes all 196 bytes.
    void Clear();
    void SetIcon(const tagIconDef* icon);
    void SetHealth(std::uint16_t value, std::uint16_t maximum);
    void SetSecondBar(std::uint16_t value, std::uint16_t maximum);
    // Line 0 or 1.
    void SetName(int line, const char* text);
    // Line 0-5: an icon and its value text.
    void SetValue(int line, const tagIconDef* icon, const char* text);
    // The same with the icon looked up by name (for example "attackicon_hand")
    // and the text formatted printf-style.
    void SetValuef(int line, const char* iconName, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

private:
    std::uint8_t* m_record;
};

// Reads the fields of an information record.
class CObjectInfoReader {
public:
    explicit CObjectInfoReader(const std::uint8_t* record) : m_record(record) {}

    tagIconDef* GetIcon() const;
    std::uint16_t GetHealth() const;
    std::uint16_t GetMaxHealth() const;
    std::uint16_t GetSecondBar() const;
    std::uint16_t GetSecondBarMax() const;
    // The line's text (up to its zero byte); "" for a line out of range.
    const char* GetName(int line) const;
    tagIconDef* GetValueIcon(int line) const;
    const char* GetValueText(int line) const;

private:
    const std::uint8_t* m_record;
};

// ---- The order-button count (query 10003) ----

// The orders panel asks a building how many of an order are queued; the
// building stores the count (also its answer) in `count`.
struct TQueryOrderCount {
    const tagOrderDef* order = nullptr;
    std::uint8_t count = 0;
};

// ---- A caravan's trade route (SetQueryValue 10008) ----

// The five 4-byte cells of the setter's record.
constexpr int kTradeRouteCells = 5;
// Route lengths up to this are kept as 0.
constexpr std::uint32_t kMaxShortTradeRoute = 11;

struct TTradeRoute {
    std::uint16_t sourceMarket = 0;
    std::uint8_t sourceResource = 0;
    std::uint16_t destMarket = 0;
    std::uint8_t destResource = 0;
    std::uint32_t amount = 0;
};

// The route of the record: the low 16 bits of cells 0 and 2, the low 8 bits
// of cells 1 and 3, cell 4 whole.
TTradeRoute DecodeTradeRoute(const std::uint32_t cells[kTradeRouteCells]);
// The route length that a caravan keeps for the distance between its two
// markets: the distance when the markets differ and it is above 11, else 0.
std::uint32_t GetTradeRouteLength(const TTradeRoute& route, std::uint32_t distance);

// ---- The minimap dot (query 10020) ----

enum EMinimapDot : std::uint32_t {
    kMinimapDotNone = 0,  // not on the minimap
    kMinimapDotPixel = 1, // one pixel
    kMinimapDot2x2 = 2,   // 2 x 2 pixels from the point
    kMinimapDot3x3 = 3,   // 3 x 3 pixels centred on the point
};

// Buildings: 3 while the object is not fogged for the local player and its
// kingdom is 1 to 8; otherwise 0.
std::uint32_t GetBuildingMinimapDot(const CWVisualObject& building);
// Units: 2 while the object is neither dying nor fogged, its kingdom is 1 to
// 8 and it shares its vision with the local player; otherwise 0.
std::uint32_t GetUnitMinimapDot(CWVisualObject& unit);
// Items: 1 while the item has a draw state and lies on the map (no holder);
// otherwise 0.
std::uint32_t GetItemMinimapDot(const CWVisualObject& item);
// Deposits and their fog substitutes: 3 while something remains, else 0.
std::uint32_t GetDepositMinimapDot(std::uint32_t remaining);
// The pixels of a dot of `size` at (x, y) of the minimap, as a rectangle of
// the left, top, right and lower edge (included); false for size 0 or
// an unknown size.
bool GetMinimapDotRect(std::uint32_t size, std::int32_t x, std::int32_t y, std::int32_t rect[4]);
