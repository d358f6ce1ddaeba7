// The sound system over the null output: the sound cache, the numbering of
// the channels, volume, balance and 3D place from positions, the passes that
// choose a channel, the per-kind limits, the re-aiming when the view moves,
// and the end of a channel taken on the game's thread.
#include "tests/game/ui/sound/SoundTestFixture.h"

#include "game/ui/ingame/InGameInterface.h"

#include <string>
#include <vector>

namespace {

class SoundChannelsTest : public CSoundWorldTest {};

// ---- The sound cache ----

TEST_F(SoundChannelsTest, TheCacheKeepsOneSoundPerExactName) {
    // No sound before the sound system started.
    EXPECT_EQ(LoadSound(kAttackSound), nullptr);
    StartSound();
    CQuorSound* first = LoadSound(kAttackSound);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadSound(kAttackSound), first);
    EXPECT_EQ(first->GetUseCount(), 2);
    EXPECT_EQ(first->GetType(), kSoundResourceType);
    EXPECT_GT(first->GetSize(), 0u);
    EXPECT_EQ(std::string(first->Report()).rfind("CQuorSound, RefCount: 2 , MemSize: ", 0), 0u);
    // Another spelling is another entry (or no sound at all where the file
    // system tells letter case apart).
    CQuorSound* other = LoadSound("SOUND\\notify\\ATTACK.wav");
    EXPECT_NE(other, first);
    ReleaseSound(other);
    // Released by every holder, it stays cached and comes back.
    ReleaseSound(first);
    ReleaseSound(first);
    EXPECT_EQ(first->GetUseCount(), 0);
    EXPECT_EQ(LoadSound(kAttackSound), first);
    ReleaseSound(first);
    for (const char* name : {"", "SOUND\\notify\\missing.wav", "DATA\\taunts.ini"}) {
        EXPECT_EQ(LoadSound(name), nullptr) << name;
    }
    EXPECT_EQ(LoadSound(nullptr), nullptr);
    // Nothing is prepared for hardware buffers: the mixer has none.
    EXPECT_EQ(OptimizeSound(first), 0u);
}

TEST_F(SoundChannelsTest, ASoundOverTheLimitStaysCachedAndUnusedOnesGoFirst) {
    StartSound();
    CResourceCache* cache = GetSoundCache();
    ASSERT_NE(cache, nullptr);
    cache->SetLimit(1, 0);
    CQuorSound* a = LoadSound(kAttackSound);
    ASSERT_NE(a, nullptr);
    ReleaseSound(a);
    CQuorSound* b = LoadSound(kBuiltSound);
    ASSERT_NE(b, nullptr);
    // The unused one went to make room; the held one is kept over the limit.
    EXPECT_EQ(cache->GetSize(0), b->GetSize());
    ReleaseSound(b);
}

// ---- Channels ----

TEST_F(SoundChannelsTest, ChannelsAreDealtToTheCategoriesInTurn) {
    CSoundSystem& s = StartSound();
    ASSERT_TRUE(s.HasMixer());
    EXPECT_EQ(s.GetMixerKind(), ESoundMixerKind::Direct);
    const std::vector<std::uint16_t> expected = {1, 2, 3, 4, 1, 2, 3, 1};
    ASSERT_EQ(s.GetChannelCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s.GetChannel(i).category, expected[std::size_t(i)]) << i;
}

TEST_F(SoundChannelsTest, VolumeAndBalanceFollowTheDistanceFromTheListener) {
    struct TCase {
        int dx, dy;
        bool wide, swap;
        int volume, balance;
    };
    // A view 640 pixels wide: 40 cells for positional sounds, 60 for wide ones.
    const TCase cases[] = {
        {0, 0, false, false, 0, 0},
        {10, 0, false, false, -100, 800},
        {-10, 5, false, false, -150, -800},
        {20, 20, false, false, -400, 1600},
        {21, 20, false, false, -10000, 1680},
        {30, 0, true, false, -1250, 2400},
        {60, 0, true, false, -2500, 4800},
        {61, 0, true, false, -10000, 4880},
        {10, 0, false, true, -100, -800},
        {200, 0, false, false, -10000, 10000},
        {-200, 0, false, true, -10000, 10000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.dx << "," << c.dy << (c.wide ? " wide" : "") << (c.swap ? " swap" : ""));
        const TSoundLevel level = ComputeSoundLevel(50, 50, 50 + c.dx, 50 + c.dy, 640, c.wide, c.swap);
        EXPECT_EQ(level.volume, c.volume);
        EXPECT_EQ(level.balance, c.balance);
    }
    // The 3D place: X across, Z from the row below the view's middle.
    struct TPlaceCase {
        int dx, dy;
        bool wide;
        int x, z;
    };
    const TPlaceCase places[] = {
        {0, 0, false, 0, 100},        {10, 0, false, 75, 100},  {-10, 10, false, -75, 0},
        {100, -100, false, 300, 300}, {20, 0, true, 1166, 777}, {200, 0, true, 3500, 777},
    };
    for (const TPlaceCase& c : places) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        const TSoundPlace place = ComputeSoundPlace(50, 50, 50 + c.dx, 50 + c.dy, 640, 480, c.wide);
        EXPECT_EQ(place.x, c.x);
        EXPECT_EQ(place.z, c.z);
    }
}

TEST_F(SoundChannelsTest, UnitSoundsAreAlwaysHeardWhileFarNatureSoundsAreRefused) {
    CSoundSystem& s = StartSound();
    // Far off screen: the unit sound plays at the floor.
    EXPECT_EQ(s.PlayUnitSound(kAttackSound, 10, 10, 60, 60, 22, 0), kSoundOk);
    EXPECT_EQ(s.GetChannel(2).volume, -400);
    EXPECT_EQ(s.GetChannel(2).balance, 4000);
    EXPECT_EQ(s.GetPlayingCount(kSoundCategoryUnit), 1);
    EXPECT_EQ(s.PlayNatureSound(kAttackSound, 10, 10, 60, 60, 0, 0, 0), kSoundNoChannel);
    EXPECT_EQ(s.PlayNatureSound(kAttackSound, 10, 10, 12, 10, 0, 0, kAmbientSoundTag), kSoundOk);
    EXPECT_TRUE(s.IsAmbientPlaying());
    EXPECT_EQ(s.PlayBuildingSound("", 10, 10, 10, 10, 25, 0), kSoundNoSound);
    EXPECT_EQ(s.PlayBuildingSound("SOUND\\nothing.wav", 10, 10, 10, 10, 25, 0), kSoundNoSound);
    // With a category switched off nothing plays, and that is no failure.
    GetSoundOptions().playUnitSounds = 0;
    EXPECT_EQ(s.PlayUnitSound(kAttackSound, 10, 10, 10, 10, 22, 0), kSoundOk);
    EXPECT_EQ(s.GetPlayingCount(kSoundCategoryUnit), 1);
    // In movie mode the positional sounds do not play.
    ASSERT_EQ(s.InitSoundMixer(), 0);
    EXPECT_EQ(s.InitSoundMixer(), 1);
    EXPECT_EQ(s.PlayBuildingSound(kBuiltSound, 10, 10, 10, 10, 25, 0), kSoundNoMixer);
    EXPECT_EQ(s.DoneSoundMixer(), 0);
    EXPECT_EQ(s.DoneSoundMixer(), 1);
    EXPECT_EQ(s.PlayBuildingSound(kBuiltSound, 10, 10, 10, 10, 25, 0), kSoundOk);
    s.StopAllSounds();
    for (int i = 0; i < s.GetChannelCount(); ++i)
        EXPECT_EQ(s.GetChannel(i).sound, nullptr);
    EXPECT_FALSE(s.IsAmbientPlaying());
}

// The passes that find a channel for a unit sound, with the two unit
// channels (2 and 6) taken by sounds of the kinds and cells given.
TEST_F(SoundChannelsTest, ChannelsAreTakenByFreeThenLowerPriorityThenFarther) {
    struct TPlaying {
        int kind, x;
    };
    struct TCase {
        const char* name;
        TPlaying first, second;
        int kind, x;
        int result, channel; // the channel that plays the new sound, -1 none
    };
    // Listener at (0, 0); "death" has priority 3, "obj_unit_ready" 5.
    const TCase cases[] = {
        {"a lower priority gives way, the first in list order", {22, 5}, {22, 10}, 24, 20, kSoundOk, 2},
        {"a higher priority never does", {24, 5}, {24, 10}, 22, 1, kSoundNoChannel, -1},
        {"the same priority gives way when at least as far", {22, 3}, {22, 8}, 22, 5, kSoundOk, 6},
        {"at the same distance too", {22, 3}, {22, 5}, 22, 5, kSoundOk, 6},
        {"but not when nearer", {22, 3}, {22, 4}, 22, 5, kSoundNoChannel, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSoundSystem& s = StartSound();
        ASSERT_EQ(s.PlayUnitSound(kAttackSound, 0, 0, c.first.x, 0, c.first.kind, 0), kSoundOk);
        ASSERT_EQ(s.PlayUnitSound(kReadySound, 0, 0, c.second.x, 0, c.second.kind, 0), kSoundOk);
        EXPECT_EQ(s.PlayUnitSound(kChatSound, 0, 0, c.x, 0, c.kind, 0), c.result);
        for (int channel : {2, 6}) {
            const TSoundChannelRecord& r = s.GetChannel(channel);
            if (channel == c.channel) {
                EXPECT_EQ(r.x, c.x);
                EXPECT_EQ(std::string(r.sound ? r.sound->GetName() : ""), kChatSound);
            } else {
                EXPECT_NE(std::string(r.sound ? r.sound->GetName() : ""), kChatSound);
            }
        }
        EXPECT_EQ(s.GetPlayingCount(kSoundCategoryUnit), 2);
        DoneSound();
    }
}

TEST_F(SoundChannelsTest, AFullKindTakesOnlyAChannelOfItsOwnKindEvenWithFreeChannels) {
    GetSoundOptions().mixerChannels = 16; // six object channels
    CSoundSystem& s = StartSound();
    std::uint16_t channel = 0;
    // Four explosions (kind 14, limit 4) at 10, 20, 30 and 40 cells.
    for (int i = 1; i <= 4; ++i) {
        ASSERT_EQ(s.PlayObjectSound(kAttackSound, 0, 0, 10 * i, 0, 14, &channel, kSoundObjectNoOwner, false),
                  kSoundOk);
        EXPECT_NE(channel, kSoundNoChannelNumber);
    }
    EXPECT_EQ(s.GetKindCount(14), 4);
    // The effective priority falls with every sound of the kind playing.
    EXPECT_EQ(s.GetChannel(1).priority, 4);
    EXPECT_EQ(s.GetChannel(5).priority, 2);
    // A fifth, farther than all: refused although two channels are free.
    EXPECT_EQ(s.PlayObjectSound(kAttackSound, 0, 0, 45, 0, 14, &channel, kSoundObjectNoOwner, false),
              kSoundNoChannel);
    EXPECT_EQ(channel, kSoundNoChannelNumber);
    // Nearer than the sound at 30: it takes that one's channel.
    int at30 = -1;
    for (int i = 0; i < s.GetChannelCount(); ++i)
        if (s.GetChannel(i).sound && s.GetChannel(i).x == 30)
            at30 = i;
    ASSERT_GE(at30, 0);
    EXPECT_EQ(s.PlayObjectSound(kBuiltSound, 0, 0, 25, 0, 14, &channel, kSoundObjectNoOwner, false),
              kSoundOk);
    EXPECT_EQ(channel, at30);
    EXPECT_EQ(s.GetKindCount(14), 4);
    EXPECT_EQ(s.GetPlayingCount(kSoundCategoryObject), 4);
    // Another kind still finds the free channels; out of hearing it is refused.
    EXPECT_EQ(s.PlayObjectSound(kChatSound, 0, 0, 0, 0, 26, &channel, kSoundObjectNoOwner, false), kSoundOk);
    EXPECT_EQ(s.PlayObjectSound(kChatSound, 0, 0, 60, 0, 26, &channel, kSoundObjectNoOwner, false),
              kSoundNoChannel);
}

TEST_F(SoundChannelsTest, AnEndedChannelIsFreedOnTheGameThreadAndItsOwnerLetGo) {
    CSoundSystem& s = StartSound();
    CWVisualObject* peon = Create(1, 10, 10, 1);
    ASSERT_NE(peon, nullptr);
    std::uint16_t channel = 0;
    ASSERT_EQ(s.PlayObjectSound(kChatSound, 10, 10, 10, 10, 26, &channel, peon->GetHandle(), false),
              kSoundOk);
    EXPECT_TRUE(peon->GetFlags() & kObjectSoundPlaying);
    CQuorSound* sound = s.GetChannel(channel).sound;
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetUseCount(), 1);
    EXPECT_EQ(s.GetKindCount(26), 1);
    ASSERT_TRUE(PlayUntilFree(s, channel));
    EXPECT_FALSE(peon->GetFlags() & kObjectSoundPlaying);
    EXPECT_EQ(sound->GetUseCount(), 0);
    EXPECT_EQ(s.GetKindCount(26), 0);
    EXPECT_EQ(s.GetPlayingCount(kSoundCategoryObject), 0);
    // A unit's own sound sets its speaking flag; stopping its sounds clears it.
    ASSERT_EQ(s.PlayUnitSound(kAttackSound, 10, 10, 10, 10, 22, peon->GetHandle()), kSoundOk);
    EXPECT_TRUE(peon->GetFlags() & kOwnSoundPlaying);
    EXPECT_EQ(s.StopObjectSounds(0), kSoundMixerRefused);
    EXPECT_EQ(s.StopObjectSounds(peon->GetHandle()), kSoundOk);
    EXPECT_FALSE(peon->GetFlags() & kOwnSoundPlaying);
    EXPECT_EQ(s.GetPlayingCount(kSoundCategoryUnit), 0);
    // A loaded sound played on any free channel (the rain, a speech) counts
    // in no category, also when its channel is one of the nature sounds'.
    CQuorSound* rain = LoadSound(kBuiltSound);
    ASSERT_NE(rain, nullptr);
    std::uint16_t rainChannel = 0;
    ASSERT_EQ(s.PlaySoundObject(rain, &rainChannel), kSoundOk);
    ReleaseSound(rain);
    EXPECT_EQ(rainChannel, 0);
    ASSERT_EQ(s.PlayNatureSound(kAttackSound, 10, 10, 10, 10, 0, 0, 0), kSoundOk);
    EXPECT_EQ(s.GetPlayingCount(kSoundCategoryNature), 1);
    EXPECT_EQ(rain->GetUseCount(), 1);
    EXPECT_EQ(s.StopSoundChannel(rainChannel), kSoundOk);
    EXPECT_EQ(rain->GetUseCount(), 0);
    EXPECT_EQ(s.GetPlayingCount(kSoundCategoryNature), 1);
    s.StopAllSounds();
    // While the end callback is out (the program inactive), a stop still
    // frees the record.
    ASSERT_EQ(s.PlayUnitSound(kAttackSound, 10, 10, 10, 10, 22, 0), kSoundOk);
    s.StopSoundMixing();
    EXPECT_EQ(s.StopSoundChannel(2), kSoundOk);
    EXPECT_EQ(s.GetChannel(2).sound, nullptr);
    s.StartSoundMixing();
}

TEST_F(SoundChannelsTest, MovingTheViewReAimsSoundsAndStopsFarObjectSounds) {
    CSoundSystem& s = StartSound();
    CWVisualObject* peon = Create(1, 20, 20, 1);
    ASSERT_NE(peon, nullptr);
    std::uint16_t objectChannel = 0;
    ASSERT_EQ(s.PlayObjectSound(kChatSound, 20, 20, 20, 20, 20, &objectChannel, peon->GetHandle(), true),
              kSoundOk);
    ASSERT_EQ(s.PlayUnitSound(kAttackSound, 20, 20, 20, 20, 22, kSoundFixedOwner), kSoundOk);
    // A few cells away: both follow.
    s.UpdateSoundPositions(30, 20);
    EXPECT_EQ(s.GetChannel(objectChannel).volume, -416);
    EXPECT_EQ(s.GetChannel(objectChannel).balance, -800);
    EXPECT_EQ(s.GetChannel(2).volume, -100);
    EXPECT_EQ(s.GetChannel(2).balance, -800);
    // Far away: the looped object sound stops, the unit sound stays at -400.
    s.UpdateSoundPositions(20, 90);
    EXPECT_EQ(s.GetChannel(objectChannel).sound, nullptr);
    EXPECT_FALSE(peon->GetFlags() & kObjectSoundPlaying);
    ASSERT_NE(s.GetChannel(2).sound, nullptr);
    EXPECT_EQ(s.GetChannel(2).volume, -400);
}

TEST_F(SoundChannelsTest, TheThreeDMixerPlacesSoundsAndDropsFarObjectSounds) {
    GetSoundOptions().use3DMixer = 1;
    CSoundSystem& s = StartSound();
    ASSERT_EQ(s.GetMixerKind(), ESoundMixerKind::Direct3D);
    std::uint16_t channel = 0;
    ASSERT_EQ(s.PlayObjectSound(kChatSound, 50, 50, 90, 50, 20, &channel, kSoundFixedOwner, true), kSoundOk);
    EXPECT_EQ(s.GetChannel(channel).place.x, 2333);
    EXPECT_EQ(s.GetChannel(channel).place.z, 777);
    EXPECT_EQ(s.PlayObjectSound(kChatSound, 50, 50, 110, 50, 20, &channel, kSoundFixedOwner, true),
              kSoundNoChannel);
    s.UpdateSoundPositions(10, 50);
    for (int i = 0; i < s.GetChannelCount(); ++i)
        EXPECT_EQ(s.GetChannel(i).sound, nullptr) << i;
    // Movie mode puts one plain channel in its place and back.
    ASSERT_EQ(s.InitSoundMixer(), 0);
    EXPECT_EQ(s.GetMixerKind(), ESoundMixerKind::Direct);
    EXPECT_EQ(s.GetChannelCount(), 1);
    CQuorSound* speech = LoadSound(kAttackSound);
    ASSERT_NE(speech, nullptr);
    EXPECT_EQ(s.PlaySoundObject(speech, &channel), kSoundOk);
    EXPECT_EQ(channel, 0);
    ReleaseSound(speech);
    EXPECT_EQ(s.DoneSoundMixer(), 0);
    EXPECT_EQ(s.GetMixerKind(), ESoundMixerKind::Direct3D);
    EXPECT_EQ(s.GetChannelCount(), 8);
}

TEST_F(SoundChannelsTest, WithoutSoundOrMixerNothingStarts) {
    GetSoundOptions().soundOn = false;
    EXPECT_EQ(InitSound(), 0u);
    EXPECT_EQ(GetSoundSystem(), nullptr);
    CSoundSystem idle;
    EXPECT_EQ(idle.PlayUnitSound(kAttackSound, 0, 0, 0, 0, 1, 0), kSoundNoMixer);
    EXPECT_EQ(idle.StopObjectSounds(5), kSoundNoMixer);
    EXPECT_EQ(idle.PauseSoundChannel(-1), kSoundNoMixer);
    EXPECT_EQ(idle.InitSoundMixer(), kSoundNoMixer);
    EXPECT_FLOAT_EQ(SoundEnvironmentLevel(0), 0.1f);
    EXPECT_FLOAT_EQ(SoundEnvironmentLevel(1), 0.5f);
    EXPECT_FLOAT_EQ(SoundEnvironmentLevel(7), 0.0f);
}

} // namespace

namespace {

TEST_F(SoundChannelsTest, TheEnvironmentComesFromTheTreesInViewAndSetsTheEffect) {
    platform.treeThreshold = 2;
    const TShortRect area{0, 0, 5, 5}; // 36 cells
    EXPECT_EQ(ViewSoundEnvironment(area), 0);
    // Trees (field above the threshold) on a third of the cells: a wood.
    int planted = 0;
    for (std::int16_t y = 0; y <= 5 && planted < 12; ++y)
        for (std::int16_t x = 0; x <= 5 && planted < 12; ++x, ++planted)
            GetMapCell(x, y)->word |= 3u << 11;
    EXPECT_EQ(ViewSoundEnvironment(area), 1);
    GetMapCell(0, 0)->word &= ~(0x1Fu << 11);
    EXPECT_EQ(ViewSoundEnvironment(area), 0);
    // Outside the map nothing counts.
    EXPECT_EQ(ViewSoundEnvironment(TShortRect{-10, -10, -1, -1}), 0);

    GetSoundOptions().eax = 1;
    CSoundSystem& s = StartSound();
    ASSERT_TRUE(s.AreEffectsOn());
    ASSERT_EQ(s.PlayUnitSound(kAttackSound, 10, 10, 10, 10, 22, kSoundFixedOwner), kSoundOk);
    s.UpdateSoundEnvironment(1);
    EXPECT_FLOAT_EQ(s.GetEnvironmentLevel(), 0.5f);
    s.UpdateSoundEnvironment(0);
    EXPECT_FLOAT_EQ(s.GetEnvironmentLevel(), 0.1f);
    // A nature sound applies its own environment first.
    EXPECT_EQ(s.PlayNatureSound(kChatSound, 10, 10, 11, 10, 0, 5, 0), kSoundOk);
    EXPECT_FLOAT_EQ(s.GetEnvironmentLevel(), 0.0f);
}

} // namespace
