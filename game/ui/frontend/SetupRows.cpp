/*
 * Builds and runs the part that game setup screens share: a row of controls for each player slot,
 * and the lists and check boxes of the game's settings. The truth lives in m_slots and m_settings,
 * and the controls only mirror it. A click or a list step arrives in OnMessage, which changes that
 * state, and Refresh then copies it back to the controls. BuildControls needs the slot count set
 * beforehand, because it makes only that many rows. OnCommand, OnSelection and PrepareLists do
 * nothing here and leave room for what a particular screen adds.
 */
#include "game/ui/frontend/SetupRows.h"
#include "game/ui/frontend/ScreenControls.h"

#include "compat/VirtualKeys.h"
#include "engine/files/HashIni.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/CaptionCtl.h"
#include "game/platform/windows/toolkit/DropDownCtl.h"
#include "game/platform/windows/toolkit/EditBox.h"
#include "game/platform/windows/toolkit/HelpWnd.h"
#include "game/platform/windows/toolkit/ScreenLayout.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/TextButton.h"
#include "game/session/GameConfig.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "gamedata/defs/Strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr TColorRGB kEditableColour = MakeColorRGB(255, 255, 255);
constexpr int kRowStep = 35;
constexpr int kDefaultLimit = 30;

// The highest index of each setting's list, used to clamp both the values from the file and the
// steps of the lists.
constexpr std::int32_t kMaxVictory = 3;
constexpr std::int32_t kMaxDifficulty = 2;
constexpr std::int32_t kMaxResources = 2;
constexpr std::int32_t kMaxPopulationIndex = 3;

std::int32_t ReadKey(CHashIni& ini, const char* section, const char* key) {
    std::int32_t value = 0;
    // Get answers null on success; a key that cannot be read counts as zero, the first choice of
    // its list.
    if (ini.Get(section, key, value) != nullptr)
        return 0;
    return value;
}

tagSpriteSheet* LoadSheet(const char* path, int width, int height, int columns, int rows) {
    return CreateSpriteSheet(nullptr, path, width, height, columns, rows, SHEET_NO_KEY, false);
}

} // namespace

void SetSlotText(char (&field)[kSetupTextSize], const char* text) {
    // Text that is too long is cut to the field and still gets its terminating zero; null empties
    // the field. Taking the array by reference is what makes sizeof give its full size.
    std::snprintf(field, sizeof field, "%s", text ? text : "");
}

// ---- The slots ----

void TSetupSlots::CycleColour(int slot) {
    if (slot < 0 || slot >= kSetupSlotCount)
        return;
    const std::uint8_t old = slots[slot].colour;
    const std::uint8_t next = std::uint8_t((old + 1) % kSetupColourCount);
    // Whoever holds the wanted colour takes the old one, so distinct colours stay distinct. If
    // slot 0 has colour 2 and slot 1 has colour 3, a click on slot 0 leaves them with 3 and 2.
    // Slots that are not playing are searched as well, so no duplicate turns up when the number of
    // players grows.
    for (int i = 0; i < kSetupSlotCount; ++i)
        if (i != slot && slots[i].colour == next)
            slots[i].colour = old;
    slots[slot].colour = next;
}

void TSetupSlots::CycleTeam(int slot) {
    if (slot < 0 || slot >= kSetupSlotCount)
        return;
    // Teams may be shared, so unlike a colour the next team is taken without a swap.
    slots[slot].team = std::uint8_t((slots[slot].team + 1) % kSetupTeamCount);
}

void TSetupSlots::SetPlayersFromIndex(int index) {
    const int most = std::min(slotCount, kSetupSlotCount);
    // Entry 0 stands for one player. The lower bound is held to the upper one because std::clamp
    // needs them in order: with minPlayers 3 and two slots both bounds are 2.
    players = std::clamp(index + 1, std::min(minPlayers, most), most);
}

// When fewer players are chosen, the human may sit in a slot that no longer plays. The whole
// record then trades places with the last playing one: human in slot 5 with 3 players swaps
// records 5 and 2 and becomes slot 2. True tells the caller that the names in the rows have
// changed.
bool TSetupSlots::KeepHumanAmongPlayers() {
    if (humanSlot == kNoHumanSlot || players <= 0 || humanSlot + 1 < players)
        return false;
    const int last = players - 1;
    if (humanSlot == last)
        return false;
    std::swap(slots[humanSlot], slots[last]);
    humanSlot = std::uint8_t(last);
    return true;
}

// Moves the human together with the record: MakeHuman swaps the two records, and the human's
// number follows here, so the player keeps name, colour and the rest in the new slot.
bool TSetupSlots::MoveHuman(int slot) {
    const std::uint8_t human = humanSlot;
    if (!MakeHuman(slot, true))
        return false;
    // The old number was saved before the call. Had there been no valid human, MakeHuman would
    // have set the new number itself.
    if (human < kSetupSlotCount)
        humanSlot = std::uint8_t(slot);
    return true;
}

bool TSetupSlots::MakeHuman(int slot, bool swapRecords) {
    // Refuses slots outside the playing ones and the human's own slot, where there is nothing to
    // change.
    if (slot < 0 || slot >= players || slot >= kSetupSlotCount || slot == humanSlot)
        return false;
    if (!slots[slot].mayBeHuman)
        return false;
    // With no human seated yet there is nobody to trade with, so the slot is simply taken.
    if (humanSlot == kNoHumanSlot || humanSlot >= kSetupSlotCount) {
        humanSlot = std::uint8_t(slot);
        return true;
    }
    // The records trade places while humanSlot stays as it is; a caller that wants the number to
    // follow, as MoveHuman does, must set it itself.
    if (swapRecords) {
        std::swap(slots[slot], slots[humanSlot]);
        return true;
    }
    // Here the records stay where they are. The human's number moves, and the marks that allow a
    // human are exchanged with it.
    std::swap(slots[slot].mayBeHuman, slots[humanSlot].mayBeHuman);
    humanSlot = std::uint8_t(slot);
    return true;
}

// ---- Settings ----

TLimitList MakeLimitList(int victory, const TLimitList& current) {
    // The first number is the step and the second the count of entries that can be chosen: time
    // limits run 30, 60 and so on up to 180. Scores go in steps of 200 through the whole list.
    if (victory == kVictoryTime)
        return TLimitList{30, 6};
    if (victory == kVictoryScore)
        return TLimitList{200, kLimitItems};
    // Victory kinds without a limit keep the list they found, so a return to the earlier kind
    // finds the same list again.
    return current;
}

// Finds the entry for a limit, rounding down: with step 30 a limit of 100 gives 3 whole steps and
// so index 2, which reads 90. A limit below one step gives the first entry, and one past the
// enabled entries gives the last enabled one.
int LimitIndex(const TLimitList& list, std::uint32_t limit) {
    // A list that was never filled has no step to divide by; one stands in for zero.
    const std::uint32_t step = list.step ? list.step : 1;
    const int last = std::clamp(list.enabled, 1, kLimitItems) - 1;
    const std::uint32_t items = limit / step;
    return items == 0 ? 0 : int(std::min<std::uint32_t>(items - 1, std::uint32_t(last)));
}

std::uint32_t LimitValue(const TLimitList& list, int index) {
    // The reverse of LimitIndex: index 2 with step 30 is 90.
    return std::uint32_t(std::clamp(index, 0, kLimitItems - 1) + 1) * list.step;
}

std::uint16_t PopulationLimitOf(int index) {
    // The four entries are 50, 100, 150 and 200.
    return std::uint16_t((std::clamp(index, 0, int(kMaxPopulationIndex)) + 1) * 50);
}

// Reads the settings from one section and forces each into its list's range, since the file may
// hold anything. Fog and explore are not stored there and keep their values.
void LoadSetupSettings(CHashIni& ini, const char* section, TSetupSettings& s) {
    (void)ReadKey(ini, section, "GAMETYPE"); // only game type 0 is offered here
    s.gameType = 0;
    s.victory = std::uint8_t(std::clamp(ReadKey(ini, section, "VICTCOND"), 0, kMaxVictory));
    s.difficulty = std::uint8_t(std::clamp(ReadKey(ini, section, "DIFFLVL"), 0, kMaxDifficulty));
    // A missing or negative value becomes 30. There is no upper bound here; LimitIndex copes with
    // limits beyond the list.
    s.limit = std::uint32_t(std::max(ReadKey(ini, section, "VALUE"), std::int32_t(kDefaultLimit)));
    s.resources = std::uint8_t(std::clamp(ReadKey(ini, section, "RES"), 0, kMaxResources));
    s.populationIndex = std::uint8_t(std::clamp(ReadKey(ini, section, "POPLIMIT"), 0, kMaxPopulationIndex));
}

void SaveSetupSettings(CHashIni& ini, const char* section, const TSetupSettings& s) {
    ini.Set(section, "GAMETYPE", std::int32_t(s.gameType));
    ini.Set(section, "VICTCOND", std::int32_t(s.victory));
    ini.Set(section, "DIFFLVL", std::int32_t(s.difficulty));
    // The file holds signed numbers: a larger limit would be written as negative and come back as
    // the default.
    ini.Set(section, "VALUE", std::int32_t(std::min<std::uint32_t>(s.limit, 0x7FFFFFFF)));
    ini.Set(section, "RES", std::int32_t(s.resources));
    ini.Set(section, "POPLIMIT", std::int32_t(s.populationIndex));
}

const char* SetupIniPath() {
    // Static, so that the returned pointer outlives the call; it holds until the next call assigns
    // the string again.
    static std::string path;
    path = GetConfigFilePath();
    return path.c_str();
}

// ---- The frame button ----

CSheetFrameButton::CSheetFrameButton(CWindow* parent, const TRect* rect, tagSpriteSheet* sheet, DWORD id,
                                     DWORD userValue)
    : CStateButton(parent, rect, sheet, id, "N", WS_VISIBLE | BS_WHOLERECT, userValue) {}

void CSheetFrameButton::Paint(CDC* dc, const TRect* clip) {
    // The frame shows a value, such as a colour or a team, and not the button's pressed or pointed
    // state, so the state button's own painting is passed over.
    DrawSheetFrame(dc, m_pSheet, m_column, 0, m_rect.left, m_rect.top);
    CHelpCtl::Paint(dc, clip);
}

void CSheetFrameButton::SetColumn(int column) {
    // Refresh sets the column of each shown row at every change; this saves the repaint where
    // nothing differs.
    if (m_column == column)
        return;
    m_column = column;
    Invalidate(nullptr, TRUE);
}

// ---- The screen ----

CSetupScreen::CSetupScreen(CWindow* parent, const TSetupScreenLook& look)
    : CWindow(parent, nullptr, WS_VISIBLE), m_look(look) {}

CSetupScreen::~CSetupScreen() {
    // The choose-AI dialog answers to the screen: it goes first.
    CloseChooseAiDialog(this);
    if (m_helpButton)
        RemoveHelpButton(this);
    // The controls that draw from the sheets go first.
    while (CWindow* child = GetFirstChild())
        delete child;
    delete m_background;
    delete m_rowBack;
    for (tagSpriteSheet* sheet :
         {m_buttonSheet, m_colourSheet, m_teamSheet, m_aiSheet, m_checkSheet, m_leftSheet, m_rightSheet})
        FreeSpriteSheet(sheet, true);
}

CFont* CSetupScreen::TextFont() const {
    return GetInterfaceFont(kFontArial12Bold);
}

void CSetupScreen::HelpKey(CHelpCtl* control, const char* suffix) const {
    if (!control)
        return;
    const std::string key = std::string(m_look.helpPrefix) + suffix;
    control->SetHelpKey(key.c_str());
}

// Adds a caption that lets the pointer through to the screen. A null key gives an empty caption,
// for those whose text is set later and may change.
CCaptionCtl* CSetupScreen::AddCaption(int x, int y, int width, const char* key) {
    const TRect r = RectAt(m_rect, x, y, width, 15);
    auto* caption = new CCaptionCtl(this, &r, 0, WS_VISIBLE | WS_TRANSPARENT | HS_MOUSETHROUGH);
    caption->SetFont(TextFont(), FALSE);
    caption->SetColors(kCaptionColour, kNoControlColour, kNoControlColour, FALSE);
    caption->SetAlign(CAPTION_LEFT, FALSE);
    caption->SetText(KeptText(key ? GetString(m_look.section, key, 0) : ""), FALSE);
    return caption;
}

// The layout has two forms. With a caption width the caption stands left of the list, 6 pixels
// lower to sit beside it; without one it stands above, across the list's width.
CCaptionCtl* CSetupScreen::AddListCaption(int x, int y, const char* key) {
    const TSetupLayout& layout = m_look.layout;
    if (layout.captionWidth > 0)
        return AddCaption(x, y + 6, layout.captionWidth, key);
    return AddCaption(x, y, layout.listWidth, key);
}

CDropDownCtl* CSetupScreen::AddList(int x, int y, DWORD id, int items, const char* caption,
                                    const char* help) {
    const TSetupLayout& layout = m_look.layout;
    // Callers pass null when the caption's text changes later, and add it themselves so that they
    // can keep its pointer.
    if (caption)
        AddListCaption(x, y, caption);
    // Mirrors AddListCaption's two forms: for x 100 and a caption width of 120 the list starts at
    // 220 on the same height, and with no caption width it starts at 100, 16 pixels lower to clear
    // the caption.
    const TRect r = layout.captionWidth > 0
                        ? RectAt(m_rect, x + layout.captionWidth, y, layout.listWidth, kArrowButtonSize)
                        : RectAt(m_rect, x, y + 16, layout.listWidth, kArrowButtonSize);
    auto* list = new CDropDownCtl(this, &r, m_leftSheet, "NS", m_rightSheet, "NS", items, TextFont(),
                                  kCaptionColour, kPointedColour, kDimmedColour, kCaptionColour,
                                  CAPTION_CENTRE, id, WS_VISIBLE | WS_TRANSPARENT);
    HelpKey(list, help);
    return list;
}

CStateButton* CSetupScreen::AddCheckBox(int x, int y, DWORD id, const char* caption, const char* help) {
    const TRect r = RectAt(m_rect, x, y, kCheckButtonSize, kCheckButtonSize);
    auto* box =
        new CStateButton(this, &r, m_checkSheet, id, "N", WS_VISIBLE | WS_TRANSPARENT | BS_WHOLERECT, 0);
    HelpKey(box, help);
    // The caption says what the box does: pointed at in help mode it answers
    // as the box does, rather than letting the pointer through to the screen.
    CCaptionCtl* text = AddCaption(x + kCheckButtonSize + 6, y + 8, m_look.layout.checkCaptionWidth, caption);
    text->ModifyStyle(0, HS_MOUSETHROUGH, FALSE);
    HelpKey(text, help);
    return box;
}

void CSetupScreen::BuildControls() {
    m_background = GetImage(m_look.background, nullptr);
    m_rowBack = GetImage(m_look.rowBack, nullptr);
    // Settles the window's rectangle. It has to come before the controls, which take their places
    // from m_rect.
    CentreOnScreen(*this, m_background, 800, 600);
    m_buttonSheet = LoadButtonSheet(m_look.buttonSheet, kWideButtonWidth, kWideButtonHeight);
    m_colourSheet = LoadSheet("IMAGES\\screens\\common\\color bars.bmp", kScrollButtonSize, kScrollButtonSize,
                              kSetupColourCount, 1);
    m_teamSheet = LoadSheet("IMAGES\\screens\\common\\teams.bmp", kScrollButtonSize, kScrollButtonSize,
                            kSetupTeamCount, 1);
    // Column 0 is shown for a slot without an AI script and column 1 for one with a script; see
    // Refresh. The check box sheet below has its two states in rows instead.
    m_aiSheet = LoadSheet("IMAGES\\screens\\common\\ai.bmp", kAiButtonSize, kAiButtonSize, 2, 1);
    m_checkSheet = LoadSheet("IMAGES\\screens\\common\\chk.bmp", kCheckButtonSize, kCheckButtonSize, 1, 2);
    m_leftSheet =
        LoadButtonSheet("IMAGES\\screens\\common\\btn left.bmp", kArrowButtonSize, kArrowButtonSize);
    m_rightSheet =
        LoadButtonSheet("IMAGES\\screens\\common\\btn right.bmp", kArrowButtonSize, kArrowButtonSize);

    const TSetupLayout& layout = m_look.layout;
    // Rows past the slot count get no controls, which is why the loops over the whole set of slots
    // test each pointer.
    const int rows = std::clamp(m_slots.slotCount, 0, kSetupSlotCount);
    for (int i = 0; i < rows; ++i) {
        TRow& row = m_rows[i];
        const int y = kRowStep * i;
        TRect r = RectAt(m_rect, layout.colourX, 31 + y, kScrollButtonSize, kScrollButtonSize);
        // The row's number goes along as the button's user value and comes back in a click's
        // lParam. The name box and the civilisation list carry no such number, so SlotOf finds
        // their row from the sender.
        row.colour = new CSheetFrameButton(this, &r, m_colourSheet, kSetupColourId, DWORD(i));
        HelpKey(row.colour, "PLAYER_COLOR");
        r = RectAt(m_rect, layout.nameX, 28 + y, layout.nameWidth, 19);
        // The box is given the slot's own name buffer, so typing reaches the record without a copy
        // step.
        row.name = new CEditBox(this, TextFont(), &r, m_slots.slots[i].name, kSetupNameEntryMax,
                                WS_VISIBLE | EBS_NOTIFY, kSetupNameId);
        HelpKey(row.name, "PLAYER_NAME");
        r = RectAt(m_rect, layout.aiX, 26 + y, kAiButtonSize, kAiButtonSize);
        row.ai = new CSheetFrameButton(this, &r, m_aiSheet, kSetupAiId, DWORD(i));
        HelpKey(row.ai, "PLAYER_AI");
        r = RectAt(m_rect, layout.civilisationX, 23 + y, layout.civilisationWidth, kArrowButtonSize);
        row.civilisation =
            new CDropDownCtl(this, &r, m_leftSheet, "NS", m_rightSheet, "NS", kSetupCivilisationItems,
                             TextFont(), kCaptionColour, kPointedColour, kDimmedColour, kCaptionColour,
                             CAPTION_CENTRE, kSetupCivilisationId, WS_VISIBLE | WS_TRANSPARENT);
        // The entries' texts come from the string keys race_0, race_1 and so on, in the order of
        // the civilisation numbers that the slots store.
        for (int c = 0; c < kSetupCivilisationItems; ++c) {
            char key[32];
            std::snprintf(key, sizeof key, "race_%d", c);
            row.civilisation->SetEntryFromStrings(c, m_look.section, key, true);
        }
        HelpKey(row.civilisation, "PLAYER_CIVILIVIZATION");
        r = RectAt(m_rect, layout.teamX, 31 + y, kScrollButtonSize, kScrollButtonSize);
        row.team = new CSheetFrameButton(this, &r, m_teamSheet, kSetupTeamId, DWORD(i));
        HelpKey(row.team, "PLAYER_TEAM");
    }

    m_fog = AddCheckBox(layout.fog.x, layout.fog.y, kSetupFogId, "t_fog", "NO_FOG");
    m_explore = AddCheckBox(layout.explore.x, layout.explore.y, kSetupExploreId, "t_expolre", "EXPLORE");

    const TSetupPlace& players = layout.players;
    // No caption key here: the caption also shows the allowed range, which ShowPlayersRange
    // writes.
    m_players = AddList(players.x, players.y, kSetupPlayersId, kSetupSlotCount, nullptr, "NUMBER_OF_PLAYERS");
    m_playersCaption = AddListCaption(players.x, players.y, nullptr);
    for (int i = 0; i < kSetupSlotCount; ++i) {
        m_players->SetEntryText(i, std::to_string(i + 1).c_str(), true);
    }
    m_gameType =
        AddList(layout.gameType.x, layout.gameType.y, kSetupGameTypeId, 3, "t_game_type", "GAME_TYPE");
    m_victory =
        AddList(layout.victory.x, layout.victory.y, kSetupVictoryId, 4, "t_vict_cond", "VICTORY_CONDITION");
    m_limit = AddList(layout.limit.x, layout.limit.y, kSetupLimitId, kLimitItems, nullptr, "VALUE");
    // Kept as a member because ShowLimit switches its text between time and score and hides it
    // when there is no limit.
    m_limitCaption = AddListCaption(layout.limit.x, layout.limit.y, "t_time_lim");
    m_difficulty = AddList(layout.difficulty.x, layout.difficulty.y, kSetupDifficultyId, 3, "t_diff_lvl",
                           "DIFFICULTY_LEVEL");
    m_resources = AddList(layout.resources.x, layout.resources.y, kSetupResourcesId, m_look.resourceItems,
                          "t_st_res", "STARTING_RESOURCES");
    // The id comes from the screen's look and can differ between screens, so OnMessage compares
    // with the same field and not with a constant.
    m_population =
        AddList(layout.population.x, layout.population.y, m_look.populationId, 4, "t_poplimit", "POP_LIMIT");
    const struct {
        CDropDownCtl* list;
        const char* format;
        int count;
    } items[] = {{m_gameType, "g_type_%d", 3},
                 {m_victory, "vcond_%d", 4},
                 {m_difficulty, "difflvl_%d", 3},
                 {m_resources, "resurcs_%d", m_look.resourceItems}};
    // Fills the lists whose entries are numbered strings: "vcond_%d" with count 4 reads vcond_0 to
    // vcond_3.
    for (const auto& item : items)
        for (int i = 0; i < item.count; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, item.format, i);
            item.list->SetEntryFromStrings(i, m_look.section, key, true);
        }
    for (int i = 0; i < 4; ++i)
        m_population->SetEntryText(i, std::to_string(PopulationLimitOf(i)).c_str(), true);
    // Comes after the limit list exists, so that its entries get their numbers here as well.
    RebuildLimitList();

    TRect r = RectAt(m_rect, layout.backX, layout.buttonsY, kWideButtonWidth, kWideButtonHeight);
    m_back = new CTextButton(this, &r, m_buttonSheet, "NS", m_look.section, "back", TextFont(),
                             CAPTION_CENTRE, kCaptionColour, kPointedColour, kPointedColour, kDimmedColour,
                             kSetupBackId, 0, WS_VISIBLE, kNoControlColour);
    HelpKey(m_back, "BACK");
    r = RectAt(m_rect, layout.playX, layout.buttonsY, kWideButtonWidth, kWideButtonHeight);
    m_play = new CTextButton(this, &r, m_buttonSheet, "NS", m_look.section, "play", TextFont(),
                             CAPTION_CENTRE, kCaptionColour, kPointedColour, kPointedColour, kDimmedColour,
                             kSetupPlayId, 0, WS_VISIBLE, kNoControlColour);
    HelpKey(m_play, "PLAY");
}

void CSetupScreen::RebuildLimitList() {
    const TLimitList before = m_limits;
    m_limits = MakeLimitList(m_settings.victory, m_limits);
    if (m_settings.victory == kVictoryTime || m_settings.victory == kVictoryScore) {
        // The chosen limit is reset only when the list differs or no limit was set. A time limit
        // of 90 becomes 200 on a change to score, but survives a detour over a victory kind
        // without a limit, because that kind leaves m_limits alone.
        if (before.step != m_limits.step || before.enabled != m_limits.enabled || m_settings.limit == 0)
            m_settings.limit = m_limits.step;
    }
    // The settings above are brought in order even when the controls have not been built.
    if (!m_limit)
        return;
    // Entries past the enabled count still get their numbers, but cannot be chosen.
    for (int i = 0; i < kLimitItems; ++i)
        m_limit->SetEntryText(i, std::to_string(LimitValue(m_limits, i)).c_str(), i < m_limits.enabled);
}

void CSetupScreen::ShowPlayersRange() {
    const char* label = GetString(m_look.section, "t_num_players", 0);
    // Written into a member, as the caption keeps the pointer and a local buffer would be gone
    // when it paints.
    std::snprintf(m_playersText, sizeof m_playersText, "%s (%d - %d)", label ? label : "", m_slots.minPlayers,
                  m_slots.slotCount);
    if (m_playersCaption)
        m_playersCaption->SetText(m_playersText, TRUE);
    if (!m_players)
        return;
    // Entry i means i + 1 players: a range of 2 to 4 enables the entries 1, 2 and 3.
    for (int i = 0; i < kSetupSlotCount; ++i)
        m_players->SetEntryEnabled(i, i + 1 >= m_slots.minPlayers && i + 1 <= m_slots.slotCount);
}

void CSetupScreen::ShowRow(int slot, bool shown) {
    TRow& row = m_rows[slot];
    CWindow* controls[] = {row.colour, row.name, row.ai, row.civilisation, row.team};
    for (CWindow* control : controls) {
        if (!control)
            continue;
        // The style is changed only where it differs, since Refresh comes through here for each
        // slot at every change and a change of style repaints.
        if (shown && !control->HasStyle(WS_VISIBLE))
            control->ModifyStyle(WS_VISIBLE, 0, TRUE);
        else if (!shown && control->HasStyle(WS_VISIBLE))
            control->ModifyStyle(0, WS_VISIBLE, TRUE);
    }
}

void CSetupScreen::StyleName(int slot) {
    CEditBox* name = m_rows[slot].name;
    if (!name)
        return;
    const TSetupSlot& s = m_slots.slots[slot];
    // Only the human's name can be edited. The other boxes are disabled, and their colour tells
    // whether a double click could seat the human there: the caption colour if so, dimmed if not.
    if (slot == m_slots.humanSlot) {
        name->Enable(TRUE);
        name->SetColors(kNoControlColour, kEditableColour);
    } else {
        if (!name->IsDisabled())
            name->Disable(TRUE);
        name->SetColors(kNoControlColour, s.mayBeHuman ? kCaptionColour : kDimmedColour);
    }
    name->Invalidate(nullptr, TRUE);
}

void CSetupScreen::ShowLimit() {
    // Time and score are the victory kinds that have a limit; for the others the list and its
    // caption are hidden.
    const bool shown = m_settings.victory == kVictoryTime || m_settings.victory == kVictoryScore;
    for (CWindow* control : {static_cast<CWindow*>(m_limit), static_cast<CWindow*>(m_limitCaption)}) {
        if (!control)
            continue;
        if (shown && !control->HasStyle(WS_VISIBLE))
            control->ModifyStyle(WS_VISIBLE, 0, TRUE);
        else if (!shown && control->HasStyle(WS_VISIBLE))
            control->ModifyStyle(0, WS_VISIBLE, TRUE);
    }
    if (!shown)
        return;
    if (m_limit)
        m_limit->Select(LimitIndex(m_limits, m_settings.limit));
    if (m_limitCaption)
        // The caption keeps the pointer: a kept copy, not the tables' buffer.
        m_limitCaption->SetText(
            KeptText(GetString(m_look.section,
                               m_settings.victory == kVictoryTime ? "t_time_lim" : "t_score_lim", 0)),
            TRUE);
}

// Hands the boxes their slots' names again. Needed after two records trade places, as the names
// then change without any typing.
void CSetupScreen::ShowSlotNames() {
    for (int i = 0; i < kSetupSlotCount; ++i)
        if (CEditBox* name = m_rows[i].name)
            name->SetText(m_slots.slots[i].name);
}

// Brings the controls in line with m_slots and m_settings. `full` also enables the lists again;
// without it their enabled state is left as it is.
void CSetupScreen::Refresh(bool full) {
    // Records that changed rows show their names from the start again.
    if (m_slots.KeepHumanAmongPlayers())
        ShowSlotNames();
    for (int i = 0; i < kSetupSlotCount; ++i) {
        TRow& row = m_rows[i];
        const TSetupSlot& s = m_slots.slots[i];
        if (row.civilisation)
            row.civilisation->Select(s.civilisation);
        // A row shows only for a slot that plays and that the map offers.
        const bool active = i < m_slots.players && i < m_slots.slotCount;
        ShowRow(i, active);
        if (!active)
            continue;
        if (CSheetFrameButton* colour = row.colour)
            colour->SetColumn(s.colour % kSetupColourCount);
        if (CSheetFrameButton* team = row.team)
            team->SetColumn(s.team % kSetupTeamCount);
        if (CSheetFrameButton* ai = row.ai)
            ai->SetColumn(s.aiScript[0] ? 1 : 0);
        StyleName(i);
    }
    // Called before the lists select their entries, so that a screen can still change what they
    // offer.
    PrepareLists();
    // The reverse of SetPlayersFromIndex: three players are entry 2.
    if (m_players)
        m_players->Select(m_slots.players - 1);
    if (m_gameType)
        m_gameType->Select(m_settings.gameType);
    if (m_victory)
        m_victory->Select(m_settings.victory);
    if (m_difficulty)
        m_difficulty->Select(m_settings.difficulty);
    if (m_resources)
        m_resources->Select(m_settings.resources);
    if (m_population)
        m_population->Select(m_settings.populationIndex);
    if (m_fog)
        m_fog->SetRow(m_settings.fog ? 1 : 0, TRUE);
    if (m_explore)
        m_explore->SetRow(m_settings.explore ? 1 : 0, TRUE);
    ShowLimit();
    if (full)
        EnableLists();
    Invalidate(nullptr, TRUE);
}

// Does nothing by default; Refresh calls it ahead of the selections.
void CSetupScreen::PrepareLists() {}

void CSetupScreen::EnableLists() {
    for (int i = 0; i < kSetupSlotCount; ++i)
        SetListEnabled(m_rows[i].civilisation, true);
    for (CDropDownCtl* list :
         {m_players, m_gameType, m_victory, m_difficulty, m_resources, m_population, m_limit})
        SetListEnabled(list, true);
}

void CSetupScreen::SetListEnabled(CDropDownCtl* list, bool enabled) {
    if (!list)
        return;
    list->SetDisabled(!enabled);
    // The caption is dimmed together with its list, so both look out of use.
    if (CCaptionCtl* caption = list->GetCaption())
        caption->SetColors(enabled ? kCaptionColour : kDimmedColour, kNoControlColour, kNoControlColour,
                           TRUE);
    list->Invalidate(nullptr, TRUE);
}

int CSetupScreen::SlotOf(const void* control) const {
    // Null must be turned away first: a row without a control would otherwise match it.
    if (!control)
        return -1;
    for (int i = 0; i < kSetupSlotCount; ++i) {
        const TRow& row = m_rows[i];
        if (control == row.colour || control == row.name || control == row.ai ||
            control == row.civilisation || control == row.team)
            return i;
    }
    return -1;
}

void CSetupScreen::ChooseAi(int slot) {
    // The choice comes back later as a kChooseAiAnswer message, not as a result of this call.
    OpenChooseAiDialog(this, m_pDesktop, slot);
}

bool CSetupScreen::OnCommand(DWORD, int) {
    // False means that the id is unknown here, and OnMessage then reports the click as not
    // handled.
    return false;
}

bool CSetupScreen::OnSelection(DWORD, int, int) {
    return false;
}

void CSetupScreen::Paint(CDC* dc, const TRect*) {
    DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    const int rows = std::min(m_slots.players, m_slots.slotCount);
    for (int i = 0; i < rows; ++i)
        DrawPicture(dc, m_rowBack, m_rect.left + 62, m_rect.top + 20 + kRowStep * i);
}

std::vector<TScreenPanel> CSetupScreen::GetPanels() const {
    // The board is common to these screens; a look may add panels of its own to it.
    std::vector<TPanelBox> boxes = {kSetupBoard};
    if (m_look.panels)
        boxes.insert(boxes.end(), m_look.panels->begin(), m_look.panels->end());
    return PanelsAt(m_rect, boxes);
}

void CSetupScreen::OnKey(DWORD code, WORD high, WORD) {
    if (code == WMSG_KEYUP && high == VK_ESCAPE)
        Back();
}

LRESULT CSetupScreen::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case BN_CLICKED: {
        const DWORD id = DWORD(msg->wParam);
        // Holds the row's number for the colour, team and AI buttons, which were created with it
        // as their user value.
        const int slot = int(msg->lParam);
        switch (id) {
        case kSetupColourId:
            m_slots.CycleColour(slot);
            Refresh(false);
            return 1;
        case kSetupTeamId:
            m_slots.CycleTeam(slot);
            Refresh(false);
            return 1;
        case kSetupAiId:
            if (slot >= 0 && slot < m_slots.slotCount) {
                // Noted before the dialog opens, because the answer is accepted only for this
                // slot.
                m_aiSlot = slot;
                ChooseAi(slot);
            }
            return 1;
        case kSetupFogId:
            m_settings.fog = m_settings.fog ? 0 : 1;
            Refresh(false);
            return 1;
        case kSetupExploreId:
            m_settings.explore = m_settings.explore ? 0 : 1;
            Refresh(false);
            return 1;
        case kSetupBackId:
            Back();
            return 1;
        case kSetupPlayId:
            Play();
            return 1;
        case HELP_BUTTON_ID:
            OnHelpButton();
            return 1;
        default:
            return OnCommand(id, slot) ? 1 : 0;
        }
    }
    case DDN_STEPPED: {
        const DWORD id = DWORD(msg->wParam);
        const int index = int(msg->lParam);
        // Stays -1 for lists that belong to no row.
        const int slot = SlotOf(msg->pSender);
        if (id == kSetupCivilisationId) {
            // The slot takes the number without a refresh, as no other control depends on the
            // civilisation.
            if (slot >= 0 && index >= 0 && index < kSetupCivilisationItems)
                m_slots.slots[slot].civilisation = std::uint8_t(index);
            return 1;
        }
        if (id == kSetupPlayersId) {
            // The refresh after this also moves the human back among the players if the new number
            // left that slot out.
            m_slots.SetPlayersFromIndex(index);
            Refresh(false);
            return 1;
        }
        // Difficulty, resources and the population limit change no other
        // control; the others refresh the screen.
        bool refresh = true;
        if (id == kSetupGameTypeId) {
            m_settings.gameType = std::uint8_t(std::clamp(index, 0, 2));
        } else if (id == kSetupVictoryId) {
            m_settings.victory = std::uint8_t(std::clamp(index, 0, int(kMaxVictory)));
            // A new victory kind can bring another list of limits, which must be ready before the
            // refresh selects from it.
            RebuildLimitList();
        } else if (id == kSetupLimitId) {
            // Stores the limit itself and not its index, since the same index means another amount
            // in the other list.
            m_settings.limit = LimitValue(m_limits, index);
        } else if (id == kSetupDifficultyId) {
            m_settings.difficulty = std::uint8_t(std::clamp(index, 0, int(kMaxDifficulty)));
            refresh = false;
        } else if (id == kSetupResourcesId) {
            m_settings.resources = std::uint8_t(std::clamp(index, 0, m_look.resourceItems - 1));
            refresh = false;
        } else if (id == m_look.populationId) {
            m_settings.populationIndex = std::uint8_t(std::clamp(index, 0, int(kMaxPopulationIndex)));
            refresh = false;
        } else {
            // An id that is not known here belongs to the screen built on this one, and its answer
            // decides whether the message counts as handled.
            return OnSelection(id, index, slot) ? 1 : 0;
        }
        // For the known lists the hook runs after the setting has changed and before the refresh,
        // so changes it makes to the state are shown too. Its answer does not matter here.
        OnSelection(id, index, slot);
        if (refresh)
            Refresh(false);
        return 1;
    }
    case EBN_CHANGED: {
        const int slot = SlotOf(msg->pSender);
        // Typing in the human's row also updates the remembered player name; the slot's record
        // already holds the new text.
        if (slot >= 0 && slot == m_slots.humanSlot)
            SetSlotText(m_playerName, m_slots.slots[slot].name);
        return 1;
    }
    case EBN_KEYDOWN:
        // Enter ends the typing by giving the focus to the screen.
        if (msg->wParam == VK_RETURN && m_pDesktop)
            m_pDesktop->SetFocus(this);
        return 1;
    case WMSG_LBUTTONDBLCLK: {
        const int slot = SlotOf(msg->pSender);
        // A double click on another slot's name seats the human there. The move stands last in the
        // condition because it changes the slots as it is tested, and so runs only when the other
        // tests have passed. m_humanSwapsRecords decides whether the human's record goes along or
        // the slot's own record is taken over.
        if (DWORD(msg->lParam) == kSetupNameId && slot >= 0 && slot != m_slots.humanSlot &&
            (m_humanSwapsRecords ? m_slots.MoveHuman(slot) : m_slots.MakeHuman(slot, false))) {
            if (m_humanSwapsRecords)
                ShowSlotNames();
            // Read through the new humanSlot: after a swap of records this is the same name as
            // before, otherwise it is the name of the slot taken over.
            SetSlotText(m_playerName, m_slots.slots[m_slots.humanSlot].name);
            Refresh(false);
        }
        return 1;
    }
    case kChooseAiAnswer: {
        const int slot = int(msg->wParam);
        const char* script = reinterpret_cast<const char*>(msg->lParam);
        // A path that the player setup table cannot hold whole is not taken.
        if (slot == m_aiSlot && slot >= 0 && slot < m_slots.slotCount &&
            (!script || std::strlen(script) < kPlayerAiScriptSize)) {
            SetSlotText(m_slots.slots[slot].aiScript, script);
            Refresh(false);
        }
        return 1;
    }
    default:
        return 0;
    }
}
