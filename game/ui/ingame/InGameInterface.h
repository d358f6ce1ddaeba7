// The in-game interface as the layers below see it: the production side of
// the view services that the object core declares (the main view, its draw
// list, texts, scrolling, placement and repaints) and of the interface
// services that the game session declares (making and deleting the main
// view, its message lines, the frame's repaint), the main view's chunk of
// the saved game, and the circle tables.
//
// The program installs it all at start-up with InstallInGameInterface,
// wherever no test has installed its own, and takes it out again at the end.
#pragma once

#include "compat/WinTypes.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/platform/windows/toolkit/InterfaceServices.h"
#include "game/session/InterfaceServices.h"

class CWindow;

class CGameViewServices : public CViewServices {
public:
    void RedrawMainView() override;
    void AddMessage(const char* text, std::uint32_t colour) override;
    void ShowPlayerMessage(const char* text, std::uint8_t kingdom) override;
    void SetHintText(const char* text, std::int32_t timeMs) override;
    void SetNoticeText(const char* text, std::int32_t timeMs) override;
    void ScrollTo(std::int32_t x, std::int32_t y) override;
    void ForceScrollTo(std::int32_t x, std::int32_t y) override;
    void ChangeDialogCount(std::int32_t lower, std::int32_t update) override;
    std::uint16_t GetFollowedHandle() override;
    TShortPoint GetCenterCell() override;
    bool IsObjectVisible(const CWVisualObject& object) override;
    bool IsRectVisible(const TShortRect& rect) override;
    void BeginPlacement(std::uint16_t classId, std::uint8_t race, const tagOrderDef* order) override;
    void AddObject(CWVisualObject& object) override;
    void RemoveObject(CWVisualObject& object) override;
    void ResortObject(TViewDrawRecord& record) override;
    void InvalidateScreenRect(const TShortRect& rect) override;
    bool IsKeyDown(std::uint32_t virtualKey) override;
    // The trade marker's pick goes to the open trade dialog (TradeDialogs.cpp).
    bool OpenTradeWindow(std::uint16_t marketHandle) override;
    bool GetMainViewPlace(TMainViewPlace& place) override;
    bool IsMainViewUnobscured() override;
    CDC* LockDisplaySurface() override;
    void UnlockDisplaySurface(CDC* surface) override;

    // Selection, groups and cursors (InterfaceInput.cpp).
    void SelectObject(CWVisualObject& object) override;
    void DeselectObject(CWVisualObject& object) override;
    void ClearSelection() override;
    std::uint32_t GetSelectionChangeCount() override;
    void SelectObjectAt(TShortPoint pixel) override;
    ObjList* GetSelectionList() override;
    ObjList* GetGroupList(std::uint8_t group) override;
    void SetGameCursor(std::uint32_t cursorId) override;
    CImage* GetCurrentCursor() override;
    std::uint32_t GetStatusBarOption() override;
    // Bars without their extended details unless the display shows them.
    std::uint32_t GetCompactStatusBars() override;
    // The current object list is the selection that the panels show.
    ObjList* GetCurrentObjectList() override;
    // Mode 1 while Control is held in the main view, mode 2 while Alt is.
    bool IsPointingModeOn(int mode) override;
    // The windows over the main view and the software pointer.
    void RedrawViewOverlays(CDC* surface) override;

    // Sounds and notifications (SoundServices.cpp).
    void NotifyEvent(std::uint32_t kind, std::int16_t x, std::int16_t y, std::uint16_t handle,
                     std::uint16_t subject = 0) override;
    void PlayObjectSoundAt(EObjectSoundChannel channel, const tagSoundDef* sound, std::int16_t dx,
                           std::int16_t dy, std::uint32_t a, std::uint16_t handle, std::uint32_t b) override;
    void StopObjectSounds(std::uint16_t handle) override;
    bool PlayViewSound(const char* path, TViewSoundLength& length) override;
    void PostRainSoundMessage(std::uint32_t delayMs) override;

    // The game screen's clock and counters and the minimap (GameScreenServices.cpp).
    void SetGameScreenClock(std::uint32_t minuteOfDay) override;
    void NotifyGameScreen(std::int32_t code) override;
    void UpdatePopulationCounter(std::uint8_t kingdom) override;
    void CopyMinimapCell(std::int16_t x, std::int16_t y) override;

    // The orders panel (OrdersPanel.cpp): rebuilt with a reset when the
    // selection is not the one it shows, else refreshed in place.
    void UpdateOrdersPanel(std::uint32_t what) override;

    // The build-at-once cheat (ChatCommands.cpp).
    bool IsBuildAtOnce() override;
    // The speech balloons of conversations (SpeechBalloons.cpp).
    void ShowSayBalloon(TSayBalloon& balloon) override;
    void RemoveSayBalloon(TSayBalloon& balloon) override;
    void PlaceSayBalloons(CItemList& balloons) override;
    // The scroll items' story screen (ScrollScreen.cpp): the title is the
    // text, the captions the speech and the music, the selector the
    // close-at-end flag and the parameter the duration in ms.
    void OpenScrollScreen(const char* title, const char* picture, const char* caption1, const char* caption2,
                          std::uint32_t selector, std::uint32_t parameter, std::uint32_t fromItem) override;
};

class CGameInterface : public CInterfaceServices {
public:
    void AddViewMessage(const char* key, const char* argument) override;
    void AddStringMessage(const char* section, const char* key, const char* argument) override;
    void AddChatMessage(const char* text, std::uint8_t senderKingdom) override;
    void RefreshMainView() override;
    void PaintMainView() override;
    void CancelPlacement() override;
    void DeleteMainView() override;
    void CreateMainView() override;
    void OnGameLoaded() override;
    bool IsViewPositionRestored() override;
    void ScrollView(std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY) override;
    void LockView(std::uint16_t handle, std::int32_t cellX, std::int32_t cellY, std::int32_t value) override;
    void UnlockView() override;
    // The scenario's story screen (ScrollScreen.cpp): the story, its
    // picture, speech and music paths, the close-at-end flag and the
    // duration in ms.
    void OpenStoryScreen(const char* story, const char* picture, const char* speech, const char* music,
                         std::uint8_t closeAtEnd, std::int32_t durationMs) override;
    bool IsStoryScreenOpen() override;

    // Selection and cursors (InterfaceInput.cpp).
    void EmptyHandleLists() override;
    void SetHardwareCursor(bool on) override;
    void ResetCursor() override;
    std::uint32_t GetCursorId() override;
    void ToggleFrameDump() override;

    // What a default action shows (InterfaceInput.cpp): the flashed target,
    // the click marker, the tree marker.
    void FlashObject(CWVisualObject& object, bool otherColour) override;
    void AddClickMarker(std::int16_t x, std::int16_t y) override;
    void AddTreeMarker(std::int16_t cellX, std::int16_t cellY) override;
    // The main view's score list, its lag squares and its overlay; the game
    // screen's panels at the end of a game.
    void InvalidateLagIndicators() override;
    void RepaintScore() override;
    void HideOverlay() override;
    void HidePanels() override;

    // Sound, music and taunts (SoundServices.cpp).
    void LoadSoundOptions(CHashIni& ini) override;
    void SaveSoundOptions(CHashIni* ini) override;
    void WriteSoundOptions(CHashIni& ini) override;
    void StopMusic() override;
    void PauseMidiMusic() override;
    void ResumeMidiMusic() override;
    bool HasSoundOutput() override;
    void StopAllSounds() override;
    bool HasSoundMixer() override;
    void StopSoundMixing() override;
    void StartSoundMixing() override;
    void InitSoundMixer() override;
    void DoneSoundMixer() override;
    void InitMusic(const char* songList) override;
    bool StartSoundSystem() override;
    void EndSoundSystem() override;
    void PumpSound() override;
    void LoadTaunts() override;

    // The minimap, the HUD buttons and opening maps (GameScreenServices.cpp).
    void CreateMinimap() override;
    void DestroyGamePanels() override;
    void FreeMinimapPictures() override;
    void SetMinimapViewFrame() override;
    void AddMinimapMarker(std::int16_t cellX, std::int16_t cellY, std::uint8_t kingdom) override;
    void EnableGamePanels(bool enable) override;
    int OpenGameMap(const char* path) override;
    // The pause notice in the main view and the blinking quests button.
    void ShowPauseNotice(const char* text, const char* playerName) override;
    void HidePauseNotice() override;
    void RefreshQuestButton() override;

    // Cheats and the chat recipients (ChatCommands.cpp).
    void ExecuteChatMessage(std::uint16_t cheatId, const char* text, std::uint8_t kingdom,
                            const std::uint16_t* handles, std::uint16_t count) override;
    void ResetChatRecipients() override;
    // The end-game, diplomacy, disconnect and wait-for-players dialogs
    // (EndGameDialog.cpp): no commands while the wait dialog is open.
    bool IsInterfaceEnabled() override;
    void CloseInGameDialogs() override;
    // A message box with one button that nobody waits for (MessageDialog.cpp).
    void OpenMessageNotice(const char* text, const char* caption, const char* button) override;
    // The game's message box over everything, answered before the call
    // returns (the frame loop runs on for it, the session waits); without
    // a window it is answered at once, as the headless message boxes are.
    int ShowMessageDialog(const char* text, const char* caption, const char* const* buttons,
                          int count) override;
    // A script's message window (MessageDialog.cpp): the message, the
    // portrait's path and the speaker's caption.
    void OpenScriptMessage(const char* message, const char* portrait, const char* caption) override;
    bool IsScriptMessageOpen() override;
    void OpenEndGameDialog(const char* label1, const char* label2, const char* picture, bool restartAllowed,
                           bool loadAllowed) override;
    // The win or lose picture over the battlefield for `ms`, while the game
    // goes on, then the end-game screen.
    void ShowEndPicture(bool won, std::uint32_t ms) override;
    void DeleteEndGamePicture() override;
    void OpenWaitForPlayers() override;
    void RefreshWaitScreen() override;
    void ShowWaitResponse(std::uint16_t playerMask) override;
    void OpenDisconnectDialog(std::uint8_t restart) override;
    // The end-game screen's load dialog (InGameMenu.cpp).
    void OpenLoadDialog() override;
};

// The control toolkit's side of the in-game interface: its key groups and
// modal key handler go through the key dispatcher, its edge scrolling to the
// main view (InterfaceInput.cpp); its help texts and fonts are the
// interface's own.
class CGameToolkitServices : public CToolkitInterfaceServices {
public:
    // The interface's help texts, fonts and text colour (InterfaceStartup.cpp).
    CHashIni* GetHelpTextTable() override;
    CFont* GetInterfaceFont() override;
    CFont* GetSmallInterfaceFont() override;
    TColorRGB GetDefaultTextColour() override;
    void UpdateEdgeScroll(const TPoint& point) override;
    bool IsKeyDown(int virtualKey) override;
    bool GetMousePos(TPoint* point) override;
    void GetModalKeyHandler(CWindow** handler, void** argument) override;
    void SetModalKeyHandler(CWindow* handler, void* argument) override;
    int AddHotkeyGroup(CWindow* window) override;
    void BindHotkey(int key, int group, LPARAM first, LPARAM second) override;
    void RemoveHotkeyGroup(int group) override;

private:
    void* m_modalArgument = nullptr;
};

// A chat line shown in the main view: a taunt ("/" and digits) plays its
// sound and shows its text; the line goes into the chat log.
void ShowChatLine(const char* text, std::uint8_t senderKingdom);
// The main view's own sound messages (music and rain); true when `message`
// was one of them.
bool HandleViewSoundMessage(CWindow& view, DWORD message);
// The sound environment of a rectangle of map cells: 1 where trees cover a
// third of it or more (the wood echoes), else 0 (open land).
int ViewSoundEnvironment(const TShortRect& cells);
// The country's ambient sound at the view's centre, chosen from the
// terrain's sounds for the time of day and the wood or open land in view;
// false when none plays (nothing to play, the game stands, or one plays).
bool PlayAmbientSound();
// The view's start: its sound timers; its scroll: the sounds re-aimed and
// the environment applied again.
void StartViewSound(CWindow& view);
void OnViewCentreMoved(std::int16_t cellX, std::int16_t cellY);

// Installs the services above where the defaults still stand, puts the
// main view's routines into the saved game's 'view' entry and builds the
// circle tables.
void InstallInGameInterface();
// Takes out what InstallInGameInterface installed; frees the circle tables.
void RemoveInGameInterface();
// Whether the production services are the installed ones (for the program's
// own seam check).
bool IsInGameInterfaceInstalled();

// The saved game's 'view' chunk: the tag, the view's origin and its eight
// pinned objects (40 bytes). Without a view nothing is written, and a chunk
// that is read is passed over.
int SaveViewChunk(CSaveWriter& writer);
int LoadViewChunk(CSaveReader& reader);
