// The taunts file (DATA\taunts.ini) and chat lines from other players: the
// bytes are loaded as the taunt table, every entry checked to be a bounded
// text and looked up by its name; then the same bytes are logged as a chat
// line, which may carry a location header, a taunt number and any text.
#include "engine/files/HashIni.h"
#include "fuzz/FuzzSupport.h"
#include "game/ui/ingame/Notifications.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        CHashIni ini;
        CFuzzFile file(data, size);
        if (ini.Load(&file) == nullptr) {
            LoadTauntsFrom(ini);
            for (std::uint16_t i = 0; i < g_wTauntDefCount; ++i) {
                const tagGameTauntDef& def = g_pTauntDef[i];
                if (!std::memchr(def.name, 0, sizeof def.name) ||
                    !std::memchr(def.sound, 0, sizeof def.sound) ||
                    !std::memchr(def.text, 0, sizeof def.text))
                    std::abort();
                if (def.name[0] != '/')
                    std::abort();
                if (!FindTaunt(def.name))
                    std::abort();
            }
            FreeTaunts();
        }
    }
    const std::string line(reinterpret_cast<const char*>(data), size);
    AddChatLog(line.c_str(), static_cast<std::uint8_t>(size ? data[0] : 0));
    const TChatLog& log = GetChatLog();
    if (log.count == 0 && line.c_str()[0] != 0 && std::strlen(line.c_str()) >= 5)
        std::abort();
    for (int i = 0; i < log.count; ++i)
        if (!std::memchr(log.records[i].text, 0, sizeof log.records[i].text))
            std::abort();
    BrowseChat(1);
    ResetChatLog();
    return 0;
}
