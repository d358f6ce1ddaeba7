/*
 * Shares a fixed set of mixer channels among four categories of sounds and decides which sound may
 * play, how loud and from where. A request goes through Play: range check, priority, choice of a
 * channel, load from the cache, then the mixer; the channel's record keeps what has to be undone
 * later. ChannelDone is the counterpart, reached from the mixer's end event or straight from
 * StopChannelNow, and gives back the sound, the counts and the owner's flag. UpdateSoundPositions
 * moves playing sounds as the listener moves. Movie mode shuts out Play and leaves only the calls
 * that take a ready sound object.
 */
#include "game/ui/sound/SoundChannels.h"

#include "game/net/NetSession.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/sound/DSound3DOut.h"
#include "game/platform/sound/DSoundOut.h"
#include "game/session/GameSession.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/sound/QuorSound.h"
#include "game/ui/sound/SoundOptions.h"
#include "gamedata/defs/SoundDefs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The index is the kind number. The name finds the kind's priority when the channels are numbered,
// and the figure is how many object sounds of that kind may play at once: with 3 for "fire", a
// fourth has to replace one of the three or is refused. Entry 0 answers for numbers out of range.
constexpr TSoundKindDef kKinds[kSoundKindCount + 1] = {
    {"", 0},
    {"obj_select", 200},
    {"obj_order", 200},
    {"obj_create", 200},
    {"chop", 4},
    {"build", 4},
    {"dig", 2},
    {"fire", 3},
    {"attack_far", 6},
    {"attack_far", 6},
    {"attack_far", 6},
    {"attack_close", 5},
    {"attack_close", 5},
    {"attack_far", 5},
    {"explosion", 4},
    {"explosion", 4},
    {"explosion", 4},
    {"explosion", 4},
    {"explosion", 5},
    {"explosion", 4},
    {"mapedit_object", 5},
    {"mapedit_action", 5},
    {"death", 3},
    {"death", 3},
    {"obj_unit_ready", 200},
    {"obj_building_ready", 200},
    {"obj_taunt", 8},
};

// Levels of the 2D mixers (hundredths of a decibel).
constexpr int kSilence = -10000;
// The narrow pair serves nature, unit and building sounds, the wide pair object sounds. Floors are
// the lowest levels for the 2D mixers; reaches are the largest coordinates given to the 3D mixer.
constexpr int kNarrowFloor = -400;
constexpr int kWideFloor = -2500;
constexpr int kNarrowReach = 300;
constexpr int kWideReach = 3500;
constexpr std::int16_t kMinDistance3D = 400;

// Mixer formats and the end events that ChannelDone takes.
constexpr TSampleFormat kPlainFormat = 7;
constexpr TSampleFormat k3DFormat = 11;
constexpr int kChannelEndEvents = DSCHANNEL_EVENT_FINISHED | DSCHANNEL_EVENT_STOPPED;

CSoundSystem* g_system = nullptr;

// The sum of both axis distances, not the straight line: from (0,0) to (3,4) it is 7.
int Distance(int ax, int ay, int bx, int by) {
    return std::abs(ax - bx) + std::abs(ay - by);
}

bool Succeeded(int result) {
    return result == 0 || result == kSoundEmulatedOk;
}

// The argument is the system that StartSoundMixing registered together with this function.
void OnChannelEvent(CSoundManager*, int event, int channel, void* argument) {
    static_cast<CSoundSystem*>(argument)->ChannelDone(channel, event);
}

// The three reserved owner values stand for no object and must not reach the handle lookup. The
// result can be null for a real handle too, so callers test it.
CWVisualObject* LiveOwner(std::uint16_t owner) {
    if (owner == kSoundNoOwner || owner == kSoundFixedOwner || owner == kSoundObjectNoOwner)
        return nullptr;
    return GetObjectByHandle(owner);
}

} // namespace

const TSoundKindDef& GetSoundKindDef(int kind) {
    return kKinds[kind >= 1 && kind <= kSoundKindCount ? kind : 0];
}

// The level falls in a straight line with distance until the floor, and beyond that it is silence.
// For a view 1024 wide the narrow range is 1024 * 2 / 32 = 64: distance 32 gives -200, 64 gives
// -400, and 65 gives -406, which becomes -10000. The wide range is 96, so distance 48 gives -1250.
TSoundLevel ComputeSoundLevel(int listenerX, int listenerY, int x, int y, int viewWidth, bool wide,
                              bool swapSpeakers) {
    TSoundLevel level;
    const int d = Distance(listenerX, listenerY, x, y);
    const int floor = wide ? kWideFloor : kNarrowFloor;
    const int range = std::max(1, viewWidth * (wide ? 3 : 2) / 32);
    level.volume = d * floor / range;
    if (level.volume < floor)
        level.volume = kSilence;
    const int width = std::max(1, viewWidth);
    // With a width of 1024, an offset of 10 gives 500, and an offset of 200 already reaches the
    // full 10000.
    level.balance = std::clamp((x - listenerX) * 51200 / width, -10000, 10000);
    if (swapSpeakers)
        level.balance = -level.balance;
    return level;
}

// Scales the offset from the listener to the 3D mixer's coordinates and holds it within the reach.
// For a 1024 by 768 view, narrow, spanX is 64 and an x offset of 32 gives 150.
TSoundPlace ComputeSoundPlace(int listenerX, int listenerY, int x, int y, int viewWidth, int viewHeight,
                              bool wide) {
    const int reach = wide ? kWideReach : kNarrowReach;
    const int k = wide ? 3 : 2;
    const int spanX = std::max(1, viewWidth * k / 32);
    const int spanZ = std::max(1, viewHeight * k / 32);
    TSoundPlace place;
    place.x = std::clamp((x - listenerX) * reach / spanX, -reach, reach);
    // The z axis runs against y, and its zero point lies below the listener's y: with a view
    // height of 768 it is at listenerY + 15 (768 / 64 + 3). A sound at listenerY itself gets 15 *
    // 300 / 48 = 93.
    place.z = std::clamp((viewHeight / 64 - y + 3 + listenerY) * reach / spanZ, -reach, reach);
    return place;
}

float SoundEnvironmentLevel(int environment) {
    return environment == 0 ? 0.1f : environment == 1 ? 0.5f : 0.0f;
}

// ---- Life ----

CSoundSystem::CSoundSystem() = default;

CSoundSystem::~CSoundSystem() {
    Stop();
}

// Opens one of three mixers by the options. m_kind has to match the real class, because other
// methods cast the mixer to CDSound3DOut on its word; a failed open therefore clears both.
bool CSoundSystem::OpenMixer(int channels) {
    const TSoundOptions& o = GetSoundOptions();
    int result = DSOUND_UNUSABLE;
    if (o.useDirectSound == 0) {
        m_mixer = std::make_unique<CDSoundOut>(nullptr, false);
        m_kind = ESoundMixerKind::Own;
        result = m_mixer->Open(channels, kPlainFormat, 2, o.device);
    } else if (o.use3DMixer == 0) {
        m_mixer = std::make_unique<CDSoundOut>(nullptr, o.eax != 0);
        m_kind = ESoundMixerKind::Direct;
        result = m_mixer->Open(channels, kPlainFormat, 1, o.deviceDx);
    } else {
        m_mixer = std::make_unique<CDSound3DOut>(nullptr, false, o.eax != 0);
        m_kind = ESoundMixerKind::Direct3D;
        result = m_mixer->Open(channels, k3DFormat, 1, o.deviceDx);
    }
    if (Succeeded(result))
        return true;
    m_mixer.reset();
    m_kind = ESoundMixerKind::None;
    return false;
}

// Hands out channel numbers in turns, so that the categories are interleaved. With shares of 1, 3,
// 2 and 1, channels 0 to 3 go to nature, object, unit and building, 4 and 5 to object and unit,
// and 6 to object. The shares must add up to at least the total, or the outer loop would not end.
void CSoundSystem::NumberChannels() {
    const TChannelSplit split = SplitMixerChannels(GetSoundOptions().mixerChannels);
    m_channels.assign(split.total, TSoundChannelRecord{});
    for (TCategoryList& list : m_categories)
        list = TCategoryList{};
    const std::uint16_t need[5] = {0, split.nature, split.object, split.unit, split.building};
    int number = 0;
    while (number < split.total) {
        for (std::uint16_t category = 1; category <= 4 && number < split.total; ++category) {
            if (m_categories[category].channels.size() < need[category]) {
                m_categories[category].channels.push_back(number);
                m_channels[std::size_t(number)].category = category;
                ++number;
            }
        }
    }
    // Priorities are looked up once per start; Play reads only this copy.
    m_kindCount.fill(0);
    for (int kind = 1; kind <= kSoundKindCount; ++kind)
        m_kindPriority[std::size_t(kind)] = FindSoundPriority(kKinds[kind].priorityName);
}

// Returns 0 also when sound is switched off, so 0 alone does not mean that a mixer is open. The
// order matters: the old state goes first, then channels and mixer, and the cache comes last
// because its limit depends on the mixer's figures.
std::uint32_t CSoundSystem::Start() {
    TSoundOptions& o = GetSoundOptions();
    if (!o.soundOn)
        return 0;
    Stop();
    const TChannelSplit split = SplitMixerChannels(o.mixerChannels);
    NumberChannels();
    if (!OpenMixer(split.total)) {
        // Switching the option off makes later calls return at once instead of trying the device
        // again.
        o.soundOn = false;
        m_channels.clear();
        return kSoundNoMixer;
    }
    if (m_kind != ESoundMixerKind::Own) {
        // The mixer keeps nothing in hardware: both figures are 0 here, and
        // the give-back of hardware copies stays off.
        m_hardwareBuffers = 0;
        m_hardwareMemory = 0;
        m_giveBack = m_hardwareMemory > 2999;
        if (m_mixer->HasCaps(DSOUND_CAPS_ENVIRONMENT) && m_mixer->IsEnvironmentActive()) {
            m_effectsOn = true;
            m_mixer->SetEnvironment(16);
            m_mixer->SetReverbVolume(0.3f);
            m_mixer->SetReverbDecayTime(1.8f);
            m_mixer->SetReverbDamping(0.6f);
        }
    }
    // The speaker setup is remembered only if the mixer could report it; Stop puts it back just in
    // that case.
    if (m_kind == ESoundMixerKind::Direct3D) {
        auto* mixer3D = static_cast<CDSound3DOut*>(m_mixer.get());
        m_speakersSaved = mixer3D->GetSpeakerConfig(&m_savedSpeakers) == 0;
        mixer3D->SetListenerPosition(0, 0, 0, 0);
        mixer3D->SetListenerOrientation(0, 0, 1, 0, 1, 0, 0);
        mixer3D->SetSpeakerConfig(o.speakerConfig3D);
    }
    // Kept so that Stop can restore the volume found here. The value -1, set by Stop, marks that
    // nothing was saved.
    m_mixer->GetMasterVolume(&m_savedLeft, &m_savedRight);
    m_mixer->SetMasterVolumeMono(o.soundVolume);
    StartSoundMixing();
    InitSoundCache();
    return 0;
}

// Can be called in any state, also twice or without a mixer. Playing sounds are stopped while the
// mixer still exists, since StopChannelNow does nothing without one; the callback is removed
// before the mixer is destroyed.
void CSoundSystem::Stop() {
    if (m_mixer) {
        StopAllSounds();
        StopSoundMixing();
        if (m_kind == ESoundMixerKind::Direct3D && m_speakersSaved)
            static_cast<CDSound3DOut*>(m_mixer.get())->SetSpeakerConfig(m_savedSpeakers);
        if (m_savedLeft >= 0)
            m_mixer->SetMasterVolume(m_savedLeft, m_savedRight);
        m_mixer.reset();
    }
    // Sounds still on a channel record go back before the cache ends.
    for (TSoundChannelRecord& record : m_channels)
        if (record.sound)
            ReleaseSound(record.sound);
    // Has to come after the releases above, because ReleaseSound does nothing once the cache is
    // gone.
    DoneSoundCache();
    m_kind = ESoundMixerKind::None;
    m_channels.clear();
    for (TCategoryList& list : m_categories)
        list = TCategoryList{};
    m_kindCount.fill(0);
    m_effectsOn = false;
    m_environmentLevel = 0.0f;
    m_savedLeft = m_savedRight = -1;
    m_speakersSaved = false;
    m_ambientPlaying = false;
    m_mixing = false;
}

void CSoundSystem::StartSoundMixing() {
    if (m_mixer && m_mixer->SetCallback(&OnChannelEvent, this, kChannelEndEvents) == 0)
        m_mixing = true;
}

void CSoundSystem::StopSoundMixing() {
    if (m_mixer)
        m_mixer->SetCallback(nullptr, nullptr, 0);
    m_mixing = false;
}

void CSoundSystem::Pump() {
    if (m_mixer)
        m_mixer->Update();
}

// Fixes the size from outside: from then on RefreshViewSize no longer asks the game view.
void CSoundSystem::SetViewSize(int width, int height) {
    m_viewWidth = std::max(1, width);
    m_viewHeight = std::max(1, height);
    m_viewSizeFixed = true;
}

void CSoundSystem::RefreshViewSize() {
    if (m_viewSizeFixed)
        return;
    if (const CGameView* view = GetGameView()) {
        m_viewWidth = std::max(1, view->ViewWidth());
        m_viewHeight = std::max(1, view->ViewHeight());
    }
}

// Bit 2 and bit 1 of the format each double the factor, so a format of 7 gives 4.
DWORD CSoundSystem::GetBytesPerSampleFactor() const {
    if (!m_mixer)
        return 1;
    const TSampleFormat format = m_mixer->GetFormat();
    DWORD factor = (format & 2) ? 2 : 1;
    if (format & 1)
        factor *= 2;
    return factor;
}

bool CSoundSystem::PrepareStatic(CQuorSound* sound) {
    return m_mixer && sound && m_mixer->LoadStaticSound(sound) == 0;
}

// An unknown kind gets 0, which is never above another priority, so such a sound cannot push out
// one of lower priority.
std::uint8_t CSoundSystem::KindPriority(int kind) const {
    return kind >= 1 && kind <= kSoundKindCount ? m_kindPriority[std::size_t(kind)] : 0;
}

std::uint16_t CSoundSystem::GetPlayingCount(TSoundCategory category) const {
    return category <= 4 ? m_categories[category].playing : 0;
}

std::uint16_t CSoundSystem::GetKindCount(int kind) const {
    return kind >= 1 && kind <= kSoundKindCount ? m_kindCount[std::size_t(kind)] : 0;
}

// ---- Playing ----

bool CSoundSystem::CategoryOn(TSoundCategory category) const {
    const TSoundOptions& o = GetSoundOptions();
    switch (category) {
    case kSoundCategoryNature:
        return o.playNatureSounds != 0;
    case kSoundCategoryUnit:
        return o.playUnitSounds != 0;
    case kSoundCategoryBuilding:
        return o.playBuildingSounds != 0;
    // Object sounds have no switch here.
    default:
        return true;
    }
}

// Needs a mixer; Play tests for one before it asks. A paused network game holds back new sounds
// just as a paused mixer does.
bool CSoundSystem::IsSuspended() const {
    if (m_mixer->IsPaused())
        return true;
    const TNetSession* session = GetGameSessionState().netSession;
    return session && session->IsPaused();
}

int CSoundSystem::PlayUnitSound(const char* fileName, int listenerX, int listenerY, int x, int y, int kind,
                                std::uint16_t owner) {
    return Play(kSoundCategoryUnit, fileName, listenerX, listenerY, x, y, kind, owner, 0, false, nullptr);
}

int CSoundSystem::PlayBuildingSound(const char* fileName, int listenerX, int listenerY, int x, int y,
                                    int kind, std::uint16_t owner) {
    return Play(kSoundCategoryBuilding, fileName, listenerX, listenerY, x, y, kind, owner, 0, false, nullptr);
}

int CSoundSystem::PlayNatureSound(const char* fileName, int listenerX, int listenerY, int x, int y, int kind,
                                  int environment, std::uint32_t tag) {
    // Set before the sound starts, so that the new channel's reverb is worked out from the new
    // level.
    if (m_mixer && !m_movieMode && m_effectsOn)
        SetSoundEnvironment(environment);
    return Play(kSoundCategoryNature, fileName, listenerX, listenerY, x, y, kind, kSoundNoOwner, tag, false,
                nullptr);
}

int CSoundSystem::PlayObjectSound(const char* fileName, int listenerX, int listenerY, int x, int y, int kind,
                                  std::uint16_t* channelOut, std::uint16_t owner, bool loop) {
    // Written first, so that a refusal at any later point leaves the caller with no channel
    // number.
    if (channelOut)
        *channelOut = kSoundNoChannelNumber;
    if (owner == kSoundObjectNoOwner)
        owner = kSoundNoOwner;
    return Play(kSoundCategoryObject, fileName, listenerX, listenerY, x, y, kind, owner, 0, loop, channelOut);
}

// Picks a channel from the category's own list only, so categories never take channels from each
// other here. The first channel that fits wins, not the farthest or the least important. A full
// kind skips the first two passes and may only replace one of its own sounds, so its number cannot
// grow. Returns -1 when nothing may be replaced.
int CSoundSystem::ChooseChannel(TSoundCategory category, int kind, std::uint8_t priority, int distance,
                                int listenerX, int listenerY, bool kindFull) {
    const std::vector<int>& list = m_categories[category].channels;
    if (!kindFull) {
        // Pass 0: a free channel.
        for (int channel : list)
            if (!m_channels[std::size_t(channel)].sound && !m_channels[std::size_t(channel)].stream)
                return channel;
        // Pass 1: a sound of lower priority.
        for (int channel : list) {
            // Sounds started by PlayOnFreeChannel carry 255, which is below no priority, so this
            // pass leaves them alone.
            if (m_channels[std::size_t(channel)].priority < priority) {
                StopChannelNow(channel);
                return channel;
            }
        }
    }
    // Pass 2: a sound of the same priority (of the same kind when the kind is
    // full) at least as far from the listener.
    for (int channel : list) {
        const TSoundChannelRecord& r = m_channels[std::size_t(channel)];
        if (!r.sound)
            continue;
        if (kindFull ? r.kind != kind : r.priority != priority)
            continue;
        // The distance uses the place recorded at the start of the playing sound and the
        // listener's present place. If the new sound is at distance 10, one at 12 gives way and
        // one at 8 stays. An equal distance also gives way, so the newer sound wins.
        if (Distance(listenerX, listenerY, r.x, r.y) >= distance) {
            StopChannelNow(channel);
            return channel;
        }
    }
    return -1;
}

// Does the work for all four categories. The tests run from cheap to costly, and from the point
// where the record is filled each failure has to be undone completely, or the counts and the
// owner's flag would stay wrong.
int CSoundSystem::Play(TSoundCategory category, const char* fileName, int listenerX, int listenerY, int x,
                       int y, int kind, std::uint16_t owner, std::uint32_t tag, bool loop,
                       std::uint16_t* channelOut) {
    if (!m_mixer || m_movieMode)
        return kSoundNoMixer;
    if (IsSuspended())
        return kSoundSuspended;
    // A category switched off counts as success: the caller gets kSoundOk although nothing plays.
    if (!CategoryOn(category))
        return kSoundOk;
    RefreshViewSize();
    const bool wide = category == kSoundCategoryObject;
    const bool threeD = m_kind == ESoundMixerKind::Direct3D;
    const TSoundOptions& o = GetSoundOptions();
    TSoundLevel level = ComputeSoundLevel(listenerX, listenerY, x, y, m_viewWidth, wide, o.swapSpeakers);
    const TSoundPlace place = ComputeSoundPlace(listenerX, listenerY, x, y, m_viewWidth, m_viewHeight, wide);
    // Object and nature sounds out of range are not started at all. Unit and building sounds are
    // always let through: a level of -10000 is raised to -400, so they are heard however far away
    // they are. In 3D the place is held at the reach, so reaching it means the edge or beyond.
    if (category == kSoundCategoryObject) {
        if (threeD ? (std::abs(place.x) >= kWideReach || std::abs(place.z) >= kWideReach)
                   : level.volume <= kWideFloor)
            return kSoundNoChannel;
    } else if (category == kSoundCategoryNature) {
        if (level.volume <= kNarrowFloor)
            return kSoundNoChannel;
    } else if (level.volume < kNarrowFloor) {
        level.volume = kNarrowFloor;
    }

    std::uint8_t priority = KindPriority(kind);
    bool kindFull = false;
    const bool counted = category == kSoundCategoryObject && kind >= 1 && kind <= kSoundKindCount;
    if (counted) {
        const std::uint16_t playing = m_kindCount[std::size_t(kind)];
        // Each object sound of the kind that already plays weakens the next one: priority 100 with
        // three playing becomes 100 / 4 = 25. Priority 255 is exempt.
        if (priority != 255)
            priority = static_cast<std::uint8_t>(priority / (playing + 1));
        kindFull = playing >= kKinds[kind].limit;
    }
    const int distance = Distance(listenerX, listenerY, x, y);
    const int channel = ChooseChannel(category, kind, priority, distance, listenerX, listenerY, kindFull);
    if (channel < 0)
        return kSoundNoChannel;
    // Loaded only once a channel is certain, so that a refused sound costs no disk access.
    CQuorSound* sound = LoadSound(fileName);
    if (!sound)
        return kSoundNoSound;

    // The record is filled before the mixer is asked, because EffectFor reads owner and place from
    // it.
    TSoundChannelRecord& r = m_channels[std::size_t(channel)];
    r.owner = owner;
    // ChannelDone derives the same flag from the channel's category when it clears it.
    if (CWVisualObject* object = LiveOwner(owner))
        object->SetFlags(wide ? kObjectSoundPlaying : kOwnSoundPlaying);
    if (category == kSoundCategoryNature) {
        r.tag = tag;
        if (tag == kAmbientSoundTag)
            m_ambientPlaying = true;
    }
    r.priority = priority;
    r.x = static_cast<std::int16_t>(x);
    r.y = static_cast<std::int16_t>(y);
    r.sound = sound;
    // Kind 0 tells ChannelDone that no kind count was raised for this sound.
    r.kind = counted ? static_cast<std::uint16_t>(kind) : 0;
    r.counted = true;
    ++m_categories[category].playing;
    OptimizeSound(sound);
    int result = m_mixer->AssignSound(sound, channel);
    if (Succeeded(result)) {
        if (threeD) {
            auto* mixer3D = static_cast<CDSound3DOut*>(m_mixer.get());
            mixer3D->SetChannelPosition(channel, static_cast<std::int16_t>(place.x), 0,
                                        static_cast<std::int16_t>(place.z), 0);
            mixer3D->SetChannelMinDistance(channel, kMinDistance3D, 0);
            r.place = place;
        } else {
            m_mixer->SetChannelVolume(channel, level.volume);
            m_mixer->SetChannelBalance(channel, level.balance);
            r.volume = level.volume;
            r.balance = level.balance;
        }
        // Reverb, level and loop are set before PlayChannel, so the sound starts with them already
        // in force.
        if (m_effectsOn)
            m_mixer->SetChannelReverbMix(channel, EffectFor(channel, listenerX, listenerY));
        m_mixer->SetChannelLoop(channel, loop);
        result = m_mixer->PlayChannel(channel);
    }
    if (!Succeeded(result)) {
        // Undone as if it had never started; the mixer channel is let go.
        if (m_mixer->GetChannelSound(channel) == sound)
            m_mixer->FreeChannel(channel);
        // Only the category count has been raised so far; the kind count follows after success and
        // needs no undoing.
        --m_categories[category].playing;
        if (CWVisualObject* object = LiveOwner(owner))
            object->ClearFlags(wide ? kObjectSoundPlaying : kOwnSoundPlaying);
        if (r.tag == kAmbientSoundTag)
            m_ambientPlaying = false;
        // The category belongs to the channel, not to the sound, and has to survive the reset of
        // the record.
        const std::uint16_t fixedCategory = r.category;
        r = TSoundChannelRecord{};
        r.category = fixedCategory;
        ReleaseSound(sound);
        return kSoundMixerRefused;
    }
    if (r.kind)
        ++m_kindCount[r.kind];
    ++m_started;
    if (channelOut)
        *channelOut = static_cast<std::uint16_t>(channel);
    return kSoundOk;
}

int CSoundSystem::PlaySoundObject(CQuorSound* sound, std::uint16_t* channelOut) {
    // The one way to play in movie mode: the speech and the scroll screen.
    int channel = 0;
    // A null or unloaded sound is refused in there, so sound can be used after the check.
    const int result = PlayOnFreeChannel(sound, channelOut, &channel);
    if (result != kSoundOk)
        return result;
    // The channel holds its own use, given back when it ends; it counts in no
    // category.
    if (GetSoundCache())
        GetSoundCache()->Take(kSoundResourceType, nullptr, sound->GetName());
    // The counted mark stays false, so ChannelDone releases the sound without lowering a category
    // count.
    m_channels[std::size_t(channel)].sound = sound;
    return kSoundOk;
}

// The sound remains the caller's. The stream field tells ChannelDone to free the channel without
// releasing anything to the cache, so the caller has to keep the sound until the channel has
// ended.
int CSoundSystem::PlayStreamObject(CWaveData* sound, std::uint16_t* channelOut) {
    int channel = 0;
    const int result = PlayOnFreeChannel(sound, channelOut, &channel);
    if (result == kSoundOk)
        m_channels[std::size_t(channel)].stream = sound;
    return result;
}

// Takes whatever channel the mixer reports free, whichever category it belongs to, and asks
// neither for movie mode nor for pause or category switches. ChooseChannel then sees the channel
// as taken through the record that the two callers complete.
int CSoundSystem::PlayOnFreeChannel(CWaveData* sound, std::uint16_t* channelOut, int* channelTaken) {
    if (channelOut)
        *channelOut = kSoundNoChannelNumber;
    if (!m_mixer)
        return kSoundNoMixer;
    if (!sound || !sound->IsLoaded())
        return kSoundNoSound;
    const int channel = m_mixer->FindFreeChannel();
    if (channel < 0 || channel >= GetChannelCount())
        return kSoundNoMixerChannel;
    TSoundChannelRecord& r = m_channels[std::size_t(channel)];
    // The mixer may call a channel free while its record still waits for ChannelDone; overwriting
    // it would lose the use held there.
    if (r.sound || r.stream)
        return kSoundNoMixerChannel;
    if (!Succeeded(m_mixer->AssignSound(sound, channel)) || !Succeeded(m_mixer->PlayChannel(channel))) {
        if (m_mixer->GetChannelSound(channel) == sound)
            m_mixer->FreeChannel(channel);
        return kSoundMixerRefused;
    }
    r.owner = kSoundNoOwner;
    // The highest priority, so that no game sound takes the channel as a less important one.
    r.priority = 255;
    ++m_started;
    *channelTaken = channel;
    if (channelOut)
        *channelOut = static_cast<std::uint16_t>(channel);
    return kSoundOk;
}

// Gives back whatever the record holds. It may be reached twice for one sound, by the event and by
// StopChannelNow: the first call empties the record, and the second finds neither stream nor sound
// and returns.
void CSoundSystem::ChannelDone(int channel, int reason) {
    if (reason != DSCHANNEL_EVENT_FINISHED && reason != DSCHANNEL_EVENT_STOPPED)
        return;
    if (channel < 0 || channel >= GetChannelCount())
        return;
    TSoundChannelRecord& r = m_channels[std::size_t(channel)];
    if (r.stream) {
        // The sound is its caller's: only the channel is given back.
        if (m_mixer && m_mixer->GetChannelSound(channel) == r.stream)
            m_mixer->FreeChannel(channel);
        const std::uint16_t category = r.category;
        r = TSoundChannelRecord{};
        r.category = category;
        return;
    }
    CQuorSound* sound = r.sound;
    if (!sound)
        return;
    if (m_mixer && m_mixer->GetChannelSound(channel))
        m_mixer->FreeChannel(channel);
    if (m_giveBack && sound->prepared && m_mixer && m_mixer->UnloadStaticSound(sound) == 0)
        sound->prepared = 0;
    ReleaseSound(sound);
    // The counted mark keeps sounds from PlaySoundObject out of this, as they never raised the
    // count.
    if (r.counted && r.category >= 1 && r.category <= 4 && m_categories[r.category].playing > 0)
        --m_categories[r.category].playing;
    if (CWVisualObject* object = LiveOwner(r.owner))
        object->ClearFlags(r.category == kSoundCategoryObject ? kObjectSoundPlaying : kOwnSoundPlaying);
    if (r.kind && m_kindCount[r.kind] > 0)
        --m_kindCount[r.kind];
    if (r.tag == kAmbientSoundTag)
        m_ambientPlaying = false;
    // Only the category outlives the sound; an empty record is what marks the channel as free for
    // ChooseChannel.
    const std::uint16_t category = r.category;
    r = TSoundChannelRecord{};
    r.category = category;
}

// ---- Control ----

void CSoundSystem::StopChannelNow(int channel) {
    if (!m_mixer || channel < 0 || channel >= GetChannelCount())
        return;
    // When the end event arrives during this call, ChannelDone has already emptied the record and
    // the test below finds nothing to do.
    m_mixer->StopChannel(channel);
    // Without the end callback (while the program is inactive) the record
    // would stay taken.
    if (m_channels[std::size_t(channel)].sound || m_channels[std::size_t(channel)].stream)
        ChannelDone(channel, DSCHANNEL_EVENT_STOPPED);
}

int CSoundSystem::StopObjectSounds(std::uint16_t owner) {
    if (!m_mixer)
        return kSoundNoMixer;
    // This value is shared by all sounds without an owner, so stopping by it would end unrelated
    // ones.
    if (owner == kSoundNoOwner)
        return kSoundMixerRefused;
    for (int channel = 0; channel < GetChannelCount(); ++channel)
        if (m_channels[std::size_t(channel)].sound && m_channels[std::size_t(channel)].owner == owner)
            StopChannelNow(channel);
    return kSoundOk;
}

void CSoundSystem::StopAllSounds() {
    for (int channel = 0; channel < GetChannelCount(); ++channel)
        if (m_channels[std::size_t(channel)].sound || m_channels[std::size_t(channel)].stream)
            StopChannelNow(channel);
}

int CSoundSystem::StopSoundChannel(int channel) {
    if (!m_mixer || channel < 0 || channel >= GetChannelCount())
        return kSoundNoMixer;
    StopChannelNow(channel);
    return kSoundOk;
}

int CSoundSystem::PauseSoundChannel(int channel) {
    if (!m_mixer || channel < 0)
        return kSoundNoMixer;
    // The result is the mixer's own code. The record stays filled, so a paused channel still
    // counts as taken.
    return m_mixer->PauseChannel(channel);
}

int CSoundSystem::ResumeSoundChannel(int channel) {
    if (!m_mixer || channel < 0)
        return kSoundNoMixer;
    return m_mixer->PlayChannel(channel);
}

// Recomputes place or level for a playing sound; the caller makes sure that there is a mixer. An
// object sound that has left its range is stopped, while the others are held at the narrow floor
// and go on. After a stop the record is already empty, so both branches return without writing to
// it.
void CSoundSystem::ApplyPlace(int channel, int listenerX, int listenerY, int x, int y, bool wide,
                              bool deferred) {
    TSoundChannelRecord& r = m_channels[std::size_t(channel)];
    if (m_kind == ESoundMixerKind::Direct3D) {
        const TSoundPlace place =
            ComputeSoundPlace(listenerX, listenerY, x, y, m_viewWidth, m_viewHeight, wide);
        if (wide && (std::abs(place.x) >= kWideReach || std::abs(place.z) >= kWideReach)) {
            StopChannelNow(channel);
            return;
        }
        static_cast<CDSound3DOut*>(m_mixer.get())
            ->SetChannelPosition(channel, static_cast<std::int16_t>(place.x), 0,
                                 static_cast<std::int16_t>(place.z), deferred ? 1 : 0);
        r.place = place;
        return;
    }
    TSoundLevel level =
        ComputeSoundLevel(listenerX, listenerY, x, y, m_viewWidth, wide, GetSoundOptions().swapSpeakers);
    // Play refuses a level of exactly -2500, but a sound already playing survives it. With a view
    // width of 1024, distance 96 gives -2500 and the sound goes on; at 97 it is silent and is
    // stopped.
    if (wide && level.volume < kWideFloor) {
        StopChannelNow(channel);
        return;
    }
    if (!wide && level.volume < kNarrowFloor)
        level.volume = kNarrowFloor;
    m_mixer->SetChannelVolume(channel, level.volume);
    m_mixer->SetChannelBalance(channel, level.balance);
    r.volume = level.volume;
    r.balance = level.balance;
}

// Sounds without an owner keep the level they started with. A fixed owner keeps its recorded place
// but is heard anew from the moved listener, and an object is asked for its present position. If
// the object is gone, the sound runs on with its last values.
void CSoundSystem::UpdateSoundPositions(int listenerX, int listenerY) {
    // Kept even without a mixer: SetSoundEnvironment uses the last listener place for its reverb.
    m_listenerX = listenerX;
    m_listenerY = listenerY;
    if (!m_mixer)
        return;
    RefreshViewSize();
    for (int channel = 0; channel < GetChannelCount(); ++channel) {
        const TSoundChannelRecord& r = m_channels[std::size_t(channel)];
        if (!r.sound || r.owner == kSoundNoOwner)
            continue;
        int x = r.x;
        int y = r.y;
        if (r.owner != kSoundFixedOwner) {
            CWVisualObject* object = LiveOwner(r.owner);
            if (!object)
                continue;
            std::int16_t ox = 0;
            std::int16_t oy = 0;
            object->GetPosition(ox, oy);
            x = ox;
            y = oy;
        }
        ApplyPlace(channel, listenerX, listenerY, x, y, r.category == kSoundCategoryObject, true);
    }
    // The positions above were sent as deferred, so this puts all of them into force together.
    if (m_kind == ESoundMixerKind::Direct3D)
        static_cast<CDSound3DOut*>(m_mixer.get())->CommitDeferred();
}

// The reverb share fades with distance and is gone when the coordinates add up to 600. With a
// level of 0.5 and a place of x 100, z 200, the share is 300 / 600 and the result 0.25. A sound
// without a live or fixed owner gets the full level.
float CSoundSystem::EffectFor(int channel, int listenerX, int listenerY) const {
    const TSoundChannelRecord& r = m_channels[std::size_t(channel)];
    CWVisualObject* object = LiveOwner(r.owner);
    if (!object && r.owner != kSoundFixedOwner)
        return m_environmentLevel;
    int x = r.x;
    int y = r.y;
    if (object) {
        std::int16_t ox = 0;
        std::int16_t oy = 0;
        object->GetPosition(ox, oy);
        x = ox;
        y = oy;
    }
    const TSoundPlace place = ComputeSoundPlace(listenerX, listenerY, x, y, m_viewWidth, m_viewHeight,
                                                r.category == kSoundCategoryObject);
    const float share = std::min(1.0f, float(std::abs(place.x) + std::abs(place.z)) / 600.0f);
    return m_environmentLevel * (1.0f - share);
}

void CSoundSystem::SetSoundEnvironment(int environment) {
    const float level = SoundEnvironmentLevel(environment);
    // An exact comparison is enough, since both values come from the same few constants. It spares
    // the mixer a pass over all channels when nothing changed.
    if (level == m_environmentLevel)
        return;
    m_environmentLevel = level;
    if (!m_mixer || !m_effectsOn)
        return;
    for (int channel = 0; channel < GetChannelCount(); ++channel)
        m_mixer->SetChannelReverbMix(channel, EffectFor(channel, m_listenerX, m_listenerY));
}

void CSoundSystem::UpdateSoundEnvironment(int environment) {
    if (m_effectsOn)
        SetSoundEnvironment(environment);
}

// ---- Movie mode ----

int CSoundSystem::InitSoundMixer() {
    // Returns 1 when movie mode is already on, so nested calls do not replace the mixer twice.
    if (m_movieMode)
        return 1;
    if (!m_mixer)
        return kSoundNoMixer;
    // Only the 3D mixer is exchanged, for a plain one with a single channel; other mixers stay and
    // their sounds play on. Stop ends all game sounds and the cache, so a new cache is made for
    // the replacement.
    if (m_kind == ESoundMixerKind::Direct3D) {
        Stop();
        // Set before the open is tried, so that DoneSoundMixer brings the game's mixer back even
        // if the replacement fails.
        m_mixerReplaced = true;
        const TSoundOptions& o = GetSoundOptions();
        m_mixer = std::make_unique<CDSoundOut>(nullptr, o.eax != 0);
        m_kind = ESoundMixerKind::Direct;
        if (Succeeded(m_mixer->Open(1, kPlainFormat, 1, o.deviceDx))) {
            m_channels.assign(1, TSoundChannelRecord{});
            m_mixer->GetMasterVolume(&m_savedLeft, &m_savedRight);
            m_mixer->SetMasterVolumeMono(o.soundVolume);
            if (m_mixer->IsEnvironmentActive()) {
                m_mixer->SetEnvironment(16);
                m_mixer->SetReverbVolume(0.3f);
                m_mixer->SetReverbDecayTime(1.8f);
                m_mixer->SetReverbDamping(0.6f);
            }
            InitSoundCache();
        } else {
            m_mixer.reset();
            m_kind = ESoundMixerKind::None;
        }
    }
    // Movie mode begins even when no replacement could be opened; playing then answers
    // kSoundNoMixer.
    m_movieMode = true;
    return 0;
}

int CSoundSystem::DoneSoundMixer() {
    if (!m_movieMode)
        return 1;
    // Start builds channels, mixer and cache anew from the options, so sounds from before the
    // movie do not return. Without a replacement, leaving the mode is only a matter of the flag.
    if (m_mixerReplaced) {
        m_movieMode = false;
        m_mixerReplaced = false;
        Stop();
        Start();
        return 0;
    }
    m_movieMode = false;
    return 0;
}

// ---- The one system ----

CSoundSystem* GetSoundSystem() {
    return g_system;
}

// With sound switched off it returns 0 and leaves the present system as it is; otherwise the old
// one is destroyed first.
std::uint32_t InitSound() {
    if (!GetSoundOptions().soundOn)
        return 0;
    DoneSound();
    auto* system = new CSoundSystem;
    // The pointer has to be set before Start, because the cache made in there asks GetSoundSystem
    // for the mixer's figures.
    g_system = system;
    const std::uint32_t result = system->Start();
    if (result != 0 || !system->HasMixer()) {
        g_system = nullptr;
        delete system;
    }
    return result;
}

void DoneSound() {
    CSoundSystem* system = g_system;
    // Cleared before the delete, so that nothing called during the destructor's Stop finds a
    // half-destroyed system through GetSoundSystem.
    g_system = nullptr;
    delete system;
}
