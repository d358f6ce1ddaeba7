// The rules of the object properties sheet, without any window: which pages a
// selection gets, the values the pages show for one or several objects (a
// value that differs between the objects shows empty, or as the third state
// of a check box), the defaults the pages offer, and how the values go back
// into the objects after OK. Number texts are checked before anything is
// written: a text that is not a whole number, or that the object's field
// cannot hold, is refused.
#pragma once

#include "compat/WinTypes.h"

#include <optional>
#include <string>
#include <vector>

class CObjectDocument;
class CQuorObj;
class CVisualObj;
struct TResourceData;

// The sheets, by the kind of the first selected object.
enum EObjectSheet : int {
    SHEET_NONE,
    SHEET_UNIT,
    SHEET_BUILDING,
    SHEET_RESOURCE,
    SHEET_ITEM_RES,
    SHEET_ITEM_ARMOUR,
    SHEET_ITEM_WEAPON,
    SHEET_ITEM_POTION,
    SHEET_ITEM_MAGIC,
    SHEET_ITEM_SCROLL,
};

// The check state of values that differ between the selected objects.
constexpr int kCheckMixed = 2;
// The longest name and title an object keeps.
constexpr int kObjectTextChars = 31;
// The longest number texts of the skills pages and of the amount page.
constexpr int kSkillNumberChars = 5;
constexpr int kAmountChars = 9;
// The longest scroll text.
constexpr int kScrollTextChars = 1023;

EObjectSheet ChooseObjectSheet(const CVisualObj* first);
// The objects a sheet edits: for units, buildings and deposits every
// selected object of the first one's kind (others are left alone), for
// items the first one only.
std::vector<CVisualObj*> EditedObjects(const std::vector<CVisualObj*>& selection, EObjectSheet sheet);

// A number text of a page: nothing when empty (the objects keep their
// values); false when it is not a whole number from 0 to `highest`.
bool ParseFieldNumber(const std::string& text, DWORD highest, std::optional<DWORD>& value);

// ---- Owner, name and title (units and buildings) ----

struct TGeneralValues {
    // 1 to 10; 0 when the objects have different owners.
    int owner = 1;
    std::string name;
    std::string title;
};
// One object: its owner, shown name and title (its own, else the owner's
// player name). Several: the common owner or 0; name and title stay empty.
TGeneralValues MergeGeneralValues(const std::vector<CVisualObj*>& objects, const CObjectDocument* doc);
// One object: owner, then the name (kept empty when it is the default name)
// and the title (kept empty when it is the new owner's player name).
// Several: the owner when one was chosen (units only below 12).
void ApplyGeneralValues(const std::vector<CVisualObj*>& objects, const TGeneralValues& values,
                        const CObjectDocument* doc);
// The title that follows an owner change: the new owner's player name when
// the title still is the old owner's, else the title as it stands.
std::string TitleAfterOwnerChange(const std::string& title, int oldOwner, int newOwner,
                                  const CObjectDocument* doc);

// ---- Skills ----

// One number of a skills page with the check that says the object has its
// own value (0 when the number has none).
struct TSkillNumber {
    int id;        // the edit's control id
    int checkId;   // the paired check's id, 0 for none
    DWORD highest; // the largest value the field holds
    int recordOffset;
};

struct TSkillValues {
    // Number texts by the page's numbers, in the order of SkillNumbers().
    std::vector<std::string> numbers;
    // Checks by the page's checks, in the order of SkillChecks().
    std::vector<int> checks;
};

// The numbers and checks of the unit and building skills pages.
const std::vector<TSkillNumber>& SkillNumbers(EObjectSheet sheet);
const std::vector<int>& SkillChecks(EObjectSheet sheet);

TSkillValues MergeSkillValues(const std::vector<CVisualObj*>& objects, EObjectSheet sheet);
// The index of the first number text that is refused; -1 when all are good.
int FindBadSkillNumber(const TSkillValues& values, EObjectSheet sheet);
// Writes the numbers that are not empty and the checks that are 0 or 1
// into every object; false (nothing written) when a number is refused.
bool ApplySkillValues(const std::vector<CVisualObj*>& objects, EObjectSheet sheet,
                      const TSkillValues& values);
// Whether the defaults button may be used: every object of one class id and
// race (deposits: of one class id).
bool SameDefinition(const std::vector<CVisualObj*>& objects, bool withRace);
// The library's creation values of the first object's class and race, as
// the skills page's number texts.
std::vector<std::string> SkillDefaults(const CVisualObj& first, EObjectSheet sheet);

// ---- Resource deposits ----

struct TAmountValues {
    std::string amount; // empty when the deposits differ
    int resFlag = 0;    // 2 when they differ or the flag is neither 0 nor 1
};
TAmountValues MergeAmountValues(const std::vector<CVisualObj*>& objects);
bool ApplyAmountValues(const std::vector<CVisualObj*>& objects, const TAmountValues& values);
// The amount a new deposit of the class gets: "golden rocks" for gold,
// "rocks" for stone.
DWORD DefaultDepositAmount(WORD classId, const TResourceData& data);

// ---- Items ----

struct TItemValues {
    std::string name;
    std::string title;
    int locked = 0;
    // The item page's numbers, by the page (see ItemNumberIds).
    std::vector<DWORD> numbers;
    // The magic page's checks 1395, 1396, 1397.
    std::vector<int> checks;
    BYTE magicKind = 0;
    std::string scrollText;
    int scrollFlag = 0;
    std::string image, sound, midi;
};
// The number controls of an item sheet's value page, in order, and the
// largest value of each.
struct TItemNumber {
    int id;
    DWORD highest;
};
const std::vector<TItemNumber>& ItemNumbers(EObjectSheet sheet);
TItemValues ReadItemValues(const CVisualObj& item, EObjectSheet sheet);
// The name is kept empty when it is the default name; the title whenever it
// is not empty. Values beyond a field's range are refused (false, nothing
// written).
bool ApplyItemValues(CVisualObj& item, EObjectSheet sheet, const TItemValues& values);
// The defaults of an item page's numbers (the resource settings; the magic
// page the library's creation record of "item_book1", checks in `checks`).
// A potion gets either experience or health by one draw of rand().
std::vector<DWORD> ItemPageDefaults(EObjectSheet sheet, const TResourceData& data,
                                    std::vector<int>* checks = nullptr);

// The magic kinds of the magic page: the string of each entry and its kind.
struct TMagicKind {
    UINT stringId;
    BYTE kind;
};
const std::vector<TMagicKind>& MagicKinds();

// The resource settings as the library reads them from DATA\Res.ini.
TResourceData ReadResourceSettings();
