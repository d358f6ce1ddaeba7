// Campaign files (.wcm): opened and mounted as the campaign screen and the
// campaign editor open them, the archive walked with every member read, the
// map index and the campaign description read as ini files, and each map the
// index names opened from inside the campaign and read section by section.
#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "engine/files/Vfs.h"
#include "fuzz/FuzzMaps.h"
#include "gamedata/mapfile/CampaignFile.h"

#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzStartFileSystem(false);
    FuzzClearLogs();
    g_bNoMapFileVersion = 1;
    FuzzServeFile("fuzz.wcm", data, size);
    _CampaignFile* campaign = OpenCampaignFile("fuzz.wcm");
    if (campaign != nullptr) {
        if (CFileService* service = GetPackFileService(campaign->mountId)) {
            FuzzWalkService(service, std::size_t(1) << 20);
        }
        std::vector<std::string> maps;
        TError err = nullptr;
        std::unique_ptr<CHashIni> index(OpenIniFile("MAPS\\maps.ini", &err));
        if (index != nullptr) {
            for (tagKey* key = index->GetFirstKey("MAPS"); key != nullptr && maps.size() < 4;
                 key = index->GetNextKey(key)) {
                const char* name = index->GetKeyName(key);
                if (name != nullptr && *name != 0) {
                    maps.emplace_back(name);
                }
            }
        }
        std::unique_ptr<CHashIni> description(OpenIniFile("MAPS\\campaign description.ini", &err));
        for (const std::string& name : maps) {
            const std::string path = "MAPS\\" + name + ".wmp";
            tagMapHandle* map = OpenMapFile(path.c_str());
            if (map != nullptr) {
                fuzzmaps::ReadEverySection(map);
                CloseMapFile(map);
            }
        }
        FlushCmpFile(campaign);
        CloseCampaignFile(campaign);
    }
    FuzzForgetServedFiles();
    ResetMapFileState();
    return 0;
}
