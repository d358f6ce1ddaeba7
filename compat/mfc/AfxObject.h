// CObject with run-time classes: a class that declares itself dynamic has a
// name, a base and a schema; one declared creatable can be made by its class
// record. No toolkit types.
#pragma once

#include "compat/WinTypes.h"

namespace mfc {

class CObject;

// One constant record stands for one class. Its address is its identity: IsDerivedFrom compares
// pointers, so two records with the same name stay distinct.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    // IMPLEMENT_SERIAL fills in its own number; CObject and the other macros use 0xFFFF.
    UINT m_wSchema;
    // Null for CObject and for classes made with IMPLEMENT_DYNAMIC. The caller owns what it
    // returns, as the macros make it with new.
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class; null for a class that cannot be created.
    CObject* CreateObject() const { return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr; }
    // True when this class is `base` or derives from it.
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    // The registered creatable class of that name, null when none.
    static const CRuntimeClass* FromName(const char* name);
};

// Keeps a creatable class findable by name.
struct CRuntimeClassRegistration {
    // Keeps the pointer and not a copy, so the record must have static lifetime.
    explicit CRuntimeClassRegistration(const CRuntimeClass* cls);
};

class CObject {
public:
    virtual ~CObject() = default;
    // Being virtual, this reports the class of the actual object, which is where IsKindOf starts
    // its walk.
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const;
    static const CRuntimeClass classCObject;
    // Being static, this names the class itself. A derived class that declares nothing inherits it
    // and so yields its nearest declared ancestor.
    static const CRuntimeClass* GetThisClass() { return &classCObject; }
};

// The name is pasted into an identifier, CFoo giving &CFoo::classCFoo, so it must be written
// without a namespace.
#define RUNTIME_CLASS(name) (&name::class##name)

// The macro leaves the access at public, so members after it need their own access specifier.
#define DECLARE_DYNAMIC(name)                                                                                \
public:                                                                                                      \
    static const ::mfc::CRuntimeClass class##name;                                                           \
    static const ::mfc::CRuntimeClass* GetThisClass() {                                                      \
        return &class##name;                                                                                 \
    }                                                                                                        \
    const ::mfc::CRuntimeClass* GetRuntimeClass() const override;

// Adds the factory whose address goes into the class record.
#define DECLARE_DYNCREATE(name)                                                                              \
    DECLARE_DYNAMIC(name)                                                                                    \
    static ::mfc::CObject* CreateObject();

// The base link is just an address, so it is right even if the base's record, in another source
// file, has not been initialised yet.
#define IMPLEMENT_RUNTIMECLASS_(name, base, schema, create)                                                  \
    const ::mfc::CRuntimeClass name::class##name = {#name, static_cast<int>(sizeof(name)), schema, create,   \
                                                    base::GetThisClass()};                                   \
    const ::mfc::CRuntimeClass* name::GetRuntimeClass() const {                                              \
        return RUNTIME_CLASS(name);                                                                          \
    }

// No factory is made, so this form also suits an abstract class or one without a default
// constructor.
#define IMPLEMENT_DYNAMIC(name, base) IMPLEMENT_RUNTIMECLASS_(name, base, 0xFFFF, nullptr)

// The class needs a default constructor. FromName finds it once the static objects of the source
// file holding this macro have been built.
#define IMPLEMENT_DYNCREATE(name, base)                                                                      \
    ::mfc::CObject* name::CreateObject() {                                                                   \
        return new name;                                                                                     \
    }                                                                                                        \
    IMPLEMENT_RUNTIMECLASS_(name, base, 0xFFFF, name::CreateObject)                                          \
    static const ::mfc::CRuntimeClassRegistration s_registration##name(RUNTIME_CLASS(name));

// Differs from IMPLEMENT_DYNCREATE just in the schema number it records.
#define IMPLEMENT_SERIAL(name, base, schema)                                                                 \
    ::mfc::CObject* name::CreateObject() {                                                                   \
        return new name;                                                                                     \
    }                                                                                                        \
    IMPLEMENT_RUNTIMECLASS_(name, base, schema, name::CreateObject)                                          \
    static const ::mfc::CRuntimeClassRegistration s_registration##name(RUNTIME_CLASS(name));

} // namespace mfc
