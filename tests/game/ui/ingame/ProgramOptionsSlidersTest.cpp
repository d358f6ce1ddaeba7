// The options' volume sliders in the real program over its main menu, with
// the shipped quor.ini (sound on; MUSICVOLUMECAPABLE off, so the music
// slider cannot act): the sound slider acts and looks it; the music slider
// is drawn out of use (its knob greyed, no arrows, its label greyed) and
// ignores its keys; switching sound off puts the sound slider out of use
// the same way, and on again back in use.
#include "compat/MidiStreamDevice.h"
#include "compat/WaveOutDevice.h"
#include "engine/graphics/Bitmap.h"
#include "engine/graphics/MemoryDC.h"
#include "game/app/GameMain.h"
#include "game/platform/display/OSWindow.h"
#include "game/platform/windows/toolkit/ListBox.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/ui/frontend/MainMenu.h"
#include "game/ui/frontend/TitleScreen.h"
#include "game/ui/ingame/OptionsDialog.h"
#include "game/ui/sound/SoundOptions.h"
#include "tests/support/ProgramRunTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

CBitmap* Frame() {
    return GetProgramState().window ? GetProgramState().window->GetBackBitmap() : nullptr;
}

// The frame's pixels in a rectangle, row by row.
std::vector<std::int32_t> Block(const TRect& r) {
    std::vector<std::int32_t> pixels;
    CBitmap* frame = Frame();
    if (!frame)
        return pixels;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            pixels.push_back(frame->GetPixel(x, y));
    return pixels;
}

// How many pixels of a rectangle show the grey of a label out of use.
int GreyPixels(const TRect& r) {
    CBitmap* frame = Frame();
    if (!frame)
        return 0;
    DWORD grey = 0;
    {
        CMemoryDC dc(frame);
        const BYTE colour[3] = {128, 128, 128};
        dc.ColorToPixel(colour, &grey);
    }
    int count = 0;
    for (std::int32_t pixel : Block(r))
        count += pixel == std::int32_t(grey) ? 1 : 0;
    return count;
}

TRect Offset(const TRect& base, int left, int top, int right, int bottom) {
    return TRect{std::int16_t(base.left + left), std::int16_t(base.top + top),
                 std::int16_t(base.left + right), std::int16_t(base.top + bottom)};
}

struct TLook {
    bool soundDisabled = true;
    bool musicDisabled = false;
    bool musicArrowsShown = true;
    bool soundArrowsShown = false;
    bool thumbsAlike = false; // the music knob drawn as the sound knob
    bool arrowsAlike = false; // the music slider's left arrow as the sound slider's
    int musicLabelGrey = 0;   // grey pixels of the music slider's label
    int soundLabelGrey = 0;
    DWORD musicAfterKey = 0; // the music slider after Right on it
    DWORD musicBefore = 0;
    // With sound switched off, and on again.
    bool soundOffDisabled = false;
    bool soundOffArrowsShown = true;
    int soundOffLabelGrey = 0;
    bool soundOnAgainDisabled = true;
    bool soundOnAgainArrowsShown = false;
    int soundOnAgainLabelGrey = 0;
};

class ProgramOptionsSlidersTest : public CProgramNullSoundTest {};

TEST_F(ProgramOptionsSlidersTest, TheMusicSliderLooksOutOfUseWhereItCannotAct) {
    TLook look;
    int stage = 0;
    ASSERT_EQ(RunPastTitle([&](int& wait) {
                  COptionsDialog* options = GetOptionsDialog();
                  if (stage == 0) {
                      if (!GetMainMenu())
                          return false;
                      OpenOptionsDialog(false);
                      stage = 1;
                      wait = 3;
                      return false;
                  }
                  if (!options)
                      return true;
                  CListBox* sound = options->GetSlider(kOptionsSoundVolumeId);
                  CListBox* music = options->GetSlider(kOptionsMusicVolumeId);
                  if (!sound || !music)
                      return true;
                  if (stage == 1) {
                      // Both knobs at the start of their tracks, so that
                      // only their look can differ.
                      sound->SetPos(0);
                      music->SetPos(0);
                      sound->Invalidate(nullptr, TRUE);
                      music->Invalidate(nullptr, TRUE);
                      stage = 2;
                      wait = 2;
                      return false;
                  }
                  const TRect& d = options->Rect();
                  if (stage == 2) {
                      look.soundDisabled = sound->IsDisabled();
                      look.musicDisabled = music->IsDisabled();
                      look.soundArrowsShown = sound->GetFirstArrow()->HasStyle(WS_VISIBLE) &&
                                              sound->GetSecondArrow()->HasStyle(WS_VISIBLE);
                      look.musicArrowsShown = music->GetFirstArrow()->HasStyle(WS_VISIBLE) ||
                                              music->GetSecondArrow()->HasStyle(WS_VISIBLE);
                      look.thumbsAlike = Block(sound->GetThumbRect()) == Block(music->GetThumbRect());
                      look.arrowsAlike =
                          Block(sound->GetFirstArrow()->Rect()) == Block(music->GetFirstArrow()->Rect());
                      // The labels stand 20 pixels above their sliders.
                      look.soundLabelGrey = GreyPixels(Offset(d, 64, 55, 232, 71));
                      look.musicLabelGrey = GreyPixels(Offset(d, 20, 255, 200, 271));
                      // The keys a slider takes: Right steps a slider in use.
                      look.musicBefore = DWORD(music->GetPos());
                      music->OnKey(WMSG_KEYDOWN, 39, 0);
                      look.musicAfterKey = DWORD(music->GetPos());
                      // Sound switched off: its slider goes out of use.
                      options->Apply(kOptionsSoundId);
                      stage = 3;
                      wait = 2;
                      return false;
                  }
                  if (stage == 3) {
                      look.soundOffDisabled = sound->IsDisabled();
                      look.soundOffArrowsShown = sound->GetFirstArrow()->HasStyle(WS_VISIBLE);
                      look.soundOffLabelGrey = GreyPixels(Offset(d, 64, 55, 232, 71));
                      options->Apply(kOptionsSoundId);
                      stage = 4;
                      wait = 2;
                      return false;
                  }
                  look.soundOnAgainDisabled = sound->IsDisabled();
                  look.soundOnAgainArrowsShown = sound->GetFirstArrow()->HasStyle(WS_VISIBLE);
                  look.soundOnAgainLabelGrey = GreyPixels(Offset(d, 64, 55, 232, 71));
                  return true;
              }),
              0);
    EXPECT_FALSE(look.soundDisabled);
    EXPECT_TRUE(look.soundArrowsShown);
    EXPECT_EQ(look.soundLabelGrey, 0);
    EXPECT_TRUE(look.musicDisabled);
    EXPECT_FALSE(look.musicArrowsShown);
    EXPECT_FALSE(look.thumbsAlike);
    EXPECT_FALSE(look.arrowsAlike);
    EXPECT_GT(look.musicLabelGrey, 20);
    EXPECT_EQ(look.musicAfterKey, look.musicBefore);
    // Sound off: its slider out of use, greyed; on again: in use.
    EXPECT_TRUE(look.soundOffDisabled);
    EXPECT_FALSE(look.soundOffArrowsShown);
    EXPECT_GT(look.soundOffLabelGrey, 20);
    EXPECT_FALSE(look.soundOnAgainDisabled);
    EXPECT_TRUE(look.soundOnAgainArrowsShown);
    EXPECT_EQ(look.soundOnAgainLabelGrey, 0);
}

} // namespace
