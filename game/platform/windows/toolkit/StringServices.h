// What the control toolkit uses of the library's string tables: a text by
// section and key. The defaults read the loaded string tables; tests may
// install texts of their own.
#pragma once

#include "compat/WinTypes.h"

class CToolkitStringServices {
public:
    CToolkitStringServices() = default;
    CToolkitStringServices(const CToolkitStringServices&) = delete;
    CToolkitStringServices& operator=(const CToolkitStringServices&) = delete;
    virtual ~CToolkitStringServices();

    // The text of (section, key) with the index as the string tables take it;
    // always a text, empty when the entry is missing. It may live only until
    // the next call.
    virtual const char* GetString(const char* section, const char* key, WORD index);
};

CToolkitStringServices& GetToolkitStringServices();
// Installs `services` (not owned); null puts the defaults back.
void SetToolkitStringServices(CToolkitStringServices* services);
