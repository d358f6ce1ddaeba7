// The main view's texts and messages (hints, notices, the players' messages,
// the score and information lines), the order feedback of blinking targets
// and the overlays.
#include "game/ui/ingame/GameView.h"

#include "game/ui/ingame/GameViewInternal.h"

#include "gamedata/defs/TerrainSets.h"
#include "game/objects/programs/TreeSelection.h"
#include "game/session/GameScore.h"
#include "game/session/GameSession.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SyncCheck.h"
#include "game/ui/ingame/InterfaceStartup.h"

#include <cstring>

namespace {

// Order feedback: how often a target blinks, and its frame colours (standard
// colour entries: green for an order, the other for another kingdom's
// target).
constexpr std::uint32_t kFlashBlinks = 4;
// Handed to PostDelayedCommand beside the blink count, as its time argument.
constexpr std::uint32_t kKeepBlinkTime = 0xFFFFFFFF;
constexpr int kFlashOrderColour = 2;
constexpr int kFlashOtherColour = 4;
// An x of this value makes ShowOverlay centre the panel on both axes; the y it was given is then
// ignored.
constexpr int kOverlayCentred = 65535;

// The font's coloured drawing is given a table of 256 colours, so a text of one colour needs all
// entries set alike.
void FillColours(TColorRGB (&colours)[256], TColorRGB colour) {
    for (TColorRGB& c : colours)
        c = colour;
}

} // namespace

// ---- Texts ----

CFont* CGameView::TextFont() const {
    // The small interface font comes first, then the normal one, then the view's own. The last may
    // be null too, so the callers test the result.
    CToolkitInterfaceServices& ui = GetToolkitInterfaceServices();
    if (CFont* font = ui.GetSmallInterfaceFont())
        return font;
    if (CFont* font = ui.GetInterfaceFont())
        return font;
    return m_ownFont;
}

void CGameView::DrawShadowText(CDC* dc, CFont* font, int x, int y, const char* text, TColorRGB colour) {
    if (!font || !text || !*text)
        return;
    // The black copy goes down first, one pixel to the right and below, so that the coloured copy
    // covers it and leaves just an edge showing as the shadow.
    TColorRGB colours[256];
    FillColours(colours, MakeColorRGB(0, 0, 0));
    font->DrawTextColoured(dc, x + 1, y + 1, text, -1, colours, 256);
    FillColours(colours, colour);
    font->DrawTextColoured(dc, x, y, text, -1, colours, 256);
}

void CGameView::DrawTexts(CDC* dc) {
    CFont* font = TextFont();
    if (!font)
        return;
    // At least 1, so that the lines still move apart when the font reports no height.
    const int height = std::max(1, font->GetHeight());
    const TColorRGB white = MakeColorRGB(255, 255, 255);
    const DWORD whitePixel = QuorGetColor(11);
    const int left = m_rect.left + m_textMargin;
    // Hint and notice are measured up from the bottom edge: with a bottom of 599 and a font height
    // of 12 the hint starts at 567 and the notice at 547.
    DrawShadowText(dc, font, left, m_rect.bottom - 20 - height, m_hint, white);
    DrawShadowText(dc, font, left, m_rect.bottom - 40 - height, m_notice, white);
    // m_lastMessage is the index of the newest line and -1 when there is none, in which case
    // nothing is drawn here.
    for (int i = 0; i <= m_lastMessage && i < kViewMessageLines; ++i)
        DrawShadowText(dc, font, left, m_rect.top + 20 + i * height, m_messages[i], white);

    const bool network = IsNetworkGame();
    if (m_scoreMode == 1) {
        const TPlayerSetupTable& setup = GetPlayerSetupTable();
        int line = 0;
        // The line number grows just for entries in use, so unused ones leave no gap in the list.
        for (int p = 1; p <= 8; ++p) {
            const tagPlayerSetup& player = setup.players[p];
            if (!player.inUse)
                continue;
            char text[160];
            std::snprintf(text, sizeof text, "%s  %d/%d", player.name,
                          static_cast<int>(GetGameScore().GetTeamScore(static_cast<std::uint8_t>(p))),
                          static_cast<int>(GetGameScore().GetPlayerScore(static_cast<std::uint8_t>(p))));
            const int width = font->GetTextWidth(text, -1);
            // The text is set flush right, 12 pixels inside the area; the squares are then placed
            // from its left end, x.
            const int right = m_scoreArea.right - 12;
            const int x = right - width;
            const int y = m_scoreArea.top + line * height;
            DrawShadowText(dc, font, x, y, text, white);
            // The setup's colour (1-8) is the one the kingdom's units wear.
            const DWORD colour = player.colour < 9 ? QuorGetPlayerColor(player.colour) : whitePixel;
            // Edges are inclusive, so this is 4 by 4 pixels: with x at 700 it covers 692 to 695.
            const TRect square{Short(x - 8), Short(y + height / 2 - 2), Short(x - 5),
                               Short(y + height / 2 + 1)};
            dc->FillRect(&square, colour);
            // How the player's machine keeps up, left of the colour square.
            if (network)
                DrawNetworkSquare(dc, x - 18, y + height / 2 - 3, GetSyncState().lagLevels[p - 1], 3);
            // A player who is beaten or no longer taking part keeps the line, with a stroke
            // through the name and scores.
            if (player.defeated || player.gone || player.out || player.resigned)
                dc->DrawLine(x, y + height / 2, right, y + height / 2, whitePixel, LINE_PATTERN_SOLID);
            ++line;
        }
    }
    // Mode 1 shows the players and the clock, mode 2 the clock alone.
    if (m_scoreMode == 1 || m_scoreMode == 2) {
        // Milliseconds to whole seconds: a game time of 3725000 gives 3725, shown as 1:02:05.
        const std::uint32_t seconds = GetGameTime() / 1000;
        char clock[32];
        std::snprintf(clock, sizeof clock, "%u:%02u:%02u", seconds / 3600, (seconds / 60) % 60, seconds % 60);
        const int width = font->GetTextWidth(clock, -1);
        DrawShadowText(dc, font, m_scoreArea.right - 12 - width, m_scoreArea.bottom - height, clock, white);
        // How the session as a whole keeps up: the tick length the players
        // agreed on.
        if (network)
            DrawNetworkSquare(dc, m_scoreArea.right - 12 - width - 10, m_scoreArea.bottom - height / 2 - 3,
                              GetSyncState().tickLagLevel, 2);
    }
    if (m_info[0]) {
        int y = m_rect.top + 60;
        const char* line = m_info;
        // Walks the text from newline to newline without changing m_info. An empty line draws
        // nothing but still takes up its height.
        while (*line) {
            const char* end = std::strchr(line, '\n');
            const std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
            char text[256];
            // A line of more than 255 characters is cut when drawn. The walk goes on by the full
            // length, so the cut part does not turn up as a line of its own.
            const std::size_t n = std::min(length, sizeof text - 1);
            std::memcpy(text, line, n);
            text[n] = 0;
            DrawShadowText(dc, font, left, y, text, white);
            y += 2 + height;
            line = end ? end + 1 : line + length;
        }
    }
}

// The network-state square of the score list: a 6 x 6 frame filled with the
// state's colour (green keeping up, yellow late, red lagging); nothing for 0
// or a state above `states`.
void CGameView::DrawNetworkSquare(CDC* dc, int x, int y, int state, int states) {
    // The players' squares allow states up to 3, the session's up to 2. The test also keeps `state
    // - 1` inside the three rows of the colour table.
    if (state <= 0 || state > states)
        return;
    static const BYTE kStateColours[3][3] = {{0, 200, 0}, {0, 220, 240}, {0, 0, 230}}; // blue, green, red
    DWORD fill = 0;
    DWORD frame = 0;
    const BYTE black[3] = {0, 0, 0};
    dc->ColorToPixel(kStateColours[state - 1], &fill);
    dc->ColorToPixel(black, &frame);
    const TRect outer{Short(x), Short(y), Short(x + 5), Short(y + 5)};
    const TRect inner{Short(x + 1), Short(y + 1), Short(x + 4), Short(y + 4)};
    // The frame is a full black square with the smaller fill painted over it, so the fill has to
    // come second.
    dc->FillRect(&outer, frame);
    dc->FillRect(&inner, fill);
}

void CGameView::SetHintText(const char* text, std::int32_t ms) {
    std::snprintf(m_hint, sizeof m_hint, "%s", text ? text : "");
    // A negative time gives the highest possible expiry. Otherwise the time counts from now: 5000
    // ms at a clock of 20000 expires at 25000.
    m_hintExpiry = ms < 0 ? 0xFFFFFFFF : Now(*this) + static_cast<DWORD>(ms);
    MarkTextStrip(40);
}

// Works like SetHintText but with its own buffer and expiry, so both can stand at once, the notice
// 20 pixels above the hint.
void CGameView::SetNoticeText(const char* text, std::int32_t ms) {
    std::snprintf(m_notice, sizeof m_notice, "%s", text ? text : "");
    m_noticeExpiry = ms < 0 ? 0xFFFFFFFF : Now(*this) + static_cast<DWORD>(ms);
    MarkTextStrip(60);
}

// A null text takes the oldest line away, any other text adds one at the end. The lines stay
// packed from index 0 up to m_lastMessage. Each change restarts the message time; a null text with
// no lines left changes nothing.
void CGameView::AddMessage(const char* text, std::uint8_t player) {
    if (!text) {
        if (m_lastMessage < 0)
            return;
        for (int i = 0; i < kViewMessageLines - 1; ++i)
            std::memcpy(m_messages[i], m_messages[i + 1], kViewMessageLength);
        m_messages[kViewMessageLines - 1][0] = 0;
        --m_lastMessage;
    } else {
        // A text with a header byte of 1 carries 5 bytes before its words.
        if (text[0] == 1) {
            // Stops at the terminating zero, so that a text shorter than its header is not read
            // past its end.
            for (int i = 0; i < 5 && *text; ++i)
                ++text;
        }
        char line[kViewMessageLength];
        const TPlayerSetupTable& setup = GetPlayerSetupTable();
        // 255 means no sender. An index outside the setup table is treated the same way, which
        // keeps the name lookup in range.
        if (player != 255 && player < kPlayerSetupCount)
            std::snprintf(line, sizeof line, "%s: %s", setup.players[player].name, text);
        else
            std::snprintf(line, sizeof line, "%s", text);
        // When the lines are full the oldest gives way and the index stays at the last one;
        // otherwise the index moves on first, from -1 to 0 for the first message.
        if (m_lastMessage == kViewMessageLines - 1) {
            for (int i = 0; i < kViewMessageLines - 1; ++i)
                std::memcpy(m_messages[i], m_messages[i + 1], kViewMessageLength);
        } else {
            ++m_lastMessage;
        }
        std::memcpy(m_messages[m_lastMessage], line, kViewMessageLength);
    }
    m_messageTime = Now(*this);
    CFont* font = TextFont();
    const int height = font ? std::max(1, font->GetHeight()) : 16;
    // Covers the space of all message lines, not just the used ones, so that a line that has moved
    // or gone is wiped as well.
    InvalidateViewArea(0, 20, ViewWidth(), kViewMessageLines * height + 2);
}

void CGameView::SetScoreMode(int mode) {
    m_scoreMode = mode;
    // m_scoreArea has the same origin as m_rect and inclusive edges, while the call takes an
    // offset from the view's corner and a size: hence the subtraction and the + 1.
    InvalidateViewArea(m_scoreArea.left - m_rect.left, m_scoreArea.top - m_rect.top,
                       m_scoreArea.right - m_scoreArea.left + 1, m_scoreArea.bottom - m_scoreArea.top + 1);
}

void CGameView::SetScoreArea() {
    int players = 0;
    const TPlayerSetupTable& setup = GetPlayerSetupTable();
    for (int p = 1; p <= 8; ++p)
        players += setup.players[p].inUse ? 1 : 0;
    // One line more than the players for the clock.
    const int w = ViewWidth();
    const int h = ViewHeight();
    // Hangs from the view's lower right corner and grows upwards. Three players in an 800 by 600
    // view at 0, 0 give left 630, top 510, right 790, bottom 590.
    m_scoreArea = TRect{Short(m_rect.left + w - 170), Short(m_rect.top + h - 20 * (players + 1) - 10),
                        Short(m_rect.left + w - 10), Short(m_rect.top + h - 10)};
    // Setting the mode it already has marks the new area for drawing.
    SetScoreMode(m_scoreMode);
}

void CGameView::SetInfoText(const char* text) {
    std::snprintf(m_info, sizeof m_info, "%s", text ? text : "");
    MarkWholeView();
}

// ---- Order feedback and overlays ----

void CGameView::FlashObject(CWVisualObject& object, bool otherColour) {
    const std::uint16_t handle = object.GetHandle();
    TFlash* slot = nullptr;
    for (TFlash& f : m_flashes)
        if (f.handle == handle)
            slot = &f;
    // An object that has a slot keeps it, so a second order changes its colour rather than leaving
    // two entries for one handle. Otherwise the slots are used in turn, and whatever stood in the
    // next one is overwritten.
    if (!slot) {
        slot = &m_flashes[static_cast<std::size_t>(m_nextFlash)];
        m_nextFlash = (m_nextFlash + 1) % static_cast<int>(m_flashes.size());
    }
    slot->handle = handle;
    slot->other = otherColour;
    object.PostDelayedCommand(kFlashBlinks, kKeepBlinkTime);
}

DWORD CGameView::FlashColour(CWVisualObject& object) const {
    // A tree belongs to no kingdom: its mark takes the colour of an order.
    if (object.GetClassId() == kKindTreeSelection)
        return QuorGetColor(kFlashOrderColour);
    const std::uint16_t handle = object.GetHandle();
    // Handle 0 must not match, because an unused slot may hold it. An object without a slot shows
    // its own player's colour.
    for (const TFlash& f : m_flashes)
        if (f.handle == handle && handle != 0)
            return QuorGetColor(f.other ? kFlashOtherColour : kFlashOrderColour);
    return object.GetPlayerColour();
}

void CGameView::ShowOverlay(CWindow* panel, int x, int y) {
    // One overlay stands at a time: the earlier one is hidden before another takes its place. A
    // null panel just hides it, and the same panel again is only placed anew.
    if (m_overlay && m_overlay != panel)
        m_overlay->ModifyStyle(0, WS_VISIBLE, TRUE);
    m_overlay = panel;
    if (!panel)
        return;
    TRect r;
    panel->GetRect(&r);
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;
    // The sentinel is looked for in x for both axes. A panel 300 wide in a view 800 wide starts
    // 250 from the view's left edge.
    const int left = x == kOverlayCentred ? m_rect.left + (ViewWidth() - w) / 2 : m_rect.left + x;
    const int top = x == kOverlayCentred ? m_rect.top + (ViewHeight() - h) / 2 : m_rect.top + y;
    // Inclusive edges again: the - 1 keeps the panel at the size it had.
    const TRect placed{Short(left), Short(top), Short(left + w - 1), Short(top + h - 1)};
    panel->SetRect(&placed, TRUE, TRUE);
    panel->ModifyStyle(WS_VISIBLE, 0, TRUE);
}

void CGameView::InvalidateScoreArea() {
    // Nothing is drawn in the area in mode 0. SetScoreMode marks the area by itself instead of
    // calling this, since a switch to mode 0 still has to wipe the old lines.
    if (m_scoreMode == 0)
        return;
    InvalidateViewArea(m_scoreArea.left - m_rect.left, m_scoreArea.top - m_rect.top,
                       m_scoreArea.right - m_scoreArea.left + 1, m_scoreArea.bottom - m_scoreArea.top + 1);
}
