/*
 * Decides which map objects the object list shows. Collect walks the document's list for the
 * current category and keeps, in that order, the objects Passes accepts: of the right kind, named
 * if namedOnly is set, and with their owner's flag on where the category filters by owner.
 * FlagIndex folds owner codes without a flag of their own into slot 0.
 */
#include "mapeditor/dialogs/ObjectListModel.h"

#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"

namespace {

constexpr unsigned kCategoryStrings[OLCAT_COUNT] = {10052, 10064, 10178, 10179, 10053};
constexpr unsigned short kRuinClass = 83;

} // namespace

unsigned CObjectListFilter::CategoryString(int category) {
    return category >= 0 && category < OLCAT_COUNT ? kCategoryStrings[category] : 0;
}

bool CObjectListFilter::HasOwnerFilter(int category) {
    return category == OLCAT_BUILDINGS || category == OLCAT_RUINS || category == OLCAT_UNITS;
}

const std::vector<CVisualObj*>& CObjectListFilter::Source(const CQuorEditDoc& doc) const {
    switch (category) {
    case OLCAT_ITEMS:
        return doc.Items();
    case OLCAT_RESOURCES:
        return doc.Resources();
    case OLCAT_RUINS:
        return doc.Ruins();
    case OLCAT_UNITS:
        return doc.Units();
    // An unknown category reads the buildings list, but InCategory then refuses each object, so
    // Collect returns nothing.
    default:
        return doc.Buildings();
    }
}

bool CObjectListFilter::InCategory(const CVisualObj& obj) const {
    switch (category) {
    case OLCAT_BUILDINGS:
        return (obj.flags & OBJFLAG_BUILDING) != 0;
    case OLCAT_ITEMS:
        return (obj.flags & OBJFLAG_ITEM) != 0;
    case OLCAT_RESOURCES:
        return (obj.flags & OBJFLAG_RESOURCE) != 0;
    case OLCAT_RUINS:
        return obj.GetClassId() == kRuinClass;
    case OLCAT_UNITS:
        return (obj.flags & OBJFLAG_UNIT) != 0;
    default:
        return false;
    }
}

bool CObjectListFilter::Passes(const CVisualObj& obj) const {
    if (!InCategory(obj))
        return false;
    if (namedOnly && !obj.HasName())
        return false;
    // Items and resources pass whatever the owner flags say.
    return !HasOwnerFilter(category) || m_flags[FlagIndex(obj.GetOwner())];
}

std::vector<CVisualObj*> CObjectListFilter::Collect(const CQuorEditDoc& doc) const {
    std::vector<CVisualObj*> out;
    for (CVisualObj* obj : Source(doc))
        if (obj != nullptr && Passes(*obj))
            out.push_back(obj);
    return out;
}

int CObjectListFilter::FlagIndex(int code) const {
    // Code 7 reads slot 7, while 0, 11 and 200 read slot 0, which keeps the index inside the 11
    // flags.
    return code >= 1 && code <= 10 ? code : 0;
}

bool CObjectListFilter::OwnerFlag(int code) const {
    return m_flags[FlagIndex(code)];
}

void CObjectListFilter::SetOwnerFlag(int code, bool on) {
    // Other codes are ignored, not folded, so a single owner check cannot change the shared slot.
    if (code >= 1 && code <= 10)
        m_flags[code] = on;
}

bool CObjectListFilter::AllOwners() const {
    for (const bool flag : m_flags)
        if (!flag)
            return false;
    return true;
}

void CObjectListFilter::SetAllOwners(bool on) {
    m_flags.fill(on);
}
