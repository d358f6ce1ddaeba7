// Campaign files as the campaign editor opens them: the mission list read
// (names that would leave the campaign's MAPS folder refused, maps that do
// not open kept as missing), every mission's map header and description
// read, the information lines built, the description read, and the
// campaign closed again.
#include "campaigneditor/model/Campaign.h"
#include "campaigneditor/model/MissionInfo.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/mapfile/MapFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzStartFileSystem(false);
    FuzzClearLogs();
    g_bNoMapFileVersion = 1;
    FuzzServeFile("fuzz.wcm", data, size);
    {
        CCampaign campaign;
        if (campaign.Open("fuzz.wcm")) {
            std::size_t characters = campaign.GetDescription().GetLength();
            for (const CMission* mission : campaign.GetMissions())
                for (const CString& line : MissionInfoLines(*mission))
                    characters +=
                        static_cast<std::size_t>(line.GetLength()) + mission->m_strDescription.GetLength();
            (void)characters;
            campaign.Close();
        }
    }
    FuzzForgetServedFiles();
    ResetMapFileState();
    return 0;
}
