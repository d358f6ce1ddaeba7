// The map editor's resource ids: the main window's menu, accelerators, tool
// bar and title, its commands and strings in the editors' resource bundle.
#pragma once

#include "compat/WinTypes.h"

// The main window (menu, accelerators, tool bar and the program's title).
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT AFX_IDW_PANE_FIRST = 59648;

// Commands.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_MAP_PROPERTIES = 33213;
constexpr UINT ID_MAP_OPTION_310 = 33268;
constexpr UINT ID_MAP_OPTION_311 = 33270;
constexpr UINT ID_EXPORT_TEXTS = 33275;
constexpr UINT ID_IMPORT_TEXTS = 33276;
constexpr UINT ID_SELECT_TOOL = 10145;
constexpr UINT ID_KINGDOMS = 33212;
constexpr UINT ID_MAP_SOUNDS = 33217;
constexpr UINT ID_MAP_IMAGES = 33218;
constexpr UINT ID_MAP_MIDIS = 33219;
constexpr UINT ID_MAP_SONGS = 33232;
constexpr UINT ID_RULES = 33161;
constexpr UINT ID_VIEW_MINIMAP = 32848;
// Messages to the main frame: the kingdoms changed (names for the open
// dialogs), and a status pane's text (wParam the pane).
constexpr UINT WM_KINGDOMS_CHANGED = 1131;
constexpr UINT WM_STATUS_PANE = 1129;
constexpr UINT ID_PANE_PLAYER = 61204;

// Strings.
constexpr UINT IDS_KINGDOM_WORD = 10030;
constexpr UINT IDS_RULER_WORD = 10031;
constexpr UINT IDS_OPEN_FAILED = 10168;
constexpr UINT IDS_OPEN_FAILED_NEW = 10170;
constexpr UINT IDS_SAVE_FAILED = 10410;
constexpr UINT IDS_SAVE_QUESTION = 10411;
constexpr UINT IDS_UNTITLED_MAP = 10412;
constexpr UINT IDS_MAP_TEXTS = 10413;
constexpr UINT IDS_NO_GAME_FOLDER_MAP = 10415;
constexpr UINT IDS_ENGINE_FAILED = 10416;
constexpr UINT IDS_TEXTS_FAILED = 10417;
constexpr UINT IDS_MINIMAP_TITLE = 10153;
constexpr UINT IDS_OPEN_MAP_TITLE = 61440;
constexpr UINT IDS_SAVE_AS_TITLE = 61441;
constexpr UINT IDS_ALL_FILES = 61442;
constexpr UINT IDS_SAVE_TITLE = 61444;

// The main frame's bars: the kingdom and brush bars' button lists, the
// bars' control ids and their titles.
constexpr UINT IDR_KINGDOM_BAR = 319;
constexpr UINT IDR_BRUSH_BAR = 132;
// The object palette's tab pictures: a strip of 16 x 16 pictures in tab
// order, its silver pixels transparent.
constexpr UINT IDB_PALETTE_TABS = 146;
constexpr UINT ID_KINGDOM_BAR = 59424;
constexpr UINT ID_BRUSH_BAR = 59425;
constexpr UINT ID_PALETTE_BAR = 59426;
constexpr UINT IDS_KINGDOM_BAR_TITLE = 10010;
constexpr UINT IDS_MAIN_BAR_TITLE = 10078;
constexpr UINT IDS_OBJECT_LIST_TITLE = 10089;
constexpr UINT IDS_PLAYER_NEUTRAL = 10095;
constexpr UINT IDS_PLAYER_NO_OWNER = 10096;
constexpr UINT IDS_PALETTE_TITLE = 10133;
constexpr UINT IDS_BRUSH_BAR_TITLE = 10152;
constexpr UINT IDS_CURSOR_TILE = 10180;
// The status bar's panes.
constexpr UINT ID_PANE_CURSOR = 61205;

// The main frame's commands: the framework's bar toggles, the palette and
// the object list, the three modeless editors, the palette's tabs and the
// selection's properties.
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;
constexpr UINT ID_VIEW_PALETTE = 32849;
constexpr UINT ID_VIEW_OBJECT_LIST = 33149;
constexpr UINT ID_RULES_DIALOG = 33161;
constexpr UINT ID_CUSTOM_SOUNDS_DIALOG = 33215;
constexpr UINT ID_CONVERSATIONS_DIALOG = 33220;
constexpr UINT ID_PALETTE_TAB_FIRST = 33271;
constexpr UINT ID_PALETTE_TAB_LAST = 33274;
constexpr UINT ID_OBJECT_PROPERTIES = 33106;
