/*
 * Turns a mission record into labelled text lines. MissionInfoLines goes through the fields in a
 * fixed order, takes labels and value names from the resource bundle through Text and joins each
 * pair with Line, while TerrainSetName turns a terrain folder into its display name.
 */
#include "campaigneditor/model/MissionInfo.h"

#include "campaigneditor/resources/CampaignResourceIds.h"
#include "compat/mfc/ResourceBundle.h"
#include "gamedata/defs/TerrainSets.h"

#include <cstring>

namespace {

// A missing string gives an empty text, never null, so the result can go straight into a %s.
const char* Text(UINT id) {
    const std::string* text = mfc::AfxGetResourceBundle().FindString(id);
    return text != nullptr ? text->c_str() : "";
}

struct TSizeName {
    WORD size;
    UINT stringId;
};
// Sizes match exactly: 128 gives string 10020, while 100 matches nothing and gets no line.
constexpr TSizeName kSizeNames[] = {{64, 10018},  {96, 10019},  {128, 10020}, {192, 10021},
                                    {256, 10022}, {384, 10023}, {512, 10024}};

CString Line(UINT label, const char* value) {
    CString line;
    line.Format("%s: %s", Text(label), value);
    return line;
}

CString Line(UINT label, int value) {
    CString line;
    line.Format("%s: %d", Text(label), value);
    return line;
}

} // namespace

CString TerrainSetName(const CString& folder) {
    for (int set = 0; set < QuorGetTerrainSetCnt(); ++set) {
        const char* directory = nullptr;
        const char* name = nullptr;
        if (QuorGetTerrainSetInfo(set, directory, name) == 0 || directory == nullptr)
            continue;
        if (std::strcmp(directory, folder) == 0)
            return CString(name);
    }
    return CString();
}

std::vector<CString> MissionInfoLines(const CMission& m) {
    std::vector<CString> lines;
    lines.push_back(Line(IDS_INFO_AUTHOR, m.m_strAuthor));
    lines.push_back(Line(IDS_INFO_TERRAIN, TerrainSetName(m.m_strTerrainSet)));
    for (const TSizeName& s : kSizeNames)
        if (s.size == m.m_nSize)
            lines.push_back(Line(IDS_INFO_SIZE, Text(s.stringId)));
    lines.push_back(Line(IDS_INFO_PLAYERS, m.m_nValue77));
    // Option names have consecutive ids: 2 gives 10025 + 2 = 10027, while 4 would reach
    // IDS_APP_TITLE.
    if (m.m_nValue80 <= 3)
        lines.push_back(Line(IDS_INFO_OPTION, Text(IDS_OPTION_0 + m.m_nValue80)));
    if (m.m_nValue296 != 0)
        lines.push_back(Line(IDS_INFO_LIMIT, m.m_nValue296));
    else
        lines.push_back(Line(IDS_INFO_LIMIT, Text(IDS_OPTION_3)));
    lines.push_back(Line(IDS_INFO_FLAG78, Text(m.m_bFlag78 ? IDS_YES : IDS_NO)));
    // Shown inverted, unlike the flag above: a set flag reads IDS_NO.
    lines.push_back(Line(IDS_INFO_FLAG79, Text(m.m_bFlag79 ? IDS_NO : IDS_YES)));
    return lines;
}
