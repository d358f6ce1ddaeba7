// CQuestsWindow: the scenario's quests, two on a page, in a popup centred
// on the screen. A page selector steps through the pages; Enter, Escape and
// the close button close it. While it is open it takes every key and, in a
// game without network, pauses the game.
#pragma once

#include "game/platform/windows/toolkit/PopupWnd.h"
#include "game/session/Quests.h"

#include <cstdint>

class CCaptionCtl;
class CDropDownCtl;
class CImage;
class CTextBox;
class CTextButton;
struct tagSpriteSheet;

constexpr DWORD kQuestsCloseId = 87677300;
constexpr DWORD kQuestsPageId = 87677301;
constexpr int kQuestsPerPage = 2;
// The text of one quest box: the title, a line feed and the text.
constexpr std::size_t kQuestBoxTextSize = kQuestTitleSize + kQuestTextSize + 1;

// The number of pages for a quest count: 1 below three quests, else two a
// page.
int QuestPageCount(std::uint32_t quests);

class CQuestsWindow : public CPopupWnd {
public:
    // `desktop` is the parent. `fromMenu`: opened from the in-game menu,
    // which is built again when the window closes.
    CQuestsWindow(CWindow* desktop, bool fromMenu);
    ~CQuestsWindow() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // Enter and Escape (key messages) and the close button close the window;
    // the page selector's step shows its page.
    LRESULT OnMessage(tagWndMsg* msg) override;

    // Shows page `page` (from 1; kept within the pages).
    void ShowPage(int page);
    void Close();

    int GetPage() const { return m_page; }
    int GetPageCount() const { return m_pageCount; }
    std::uint32_t GetQuestCount() const { return m_count; }
    CDropDownCtl* GetPageSelector() const { return m_selector; }
    CTextBox* GetTextBox(int i) const { return m_boxes[i]; }
    const char* GetBoxText(int i) const { return m_texts[i]; }
    CTextButton* GetCloseButton() const { return m_close; }
    bool IsNoneShown() const { return m_count == 0; }

private:
    CImage* m_background = nullptr;
    tagSpriteSheet* m_leftSheet = nullptr;
    tagSpriteSheet* m_rightSheet = nullptr;
    tagSpriteSheet* m_buttonSheet = nullptr;
    CDropDownCtl* m_selector = nullptr;
    CTextBox* m_boxes[kQuestsPerPage] = {};
    char m_texts[kQuestsPerPage][kQuestBoxTextSize] = {};
    CTextButton* m_close = nullptr;
    CCaptionCtl* m_title = nullptr;
    CCaptionCtl* m_none = nullptr;
    CWindow* m_savedHandler = nullptr;
    void* m_savedArgument = nullptr;
    std::uint32_t m_count = 0;
    int m_page = 1;
    int m_pageCount = 1;
    bool m_fromMenu = false;
    bool m_paused = false;
};

// Opens the quests window on the game's desktop (nothing while one is open
// or without a desktop); the open window, null when none.
void OpenQuestsWindow(bool fromMenu);
CQuestsWindow* GetQuestsWindow();
