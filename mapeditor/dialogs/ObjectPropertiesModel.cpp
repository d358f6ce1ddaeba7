/*
 * Moves values between map objects and the plain structures the property pages hold.
 * ChooseObjectSheet picks a sheet from the first selected object and EditedObjects narrows the
 * selection to match; the Merge and Read functions then collect values, and the Apply functions
 * put edited ones back. An empty number text or owner 0 stands for objects that differ, and
 * applying it keeps what each object has. Values, page fields and object members meet by position
 * alone, so SkillNumbers, SkillChecks and ItemNumbers must keep the order the reading and writing
 * code uses. Numbers are checked before the first write, so a refused one leaves the objects as
 * they were.
 */
#include "mapeditor/dialogs/ObjectPropertiesModel.h"

#include "gamedata/defs/SmallTables.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "mapeditor/model/Buildings.h"
#include "mapeditor/model/Items.h"
#include "mapeditor/model/Units.h"
#include "mapeditor/model/VisualObj.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

namespace {

// Class ids that ChooseObjectSheet uses to tell items apart; gold and stone serve
// DefaultDepositAmount instead.
constexpr WORD kResItemClass = 80;
constexpr WORD kPlusItemClass = 81;
constexpr WORD kScrollClass = 103;
constexpr WORD kMagicClass = 104;
constexpr WORD kPotionClass = 106;
constexpr WORD kGoldClass = 76;
constexpr WORD kStoneClass = 78;
constexpr DWORD kWordMax = 0xFFFF;
// Besides being an upper limit, this value marks a skill number as four bytes wide in
// SkillDefaults; other limits there mean two bytes.
constexpr DWORD kDwordMax = 0xFFFFFFFF;
// Owner codes a unit may take.
constexpr int kUnitOwnerLimit = 12;

// The field of a number or check of a skills page, by its index.
struct TSkillFields {
    // Entry i belongs to row i of SkillNumbers for the same sheet.
    std::vector<DWORD> numbers;
    // Entry i belongs to entry i of SkillChecks, not to number i: a unit has 6 numbers but 8
    // checks, a building 3 and 4.
    std::vector<int> checks;
};

// Returns empty lists when the object is not of the sheet's class, which MergeSkillValues relies
// on to skip it. The order here must match WriteSkills and both skill tables; swapping two entries
// would show one value under another's control.
TSkillFields ReadSkills(const CVisualObj* obj, EObjectSheet sheet) {
    if (sheet == SHEET_UNIT) {
        const auto* u = dynamic_cast<const CUnit*>(obj);
        if (u == nullptr)
            return {};
        return {{u->experience, u->health, u->health2, u->attack, u->defence, u->manna},
                {u->customHealth, u->customHealth2, u->customAttack, u->customDefence, u->customManna,
                 u->option13, u->option12, u->locked}};
    }
    const auto* b = dynamic_cast<const CBuilding*>(obj);
    if (b == nullptr)
        return {};
    return {{b->health, b->health2, b->value32},
            {b->customHealth, b->customHealth2, b->customValue32, b->locked}};
}

// Mirror of ReadSkills. It does no range check of its own: ApplySkillValues has already parsed the
// numbers against each field's limit.
void WriteSkills(CVisualObj* obj, EObjectSheet sheet, const std::vector<std::optional<DWORD>>& numbers,
                 const std::vector<int>& checks) {
    const auto number = [&](std::size_t i, auto& field) {
        // A missing or empty number leaves the field alone, which is how a value that differs
        // between objects survives OK. The cast narrows to the field's own type.
        if (i < numbers.size() && numbers[i])
            field = static_cast<std::remove_reference_t<decltype(field)>>(*numbers[i]);
    };
    const auto check = [&](std::size_t i, int& field) {
        // Checks that are neither 0 nor 1 are skipped, so an indeterminate check keeps each
        // object's own setting.
        if (i < checks.size() && (checks[i] == 0 || checks[i] == 1))
            field = checks[i];
    };
    if (sheet == SHEET_UNIT) {
        auto* u = dynamic_cast<CUnit*>(obj);
        if (u == nullptr)
            return;
        number(0, u->experience);
        number(1, u->health);
        number(2, u->health2);
        number(3, u->attack);
        number(4, u->defence);
        number(5, u->manna);
        check(0, u->customHealth);
        check(1, u->customHealth2);
        check(2, u->customAttack);
        check(3, u->customDefence);
        check(4, u->customManna);
        check(5, u->option13);
        check(6, u->option12);
        check(7, u->locked);
        return;
    }
    auto* b = dynamic_cast<CBuilding*>(obj);
    if (b == nullptr)
        return;
    number(0, b->health);
    number(1, b->health2);
    number(2, b->value32);
    check(0, b->customHealth);
    check(1, b->customHealth2);
    check(2, b->customValue32);
    check(3, b->locked);
}

// Asks for both the C++ class and the flag bit, since either alone could disagree with the other.
// A null object fails the cast first, so its flags are not read. Item sheets give false because
// they are not edited as a group.
bool IsKind(const CVisualObj* obj, EObjectSheet sheet) {
    switch (sheet) {
    case SHEET_UNIT:
        return dynamic_cast<const CUnit*>(obj) != nullptr && (obj->flags & OBJFLAG_UNIT) != 0;
    case SHEET_BUILDING:
        return dynamic_cast<const CBuilding*>(obj) != nullptr && (obj->flags & OBJFLAG_BUILDING) != 0;
    case SHEET_RESOURCE:
        return dynamic_cast<const CRes*>(obj) != nullptr && (obj->flags & OBJFLAG_RESOURCE) != 0;
    default:
        return false;
    }
}

std::string Decimal(DWORD value) {
    return std::to_string(value);
}

// The limit is the longest length kept: text of exactly that many characters comes back whole.
std::string Cut(const std::string& text, std::size_t chars) {
    return text.size() > chars ? text.substr(0, chars) : text;
}

} // namespace

// The first flag that matches decides: an object flagged as a unit whose class is not CUnit gets
// no sheet, even if it also carries a later flag. SHEET_NONE means there is nothing to edit.
EObjectSheet ChooseObjectSheet(const CVisualObj* first) {
    if (first == nullptr)
        return SHEET_NONE;
    if (first->flags & OBJFLAG_UNIT)
        return IsKind(first, SHEET_UNIT) ? SHEET_UNIT : SHEET_NONE;
    if (first->flags & OBJFLAG_BUILDING)
        return IsKind(first, SHEET_BUILDING) ? SHEET_BUILDING : SHEET_NONE;
    if (first->flags & OBJFLAG_RESOURCE)
        return IsKind(first, SHEET_RESOURCE) ? SHEET_RESOURCE : SHEET_NONE;
    if ((first->flags & OBJFLAG_ITEM) == 0)
        return SHEET_NONE;
    switch (first->GetClassId()) {
    case kResItemClass:
        return dynamic_cast<const CItemRes*>(first) ? SHEET_ITEM_RES : SHEET_NONE;
    case kPlusItemClass:
        if (const auto* plus = dynamic_cast<const CItemPlus*>(first)) {
            // Armour and weapons share class 81 and CItemPlus, so bonusKind separates them: 1
            // gives the armour sheet, 2 the weapon sheet, and other kinds have none.
            if (plus->bonusKind == 1)
                return SHEET_ITEM_ARMOUR;
            if (plus->bonusKind == 2)
                return SHEET_ITEM_WEAPON;
        }
        return SHEET_NONE;
    case kPotionClass:
        return dynamic_cast<const CItemPotion*>(first) ? SHEET_ITEM_POTION : SHEET_NONE;
    case kMagicClass:
        return dynamic_cast<const CItemMagic*>(first) ? SHEET_ITEM_MAGIC : SHEET_NONE;
    case kScrollClass:
        return dynamic_cast<const CItemScroll*>(first) ? SHEET_ITEM_SCROLL : SHEET_NONE;
    default:
        return SHEET_NONE;
    }
}

// Keeps the selection order and drops objects of another kind. With two units and a building
// selected on the unit sheet, the two units come back. The pointers still refer to the caller's
// objects.
std::vector<CVisualObj*> EditedObjects(const std::vector<CVisualObj*>& selection, EObjectSheet sheet) {
    std::vector<CVisualObj*> out;
    if (selection.empty() || sheet == SHEET_NONE)
        return out;
    // Item sheets edit one object, so the rest of the selection is ignored here.
    if (sheet != SHEET_UNIT && sheet != SHEET_BUILDING && sheet != SHEET_RESOURCE)
        return {selection.front()};
    for (CVisualObj* obj : selection)
        if (IsKind(obj, sheet))
            out.push_back(obj);
    return out;
}

// Blank text is valid and gives true with no value, meaning "keep what is there"; false means the
// text is not a number in range. Outer spaces are dropped, but signs, tabs and inner spaces are
// refused. With a limit of 65535, " 120 " gives 120 while "70000" and "-1" fail.
bool ParseFieldNumber(const std::string& text, DWORD highest, std::optional<DWORD>& value) {
    value.reset();
    std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return true;
    const std::size_t end = text.find_last_not_of(' ');
    const std::string digits = text.substr(begin, end - begin + 1);
    for (const char c : digits)
        if (c < '0' || c > '9')
            return false;
    // The largest DWORD, 4294967295, has 10 digits, and any 10 digits fit in unsigned long long,
    // so the conversion below cannot overflow. Leading zeros count towards the 10.
    if (digits.size() > 10)
        return false;
    const unsigned long long number = std::strtoull(digits.c_str(), nullptr, 10);
    if (number > highest)
        return false;
    value = static_cast<DWORD>(number);
    return true;
}

// ---- Owner, name and title ----

TGeneralValues MergeGeneralValues(const std::vector<CVisualObj*>& objects, const CObjectDocument* doc) {
    // The defaults of TGeneralValues are what the caller gets when there are no objects or the
    // first one is not a CQuorObj.
    TGeneralValues v;
    if (objects.empty())
        return v;
    const auto* first = dynamic_cast<const CQuorObj*>(objects.front());
    if (first == nullptr)
        return v;
    v.owner = first->owner;
    // One differing owner turns the result to 0, and it stays 0 for the rest of the loop: owners
    // 3, 3, 5 give 0.
    for (const CVisualObj* obj : objects)
        if (obj->GetOwner() != v.owner)
            v.owner = 0;
    // Name and title are offered for a single object only. Without a title of its own, the object
    // shows its owner's player name, which ApplyGeneralValues recognises and does not store.
    if (objects.size() == 1) {
        v.name = first->GetName();
        v.title = first->HasTitle() ? first->title : GetPlayerName(first->owner, doc);
    }
    return v;
}

void ApplyGeneralValues(const std::vector<CVisualObj*>& objects, const TGeneralValues& values,
                        const CObjectDocument* doc) {
    if (objects.size() == 1) {
        auto* obj = dynamic_cast<CQuorObj*>(objects.front());
        if (obj == nullptr)
            return;
        // The owner has to be set before the title is compared below, because that comparison uses
        // the player name of the new owner.
        if (values.owner != 0)
            obj->owner = static_cast<BYTE>(values.owner);
        const std::string name = Cut(values.name, kObjectTextChars);
        const std::string title = Cut(values.title, kObjectTextChars);
        // Text equal to the default is stored as empty, so the object goes on following its
        // default name, and likewise its player's name, instead of freezing a copy of it.
        obj->name = name != obj->GetDefaultName() ? name : std::string();
        obj->title = title != GetPlayerName(obj->owner, doc) ? title : std::string();
        return;
    }
    // For several objects only the owner is written; 0 means they differed and no new owner was
    // chosen.
    if (values.owner == 0)
        return;
    for (CVisualObj* each : objects) {
        auto* obj = dynamic_cast<CQuorObj*>(each);
        if (obj == nullptr)
            continue;
        // In a mixed group a unit is passed over when the owner code is 12 or more, while other
        // objects still take it.
        if ((obj->flags & OBJFLAG_UNIT) && values.owner >= kUnitOwnerLimit)
            continue;
        obj->owner = static_cast<BYTE>(values.owner);
    }
}

// Keeps the title in step with the owner as long as it is just the old owner's player name. A
// title the user typed differs from that name and is returned unchanged.
std::string TitleAfterOwnerChange(const std::string& title, int oldOwner, int newOwner,
                                  const CObjectDocument* doc) {
    if (oldOwner != newOwner && title == GetPlayerName(static_cast<unsigned char>(oldOwner), doc))
        return GetPlayerName(static_cast<unsigned char>(newOwner), doc);
    return title;
}

// ---- Skills ----

const std::vector<TSkillNumber>& SkillNumbers(EObjectSheet sheet) {
    static const std::vector<TSkillNumber> unit = {
        {1101, 0, kWordMax, 28},    {1072, 1396, kWordMax, 18}, {1068, 1398, kWordMax, 20},
        {1099, 1449, kWordMax, 22}, {1098, 1397, kWordMax, 24}, {1417, 1395, kWordMax, 36},
    };
    static const std::vector<TSkillNumber> building = {
        {1072, 1396, kWordMax, 18},
        {1068, 1398, kWordMax, 20},
        {1100, 1450, kDwordMax, 32},
    };
    return sheet == SHEET_UNIT ? unit : building;
}

// Control ids in the order of the checks in ReadSkills and WriteSkills. The leading ones are the
// paired checks named in SkillNumbers; the last few, such as 1399 for locked, have no number
// beside them.
const std::vector<int>& SkillChecks(EObjectSheet sheet) {
    static const std::vector<int> unit = {1396, 1398, 1449, 1397, 1395, 1445, 1394, 1399};
    static const std::vector<int> building = {1396, 1398, 1450, 1399};
    return sheet == SHEET_UNIT ? unit : building;
}

// Compares every object with the first. Healths of 100, 100 and 120 give an empty text, while
// three of 100 give "100"; checks that differ become kCheckMixed. If the first object does not fit
// the sheet, both lists stay empty.
TSkillValues MergeSkillValues(const std::vector<CVisualObj*>& objects, EObjectSheet sheet) {
    TSkillValues v;
    if (objects.empty())
        return v;
    const TSkillFields first = ReadSkills(objects.front(), sheet);
    std::vector<bool> numberMixed(first.numbers.size(), false);
    std::vector<bool> checkMixed(first.checks.size(), false);
    for (const CVisualObj* obj : objects) {
        const TSkillFields each = ReadSkills(obj, sheet);
        // An object that could not be read has no numbers, and indexing it against the first one's
        // lists would run past the end.
        if (each.numbers.size() != first.numbers.size())
            continue;
        for (std::size_t i = 0; i < each.numbers.size(); ++i)
            numberMixed[i] = numberMixed[i] || each.numbers[i] != first.numbers[i];
        for (std::size_t i = 0; i < each.checks.size(); ++i)
            checkMixed[i] = checkMixed[i] || each.checks[i] != first.checks[i];
    }
    for (std::size_t i = 0; i < first.numbers.size(); ++i)
        v.numbers.push_back(numberMixed[i] ? std::string() : Decimal(first.numbers[i]));
    for (std::size_t i = 0; i < first.checks.size(); ++i)
        v.checks.push_back(checkMixed[i] ? kCheckMixed : (first.checks[i] != 0 ? 1 : 0));
    return v;
}

// Gives the index of the first text that ApplySkillValues would refuse, or -1 when all are
// acceptable. Blank texts count as acceptable.
int FindBadSkillNumber(const TSkillValues& values, EObjectSheet sheet) {
    const std::vector<TSkillNumber>& fields = SkillNumbers(sheet);
    for (std::size_t i = 0; i < fields.size() && i < values.numbers.size(); ++i) {
        std::optional<DWORD> value;
        if (!ParseFieldNumber(values.numbers[i], fields[i].highest, value))
            return static_cast<int>(i);
    }
    return -1;
}

// Parses all texts before touching any object, so a bad third number does not leave the first two
// written. Rows without a text stay empty and change nothing.
bool ApplySkillValues(const std::vector<CVisualObj*>& objects, EObjectSheet sheet,
                      const TSkillValues& values) {
    const std::vector<TSkillNumber>& fields = SkillNumbers(sheet);
    std::vector<std::optional<DWORD>> numbers(fields.size());
    for (std::size_t i = 0; i < fields.size() && i < values.numbers.size(); ++i)
        if (!ParseFieldNumber(values.numbers[i], fields[i].highest, numbers[i]))
            return false;
    for (CVisualObj* obj : objects)
        WriteSkills(obj, sheet, numbers, values.checks);
    return true;
}

// True when all objects share the first one's class id and, with withRace, its race. An empty list
// gives false, and so does withRace when an object has no race because it is not a CQuorObj.
bool SameDefinition(const std::vector<CVisualObj*>& objects, bool withRace) {
    if (objects.empty())
        return false;
    const CVisualObj* first = objects.front();
    const auto* firstQuor = dynamic_cast<const CQuorObj*>(first);
    for (const CVisualObj* obj : objects) {
        if (obj->GetClassId() != first->GetClassId())
            return false;
        const auto* quor = dynamic_cast<const CQuorObj*>(obj);
        if (withRace && (quor == nullptr || firstQuor == nullptr || quor->race != firstQuor->race))
            return false;
    }
    return true;
}

std::vector<std::string> SkillDefaults(const CVisualObj& first, EObjectSheet sheet) {
    const auto* quor = dynamic_cast<const CQuorObj*>(&first);
    tagObjCreateData rec{};
    // Lets CreateObjData fill a fresh record for this class and race, then picks the numbers out
    // by offset. The object's current values are not used, apart from its class id and race.
    CreateObjData(rec, 0, 0, first.GetClassId(), quor != nullptr ? quor->race : 0, 0, 0);
    const auto* bytes = reinterpret_cast<const BYTE*>(&rec);
    std::vector<std::string> out;
    for (const TSkillNumber& field : SkillNumbers(sheet)) {
        DWORD value = 0;
        // Puts the value together from its bytes, lowest first, which also avoids reading a DWORD
        // through a misaligned pointer. Bytes 0x2C, 0x01 give 0x012C, shown as "300".
        if (field.highest == kDwordMax)
            value = DWORD(bytes[field.recordOffset]) | DWORD(bytes[field.recordOffset + 1]) << 8 |
                    DWORD(bytes[field.recordOffset + 2]) << 16 | DWORD(bytes[field.recordOffset + 3]) << 24;
        else
            value = DWORD(bytes[field.recordOffset]) | DWORD(bytes[field.recordOffset + 1]) << 8;
        out.push_back(Decimal(value));
    }
    return out;
}

// ---- Resource deposits ----

TAmountValues MergeAmountValues(const std::vector<CVisualObj*>& objects) {
    TAmountValues v;
    const auto* first = objects.empty() ? nullptr : dynamic_cast<const CRes*>(objects.front());
    if (first == nullptr)
        return v;
    bool amountMixed = false;
    bool flagMixed = false;
    for (const CVisualObj* obj : objects) {
        const auto* res = dynamic_cast<const CRes*>(obj);
        if (res == nullptr)
            continue;
        amountMixed = amountMixed || res->amount != first->amount;
        flagMixed = flagMixed || res->resFlag != first->resFlag;
    }
    v.amount = amountMixed ? std::string() : Decimal(first->amount);
    // The condition covers both tests, since || binds tighter than ?:. A stored flag above 1
    // cannot be shown as on or off, so it is reported as mixed.
    v.resFlag = flagMixed || first->resFlag > 1 ? kCheckMixed : first->resFlag;
    return v;
}

// An empty amount keeps each deposit's own amount, and a flag other than 0 or 1 keeps each flag. A
// text that does not parse returns false before any deposit is changed.
bool ApplyAmountValues(const std::vector<CVisualObj*>& objects, const TAmountValues& values) {
    std::optional<DWORD> amount;
    if (!ParseFieldNumber(values.amount, kDwordMax, amount))
        return false;
    for (CVisualObj* obj : objects) {
        auto* res = dynamic_cast<CRes*>(obj);
        if (res == nullptr)
            continue;
        if (amount)
            res->amount = *amount;
        if (values.resFlag == 0 || values.resFlag == 1)
            res->resFlag = static_cast<BYTE>(values.resFlag);
    }
    return true;
}

// Classes other than gold and stone have no setting here and get 0.
DWORD DefaultDepositAmount(WORD classId, const TResourceData& data) {
    if (classId == kGoldClass)
        return static_cast<DWORD>(data.goldenRocks);
    if (classId == kStoneClass)
        return static_cast<DWORD>(data.rocks);
    return 0;
}

// ---- Items ----

const std::vector<TItemNumber>& ItemNumbers(EObjectSheet sheet) {
    static const std::vector<TItemNumber> none;
    static const std::vector<TItemNumber> res = {{1108, kWordMax}};
    static const std::vector<TItemNumber> armour = {{1098, kWordMax}};
    static const std::vector<TItemNumber> weapon = {{1099, kWordMax}};
    static const std::vector<TItemNumber> potion = {
        {1099, kWordMax}, {1098, kWordMax}, {1101, kWordMax}, {1072, kWordMax}, {1417, kWordMax}};
    static const std::vector<TItemNumber> magic = {{1457, kWordMax}, {1086, kWordMax}};
    static const std::vector<TItemNumber> scroll = {{1086, kDwordMax}};
    switch (sheet) {
    case SHEET_ITEM_RES:
        return res;
    case SHEET_ITEM_ARMOUR:
        return armour;
    case SHEET_ITEM_WEAPON:
        return weapon;
    case SHEET_ITEM_POTION:
        return potion;
    case SHEET_ITEM_MAGIC:
        return magic;
    case SHEET_ITEM_SCROLL:
        return scroll;
    default:
        return none;
    }
}

TItemValues ReadItemValues(const CVisualObj& item, EObjectSheet sheet) {
    TItemValues v;
    const auto* quor = dynamic_cast<const CQuorObj*>(&item);
    if (quor == nullptr)
        return v;
    v.name = quor->GetName();
    // The stored title is given as it is, without the player name that MergeGeneralValues puts in
    // place of a missing one.
    v.title = quor->title;
    v.locked = quor->locked != 0 ? 1 : 0;
    switch (sheet) {
    case SHEET_ITEM_RES:
        if (const auto* i = dynamic_cast<const CItemRes*>(&item))
            v.numbers = {i->amount};
        break;
    case SHEET_ITEM_ARMOUR:
        if (const auto* i = dynamic_cast<const CItemPlus*>(&item))
            v.numbers = {i->defenceBonus};
        break;
    case SHEET_ITEM_WEAPON:
        if (const auto* i = dynamic_cast<const CItemPlus*>(&item))
            v.numbers = {i->attackBonus};
        break;
    case SHEET_ITEM_POTION:
        if (const auto* i = dynamic_cast<const CItemPotion*>(&item))
            v.numbers = {i->attack, i->defence, i->experience, i->health, i->manna};
        break;
    case SHEET_ITEM_MAGIC:
        if (const auto* i = dynamic_cast<const CItemMagic*>(&item)) {
            // magicValue2 comes first, matching the rows of ItemNumbers; ApplyItemValues writes
            // them back in the same crossed order.
            v.numbers = {i->magicValue2, i->magicValue1};
            v.checks = {i->magicFlag1 != 0 ? 1 : 0, i->magicFlag2 != 0 ? 1 : 0, i->magicFlag3 != 0 ? 1 : 0};
            v.magicKind = i->magicKind;
        }
        break;
    case SHEET_ITEM_SCROLL:
        if (const auto* i = dynamic_cast<const CItemScroll*>(&item)) {
            v.numbers = {i->scrollNumber};
            v.scrollText = i->scrollText;
            v.scrollFlag = i->scrollFlag != 0 ? 1 : 0;
            v.image = i->scrollString1;
            v.sound = i->scrollString2;
            v.midi = i->scrollString3;
        }
        break;
    default:
        break;
    }
    return v;
}

// All refusals come before the first assignment, so false means the item is unchanged. The number
// of values must equal the rows of ItemNumbers, which makes the fixed indexes below valid.
bool ApplyItemValues(CVisualObj& item, EObjectSheet sheet, const TItemValues& values) {
    auto* quor = dynamic_cast<CQuorObj*>(&item);
    const std::vector<TItemNumber>& fields = ItemNumbers(sheet);
    if (quor == nullptr || values.numbers.size() != fields.size())
        return false;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (values.numbers[i] > fields[i].highest)
            return false;
    // The magic case reads checks 0 to 2 without testing the size again.
    if (sheet == SHEET_ITEM_MAGIC && values.checks.size() != 3)
        return false;
    const std::string name = Cut(values.name, kObjectTextChars);
    quor->name = name != quor->GetDefaultName() ? name : std::string();
    quor->title = Cut(values.title, kObjectTextChars);
    quor->locked = values.locked != 0 ? 1 : 0;
    // The cast loses nothing for fields limited to 65535, which the loop above has enforced. The
    // scroll number may use all 32 bits and therefore does not go through here.
    const auto word = [&](std::size_t i) { return static_cast<WORD>(values.numbers[i]); };
    switch (sheet) {
    case SHEET_ITEM_RES:
        if (auto* i = dynamic_cast<CItemRes*>(&item))
            i->amount = word(0);
        break;
    case SHEET_ITEM_ARMOUR:
        if (auto* i = dynamic_cast<CItemPlus*>(&item))
            i->defenceBonus = word(0);
        break;
    case SHEET_ITEM_WEAPON:
        if (auto* i = dynamic_cast<CItemPlus*>(&item))
            i->attackBonus = word(0);
        break;
    case SHEET_ITEM_POTION:
        if (auto* i = dynamic_cast<CItemPotion*>(&item)) {
            i->attack = word(0);
            i->defence = word(1);
            i->experience = word(2);
            i->health = word(3);
            i->manna = word(4);
        }
        break;
    case SHEET_ITEM_MAGIC:
        if (auto* i = dynamic_cast<CItemMagic*>(&item)) {
            i->magicValue2 = word(0);
            i->magicValue1 = word(1);
            // Unlike on the skills pages, a check other than 1 is stored as 0 and not skipped,
            // because a single item has no mixed state to preserve.
            i->magicFlag1 = values.checks[0] == 1 ? 1 : 0;
            i->magicFlag2 = values.checks[1] == 1 ? 1 : 0;
            i->magicFlag3 = values.checks[2] == 1 ? 1 : 0;
            i->magicKind = values.magicKind;
        }
        break;
    case SHEET_ITEM_SCROLL:
        if (auto* i = dynamic_cast<CItemScroll*>(&item)) {
            i->scrollNumber = values.numbers[0];
            i->scrollText = Cut(values.scrollText, kScrollTextChars);
            i->scrollFlag = values.scrollFlag == 1 ? 1 : 0;
            // Same pairing as in ReadItemValues: string 1 is the image, 2 the sound, 3 the MIDI
            // song. Longer paths are cut without notice.
            i->scrollString1 = Cut(values.image, kScrollStringSize - 1);
            i->scrollString2 = Cut(values.sound, kScrollStringSize - 1);
            i->scrollString3 = Cut(values.midi, kScrollStringSize - 1);
        }
        break;
    default:
        break;
    }
    return true;
}

// Returns the numbers in ItemNumbers order, or an empty list for sheets without defaults, such as
// scrolls. Only the magic sheet fills checks, and only when the pointer is not null.
std::vector<DWORD> ItemPageDefaults(EObjectSheet sheet, const TResourceData& data, std::vector<int>* checks) {
    // Brings a signed setting into the WORD range the pages accept: -5 becomes 0 and 70000 becomes
    // 65535. The sign has to be tested first, as a negative number cast to DWORD would end up as
    // 65535.
    const auto amount = [](std::int32_t v) { return v < 0 ? DWORD(0) : std::min(DWORD(v), kWordMax); };
    switch (sheet) {
    case SHEET_ITEM_RES:
        return {amount(data.resItemAmount)};
    case SHEET_ITEM_ARMOUR:
        return {amount(data.armourDefence)};
    case SHEET_ITEM_WEAPON:
        return {amount(data.weaponAttack)};
    case SHEET_ITEM_POTION:
        // Attack, defence, experience, health, manna: one of experience and
        // health.
        if (std::rand() % 2 != 0)
            return {0, 0, amount(data.potionExp), 0, 0};
        // Reached when the random number is even, so pressing for defaults again may switch
        // between experience and health.
        return {0, 0, 0, amount(data.potionHealth), 0};
    case SHEET_ITEM_MAGIC: {
        tagItemMagicCreateData rec{};
        // The magic defaults come from a freshly created "item_book1" record and not from the
        // resource settings.
        CreateObjData(rec, 0, 0, "item_book1", 0, 0);
        if (checks != nullptr)
            *checks = {rec.spellArgument != 0 ? 1 : 0, rec.hasRecharge != 0 ? 1 : 0,
                       rec.hasCharges != 0 ? 1 : 0};
        // Charges belong to magicValue2 and recharge to magicValue1, following the rows of
        // ItemNumbers.
        return {rec.charges, static_cast<WORD>(rec.recharge)};
    }
    default:
        return {};
    }
}

// The second numbers are neither sorted nor without gaps, so a row's position cannot stand in for
// them: the third row holds 13.
const std::vector<TMagicKind>& MagicKinds() {
    static const std::vector<TMagicKind> kinds = {
        {10138, 0}, {10139, 11}, {10140, 13}, {10141, 17}, {10142, 14}, {10143, 6},  {10144, 1},
        {10145, 4}, {10146, 10}, {10147, 3},  {10148, 16}, {10149, 19}, {10150, 15}, {10151, 12},
    };
    return kinds;
}

TResourceData ReadResourceSettings() {
    // Zeroed first, so a member that LoadResourceData does not set reads as 0. Nothing is cached
    // here; each call loads again.
    TResourceData data{};
    LoadResourceData(&data);
    return data;
}
