/*
 * Answers kind tests by walking the base links of class records, and finds records by name in one
 * process-wide list that registration objects fill.
 */
#include "compat/mfc/AfxObject.h"

#include <cstring>
#include <vector>

namespace mfc {

namespace {

// A local static exists from its first use, so registrations made during static initialisation in
// other source files find a constructed list.
std::vector<const CRuntimeClass*>& Registered() {
    static std::vector<const CRuntimeClass*> classes;
    return classes;
}

} // namespace

// The null base here ends the walk in IsDerivedFrom.
const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr,
                                             nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

bool CObject::IsKindOf(const CRuntimeClass* cls) const {
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
        if (c == base)
            return true;
    }
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name) {
    if (name == nullptr)
        return nullptr;
    // The first record registered under a name wins.
    for (const CRuntimeClass* cls : Registered()) {
        if (std::strcmp(cls->m_lpszClassName, name) == 0)
            return cls;
    }
    return nullptr;
}

CRuntimeClassRegistration::CRuntimeClassRegistration(const CRuntimeClass* cls) {
    Registered().push_back(cls);
}

} // namespace mfc
