// What the game program uses of the in-game interface: the sound and music
// options, which live in the same configuration file as the program's own
// settings, the message lines of the main view, and what the command issuers,
// the command executor and the session messages show or hand over to it
// (feedback of a default action, chat lines and cheats, the wait-for-players
// window, the lag indicators). The interface installs its services when it
// starts; until then (and in tests that install none) every call does
// nothing, except RunDefaultAction, which gives the objects their action.
#pragma once

#include <cstdint>

class CHashIni;
class CWVisualObject;

class CInterfaceServices {
public:
    virtual ~CInterfaceServices() = default;
    // Reads the SOUND and MUSIC sections of the configuration file.
    virtual void LoadSoundOptions(CHashIni& ini) { (void)ini; }
    // Writes them back; `ini` is null when the file could not be opened, so
    // that the writer can still let go of what it holds.
    virtual void SaveSoundOptions(CHashIni* ini) { (void)ini; }
    // Writes them into `ini` while the program goes on (nothing is let go of).
    virtual void WriteSoundOptions(CHashIni& ini) { (void)ini; }
    // A message line of the main view: the text of `key` in section
    // "viewmsg" of the string tables, formatted with `argument`.
    virtual void AddViewMessage(const char* key, const char* argument) { (void)key, (void)argument; }
    // The same for a key of another section of the string tables ("msg",
    // "err").
    virtual void AddStringMessage(const char* section, const char* key, const char* argument) {
        (void)section, (void)key, (void)argument;
    }

    // ---- The default action ----

    // True while the player may give commands (no cinematic runs).
    virtual bool IsInterfaceEnabled() { return true; }
    // The main view's default-action routine, run by the command executor for
    // the Default Action command on every machine: gives each listed object
    // the action (GiveDefaultAction). An interface that adds its own display
    // to it must still give the objects their action.
    virtual void RunDefaultAction(const std::uint16_t* handles, std::uint16_t count, std::uint32_t pixelPoint,
                                  std::uint16_t target, std::uint16_t programKind);
    // Feedback of a default action issued here: the target object flashes in
    // the order colour (`otherColour`: the colour also used for objects of
    // other kingdoms).
    virtual void FlashObject(CWVisualObject& object, bool otherColour) { (void)object, (void)otherColour; }
    // The click marker (the "cursor" animation of 30 frames in 600 ms) at a
    // pixel point of the map.
    virtual void AddClickMarker(std::int16_t x, std::int16_t y) { (void)x, (void)y; }
    // The tree marker (an object of kind 102) on a map cell.
    virtual void AddTreeMarker(std::int16_t cellX, std::int16_t cellY) { (void)cellX, (void)cellY; }

    // ---- Chat, cheats and the session's windows ----

    // Carries out a cheat command on this machine (every machine at the same
    // tick): the cheat id, its text (zero-terminated), the kingdom, and the
    // handles that the command's selection carried.
    virtual void ExecuteChatMessage(std::uint16_t cheatId, const char* text, std::uint8_t kingdom,
                                    const std::uint16_t* handles, std::uint16_t count) {
        (void)cheatId, (void)text, (void)kingdom, (void)handles, (void)count;
    }
    // A chat line of another player: into the view's message area and the
    // chat log.
    virtual void AddChatMessage(const char* text, std::uint8_t senderKingdom) {
        (void)text, (void)senderKingdom;
    }
    // A marker on the minimap at a map cell, in the colour of a kingdom.
    virtual void AddMinimapMarker(std::int16_t cellX, std::int16_t cellY, std::uint8_t kingdom) {
        (void)cellX, (void)cellY, (void)kingdom;
    }
    // The wait-for-players window shows the players' texts again
    // (GetWaitScreenText).
    virtual void RefreshWaitScreen() {}
    // The session waits long for the next tick of the players in the mask
    // (a bit per session player): the main view names them.
    virtual void ShowWaitResponse(std::uint16_t playerMask) { (void)playerMask; }
    // The local player quits a network game: the window that offers to
    // leave at once while the quit goes to the others.
    virtual void OpenDisconnectDialog(std::uint8_t restart) { (void)restart; }
    // After every tick: the main view takes the tick's changes.
    virtual void RefreshMainView() {}
    // Once every pass of the frame loop: the main view paints what changed
    // and presents it.
    virtual void PaintMainView() {}
    // Starts or stops the main view's frame dump (Screen Dump command while a
    // demo plays).
    virtual void ToggleFrameDump() {}
    // The lag levels changed: the main view repaints its indicators (and the
    // frame-dump indicator when it is shown).
    virtual void InvalidateLagIndicators() {}

    // ---- The game session's flow ----

    // The main view's placement ghost ends; its overlay hides.
    virtual void CancelPlacement() {}
    virtual void HideOverlay() {}
    // The picture kept for the end of the game goes.
    virtual void DeleteEndGamePicture() {}
    // The minimap, the orders buttons and the two further panels go.
    virtual void DestroyGamePanels() {}
    // The two minimap pictures and the main view go.
    virtual void FreeMinimapPictures() {}
    virtual void DeleteMainView() {}
    // The music stops and its list is freed.
    virtual void StopMusic() {}
    // Music that plays through MIDI held while the program is inactive, and
    // let go on again.
    virtual void PauseMidiMusic() {}
    virtual void ResumeMidiMusic() {}
    virtual void HidePanels() {}
    // The interface's handle lists are emptied.
    virtual void EmptyHandleLists() {}
    // The hardware cursor on or off; the cursor back to its normal state.
    virtual void SetHardwareCursor(bool on) { (void)on; }
    virtual void ResetCursor() {}
    // The current cursor's id (to put it back after a message box).
    virtual std::uint32_t GetCursorId() { return 0; }
    // Whether a sound output exists, and stopping every sound it plays.
    virtual bool HasSoundOutput() { return false; }
    virtual void StopAllSounds() {}
    // Whether the sound mixer exists; its periodic fill stopped and started
    // again; its movie mode (one plain channel for a speech or a movie)
    // entered and left.
    virtual bool HasSoundMixer() { return false; }
    virtual void StopSoundMixing() {}
    virtual void StartSoundMixing() {}
    virtual void InitSoundMixer() {}
    virtual void DoneSoundMixer() {}
    // The sound system started with the options read (false when sound is
    // on and its output could not start) and ended again; the end of channels
    // and songs taken on the game's thread once per frame; the taunts loaded
    // with the other definitions.
    virtual bool StartSoundSystem() { return true; }
    virtual void EndSoundSystem() {}
    virtual void PumpSound() {}
    virtual void LoadTaunts() {}
    // The game screen's three control panels taken out of use (false) and
    // given back (true), as while a conversation runs.
    virtual void EnableGamePanels(bool enable) { (void)enable; }
    // The pause notice: `text` with, in a network game, the pausing player's
    // name centred below it (null: no name), shown centred in the main view;
    // hiding deletes it.
    virtual void ShowPauseNotice(const char* text, const char* playerName) { (void)text, (void)playerName; }
    virtual void HidePauseNotice() {}
    // The game's own message dialog with `count` buttons (1 or 2); answers
    // the button pressed, 1 for the first.
    virtual int ShowMessageDialog(const char* text, const char* caption, const char* const* buttons,
                                  int count) {
        (void)text, (void)caption, (void)buttons, (void)count;
        return 1;
    }
    // Closes the open in-game dialogs.
    virtual void CloseInGameDialogs() {}
    // The end-game dialog: two labels of section "endgamedlg", a picture,
    // and which of its buttons may be used.
    virtual void OpenEndGameDialog(const char* label1, const char* label2, const char* picture,
                                   bool restartAllowed, bool loadAllowed) {
        (void)label1, (void)label2, (void)picture, (void)restartAllowed, (void)loadAllowed;
    }
    // Shows the win or lose picture for `ms` milliseconds, then opens the
    // end-game screen (ShowEndGameScreen). Without an interface the screen
    // opens at once.
    virtual void ShowEndPicture(bool won, std::uint32_t ms);
    // The quest button shows the quests anew; the score display repaints.
    virtual void RefreshQuestButton() {}
    virtual void RepaintScore() {}
    // The load dialog of the end-game screen.
    virtual void OpenLoadDialog() {}
    // ---- Loading a map into a game ----

    // The main view, with empty hint and notice lines.
    virtual void CreateMainView() {}
    // The two minimap pictures from the map's tiles, the minimap panel and
    // the orders buttons panel.
    virtual void CreateMinimap() {}
    // The map's songs, chosen by the list in `songList` ("MAPS\midis.ini").
    virtual void InitMusic(const char* songList) { (void)songList; }
    // The main game screen and the population counter hear that the game
    // stands.
    virtual void OnGameLoaded() {}
    // A network game waits for its players.
    virtual void OpenWaitForPlayers() {}
    // True when the main view took its position from the saved game being
    // loaded; the game then does not move it to the local player's start.
    virtual bool IsViewPositionRestored() { return false; }
    // The minimap's frame follows the main view.
    virtual void SetMinimapViewFrame() {}
    // Chat goes to every player again.
    virtual void ResetChatRecipients() {}

    // ---- What the map scripts show ----

    // Locks the main view on an object (a handle other than 0) or on a map
    // cell, with the script's value; unlocking gives the view back to the
    // player.
    virtual void LockView(std::uint16_t handle, std::int32_t cellX, std::int32_t cellY, std::int32_t value) {
        (void)handle, (void)cellX, (void)cellY, (void)value;
    }
    virtual void UnlockView() {}
    // Scrolls the main view from one map cell to another.
    virtual void ScrollView(std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY) {
        (void)fromX, (void)fromY, (void)toX, (void)toY;
    }
    // The scrolling story screen: the story, three short texts, a flag and
    // a value; whether one is open.
    virtual void OpenStoryScreen(const char* story, const char* text1, const char* text2, const char* text3,
                                 std::uint8_t flag, std::int32_t value) {
        (void)story, (void)text1, (void)text2, (void)text3, (void)flag, (void)value;
    }
    virtual bool IsStoryScreenOpen() { return false; }
    // The message window of a script: the message and two texts; whether one
    // is open.
    virtual void OpenScriptMessage(const char* message, const char* text1, const char* text2) {
        (void)message, (void)text1, (void)text2;
    }
    virtual bool IsScriptMessageOpen() { return false; }

    // Opens a map in the game (a campaign's mission) and creates the game:
    // 0 on success. The default opens the map through the session's modules
    // and creates the game on it; 1 when the map does not open.
    virtual int OpenGameMap(const char* path);
};

// Installs the interface's services; null puts back the do-nothing ones.
void SetInterfaceServices(CInterfaceServices* services);
CInterfaceServices& GetInterfaceServices();
