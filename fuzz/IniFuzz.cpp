// Ini files: loaded as every reader of settings and definitions loads them,
// walked section by section and key by key, read back as numbers and lists,
// changed, saved, and loaded again from what was saved.
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "fuzz/FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CHashIni ini;
    CFuzzFile file(data, size);
    if (ini.Load(&file) != nullptr) {
        return 0;
    }
    int sections = 0;
    for (tagSection* s = ini.GetFirstSection(); s != nullptr && sections < 10000;
         s = ini.GetNextSection(s), ++sections) {
        const std::string section = ini.GetSectionName(s);
        int keys = 0;
        for (tagKey* k = ini.GetFirstKey(s); k != nullptr && keys < 100000; k = ini.GetNextKey(k), ++keys) {
            const char* name = ini.GetKeyName(k);
            const char* value = ini.GetKeyValue(k);
            if (name == nullptr || *name == 0) {
                continue;
            }
            std::int32_t number = 0;
            ini.Get(section.c_str(), name, number);
            char text[16];
            ini.Get(section.c_str(), name, text, sizeof text);
            std::int32_t list[8];
            ParseIntList(value, list, 8);
        }
        ini.GetKey(section.c_str(), "");
    }
    // The editors change and save ini files: add, replace and delete, then the
    // saved text must load again.
    ini.Set("fuzz", "added", "value");
    ini.Set("fuzz", "number", 12345);
    if (tagSection* first = ini.GetFirstSection()) {
        const std::string name = ini.GetSectionName(first);
        if (tagKey* key = ini.GetFirstKey(first)) {
            const std::string keyName = ini.GetKeyName(key);
            if (!keyName.empty()) {
                ini.Set(name.c_str(), keyName.c_str(), "changed");
                ini.Delete(name.c_str(), keyName.c_str());
            }
        }
    }
    CFuzzFile saved(nullptr, 0);
    if (ini.Save(&saved) == nullptr) {
        CHashIni again;
        saved.Seek(0, FILESEEK_BEGIN);
        again.Load(&saved);
        again.Get("fuzz", "added");
    }
    CHashIni copy(ini);
    copy.DeleteAll();
    return 0;
}
