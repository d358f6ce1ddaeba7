// The rules of the object, holder, area and spawn pages without any window:
// the class lists of their combo boxes, finding the class of a selector in
// such a list, the owner check boxes as flag bits, the names shown for
// placed objects, and the area rectangle's arithmetic.
#pragma once

#include "compat/WinTypes.h"

#include <array>
#include <string>
#include <vector>

class CQuorEditDoc;
struct CAEArea;

// Strings of the pages.
constexpr UINT IDS_CLASS_RACE_1 = 10032; // to 10034 for race 3
constexpr UINT IDS_GROUP_BUILDINGS = 10052;
constexpr UINT IDS_GROUP_UNITS = 10053;
constexpr UINT IDS_NO_OBJECT = 10125;
constexpr UINT IDS_OBJECT_NOT_ON_MAP = 10248;
constexpr UINT IDS_KINGDOM_NEUTRAL = 10095;
constexpr UINT IDS_KINGDOM_NO_OWNER = 10096;

// One entry of a class combo box: its text and its item value (low 16 bits
// the class id or group, high 16 bits the race, 0 for a class without one).
struct TClassItem {
    std::string text;
    DWORD data;
};

// The classes of the object definitions whose flags share a bit with
// `mask`, in table order; each race-specific class once per race it has.
// `panel` (the object and holder panels) puts the four groups first and
// leaves animals out. `resource` gives a string resource's text.
std::vector<TClassItem> BuildClassList(WORD mask, bool panel, std::string (*resource)(DWORD id));

// The entry to select for a selector: `listIndex` when it is not -1 (and in
// range), else the first entry of the class and race; -1 for none.
int FindClassItem(const std::vector<TClassItem>& items, int listIndex, WORD classId, int race);

// The ten owner boxes (kingdoms 1 to 8, then two more) from and to the
// 16-bit owner flags.
std::array<int, 10> OwnerChecks(WORD ownerFlags);
WORD OwnerFlags(const std::array<int, 10>& checks);

// The name shown for a placed object: its name, `none` for number 0, and
// `missing` with the number for a number that names no object of the map.
std::string PlacedObjectLabel(const CQuorEditDoc& doc, WORD number, const std::string& none,
                              const std::string& missing);

// A corner of an area as the page shows it: "x, y".
std::string CornerText(int x, int y);

// An empty area (right or bottom not above 0) becomes the one tile at the
// view's centre; true when it changed.
bool GiveEmptyAreaOneTile(CAEArea& area, int centreColumn, int centreRow);
// Puts the area's middle on the view's centre, keeping its size; an area of
// no width (height) gets one tile of it.
void CentreAreaOn(CAEArea& area, int centreColumn, int centreRow);
// The view centre's tile from its client rectangle in map pixels.
int CentreTile(int low, int high);
