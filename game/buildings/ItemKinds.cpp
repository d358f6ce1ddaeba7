// The item classes: bonus items, potions, magic books, scrolls, resource
// bundles and souls.
#include "game/buildings/Items.h"

#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"
#include "game/platform/gamedata/DefLookups.h"
#include "game/units/Spells.h"
#include "game/units/Unit.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kFrameKeep = 255;
constexpr std::uint32_t kPricePerPoint = 50;
constexpr std::uint32_t kMsgObjectTick = 16400;

// Record flags of the bonus records.
constexpr std::uint16_t kBonusAttack = 1;
// The bits must agree with the plain numbers that MakeShopItemRecord puts into bonusFlags: 1
// attack, 2 defence, 4 health, 8 level, 16 manna.
constexpr std::uint16_t kBonusDefence = 2;
constexpr std::uint16_t kBonusPower = 4;
constexpr std::uint16_t kBonusLevel = 8;
constexpr std::uint16_t kBonusManna = 16;

// Receiver classes of resource bundles.
constexpr std::uint16_t kReceiverPeon = 1;
constexpr std::uint16_t kReceiverCastle = 44;
constexpr std::uint16_t kReceiverLumber = 46;
constexpr std::uint16_t kReceiverFarm = 47;
constexpr std::uint16_t kReceiverStorage = 51;
// Carried kinds of food.
constexpr std::uint8_t kCarriedMilk = 4;
constexpr std::uint8_t kCarriedMeat = 5;

// The soul's orders (program name indices).
constexpr std::uint16_t kCmdItemKill = 87;
constexpr std::uint16_t kCmdItemRelease = 88;

// The icons of the resources, in the game's numbering.
constexpr const char* kResourceIconNames[4] = {"gold", "stone", "food", "wood"};

constexpr const char* kDefaultScrollPicture = "IMAGES\\screens\\snowhead.bmp";

// Takes a signed 32-bit sum, so that 16-bit values can be added or subtracted first and cut
// afterwards: -5 becomes 0 and 70000 becomes 65535.
std::uint16_t ClampU16(std::int32_t value) {
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(value, 0, 0xFFFF));
}

std::uint8_t ClampU8(std::int32_t value) {
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(value, 0, 0xFF));
}

void SetPicture(CWVisualObject& item, const char* name) {
    if (tagDrawDef* picture = FindDrawDef(name))
        item.SetDrawDef(picture, static_cast<std::int32_t>(kFrameKeep), 0, 0);
}

// The information record's head: the item's icon and its name.
CObjectInfoWriter BeginInfo(CWVisualObject& item, std::uintptr_t argument) {
    // The query argument is the address of the caller's record, so a Query method must have ruled
    // out 0 before it calls this. The record is cleared first, and the method then adds its own
    // lines.
    CObjectInfoWriter info(reinterpret_cast<std::uint8_t*>(argument));
    info.Clear();
    info.SetIcon(item.GetIcon());
    if (const char* name = item.GetDisplayName())
        info.SetName(0, name);
    return info;
}

// Refreshes the orders panel when the object is selected.
void RefreshIfSelected(const CWVisualObject* object) {
    if (object && (object->GetFlags() & kObjSelected))
        GetViewServices().UpdateOrdersPanel(0);
}

bool IsSelfUseSpell(int spell) {
    return IsSummonSpell(spell);
}

// Reads a zero-ended text of a save into a field of `size` bytes: bytes up to
// the blank before the text are skipped, those at its end cut. False when the
// record ends first or the text does not fit.
bool ReadSavedText(CSaveReader& reader, char* field, std::size_t size) {
    // Length counts stored bytes, and one byte stays free for the closing zero: a field of 4 takes
    // "abc" but fails on "abcd". Blanks inside the text are kept, and blanks at its end count
    // towards the size before they are cut.
    std::size_t length = 0;
    bool leading = true;
    for (;;) {
        char c = 0;
        if (!reader.ReadSaveField(&c, 1))
            return false;
        if (c == '\0')
            break;
        // The cast matters where char is signed: letters above 127 would be negative and pass for
        // blanks.
        if (leading && static_cast<unsigned char>(c) <= ' ')
            continue;
        leading = false;
        if (length + 1 >= size)
            return false;
        field[length++] = c;
    }
    while (length > 0 && static_cast<unsigned char>(field[length - 1]) <= ' ')
        --length;
    field[length] = '\0';
    return true;
}

void WriteSavedText(CSaveWriter& writer, const char* text, std::size_t size) {
    // At most size - 1 bytes go out before the zero, so the text fits when ReadSavedText reads it
    // with the same size.
    writer.WriteSaveField(text, strnlen(text, size - 1));
    WriteSaveU8(writer, 0);
}

// Copies a record's text field of `size` bytes, always ending it.
void CopyRecordText(char* field, const char* source, std::size_t size) {
    std::memcpy(field, source, size);
    field[size - 1] = '\0';
}

} // namespace

// ---- Bonus items ----

CWItemPlusplus::CWItemPlusplus() {
    useAtOnce = 1;
}

// A value counts when its flag bit is set and is 0 otherwise. The cast undoes the signed storage
// of the record: -1536 becomes 64000 again, a bow bonus of 250.
std::uint32_t CWItemPlusplus::InitFields(tagObjCreateData* data) {
    const auto* record = reinterpret_cast<const tagItemAddCreateData*>(data);
    attack = (record->bonusFlags & kBonusAttack) ? static_cast<std::uint16_t>(record->attack) : 0;
    defence = (record->bonusFlags & kBonusDefence) ? static_cast<std::uint16_t>(record->defence) : 0;
    return 0;
}

std::size_t CWItemPlusplus::GetCreateDataSize() const {
    return sizeof(tagItemAddCreateData);
}

void CWItemPlusplus::FillCreateData(tagObjCreateData* data) const {
    auto* record = reinterpret_cast<tagItemAddCreateData*>(data);
    record->attack = static_cast<std::int16_t>(attack);
    record->defence = static_cast<std::int16_t>(defence);
    // Both bits are set even for a value of 0, so InitFields reads back exactly the same pair.
    record->bonusFlags = kBonusAttack | kBonusDefence;
}

// Adds the bonus with sign +1 and takes it off with -1. The combat value has to be read before the
// change, because the AI is told the old one afterwards.
void CWItemPlusplus::ApplyBonus(CWVisualObject& unit, int sign) {
    CAiServices& ai = GetAiServices();
    const bool tell = ai.HasAiManager();
    const std::int32_t oldValue = tell ? ai.GetCombatValue(unit) : 0;
    // Hand and bow attack are the two bytes of the attack word; each stays
    // within its byte.
    const std::int32_t hand = (unit.attack & 0xFF) + sign * HandBonus();
    const std::int32_t bow = (unit.attack >> 8) + sign * BowBonus();
    // With hand 5 and bow 10 the word is 0x0A05; a hand bonus of 7 makes it 0x0A0C and leaves the
    // bow's byte alone. Clamping before the bytes are joined stops a carry from hand into bow.
    unit.attack = static_cast<std::uint16_t>(ClampU8(hand) | (ClampU8(bow) << 8));
    unit.defence = ClampU16(unit.defence + sign * defence);
    if (tell)
        ai.OnCombatValueChange(unit, oldValue);
}

// The same unit test guards OnLeaveHolder, so that the bonus is taken off the kind of carrier that
// was given it. The two must be kept in step.
std::int32_t CWItemPlusplus::OnEnterHolder(CWVisualObject* carrier) {
    if (carrier && (carrier->GetFlags() & kObjUnit))
        ApplyBonus(*carrier, +1);
    return CWItem::OnEnterHolder(carrier);
}

std::int32_t CWItemPlusplus::OnLeaveHolder(CWVisualObject* carrier) {
    if (carrier && (carrier->GetFlags() & kObjUnit))
        ApplyBonus(*carrier, -1);
    return CWItem::OnLeaveHolder(carrier);
}

std::uintptr_t CWItemPlusplus::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id != kQueryFillInfo || argument == 0)
        return CWItem::Query(id, argument);
    CObjectInfoWriter info = BeginInfo(*this, argument);
    // The line number moves on only for a bonus that is shown, so the lines have no gaps.
    int line = 0;
    if (HandBonus())
        info.SetValuef(line++, "attackicon_hand", "+%d", HandBonus());
    if (BowBonus())
        info.SetValuef(line++, "attackicon_bow", "+%d", BowBonus());
    if (defence)
        info.SetValuef(line++, "defenceicon", "+%d", defence);
    return 1;
}

std::uint32_t CWItemPlusplus::GetSellPrice(std::uint32_t cost[4]) const {
    CWItem::GetSellPrice(cost);
    // The price comes from the points alone; the result of the base class is dropped. Hand 5, bow
    // 10 and defence 2 give 50 * 17 = 850.
    return kPricePerPoint * (HandBonus() + BowBonus() + static_cast<std::uint32_t>(defence));
}

// Both values are cleared first because each case sets just one of them. A bow draw of 12 is
// shifted into the high byte and stored as 3072.
void CWItemPlusplus::RandomizeBonus() {
    attack = 0;
    defence = 0;
    switch (GetGameRandom(0, 2, 1201)) {
    case 0:
        SetPicture(*this, "item_sword1");
        attack = static_cast<std::uint16_t>(GetGameRandom(5, 20, 1202));
        break;
    case 1:
        SetPicture(*this, "item_bow1");
        attack = static_cast<std::uint16_t>(GetGameRandom(5, 20, 1203) << 8);
        break;
    default:
        SetPicture(*this, "item_shield1");
        defence = static_cast<std::uint16_t>(GetGameRandom(5, 20, 1204));
        break;
    }
}

std::int16_t CWItemPlusplus::GetSellPicture() const {
    if (defence)
        return 257;
    return BowBonus() ? 255 : 258;
}

// ---- Potions ----

CWItemHealth::CWItemHealth() = default;

// The amounts are signed in meaning but kept as unsigned words: -10 is held as 65526 and cast back
// to -10 by UseAt, Query and GetSellPrice.
std::uint32_t CWItemHealth::InitFields(tagObjCreateData* data) {
    const auto* record = reinterpret_cast<const tagItemAddCreateData*>(data);
    const std::uint16_t flags = record->bonusFlags;
    health = (flags & kBonusPower) ? static_cast<std::uint16_t>(record->health) : 0;
    attack = (flags & kBonusAttack) ? static_cast<std::uint16_t>(record->attack) : 0;
    defence = (flags & kBonusDefence) ? static_cast<std::uint16_t>(record->defence) : 0;
    level = (flags & kBonusLevel) ? record->level : 0;
    manna = (flags & kBonusManna) ? record->manna : 0;
    return 0;
}

std::size_t CWItemHealth::GetCreateDataSize() const {
    return sizeof(tagItemAddCreateData);
}

void CWItemHealth::FillCreateData(tagObjCreateData* data) const {
    auto* record = reinterpret_cast<tagItemAddCreateData*>(data);
    record->health = static_cast<std::int16_t>(health);
    record->attack = static_cast<std::int16_t>(attack);
    record->defence = static_cast<std::int16_t>(defence);
    record->level = level;
    record->manna = manna;
    record->bonusFlags = kBonusPower | kBonusAttack | kBonusDefence | kBonusLevel | kBonusManna;
}

std::int32_t CWItemHealth::OnEnterHolder(CWVisualObject* carrier) {
    // A computer player's unit drinks a potion as soon as it takes it.
    if (IsComputerCarrier(carrier)) {
        // UseAt destroys the potion, so nothing of this object may be used after it. Here, as with
        // books and bundles, -1 is returned once the item has been used up.
        UseAt(0, 0, carrier->GetHandle());
        return -1;
    }
    return CWItem::OnEnterHolder(carrier);
}

std::uint32_t CWItemHealth::CanTargetCell(std::int16_t x, std::int16_t y) {
    if (targetMode != kItemModeUse)
        return CWItem::CanTargetCell(x, y);
    return FindObjectAtCell(TShortPoint{x, y}, FilterFlagsAny, kObjUnit, 0) ? 1 : 0;
}

// Gives the potion to the target, or to the carrier when the handle is 0; the cell is ignored. A
// handle that no longer finds an object ends the call with the potion unspent.
void CWItemHealth::UseAt(std::int16_t, std::int16_t, TObjectHandle targetHandle) {
    CWVisualObject* carrier = GetCarrier();
    CWVisualObject* target = targetHandle ? GetObjectByHandle(targetHandle) : carrier;
    if (!target)
        return;
    // The amounts are signed: a potion may take as well as give.
    const auto power = static_cast<std::int16_t>(health);
    const auto attackAmount = static_cast<std::int16_t>(attack);
    const auto defenceAmount = static_cast<std::int16_t>(defence);
    const auto levelAmount = static_cast<std::int16_t>(level);
    const auto mannaAmount = static_cast<std::int16_t>(manna);

    CAiServices& ai = GetAiServices();
    // The AI hears of changes to attack, defence and level; a potion of only health or manna is
    // not reported.
    const bool tell = ai.HasAiManager() && (attackAmount || defenceAmount || levelAmount);
    const std::int32_t oldValue = tell ? ai.GetCombatValue(*target) : 0;
    if (power) {
        // The maximum changes before the health, so that the heal meets the new limit. A power of
        // -30 takes a maximum of 100 down to 70, and a health of 90 is cut to 70 with it.
        target->SetMaxHealth(ClampU16(target->maxHealth + power));
        if (power > 0)
            target->Heal(static_cast<std::uint16_t>(power));
        else if (target->health > target->maxHealth)
            target->health = target->maxHealth;
    }
    if (attackAmount)
        target->SetAttack(std::max<std::int32_t>(0, target->attack + attackAmount));
    if (defenceAmount)
        target->SetDefence(std::max<std::int32_t>(0, target->defence + defenceAmount));
    if (mannaAmount) {
        // Again the maximum comes first, because the new manna is limited by it: 40 of 50 with 25
        // more becomes 65 of 75.
        target->SetMaxManna(ClampU16(target->maxManna + mannaAmount));
        target->SetManna(std::min<std::uint16_t>(ClampU16(target->manna + mannaAmount), target->maxManna));
    }
    if (levelAmount) {
        target->SetLevel(ClampU16(target->level + levelAmount));
        target->experience = 0;
    }
    if (tell)
        ai.OnCombatValueChange(*target, oldValue);

    target->PlayObjectSound(nullptr, power == 0 ? "spells\\bless.wav" : "spells\\heal.wav", 13, 0xFFFE, 1, 0);
    tagAnimCreateData star;
    game::CreateObjData(star, static_cast<std::int16_t>(target->tileX * 32 - 32 + 32),
                        static_cast<std::int16_t>(target->tileY * 32), "magic_star", 5, 1, 0, 0, 0, 1, 0, 0,
                        0);
    CreateObject(kKindAnimation, &star, 0);

    // Handles are taken while the objects still exist and are looked up again after DestroyItem,
    // so an object that has gone by then gives null and is passed over.
    const TObjectHandle targetSeen = target->GetHandle();
    const TObjectHandle carrierSeen = carrier ? carrier->GetHandle() : 0;
    DestroyItem();
    RefreshIfSelected(targetSeen ? GetObjectByHandle(targetSeen) : nullptr);
    RefreshIfSelected(carrierSeen ? GetObjectByHandle(carrierSeen) : nullptr);
}

std::uintptr_t CWItemHealth::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id != kQueryFillInfo || argument == 0)
        return CWItem::Query(id, argument);
    CObjectInfoWriter info = BeginInfo(*this, argument);
    int line = 0;
    // The amounts are read as signed, and zero ones are skipped below. Unlike in CWItemPlusplus
    // the attack word is shown whole, not split into hand and bow.
    const struct {
        const char* icon;
        std::int16_t value;
    } lines[] = {{"attackicon_hand", static_cast<std::int16_t>(attack)},
                 {"defenceicon", static_cast<std::int16_t>(defence)},
                 {"powericon", static_cast<std::int16_t>(health)},
                 {"mannaicon", static_cast<std::int16_t>(manna)},
                 {"levelicon", static_cast<std::int16_t>(level)}};
    for (const auto& entry : lines)
        if (entry.value != 0)
            info.SetValuef(line++, entry.icon, "+%d", entry.value);
    return 1;
}

std::uint32_t CWItemHealth::GetSellPrice(std::uint32_t cost[4]) const {
    CWItem::GetSellPrice(cost);
    const std::int32_t sum = static_cast<std::int16_t>(health) + static_cast<std::int16_t>(attack) +
                             static_cast<std::int16_t>(defence) + static_cast<std::int16_t>(level) +
                             static_cast<std::int16_t>(manna);
    // A negative amount lowers the price: health 50 with attack -60 sums to -10 and gives 0.
    // Without the test the conversion to unsigned would turn it into a huge price.
    return sum > 0 ? kPricePerPoint * static_cast<std::uint32_t>(sum) : 0;
}

void CWItemHealth::RandomizeBonus() {
    health = attack = defence = level = manna = 0;
    switch (GetGameRandom(0, 4, 1211)) {
    case 0:
        SetPicture(*this, "item_potion6");
        attack = static_cast<std::uint16_t>(GetGameRandom(5, 20, 1212));
        break;
    case 1:
        SetPicture(*this, "item_potion7");
        defence = static_cast<std::uint16_t>(GetGameRandom(5, 20, 1213));
        break;
    case 2:
        SetPicture(*this, "item_potion2");
        health = static_cast<std::uint16_t>(GetGameRandom(25, 100, 1214));
        break;
    case 3:
        SetPicture(*this, "item_potion3");
        level = static_cast<std::uint16_t>(GetGameRandom(5, 20, 1215));
        break;
    default:
        SetPicture(*this, "item_potion1");
        manna = static_cast<std::uint16_t>(GetGameRandom(25, 100, 1216));
        break;
    }
}

// ---- Magic books ----

CWItemMagic::CWItemMagic() = default;

// Refuses a book whose spell number is not valid. A book's manna is its recharge: it can be cast
// when manna has reached maxManna, so a book given a recharge starts with the two equal and is
// ready at once. A negative recharge counts as 0.
std::uint32_t CWItemMagic::InitFields(tagObjCreateData* data) {
    const auto* record = reinterpret_cast<const tagItemMagicCreateData*>(data);
    if (!IsValidSpell(record->spell))
        return 1;
    spell = record->spell;
    spellArg = record->spellArgument;
    charges = record->hasCharges ? record->charges : kUnlimitedCharges;
    const auto recharge = static_cast<std::uint16_t>(std::max<std::int16_t>(record->recharge, 0));
    if (IsPreview()) {
        maxManna = manna = recharge;
    } else if (record->hasRecharge) {
        SetMaxManna(recharge);
        manna = maxManna;
    }
    return 0;
}

std::size_t CWItemMagic::GetCreateDataSize() const {
    return sizeof(tagItemMagicCreateData);
}

void CWItemMagic::FillCreateData(tagObjCreateData* data) const {
    auto* record = reinterpret_cast<tagItemMagicCreateData*>(data);
    record->spell = spell;
    record->spellArgument = static_cast<BYTE>(spellArg);
    record->hasRecharge = maxManna != 0 ? 1 : 0;
    record->hasCharges = charges != kUnlimitedCharges ? 1 : 0;
    // The field is signed, and a value above 32767 would come back negative, which InitFields
    // takes as 0; hence the cap.
    record->recharge = static_cast<std::int16_t>(std::min<std::uint16_t>(maxManna, 0x7FFF));
    record->charges = charges;
}

// Reads the fields in the order SaveFields writes them, into locals, so a short save or an invalid
// spell leaves the book unchanged.
bool CWItemMagic::LoadFields(CSaveReader& reader) {
    const std::uint8_t savedSpell = ReadSaveU8(reader);
    const std::uint32_t savedArg = ReadSaveU32(reader);
    const std::uint16_t savedCharges = ReadSaveU16(reader);
    if (reader.Failed() || !IsValidSpell(savedSpell))
        return false;
    spell = savedSpell;
    spellArg = savedArg;
    charges = savedCharges;
    return true;
}

void CWItemMagic::SaveFields(CSaveWriter& writer) const {
    WriteSaveU8(writer, spell);
    WriteSaveU32(writer, spellArg);
    WriteSaveU16(writer, charges);
}

tagIconDef* CWItemMagic::GetIcon() const {
    return GetSpellBookIcon();
}

void CWItemMagic::SetHoverCursor() {
    SetSpellCursor(spell);
}

std::uint32_t CWItemMagic::CanTargetCell(std::int16_t x, std::int16_t y) {
    if (targetMode != kItemModeUse)
        return CWItem::CanTargetCell(x, y);
    return CanCastSpellAt(spell, x, y) ? 1 : 0;
}

std::uint32_t CWItemMagic::GetUseDistance() const {
    const CWVisualObject* carrier = holderHandle ? GetObjectByHandle(holderHandle) : nullptr;
    return GetUnitServices().GetSpellRange(spell, carrier);
}

// On the object tick a computer player's unit uses a recharged summoning book by itself, as long
// as two charges are left. The last charge is kept for learning the spell, in UseAt or
// OnEnterHolder.
std::uint32_t CWItemMagic::OnMessage(TCmdThread* thread) {
    // The base answer is kept in a local because UseAt may destroy the book.
    const std::uint32_t answer = CWItem::OnMessage(thread);
    if (thread && thread->MessageID == kMsgObjectTick && maxManna != 0 && manna >= maxManna && charges >= 2 &&
        IsSelfUseSpell(spell)) {
        CWVisualObject* carrier = GetCarrier();
        if (IsComputerCarrier(carrier))
            UseAt(0, 0, carrier->GetHandle());
    }
    return answer;
}

std::int32_t CWItemMagic::OnEnterHolder(CWVisualObject* carrier) {
    CWUnit* unit = AsUnit(carrier);
    if (!unit || !IsComputerCarrier(carrier) || !IsSelfUseSpell(spell))
        return CWItem::OnEnterHolder(carrier);
    // A computer player's unit learns a summoning spell from the book at once if it does not know
    // it, and also spends a book with one charge left. With more charges and the spell already
    // known it carries the book.
    if (charges == 1 || !unit->HasLearnedSpell(spell)) {
        unit->LearnSpell(spell);
        unit->DestroyContained(this);
        return -1;
    }
    return CWItem::OnEnterHolder(carrier);
}

// With no cell and no target, a caster who lacks the spell learns it and the book is spent.
// Otherwise the book casts when it is recharged, has a charge and the spell can go to the cell; a
// cast that cannot be made costs no charge.
void CWItemMagic::UseAt(std::int16_t x, std::int16_t y, TObjectHandle target) {
    CWVisualObject* carrier = GetCarrier();
    CWUnit* unit = AsUnit(carrier);
    if (x == 0 && y == 0 && target == 0 && unit && unit->maxManna != 0 && !unit->HasLearnedSpell(spell)) {
        // The book teaches its spell to a caster.
        unit->LearnSpell(spell);
        unit->DestroyContained(this);
        unit->OnStateChanged(0);
        return;
    }
    if (manna >= maxManna && charges > 0 && CanCastSpellAt(spell, x, y)) {
        const TObjectHandle caster = spell == kHealSpell || !carrier ? 0 : carrier->GetHandle();
        CastSpell(spell, x, y, target, caster, kCastSpellFree);
        // Two charges become 1 after a cast, and a computer player's unit that lacks the spell
        // then learns it from the last charge; otherwise the next cast brings the count to 0 and
        // the book goes. Unlimited books skip the count but still recharge from 0.
        if (charges != kUnlimitedCharges)
            --charges;
        SetManna(0);
        if (charges == 1 && unit && IsComputerCarrier(unit) && !unit->HasLearnedSpell(spell)) {
            unit->LearnSpell(spell);
            unit->DestroyContained(this);
            return;
        }
    }
    if (charges == 0)
        DestroyItem();
}

std::uintptr_t CWItemMagic::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id != kQueryFillInfo || argument == 0)
        return CWItem::Query(id, argument);
    CObjectInfoWriter info = BeginInfo(*this, argument);
    int line = 0;
    if (charges < 9999)
        info.SetValuef(line++, "attackicon_hand", "%d", charges);
    if (maxManna != 0)
        info.SetValuef(line++, "buildicon", "%d", manna);
    return 1;
}

std::uint32_t CWItemMagic::GetSellPrice(std::uint32_t cost[4]) const {
    CWItem::GetSellPrice(cost);
    // Ten charges with a recharge of 25 give 500 + 500 / 25 + 1 = 521. The test for 0 on the next
    // line guards the division, and a book without recharge adds a flat 5001.
    const std::uint32_t chargePrice = charges >= 10000 ? 50000u : kPricePerPoint * charges;
    const std::uint32_t rechargePrice = maxManna == 0 ? 5001u : 500u / maxManna + 1;
    return chargePrice + rechargePrice;
}

void CWItemMagic::RandomizeBonus() {
    spell = static_cast<std::uint8_t>(MapRandomSpell(GetGameRandom(0, 11, 1221)));
    spellArg = 0;
    charges = static_cast<std::uint16_t>(GetGameRandom(1, 25, 1222));
    // A book of one charge has nothing to recharge for and gets 0. Manna is then set equal to the
    // maximum, so a new book is ready.
    SetMaxManna(charges == 1 ? 0 : static_cast<std::uint16_t>(GetGameRandom(1, 25, 1223)));
    manna = maxManna;
    SetPicture(*this, "item_book1");
}

// ---- Scrolls ----

CWItemScroll::CWItemScroll() {
    useAtOnce = 1;
}

// The texts are copied with a closing zero forced, and line breaks in the title become character
// 3. A scroll without a picture gets the default; strncpy stops one byte short, which leaves the
// closing zero set by CopyRecordText.
std::uint32_t CWItemScroll::InitFields(tagObjCreateData* data) {
    const auto* record = reinterpret_cast<const tagItemScrollCreateData*>(data);
    CopyRecordText(title, record->text, sizeof title);
    for (char& c : title)
        if (c == '\n')
            c = 3;
    CopyRecordText(picture, record->picture, sizeof picture);
    if (!picture[0])
        std::strncpy(picture, kDefaultScrollPicture, sizeof picture - 1);
    CopyRecordText(caption1, record->caption1, sizeof caption1);
    CopyRecordText(caption2, record->caption2, sizeof caption2);
    selector = static_cast<std::uint32_t>(record->selector);
    parameter = record->parameter;
    return 0;
}

std::size_t CWItemScroll::GetCreateDataSize() const {
    return sizeof(tagItemScrollCreateData);
}

void CWItemScroll::FillCreateData(tagObjCreateData* data) const {
    auto* record = reinterpret_cast<tagItemScrollCreateData*>(data);
    std::memcpy(record->text, title, sizeof record->text);
    std::memcpy(record->picture, picture, sizeof record->picture);
    std::memcpy(record->caption1, caption1, sizeof record->caption1);
    std::memcpy(record->caption2, caption2, sizeof record->caption2);
    record->selector = static_cast<std::int32_t>(selector);
    record->parameter = parameter;
}

bool CWItemScroll::LoadFields(CSaveReader& reader) {
    // One row per text, each as long as a title, so kScrollTextSize must not exceed
    // kScrollTitleSize. The rows start as zeros, so the copies below take no uninitialised bytes.
    // The members change only after the texts and numbers have been read and checked.
    char texts[4][kScrollTitleSize] = {};
    const std::size_t sizes[4] = {kScrollTitleSize, kScrollTextSize, kScrollTextSize, kScrollTextSize};
    for (int i = 0; i < 4; ++i)
        if (!ReadSavedText(reader, texts[i], sizes[i]))
            return false;
    const std::uint32_t savedSelector = ReadSaveU32(reader);
    const std::uint32_t savedParameter = ReadSaveU32(reader);
    // The parameter comes from a 16-bit field of the create record: a larger
    // one is no scroll's.
    if (reader.Failed() || savedParameter > 0xFFFF)
        return false;
    std::memcpy(title, texts[0], sizeof title);
    std::memcpy(picture, texts[1], sizeof picture);
    std::memcpy(caption1, texts[2], sizeof caption1);
    std::memcpy(caption2, texts[3], sizeof caption2);
    selector = savedSelector;
    parameter = static_cast<std::uint16_t>(savedParameter);
    return true;
}

void CWItemScroll::SaveFields(CSaveWriter& writer) const {
    WriteSavedText(writer, title, sizeof title);
    WriteSavedText(writer, picture, sizeof picture);
    WriteSavedText(writer, caption1, sizeof caption1);
    WriteSavedText(writer, caption2, sizeof caption2);
    WriteSaveU32(writer, selector);
    WriteSaveU32(writer, parameter);
}

tagIconDef* CWItemScroll::GetIcon() const {
    return FindIconDef("item_scroll");
}

// Taking the scroll opens its screen unless the selector is kScrollNoSelector, and passes the
// parameter on. UseAt opens the screen without that test and with 0 in the parameter's place.
std::int32_t CWItemScroll::OnEnterHolder(CWVisualObject* carrier) {
    if (selector != kScrollNoSelector)
        GetViewServices().OpenScrollScreen(title, picture, caption1, caption2, selector, parameter, 1);
    return CWItem::OnEnterHolder(carrier);
}

void CWItemScroll::UseAt(std::int16_t, std::int16_t, TObjectHandle) {
    GetViewServices().OpenScrollScreen(title, picture, caption1, caption2, selector, 0, 1);
}

std::uintptr_t CWItemScroll::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id != kQueryFillInfo || argument == 0)
        return CWItem::Query(id, argument);
    BeginInfo(*this, argument);
    return 1;
}

// ---- Resource bundles ----

CWResitem::CWResitem() = default;

// Returns 1 for a bad resource number and also after a merge: a loose bundle of the same resource
// on the cell has then taken the amount, and this one is not set up. 300 and 200 become 500 in the
// old bundle, and the sum stops at 65535. Previews skip the search, so they do not change the map.
std::uint32_t CWResitem::InitFields(tagObjCreateData* data) {
    const auto* record = reinterpret_cast<const tagResItemCreateData*>(data);
    if (record->index > kResourceWood)
        return 1;
    // A bundle of the same resource at the cell takes this one's amount.
    if (!IsPreview()) {
        ObjList::TNode* node = nullptr;
        for (CWVisualObject* other = GetMapItems() ? GetMapItems()->First(node) : nullptr; other;
             other = GetMapItems()->Next(node)) {
            CWResitem* bundle = AsResitem(other);
            if (!bundle || bundle == this || bundle->holderHandle != 0 || bundle->tileX != tileX ||
                bundle->tileY != tileY || bundle->resource != record->index)
                continue;
            bundle->amount = ClampU16(bundle->amount + record->amount);
            return 1;
        }
    }
    resource = record->index;
    amount = record->amount;
    return 0;
}

std::size_t CWResitem::GetCreateDataSize() const {
    return sizeof(tagResItemCreateData);
}

void CWResitem::FillCreateData(tagObjCreateData* data) const {
    auto* record = reinterpret_cast<tagResItemCreateData*>(data);
    record->index = resource;
    record->amount = amount;
}

// The limit matches the one in InitFields, so a save cannot bring in a resource number that a
// create record could not.
bool CWResitem::LoadFields(CSaveReader& reader) {
    const std::uint8_t savedResource = ReadSaveU8(reader);
    const std::uint16_t savedAmount = ReadSaveU16(reader);
    if (reader.Failed() || savedResource > kResourceWood)
        return false;
    resource = savedResource;
    amount = savedAmount;
    return true;
}

void CWResitem::SaveFields(CSaveWriter& writer) const {
    WriteSaveU8(writer, resource);
    WriteSaveU16(writer, amount);
}

tagIconDef* CWResitem::GetIcon() const {
    return FindResourceIconDef(resource, nullptr);
}

// Decides by the receiver's class what becomes of the bundle. A peon carries it; a castle or
// lumber building pays in each resource, a farm everything but wood, a storage building gold and
// stone. For other receivers the answer is 0 and the bundle stays as it is.
std::int32_t CWResitem::OnEnterHolder(CWVisualObject* receiver) {
    if (!receiver)
        return CWItem::OnEnterHolder(receiver);
    bool toTreasury = false;
    switch (receiver->GetClassId()) {
    case kReceiverPeon: {
        CWUnit* peon = AsUnit(receiver);
        std::uint8_t carried = resource;
        // Food is told apart by the picture's name, as milk or meat; with another picture, or
        // none, the plain food number is carried.
        if (resource == kResourceFood) {
            const tagDrawDef* picture = GetItemDrawDef();
            if (picture && std::strcmp(picture->name, "item_milk") == 0)
                carried = kCarriedMilk;
            else if (picture && std::strcmp(picture->name, "item_meat") == 0)
                carried = kCarriedMeat;
        }
        if (!peon || !peon->SetCarriedResource(carried, amount, 1))
            return CWItem::OnEnterHolder(receiver);
        receiver->DestroyContained(this);
        return -1;
    }
    case kReceiverCastle:
    case kReceiverLumber:
        toTreasury = true;
        break;
    case kReceiverFarm:
        toTreasury = resource != kResourceWood;
        break;
    case kReceiverStorage:
        toTreasury = resource == kResourceGold || resource == kResourceStone;
        break;
    default:
        break;
    }
    if (!toTreasury)
        return 0;
    if (CTreasury* treasury = GetKingdomTreasury(receiver->kingdom))
        treasury->Add(resource, amount);
    GetViewServices().NotifyGameScreen(-1);
    // Resource and amount have been read by now; after this call the bundle must not be touched.
    receiver->DestroyContained(this);
    return -1;
}

std::uintptr_t CWResitem::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id != kQueryFillInfo || argument == 0)
        return CWItem::Query(id, argument);
    CObjectInfoWriter info = BeginInfo(*this, argument);
    info.SetValuef(0, kResourceIconNames[resource & 3], "%d", amount);
    return 1;
}

// ---- Souls ----

CWItemSoul::CWItemSoul() = default;

std::uint32_t CWItemSoul::InitFields(tagObjCreateData* data) {
    const auto* record = reinterpret_cast<const tagItemSoulCreateData*>(data);
    // The soul keeps a handle, not a pointer, to the object it belongs to, and links itself to it;
    // 0 means none.
    soulOf = record->unitHandle;
    if (soulOf != 0)
        LinkTo(soulOf, 0);
    return 0;
}

std::size_t CWItemSoul::GetCreateDataSize() const {
    return sizeof(tagItemSoulCreateData);
}

void CWItemSoul::FillCreateData(tagObjCreateData* data) const {
    reinterpret_cast<tagItemSoulCreateData*>(data)->unitHandle = soulOf;
}

bool CWItemSoul::LoadFields(CSaveReader& reader) {
    const TObjectHandle saved = ReadSaveU16(reader);
    if (reader.Failed())
        return false;
    soulOf = saved;
    return true;
}

void CWItemSoul::SaveFields(CSaveWriter& writer) const {
    WriteSaveU16(writer, soulOf);
}

// Looks the linked object up by its handle each time, as it may be gone. The kill order starts
// effect 3 on it and passes the carrier's handle, the release order effect 7 with handle 0. The
// base class runs afterwards in each case, even without an order.
void CWItemSoul::UsePower(tagOrderDef* order) {
    if (order) {
        const std::uint16_t command = FindProgramName(order->action);
        CWVisualObject* linked = soulOf ? GetObjectByHandle(soulOf) : nullptr;
        CWVisualObject* carrier = GetCarrier();
        if (linked && command == kCmdItemKill)
            linked->StartSpellEffect(3, 10000, carrier ? carrier->GetHandle() : 0);
        else if (linked && command == kCmdItemRelease)
            linked->StartSpellEffect(7, 20000, 0);
    }
    CWItem::UsePower(order);
}

// A soul does not outlast its stay with a holder: it is destroyed as soon as it leaves. The base
// class goes first, while the object still exists, and the answer is a plain 0 because no member
// may be read after DestroyObject.
std::int32_t CWItemSoul::OnLeaveHolder(CWVisualObject* carrier) {
    CWItem::OnLeaveHolder(carrier);
    DestroyObject(this);
    return 0;
}
