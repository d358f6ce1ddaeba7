// The campaign editor's resource ids: dialog templates, controls, commands
// and strings of the editors' resource bundle.
#pragma once

#include "compat/WinTypes.h"

// Dialog templates (the main dialog's id is also its icon and tool bar).
constexpr UINT IDD_CAMPAIGN = 102;
constexpr UINT IDD_DESCRIPTION_PAGE = 113;
constexpr UINT IDD_MISSION_DESCRIPTION = 114;
constexpr UINT IDD_MISSION_INFO = 115;
constexpr UINT IDD_MISSIONS_PAGE = 116;
constexpr UINT IDD_PROGRAM_INFO = 117;

// Controls.
constexpr int IDC_MISSION_INFO_LIST = 1010;
constexpr int IDC_MISSIONS_LABEL = 1011;
constexpr int IDC_MISSION_DESCRIPTION = 1012;
constexpr int IDC_MISSION_INFO = 1013;
constexpr int IDC_SHEET_BEFORE = 1220;
constexpr int IDC_MISSION_LIST = 1231;
constexpr int IDC_DESCRIPTION_TEXT = 1235;
constexpr int IDC_SHEET_PLACE = 1463;
constexpr int IDC_MISSION_ADD = 1470;
constexpr int IDC_MISSION_EXPORT = 1471;
constexpr int IDC_MISSION_REMOVE = 1472;

// Commands.
constexpr UINT ID_PROGRAM_INFO = 40003;
constexpr UINT ID_CAMPAIGN_NEW = 40009;
constexpr UINT ID_CAMPAIGN_OPEN = 40010;
constexpr UINT ID_CAMPAIGN_SAVE = 40011;
constexpr UINT ID_PROGRAM_INFO_MENU = 40012;
// This and the next two are MFC's own standard ids (0xE800, 0xE801 and 0xE001), so they keep the
// framework's values instead of following the editor's numbering.
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;
constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;

// Strings.
constexpr UINT IDS_CAMPAIGN_FILTER = 10001;
constexpr UINT IDS_MAP_FILTER = 10002;
constexpr UINT IDS_SAVE_QUESTION = 10003;
constexpr UINT IDS_UNTITLED = 10004;
constexpr UINT IDS_ADD_FAILED = 10005;
constexpr UINT IDS_ADD_FAILED_HINT = 10007;
// From here to IDS_INFO_TERRAIN are the labels of the mission information lines. The code adds the
// colon and the value, so the texts need neither.
constexpr UINT IDS_INFO_AUTHOR = 10008;
constexpr UINT IDS_INFO_SIZE = 10009;
constexpr UINT IDS_INFO_PLAYERS = 10010;
constexpr UINT IDS_INFO_LIMIT = 10011;
constexpr UINT IDS_INFO_OPTION = 10012;
constexpr UINT IDS_INFO_FLAG78 = 10013;
constexpr UINT IDS_INFO_FLAG79 = 10014;
constexpr UINT IDS_INFO_TERRAIN = 10015;
constexpr UINT IDS_NO = 10016;
constexpr UINT IDS_YES = 10017;
constexpr UINT IDS_SIZE_64 = 10018;
// The option value, 0 to 3, is added to this id, so 10025 to 10028 must stay consecutive and in
// the order of the values.
constexpr UINT IDS_OPTION_0 = 10025;
// Used in two ways: as the name of option 3, reached by adding, and as the text shown for a limit
// of zero.
constexpr UINT IDS_OPTION_3 = 10028;
constexpr UINT IDS_APP_TITLE = 10029;
constexpr UINT IDS_OPEN_FAILED = 10169;
constexpr UINT IDS_OPEN_FAILED_HINT = 10171;
constexpr UINT IDS_REPLACE_HINT = 10175;
constexpr UINT IDS_REPLACE_QUESTION = 10181;
// Messages of failures that are reported rather than passed over.
constexpr UINT IDS_UNREADABLE_MISSIONS = 10401;
constexpr UINT IDS_REFUSED_MISSIONS = 10402;
constexpr UINT IDS_EXPORT_FAILED = 10403;
constexpr UINT IDS_SAVE_FAILED = 10404;
constexpr UINT IDS_REMOVE_FAILED = 10405;
constexpr UINT IDS_NEW_FAILED = 10406;
constexpr UINT IDS_UNREADABLE_MARK = 10407;
constexpr UINT IDS_NO_GAME_FOLDER = 10408;
