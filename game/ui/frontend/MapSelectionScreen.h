// CCustomMapScreen: the single-player list of the maps of MAPS\. Every file
// whose name holds ".wmp" and whose header opens is listed as
// "(fewest - most players)  title"; the selected map shows its own title
// picture (or a line saying it has none) and its description (or the default
// one). Play, by the button or a double click, hands the map to the
// custom-map setup; back returns to the single-player menu. The screen
// stands alone on the desktop and destroys itself when it hands over.
#pragma once

#include "game/platform/windows/Window.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBitmap;
class CCaptionCtl;
class CImage;
class CListBox;
class CListCtl;
class CTextBox;
class CTextButton;
struct tagListEntry;
struct tagMapHandle;
struct tagSpriteSheet;

constexpr DWORD kMapScreenListId = 1000;
constexpr DWORD kMapScreenListBarId = 1100;
constexpr DWORD kMapScreenTextBarId = 1134;
constexpr DWORD kMapScreenBackId = 2001;
constexpr DWORD kMapScreenPlayId = 2002;
// What the screen posts to itself on a double click, so that it goes only
// once the list has finished with the click.
constexpr DWORD kMapScreenPlayMessage = 20021124;

// The most files the list tries, and the longest path ("MAPS\" and the
// name) of a file it tries.
constexpr std::size_t kMapScreenMaxFiles = 1024;
constexpr std::size_t kMapScreenMaxPath = 63;
// The most bytes of a map's description that are shown; the header's
// length is not trusted beyond it.
constexpr std::uint32_t kMapScreenMaxDescription = 32768;

constexpr std::size_t kMapEntryTextSize = 256;

// One listed map: the name of its file in MAPS\ and the text of its row.
struct tagMapListEntry {
    char fileName[kMapEntryTextSize] = {};
    char rowText[kMapEntryTextSize] = {};
};

// The fewest and the most players a map is made for (header bytes 76 and
// 77), and whether it carries its own title picture (byte 311).
int MapMinPlayers(const tagMapHandle& map);
int MapMaxPlayers(const tagMapHandle& map);
bool MapHasTitlePicture(const tagMapHandle& map);
// The listed maps of MAPS\ in the folder's order: files that hold ".wmp" in
// their lower-cased name and whose header opens; at most kMapScreenMaxFiles
// files are tried, and names too long for a path are left out.
std::vector<tagMapListEntry> ListMapFiles();
// The description of an open map, cut to kMapScreenMaxDescription bytes and
// to what its section holds, and terminated; empty when it has none or it
// cannot be read.
std::string ReadMapDescription(tagMapHandle* map);

class CCustomMapScreen : public CWindow {
public:
    CCustomMapScreen(CWindow* desktop, const TRect* rect, DWORD style);
    ~CCustomMapScreen() override;

    void Paint(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;

    std::size_t GetMapCount() const { return m_entries.size(); }
    const tagMapListEntry& GetMap(std::size_t i) const { return *m_entries[i]; }
    // The file name of the selected map; empty when none is selected.
    const char* GetSelectedName() const { return m_selected; }
    // The text the description shows.
    const char* GetShownDescription() const { return m_shown.data(); }
    // How many times a map's header was read for the selection.
    int GetSelectionLoads() const { return m_selectionLoads; }
    const CBitmap* GetTitlePicture() const { return m_titlePicture; }
    const char* GetNoTitleText() const { return m_noMapTitle.c_str(); }
    CListCtl* GetList() const { return m_list; }
    CTextBox* GetDescriptionBox() const { return m_description; }
    CTextButton* GetPlayButton() const { return m_play; }
    CTextButton* GetBackButton() const { return m_back; }
    // The picture area in desktop coordinates.
    TRect TitlePictureArea() const;

private:
    void BuildList();
    void Select(const tagListEntry* row);
    void ShowDescription();
    void Play();
    void Back();

    CImage* m_background = nullptr;
    CBitmap* m_titlePicture = nullptr;
    tagSpriteSheet* m_sheets[4] = {};
    CListCtl* m_list = nullptr;
    CListBox* m_listBar = nullptr;
    CTextBox* m_description = nullptr;
    CListBox* m_descriptionBar = nullptr;
    CTextButton* m_play = nullptr;
    CTextButton* m_back = nullptr;
    std::vector<std::unique_ptr<tagMapListEntry>> m_entries;
    char m_selected[kMapEntryTextSize] = {};
    std::string m_mapDescription; // the selected map's, empty for none
    std::vector<char> m_shown;    // what the text control lays out (it rewrites line feeds)
    std::string m_captions[3];
    std::string m_defaultDescription;
    std::string m_noMapTitle;
    int m_selectionLoads = 0;
    bool m_helpButton = false;
};
