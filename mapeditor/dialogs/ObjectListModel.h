// The rules of the object list window, without any window: the five
// categories of listed objects and the filter by owner and by whether an
// object has a name of its own.
#pragma once

#include <array>
#include <vector>

class CQuorEditDoc;
class CVisualObj;

enum EObjectListCategory : int {
    OLCAT_BUILDINGS = 0,
    OLCAT_ITEMS = 1,
    OLCAT_RESOURCES = 2,
    OLCAT_RUINS = 3,
    OLCAT_UNITS = 4,
    OLCAT_COUNT
};

// Owner codes 0 to 11 have a flag; codes 0 and 11 (and any code above, which
// no owner check names) share one flag that only the all-owners check sets.
constexpr int kListedOwnerCodes = 12;

class CObjectListFilter {
public:
    // The string of a category's entry in the category list.
    static unsigned CategoryString(int category);
    // Whether a category filters by owner.
    static bool HasOwnerFilter(int category);

    // The document's list of the category's objects, in its order.
    const std::vector<CVisualObj*>& Source(const CQuorEditDoc& doc) const;
    bool InCategory(const CVisualObj& obj) const;
    bool Passes(const CVisualObj& obj) const;
    // The objects of the category that pass, in the document's order.
    std::vector<CVisualObj*> Collect(const CQuorEditDoc& doc) const;

    // The flag of owner code 1 to 10 (the owner checks).
    bool OwnerFlag(int code) const;
    void SetOwnerFlag(int code, bool on);
    // Whether every flag is set, the shared one included.
    bool AllOwners() const;
    void SetAllOwners(bool on);

    int category = OLCAT_BUILDINGS;
    bool namedOnly = false;

private:
    int FlagIndex(int code) const;
    // Codes 1 to 10 by their own flag; index 0 the flag of codes 0 and 11.
    std::array<bool, 11> m_flags{false, true, true, true, true, true, true, true, true, true, true};
};
