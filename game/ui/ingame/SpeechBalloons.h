// Speech balloons: what the characters of a running conversation say, over
// the game screen. Each balloon of a conversation (TSayBalloon) gets a
// CSayDialog window; PlaceSayBalloons puts every balloon into one of six
// fixed places on the screen, preferring a free place near its speaker that
// does not cover it.
//
// A balloon of one phrase shows the phrase's text; a click plays its speech
// (when speech is on and it has a sound that is not playing) or moves the
// conversation on. A balloon of several phrases offers them as answer rows
// below it and shows the line of the row under the pointer (the first row's
// until one is pointed at); choosing a row moves the conversation on with
// that phrase. The
// eye button brings the speaker into view, the speaker button turns speech
// on and off for every balloon, and the right mouse button drags a balloon.
//
// A phrase's first short text names the speaker's portrait picture, its
// second the speech sound.
#pragma once

#include "game/objects/core/ViewServices.h"
#include "game/platform/windows/Window.h"

#include <cstdint>
#include <vector>

class CImage;
class CItemList;
class CQuorSound;
class CSayDialog;
class CStateButton;
class CTextBox;
struct tagSpriteSheet;

constexpr int kBalloonPlaces = 6;
constexpr std::uint8_t kNoBalloonPlace = 255;
constexpr int kBalloonOptions = 8;
// The top-left corners of the six places, in screen pixels.
constexpr TShortPoint kBalloonPlaceOrigins[kBalloonPlaces] = {{70, 90},  {70, 230},  {70, 370},
                                                              {446, 90}, {446, 230}, {446, 370}};
// Place states of a placement pass.
enum EBalloonPlaceState : std::uint8_t {
    kPlaceFree = 0,
    kPlaceTaken = 1,      // a balloon was put into a free place
    kPlaceUnderShown = 2, // a balloon already on screen stands there
    kPlaceShared = 3,     // a balloon had to share an occupied place
};
// The speaker button's command, and the balloon's own messages.
constexpr DWORD kSaySpeakerId = 98989;
constexpr DWORD kSayEyeId = 98990;
constexpr DWORD kSayOptionId = 98991; // + the option's index 0-7
constexpr DWORD kSayChooseMessage = 62710311;
constexpr DWORD kSayPlayMessage = 62710312;

// One balloon as the placement sees it: whether it is on screen (and its
// rectangle), its size, and its speaker's rectangle on the screen (empty
// when unknown). The pass fills in the place and the rectangle.
struct TBalloonLayoutItem {
    bool hasRect = false;
    TShortRect rect{1, 1, 0, 0};
    TShortRect speaker{1, 1, 0, 0};
    int width = 0;
    int height = 0;
    std::uint8_t place = kNoBalloonPlace;
};

// The place for a balloon of `width` x `height` among the places in the
// wanted state: the one nearest the speaker (centre to centre) whose
// rectangle does not overlap it; else the first in that state; else 255.
// An empty speaker rectangle takes the first place in that state.
std::uint8_t FindBalloonPlace(const std::uint8_t (&states)[kBalloonPlaces], std::uint8_t wanted,
                              const TShortRect& speaker, int width, int height);
// One placement pass over the balloons, with fresh place states: balloons
// already on screen keep their places (one dragged off the places stays
// where it was put); new balloons take a free place near their speakers,
// else share one. Every balloon ends with a rectangle.
void LayoutBalloons(std::vector<TBalloonLayoutItem>& items, std::uint8_t (&states)[kBalloonPlaces]);

// An answer row under a balloon: its picture (the front picture while the
// pointer is over it) and the phrase's short text.
class CSayPanel : public CWindow {
public:
    CSayPanel(CWindow* parent, CSayDialog* balloon, int index, CImage* front, CImage* back, const char* text);
    void Paint(CDC* dc, const TRect* clip) override;
    void OnMouse(DWORD code, const TPoint* point) override;
    bool IsHighlighted() const { return m_highlighted; }

private:
    CSayDialog* m_balloon;
    int m_index;
    CImage* m_front;
    CImage* m_back;
    const char* m_text;
    bool m_highlighted = false;
};

class CSayDialog : public CWindow {
public:
    // A balloon for `balloon` on `parent`, without a place yet.
    CSayDialog(CWindow* parent, TSayBalloon& balloon);
    ~CSayDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // Inside the rectangle where the background is not its key colour.
    BOOL HitTest(const TPoint* point) override;
    void OnMouse(DWORD code, const TPoint* point) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    // Shows or hides the balloon with its answer rows.
    void SetStyle(DWORD style, BOOL repaint) override;

    // Moves the balloon (and its rows) to a rectangle.
    void MoveTo(const TShortRect& rect);
    // The speaker's rectangle on the screen, empty when it is unknown or the
    // fog keeps the speaker from the player.
    TShortRect SpeakerScreenRect() const;
    int GetWidth() const;
    int GetHeight() const;

    // An answer row was clicked / the pointer is over it.
    void ChooseOption(int index);
    void HighlightOption(int index);
    // A left press on the balloon: speech, or the conversation moves on.
    void Press();
    // Whether this balloon's speech plays now.
    bool IsSpeechPlaying() const;

    std::uint8_t GetPlace() const { return m_place; }
    void SetPlace(std::uint8_t place) { m_place = place; }
    TSayBalloon& GetBalloon() const { return m_balloon; }
    int GetOptionCount() const { return m_optionCount; }
    CSayPanel* GetOption(int index) const;
    CStateButton* GetSpeakerButton() const { return m_speakerButton; }
    CStateButton* GetEyeButton() const { return m_eyeButton; }
    bool IsDragging() const { return m_dragging; }
    const char* GetShownText() const { return m_text; }

    // Every balloon's speaker button shows the speech flag.
    static void ShowSpeechFlag();

private:
    void Choose(std::uint16_t phrase);
    void StopSpeech();
    const char* SoundName() const;

    TSayBalloon& m_balloon;
    CImage* m_background = nullptr;
    CImage* m_frame = nullptr;
    CImage* m_portrait = nullptr;
    tagSpriteSheet* m_backSheet = nullptr;
    tagSpriteSheet* m_eyeSheet = nullptr;
    tagSpriteSheet* m_speakerSheet = nullptr;
    CImage* m_optionPictures[kBalloonOptions][2] = {};
    CSayPanel* m_options[kBalloonOptions] = {};
    int m_optionCount = 0;
    int m_highlighted = -1;
    CTextBox* m_textBox = nullptr;
    char m_text[1024] = {};
    CStateButton* m_eyeButton = nullptr;
    CStateButton* m_speakerButton = nullptr;
    CQuorSound* m_sound = nullptr;
    int m_channel = -1;
    std::uint8_t m_place = kNoBalloonPlace;
    bool m_dragging = false;
    std::int16_t m_grabX = 0;
    std::int16_t m_grabY = 0;
};

// The speech flag shared by every balloon (on at start).
bool IsSpeechOn();
void SetSpeechOn(bool on);
// The view's side of the conversations (installed in the view services).
void ShowSayBalloonWindow(TSayBalloon& balloon);
void RemoveSayBalloonWindow(TSayBalloon& balloon);
void PlaceSayBalloons(CItemList& balloons);
// The place states of the last pass (changed as balloons go).
const std::uint8_t (&GetBalloonPlaceStates())[kBalloonPlaces];
