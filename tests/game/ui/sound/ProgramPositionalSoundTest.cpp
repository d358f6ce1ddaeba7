// Positional sounds in the real program, with the shipped settings and the
// game's own view: a sound is as loud as its distance from the view's centre
// lets it be and leans to the side it lies on across the screen, when it
// starts and again when the view moves; the mixed output (the null wave-out
// device, whose buffers the test plays by hand) carries those levels.
#include "compat/MidiStreamDevice.h"
#include "compat/WaveOutDevice.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/sound/DSoundOut.h"
#include "game/platform/sound/SoundLevels.h"
#include "game/platform/sound/SoundMixer.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/Selection.h"
#include "game/ui/sound/SoundChannels.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/SoundDefs.h"
#include "tests/game/platform/sound/SoundDeviceTestUtil.h"
#include "tests/support/HeadlessGame.h"
#include "tests/support/ProgramRunTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The levels a unit's or a building's sound is given, in hundredths of a
// decibel: the volume falls linearly with the cells between the sound and
// the listener, to -400 at two view widths, and stays there further out;
// the balance follows the offset across the screen alone, 51200 for a view
// width.
int ExpectedVolume(int dx, int dy, int viewWidth) {
    const int range = viewWidth * 2 / 32;
    int volume = (std::abs(dx) + std::abs(dy)) * -400 / range;
    if (volume < -400)
        volume = -400;
    return volume;
}

int ExpectedBalance(int dx, int viewWidth) {
    return std::clamp(dx * 51200 / viewWidth, -10000, 10000);
}

// The energy of each side of the mixed output.
struct TEnergy {
    double left = 0.0;
    double right = 0.0;
};

// Plays the output until the channel's sound ended and the buffers mixed
// after it are out too, adding up what was mixed.
TEnergy RecordUntilEnd(CSoundSystem& system, int channel) {
    CDSoundOut* mixer = system.GetMixer();
    TEnergy energy;
    int after = 0;
    for (int pass = 0; pass < 4000 && after <= SOUNDMIX_DEVICE_BUFFERS; ++pass) {
        if (!system.GetChannel(channel).sound)
            ++after;
        const std::vector<std::int16_t> out = NextPass(*mixer->GetMixer());
        for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
            energy.left += double(out[i]) * out[i];
            energy.right += double(out[i + 1]) * out[i + 1];
        }
        for (int i = 0; i < mixer->GetChannelCount(); ++i)
            mixer->WaitForChannelThread(i);
        system.Pump();
    }
    EXPECT_GT(after, SOUNDMIX_DEVICE_BUFFERS) << "the sound did not end";
    return energy;
}

double Decibels(double energy, double reference) {
    return 10.0 * std::log10(energy / reference);
}

// The local kingdom's largest building: the keep of its camp.
CWVisualObject* LocalKeep() {
    ObjList* buildings = GetKingdomBuildings(GetGameSettings().localKingdom);
    if (!buildings)
        return nullptr;
    CWVisualObject* keep = nullptr;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* b = buildings->First(it); b; b = buildings->Next(it))
        if (!keep || b->width * b->length > keep->width * keep->length)
            keep = b;
    return keep;
}

// The channel that plays a sound of `owner`, -1 for none.
int ChannelOf(const CSoundSystem& system, std::uint16_t owner) {
    for (int i = 0; i < system.GetChannelCount(); ++i)
        if (system.GetChannel(i).sound && system.GetChannel(i).owner == owner)
            return i;
    return -1;
}

class ProgramPositionalSoundTest : public CProgramNullSoundTest {
protected:
    // Runs the program on a saved game of "Two Camps" and calls `body` once
    // the game, its view and the sound system stand.
    void RunInGame(const std::function<void(CSoundSystem&, CGameView&)>& body) {
        const std::string save = SaveStartedMap(m_folder.Dir() + "camps.wsv", "Two Camps", 20);
        ASSERT_FALSE(save.empty());
        bool ran = false;
        int frames = 0;
        ASSERT_EQ(Run("\"" + save + "\"",
                      [&] {
                          CSoundSystem* sound = GetSoundSystem();
                          CGameView* view = GetGameView();
                          // A few frames into the running game, which no
                          // pause holds (a paused game plays no sound).
                          if (!GetGameSessionState().gameExists || !sound || !view ||
                              GetGameSessionState().pauseReasons != 0 || ++frames < 5)
                              return false;
                          body(*sound, *view);
                          ran = true;
                          return true;
                      }),
                  0);
        EXPECT_TRUE(ran);
    }

    CTempFolder m_folder;
};

// One sound at the listener, one a view's width to either side, one as far
// below and one three widths off: their volumes and balances, and the levels
// of each side of the mixed output against the sound at the listener.
TEST_F(ProgramPositionalSoundTest, AFarSoundIsQuieterAndLeansOnlyToItsSideAcross) {
    RunInGame([](CSoundSystem& sound, CGameView& view) {
        // The shipped settings: the plain mixer, whose channels take a
        // volume and a balance.
        ASSERT_EQ(sound.GetMixerKind(), ESoundMixerKind::Direct);
        CWVisualObject* keep = LocalKeep();
        ASSERT_NE(keep, nullptr);
        ASSERT_NE(keep->raceDef, nullptr);
        const tagSoundDef* select = keep->raceDef->sounds[SND_SELECT];
        ASSERT_TRUE(select && select->variantCount > 0);
        const std::string file(select->variants[0].path, strnlen(select->variants[0].path, kSoundPathSize));

        const int w = view.ViewWidth();
        const TShortPoint at = view.GetCenterCell();
        const int across = w / 32; // a view's width in cells
        struct TCase {
            const char* name;
            int dx, dy;
        } const cases[] = {
            {"at the listener", 0, 0},
            {"a view's width to the right", across, 0},
            {"a view's width to the left", -across, 0},
            {"as far below", 0, across},
            {"three widths off", 3 * across, across},
        };
        sound.StopAllSounds();
        double reference[2] = {0.0, 0.0};
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(sound.PlayBuildingSound(file.c_str(), at.x, at.y, at.x + c.dx, at.y + c.dy, 25,
                                              kSoundFixedOwner),
                      kSoundOk);
            const int channel = ChannelOf(sound, kSoundFixedOwner);
            ASSERT_GE(channel, 0);
            const int volume = ExpectedVolume(c.dx, c.dy, w);
            const int balance = ExpectedBalance(c.dx, w);
            EXPECT_EQ(sound.GetChannel(channel).volume, volume);
            EXPECT_EQ(sound.GetChannel(channel).balance, balance);
            const TEnergy e = RecordUntilEnd(sound, channel);
            ASSERT_GT(e.left, 0.0);
            ASSERT_GT(e.right, 0.0);
            if (c.dx == 0 && c.dy == 0) {
                reference[0] = e.left;
                reference[1] = e.right;
                continue;
            }
            // A positive balance takes its amount off the left side, a
            // negative one off the right.
            const double left = (volume - std::max(balance, 0)) / 100.0;
            const double right = (volume + std::min(balance, 0)) / 100.0;
            // Within a tenth of a decibel; a side 30 dB down and more is
            // a few steps of the samples and of the mixer's gain, and is
            // held to a decibel.
            EXPECT_NEAR(Decibels(e.left, reference[0]), left, left > -30.0 ? 0.1 : 1.5);
            EXPECT_NEAR(Decibels(e.right, reference[1]), right, right > -30.0 ? 0.1 : 1.5);
        }
        // The sound a view's width below is a view's width quieter than the
        // sound at the listener and leans to neither side.
        EXPECT_EQ(ExpectedVolume(0, across, w), ExpectedVolume(across, 0, w));
        EXPECT_LT(ExpectedVolume(0, across, w), -150);
    });
}

// The keep selected as a player selects it: its sound starts at the level
// of its place in the view and follows the view as it moves a view's width
// to the side and then a screen down.
TEST_F(ProgramPositionalSoundTest, TheKeepsSoundFollowsTheView) {
    RunInGame([](CSoundSystem& sound, CGameView& view) {
        CWVisualObject* keep = LocalKeep();
        ASSERT_NE(keep, nullptr);
        std::int16_t kx = 0;
        std::int16_t ky = 0;
        keep->GetPosition(kx, ky);
        const int w = view.ViewWidth();
        const int h = view.ViewHeight();
        view.ScrollTo(kx * 32 + 16, ky * 32 + 16, true, true);
        sound.StopAllSounds();
        ClearSelection();
        SelectObject(keep);
        const int channel = ChannelOf(sound, keep->GetHandle());
        ASSERT_GE(channel, 0) << "the keep's selection sound did not start";
        EXPECT_EQ(sound.GetChannel(channel).category, kSoundCategoryBuilding);
        const auto expectFromCentre = [&](const char* where) {
            SCOPED_TRACE(where);
            const TShortPoint c = view.GetCenterCell();
            ASSERT_NE(sound.GetChannel(channel).sound, nullptr);
            EXPECT_EQ(sound.GetChannel(channel).volume, ExpectedVolume(kx - c.x, ky - c.y, w));
            EXPECT_EQ(sound.GetChannel(channel).balance, ExpectedBalance(kx - c.x, w));
        };
        expectFromCentre("in view");
        const TShortPoint start = view.GetCenterCell();

        // A view's width to the right, as far as the map lets the view go.
        view.ScrollTo(start.x * 32 + 16 + w, start.y * 32 + 16, true, true);
        const TShortPoint right = view.GetCenterCell();
        ASSERT_GE(right.x - start.x, 4);
        EXPECT_EQ(right.y, start.y);
        expectFromCentre("to the right");
        EXPECT_LT(sound.GetChannel(channel).balance, 0);

        // A screen down, straight below the keep's column again.
        view.ScrollTo(start.x * 32 + 16, start.y * 32 + 16 + h, true, true);
        const TShortPoint below = view.GetCenterCell();
        ASSERT_GE(below.y - start.y, 4);
        expectFromCentre("below");
        EXPECT_EQ(sound.GetChannel(channel).balance, ExpectedBalance(kx - below.x, w));
        EXPECT_LT(sound.GetChannel(channel).volume, ExpectedVolume(kx - start.x, ky - start.y, w));
        sound.StopAllSounds();
    });
}

} // namespace
