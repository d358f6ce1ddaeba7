// The in-game interface's sounds as the layers below ask for them: object
// sounds at map cells, the view's own sounds (rain), the notifications, the
// sound options of quor.ini, the music and the sound system's life.
#include "engine/core/Errors.h"
#include "game/buildings/Rain.h"
#include "game/objects/core/GameClock.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/world/GameMap.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/Notifications.h"
#include "game/ui/sound/Music.h"
#include "game/ui/sound/QuorSound.h"
#include "game/ui/sound/SoundChannels.h"
#include "game/ui/sound/SoundOptions.h"
#include "gamedata/defs/SoundDefs.h"
#include "gamedata/defs/TerrainSets.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The sound kind of chat lines and taunts.
constexpr int kTauntSoundKind = 26;
// The view's next-rain-sound message.
constexpr DWORD kViewRainSound = 0x66601240;
// The rate bits of a sample format (the rate is 11025 shifted left by them).
constexpr TSampleFormat kRateShift = 2;

// A variant of a sound definition, drawn from the interface's own sequence.
const char* PickVariant(const tagSoundDef& sound) {
    // A definition without variants gives null, which both callers take as nothing to play.
    if (sound.variantCount == 0 || !sound.variants)
        return nullptr;
    // The end of the last range is the size of the draw. When it is zero there is nothing to draw
    // from, so the first variant is taken.
    const tagSoundVariant& last = sound.variants[sound.variantCount - 1];
    if (last.rangeEnd == 0)
        return sound.variants[0].path;
    // The ranges are half open. With 0 to 3 and 3 to 10 the draw runs from 0 to 9: a 2 takes the
    // first variant, a 3 the second.
    const int pick = GetLocalRandom(0, last.rangeEnd - 1);
    for (WORD i = 0; i < sound.variantCount; ++i)
        if (pick >= sound.variants[i].rangeStart && pick < sound.variants[i].rangeEnd)
            return sound.variants[i].path;
    // Reached when the draw falls into a gap between the ranges.
    return sound.variants[0].path;
}

// The country's own sounds, one every ten seconds.
constexpr DWORD kAmbientPeriodMs = 10000;

// The environment re-applied after the view moved; one message at a time.
constexpr DWORD kEnvironmentDelayMs = 300;
// Set while an environment message is under way. The message's handler and StartViewSound clear
// it.
bool g_environmentPosted = false;

// Moves of the view that come while a message is pending add no further one, so a long scroll
// costs one count of the visible cells per delay, not one per step.
void PostEnvironmentMessage(CWindow& view) {
    if (g_environmentPosted)
        return;
    g_environmentPosted = true;
    view.PostMessage(&view, kViewSoundEnvironment, 0, 0, kEnvironmentDelayMs);
}

TShortPoint ViewCentre() {
    CGameView* view = GetGameView();
    return view ? view->GetCenterCell() : TShortPoint{};
}

} // namespace

// ---- The object core's view services ----

void CGameViewServices::NotifyEvent(std::uint32_t kind, std::int16_t x, std::int16_t y, std::uint16_t handle,
                                    std::uint16_t subject) {
    ::NotifyEvent(static_cast<std::uint16_t>(kind), x, y, handle, subject);
}

// The offsets dx and dy are cells counted from the view's centre. They are added to it here
// because the sound system takes both the listener's cell and the sound's cell as map positions.
void CGameViewServices::PlayObjectSoundAt(EObjectSoundChannel channel, const tagSoundDef* sound,
                                          std::int16_t dx, std::int16_t dy, std::uint32_t a,
                                          std::uint16_t handle, std::uint32_t) {
    CSoundSystem* system = GetSoundSystem();
    if (!system || !sound)
        return;
    // One byte longer than the longest copy and zeroed, so the path stays terminated even when the
    // variant fills all of kSoundPathSize.
    char path[kSoundPathSize + 1] = {};
    const char* variant = PickVariant(*sound);
    if (!variant)
        return;
    std::memcpy(path, variant, strnlen(variant, kSoundPathSize));
    const TShortPoint centre = ViewCentre();
    const int x = centre.x + dx;
    const int y = centre.y + dy;
    // A number above kSoundKindCount is played as kind 0 instead of being passed on.
    const int kind = a <= kSoundKindCount ? static_cast<int>(a) : 0;
    switch (channel) {
    case kSoundChannelUnit:
        system->PlayUnitSound(path, centre.x, centre.y, x, y, kind, handle);
        break;
    case kSoundChannelBuilding:
        system->PlayBuildingSound(path, centre.x, centre.y, x, y, kind, handle);
        break;
    case kSoundChannelLooped:
        system->PlayObjectSound(path, centre.x, centre.y, x, y, kind, nullptr, handle, true);
        break;
    }
}

void CGameViewServices::StopObjectSounds(std::uint16_t handle) {
    if (CSoundSystem* system = GetSoundSystem())
        system->StopObjectSounds(handle);
}

// Fills the length only when the sound has started. On false the caller's structure is left as it
// was.
bool CGameViewServices::PlayViewSound(const char* path, TViewSoundLength& length) {
    CSoundSystem* system = GetSoundSystem();
    if (!system)
        return false;
    CQuorSound* sound = LoadSound(path);
    if (!sound)
        return false;
    const bool played = system->PlaySoundObject(sound, nullptr) == kSoundOk;
    if (played) {
        length.samples = sound->GetLength();
        // Turns the masked format bits into a plain shift count: a 2 here means 11025 shifted left
        // by 2, or 44100.
        length.rateBits =
            static_cast<std::uint32_t>((sound->GetFormat() & SAMPLEFORMAT_RATEMASK) >> kRateShift);
    }
    // Gives back what LoadSound handed out, whether or not the sound started. The length and
    // format must be read before this.
    ReleaseSound(sound);
    return played;
}

void CGameViewServices::PostRainSoundMessage(std::uint32_t delayMs) {
    if (CGameView* view = GetGameView())
        view->PostMessage(view, kViewRainSound, 0, 0, delayMs);
}

// ---- The session's interface services ----

void CGameInterface::LoadSoundOptions(CHashIni& ini) {
    ::LoadSoundOptions(ini);
}

void CGameInterface::SaveSoundOptions(CHashIni* ini) {
    ::SaveSoundOptions(ini);
}

void CGameInterface::WriteSoundOptions(CHashIni& ini) {
    ::WriteSoundOptions(ini);
}

// Also used when the music ends for good: the songs are stopped before the music is taken down,
// and CD audio is stopped with them.
void CGameInterface::StopMusic() {
    ::StopMusic();
    DoneMusic();
    StopCdAudio();
}

void CGameInterface::PauseMidiMusic() {
    ::PauseMidiMusic();
}

void CGameInterface::ResumeMidiMusic() {
    ::ResumeMidiMusic();
}

bool CGameInterface::HasSoundOutput() {
    return GetSoundSystem() != nullptr;
}

void CGameInterface::StopAllSounds() {
    if (CSoundSystem* system = GetSoundSystem())
        system->StopAllSounds();
}

bool CGameInterface::HasSoundMixer() {
    CSoundSystem* system = GetSoundSystem();
    return system && system->HasMixer();
}

void CGameInterface::StopSoundMixing() {
    if (CSoundSystem* system = GetSoundSystem())
        system->StopSoundMixing();
}

void CGameInterface::StartSoundMixing() {
    if (CSoundSystem* system = GetSoundSystem())
        system->StartSoundMixing();
}

void CGameInterface::InitSoundMixer() {
    if (CSoundSystem* system = GetSoundSystem())
        system->InitSoundMixer();
}

void CGameInterface::DoneSoundMixer() {
    if (CSoundSystem* system = GetSoundSystem())
        system->DoneSoundMixer();
}

// The song list has to be built from the options' range and shuffled before the music starts on
// it.
void CGameInterface::InitMusic(const char* songList) {
    // A new game: its notifications, its chat and its songs.
    ResetNotifications();
    ResetChatLog();
    const TSoundOptions& options = GetSoundOptions();
    MakeGameSongList(options.startSong, options.endSong);
    ShuffleGameSongs();
    ::InitMusic(songList);
    StartCdAudio();
}

// Sound switched off in the options counts as success, so true does not promise a sound system.
// HasSoundOutput answers that.
bool CGameInterface::StartSoundSystem() {
    if (!GetSoundOptions().soundOn)
        return true;
    return InitSound() == 0 && GetSoundSystem() != nullptr;
}

// The music goes first and the sound system last, so that nothing is still playing through it when
// it is taken down.
void CGameInterface::EndSoundSystem() {
    ::StopMusic();
    DoneMusic();
    StopCdAudio();
    DoneSound();
}

// The music is pumped even when there is no sound system.
void CGameInterface::PumpSound() {
    if (CSoundSystem* system = GetSoundSystem())
        system->Pump();
    PumpMusic();
}

void CGameInterface::LoadTaunts() {
    ::LoadTaunts();
}

// ---- The main view ----

void ShowChatLine(const char* text, std::uint8_t senderKingdom) {
    if (!text)
        return;
    // A copy to work on: the view gets the line with its taunt replaced, while the chat log below
    // gets the text as it came.
    std::string line = text;
    // A taunt: "/" and digits, after blanks; its sound plays and its text
    // takes the place of the number.
    std::size_t at = line.find_first_not_of(" \t");
    if (at != std::string::npos && line[at] == '/') {
        std::size_t end = at + 1;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9')
            ++end;
        // The name keeps its slash. For "  /12 hi" the slash is at 2 and the end at 5, so "/12" is
        // looked up, and " hi" is later put behind the taunt's text. The leading blanks go.
        const std::string name = line.substr(at, end - at);
        if (const tagGameTauntDef* taunt = FindTaunt(name.c_str())) {
            if (taunt->sound[0])
                if (CSoundSystem* system = GetSoundSystem()) {
                    const TShortPoint centre = ViewCentre();
                    // The length is bounded by the field's size, since a name that fills the field
                    // has no terminator.
                    const std::string path =
                        std::string("SOUND\\Taunts\\") +
                        std::string(taunt->sound, strnlen(taunt->sound, sizeof taunt->sound));
                    // The view's centre serves as both listener and source, so a taunt has no
                    // distance or direction.
                    system->PlayObjectSound(path.c_str(), centre.x, centre.y, centre.x, centre.y,
                                            kTauntSoundKind, nullptr, kSoundObjectNoOwner, false);
                }
            line = std::string(taunt->text, strnlen(taunt->text, sizeof taunt->text)) + line.substr(end);
        }
    }
    if (CGameView* view = GetGameView())
        view->AddMessage(line.c_str(), senderKingdom);
    AddChatLog(text, senderKingdom);
}

// Gives 1 when at least a third of the visible map cells hold trees, otherwise 0. PlayAmbientSound
// uses the same number to choose its list of sounds.
int ViewSoundEnvironment(const TShortRect& cells) {
    const std::uint32_t threshold = GetPlatformServices().GetTreeThreshold();
    int trees = 0;
    int total = 0;
    for (int y = cells.top; y <= cells.bottom; ++y) {
        for (int x = cells.left; x <= cells.right; ++x) {
            // Cells beyond the map's edge count neither as trees nor in the total, so a view at
            // the border is judged by its real cells.
            const TMapCell* cell = GetMapCell(x, y);
            if (!cell)
                continue;
            ++total;
            if (((cell->word >> 11) & 0x1F) > threshold)
                ++trees;
        }
    }
    // Multiplied out to avoid a rounded division: of 30 cells, 10 with trees give 30 >= 30 and so
    // 1, while 9 give 27 and so 0. With no cells at all the answer is 0.
    return total > 0 && trees * 3 >= total ? 1 : 0;
}

bool PlayAmbientSound() {
    CSoundSystem* system = GetSoundSystem();
    const CGameView* view = GetGameView();
    const TGameSessionState& session = GetGameSessionState();
    const TLoadedTerrain* terrain = GetLoadedTerrain();
    // Not while the game stands still or a cinematic runs, and one at a time.
    if (!system || !view || !terrain || !session.gameExists || session.pauseReasons != 0 ||
        !GetInterfaceServices().IsInterfaceEnabled() || system->IsAmbientPlaying())
        return false;
    const int environment = ViewSoundEnvironment(view->GetVisibleCells());
    // The terrain's lists are indexed by night first and by woodland second.
    const std::vector<std::string>& names = terrain->sounds[IsNight() ? 1 : 0][environment == 1 ? 1 : 0];
    if (names.empty())
        return false;
    const std::string& name =
        names[std::size_t(GetLocalRandom(0, static_cast<std::int32_t>(names.size()) - 1))];
    const tagSoundDef* sound = FindSoundDef(name.c_str());
    const char* variant = sound ? PickVariant(*sound) : nullptr;
    if (!variant)
        return false;
    const std::string path(variant, strnlen(variant, kSoundPathSize));
    const TShortPoint centre = view->GetCenterCell();
    return system->PlayNatureSound(path.c_str(), centre.x, centre.y, centre.x, centre.y, 0, environment,
                                   kAmbientSoundTag) == kSoundOk;
}

// Returns true for a message that was dealt with here. What is not a sound message goes on to the
// music handler, whose answer is returned.
bool HandleViewSoundMessage(CWindow& view, DWORD message) {
    if (message == kViewAmbientSound) {
        PlayAmbientSound();
        // Posted again whether or not a sound played, so the chain outlasts pauses and cinematics.
        // Without this line the ambient sounds would stop after the first message.
        view.PostMessage(&view, kViewAmbientSound, 0, 0, kAmbientPeriodMs);
        return true;
    }
    if (message == kViewSoundEnvironment) {
        // Cleared even when there is no system or game. If it stayed set, no later move of the
        // view could post the message again.
        g_environmentPosted = false;
        CSoundSystem* system = GetSoundSystem();
        const CGameView* gameView = GetGameView();
        if (system && gameView && GetGameSessionState().gameExists)
            system->UpdateSoundEnvironment(ViewSoundEnvironment(gameView->GetVisibleCells()));
        return true;
    }
    if (message == kViewRainSound) {
        const TGameSessionState& s = GetGameSessionState();
        // A delay of zero ends the chain of rain messages. PostRainSoundMessage can begin a new
        // one.
        if (const std::uint32_t delay = OnRainSoundMessage(s.gameExists != 0, s.pauseReasons))
            view.PostMessage(&view, kViewRainSound, 0, 0, delay);
        return true;
    }
    return HandleViewMusicMessage(view, message);
}

void StartViewSound(CWindow& view) {
    view.PostMessage(&view, kViewMusicPoll, 0, 0, kMusicPollMs);
    view.PostMessage(&view, kViewAmbientSound, 0, 0, kAmbientPeriodMs);
    // A flag left over from an earlier view would make the call below do nothing, so it is cleared
    // first.
    g_environmentPosted = false;
    PostEnvironmentMessage(view);
    if (CSoundSystem* system = GetSoundSystem())
        system->StartSoundMixing();
}

// Positions of playing sounds follow the view at once. The environment needs a pass over the
// visible cells and therefore waits for the delayed message.
void OnViewCentreMoved(std::int16_t cellX, std::int16_t cellY) {
    if (CSoundSystem* system = GetSoundSystem())
        system->UpdateSoundPositions(cellX, cellY);
    if (CGameView* view = GetGameView())
        PostEnvironmentMessage(*view);
}
