/*
 * Holds an object's default answers to the interface's queries, the packing of the byte record
 * that describes an object, trade route decoding and the choice of minimap dots. The writer and
 * the reader of the record share one set of offsets, so a layout change must suit both: numbers
 * are little-endian, icons travel as ids and texts sit in fixed-size fields ending in a zero. For
 * the minimap, a dot function first picks a size or none, and GetMinimapDotRect then turns that
 * size into corners around a position.
 */
#include "game/objects/object/ObjectQueries.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/IconDefs.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/VisualObject.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// ---- The root's answers ----

std::uintptr_t CWVisualObject::Query(std::uint32_t id, std::uintptr_t) {
    switch (id) {
    case kQueryContainedObjects:
        // The pointer travels as an integer, so the asker must cast it back.
        return reinterpret_cast<std::uintptr_t>(containedObjects);
    case kQueryRepairable:
        // Asked again through the object's own table: a class that answers
        // 10009 changes its 10010 with it.
        return Query(kQueryNotLiving, 0);
    case kQueryNoDummyTraining:
        // Passed on like the case above; if no class overrides the answer, it ends in the default,
        // 0.
        return Query(kQueryNoLevel, 0);
    case kQueryNotWorkingBuilding:
        return 1;
    default:
        return 0;
    }
}

void CWVisualObject::SetQueryValue(std::uint32_t, std::uintptr_t) {}

std::uint8_t CWVisualObject::GetSpyMasterKingdom() {
    return 0;
}

std::uint32_t CWVisualObject::CanBeImpersonated() {
    return 0;
}

// ---- The information record ----

namespace {

// Clearing the whole field first removes older, longer text and supplies the ending zero, since
// the loop stops one byte short: size 4 with "abcde" keeps "abc". Null text leaves the field
// empty.
void StoreText(std::uint8_t* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    for (std::size_t i = 0; text && i + 1 < size && text[i]; ++i)
        field[i] = static_cast<std::uint8_t>(text[i]);
}

const char* LineText(const std::uint8_t* field) {
    return reinterpret_cast<const char*>(field);
}

// Does no range check; callers test the line first.
std::uint8_t* ValueLine(std::uint8_t* record, int line) {
    return record + kObjectInfoValuesOffset + static_cast<std::size_t>(line) * kObjectInfoValueLineSize;
}

const std::uint8_t* ValueLine(const std::uint8_t* record, int line) {
    return record + kObjectInfoValuesOffset + static_cast<std::size_t>(line) * kObjectInfoValueLineSize;
}

} // namespace

// Each setter touches just its own field, so without this a reused record would still show the
// previous object's other values.
void CObjectInfoWriter::Clear() {
    std::memset(m_record, 0, kObjectInfoSize);
}

void CObjectInfoWriter::SetIcon(const tagIconDef* icon) {
    StoreLE32(m_record + kObjectInfoIconOffset, GetIconDefId(icon));
}

void CObjectInfoWriter::SetHealth(std::uint16_t value, std::uint16_t maximum) {
    StoreLE16(m_record + kObjectInfoHealthOffset, value);
    StoreLE16(m_record + kObjectInfoMaxHealthOffset, maximum);
}

void CObjectInfoWriter::SetSecondBar(std::uint16_t value, std::uint16_t maximum) {
    StoreLE16(m_record + kObjectInfoBarOffset, value);
    StoreLE16(m_record + kObjectInfoBarMaxOffset, maximum);
}

void CObjectInfoWriter::SetName(int line, const char* text) {
    if (line < 0 || line > 1)
        return;
    StoreText(m_record + kObjectInfoNameOffset[line], kObjectInfoNameSize, text);
}

void CObjectInfoWriter::SetValue(int line, const tagIconDef* icon, const char* text) {
    if (line < 0 || line >= kObjectInfoValueLines)
        return;
    // A value line is a four-byte icon id followed by its text.
    std::uint8_t* field = ValueLine(m_record, line);
    StoreLE32(field, GetIconDefId(icon));
    StoreText(field + 4, kObjectInfoValueTextSize, text);
}

void CObjectInfoWriter::SetValuef(int line, const char* iconName, const char* format, ...) {
    // As large as the field's text, so vsnprintf already cuts and ends it to fit. A line out of
    // range is dropped later, by SetValue.
    char text[kObjectInfoValueTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SetValue(line, FindIconDef(iconName), text);
}

tagIconDef* CObjectInfoReader::GetIcon() const {
    return GetIconDefById(LoadLE32(m_record + kObjectInfoIconOffset));
}

std::uint16_t CObjectInfoReader::GetHealth() const {
    return LoadLE16(m_record + kObjectInfoHealthOffset);
}

std::uint16_t CObjectInfoReader::GetMaxHealth() const {
    return LoadLE16(m_record + kObjectInfoMaxHealthOffset);
}

std::uint16_t CObjectInfoReader::GetSecondBar() const {
    return LoadLE16(m_record + kObjectInfoBarOffset);
}

std::uint16_t CObjectInfoReader::GetSecondBarMax() const {
    return LoadLE16(m_record + kObjectInfoBarMaxOffset);
}

const char* CObjectInfoReader::GetName(int line) const {
    if (line < 0 || line > 1)
        return "";
    // Points into the record itself, so the text is valid only as long as the record is and
    // changes with it.
    return LineText(m_record + kObjectInfoNameOffset[line]);
}

tagIconDef* CObjectInfoReader::GetValueIcon(int line) const {
    if (line < 0 || line >= kObjectInfoValueLines)
        return nullptr;
    return GetIconDefById(LoadLE32(ValueLine(m_record, line)));
}

const char* CObjectInfoReader::GetValueText(int line) const {
    if (line < 0 || line >= kObjectInfoValueLines)
        return "";
    return LineText(ValueLine(m_record, line) + 4);
}

// ---- Trade routes ----

TTradeRoute DecodeTradeRoute(const std::uint32_t cells[kTradeRouteCells]) {
    // The cells alternate market and resource, source before destination, then the amount. Markets
    // keep the low 16 bits and resources the low 8, so a market cell of 0x12345 gives 0x2345; the
    // amount is kept whole.
    TTradeRoute route;
    route.sourceMarket = static_cast<std::uint16_t>(cells[0] & 0xFFFF);
    route.sourceResource = static_cast<std::uint8_t>(cells[1] & 0xFF);
    route.destMarket = static_cast<std::uint16_t>(cells[2] & 0xFFFF);
    route.destResource = static_cast<std::uint8_t>(cells[3] & 0xFF);
    route.amount = cells[4];
    return route;
}

std::uint32_t GetTradeRouteLength(const TTradeRoute& route, std::uint32_t distance) {
    // A distance equal to the limit still counts as short and gives 0.
    if (route.sourceMarket == route.destMarket || distance <= kMaxShortTradeRoute)
        return 0;
    return distance;
}

// ---- Minimap dots ----

namespace {

// Leaves out neutral 0 as well as 9 and 10, the rescue and nature kingdoms.
bool IsPlayerKingdom(std::uint8_t kingdom) {
    return kingdom >= 1 && kingdom <= 8;
}

} // namespace

std::uint32_t GetBuildingMinimapDot(const CWVisualObject& building) {
    if ((building.GetFlags() & kObjFogged) || !IsPlayerKingdom(building.kingdom))
        return kMinimapDotNone;
    return kMinimapDot3x3;
}

std::uint32_t GetUnitMinimapDot(CWVisualObject& unit) {
    if ((unit.GetFlags() & (kObjDying | kObjFogged)) || !IsPlayerKingdom(unit.kingdom))
        return kMinimapDotNone;
    // Stricter than for buildings: a unit outside the fog still gets no dot unless it shares
    // vision with the local kingdom.
    if (!unit.SharesVisionWith(GetGameSettings().localKingdom))
        return kMinimapDotNone;
    return kMinimapDot2x2;
}

std::uint32_t GetItemMinimapDot(const CWVisualObject& item) {
    // An item held by another object has a non-zero holder handle and shows no dot of its own.
    if (!item.GetDrawState() || item.holderHandle != 0)
        return kMinimapDotNone;
    return kMinimapDotPixel;
}

std::uint32_t GetDepositMinimapDot(std::uint32_t remaining) {
    return remaining != 0 ? kMinimapDot3x3 : kMinimapDotNone;
}

// Corners are inclusive: at (10, 20) the 2x2 dot gives 10, 20, 11, 21 and the 3x3 dot, centred on
// the position, gives 9, 19, 11, 21. Nothing is clipped, so x = 0 can give -1. For any other size
// the answer is false and rect is left untouched.
bool GetMinimapDotRect(std::uint32_t size, std::int32_t x, std::int32_t y, std::int32_t rect[4]) {
    switch (size) {
    case kMinimapDotPixel:
        rect[0] = x;
        rect[1] = y;
        rect[2] = x;
        rect[3] = y;
        return true;
    case kMinimapDot2x2:
        rect[0] = x;
        rect[1] = y;
        rect[2] = x + 1;
        rect[3] = y + 1;
        return true;
    case kMinimapDot3x3:
        rect[0] = x - 1;
        rect[1] = y - 1;
        rect[2] = x + 1;
        rect[3] = y + 1;
        return true;
    default:
        return false;
    }
}
