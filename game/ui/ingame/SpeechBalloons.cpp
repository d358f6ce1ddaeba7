/*
 * Shows the phrases of a conversation as balloon windows at fixed places on the screen, with rows
 * of answers below and optional speech. A balloon's window is made hidden; a placement pass then
 * gives it a place near its speaker, moves it there and makes it visible. A press plays the
 * phrase's sound or, when there is none to start, posts the choice to the balloon itself, and the
 * conversation moves on from that message. The places, the speech switch and the list of living
 * balloons are one state shared by the windows, which enter and leave the list in their
 * constructor and destructor.
 */
#include "game/ui/ingame/SpeechBalloons.h"

#include "engine/core/ItemList.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/object/LocalSight.h"
#include "game/objects/object/VisualObject.h"
#include "game/platform/windows/Desktop.h"
#include "game/platform/windows/toolkit/SpriteSheet.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextBox.h"
#include "game/session/Conversation.h"
#include "game/ui/ingame/GameView.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/InterfaceStartup.h"
#include "game/ui/ingame/PopupSupport.h"
#include "game/ui/sound/QuorSound.h"
#include "game/ui/sound/SoundChannels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

const char kFolder[] = "IMAGES\\SCREENS\\D_SAY\\";
constexpr int kIconSize = 20;
constexpr int kPortraitSize = 96;
constexpr int kOptionGap = 2;
// The size of a balloon whose background picture could not be loaded.
constexpr int kDefaultWidth = 340;
constexpr int kDefaultHeight = 124;

// The places are worked out anew by each layout pass. The list does not own its balloons: it lets
// the speech switch reach them.
struct TBalloonState {
    std::uint8_t places[kBalloonPlaces] = {};
    bool speechOn = true;
    std::vector<CSayDialog*> balloons;
};

TBalloonState& State() {
    static TBalloonState state;
    return state;
}

std::string Path(const char* name) {
    return std::string(kFolder) + name;
}

// Corners are inclusive here, so a rectangle with left equal to right is one pixel wide and not
// empty. The empty one used below is 1, 1, 0, 0.
bool IsEmpty(const TShortRect& r) {
    return r.left > r.right || r.top > r.bottom;
}

// Because corners are inclusive, sharing a single row or column of pixels already counts as an
// overlap.
bool Overlap(const TShortRect& a, const TShortRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

TShortRect PlaceRect(std::uint8_t place, int width, int height) {
    const TShortPoint o = kBalloonPlaceOrigins[place];
    // The last pixel is part of the rectangle: a width of 340 from x = 10 ends at 349.
    return {o.x, o.y, std::int16_t(o.x + width - 1), std::int16_t(o.y + height - 1)};
}

// The place whose area holds a balloon's top-left corner, 255 when none.
std::uint8_t PlaceUnder(const TShortRect& rect, int width, int height) {
    // Where the areas of two places overlap, the lower number wins.
    for (std::uint8_t p = 0; p < kBalloonPlaces; ++p) {
        const TShortRect area = PlaceRect(p, width, height);
        if (rect.left >= area.left && rect.left <= area.right && rect.top >= area.top &&
            rect.top <= area.bottom)
            return p;
    }
    return kNoBalloonPlace;
}

// Null for a balloon without a conversation or an index past its phrases. Callers rely on this
// instead of checking the index first.
const TConvPhrase* Phrase(const TSayBalloon& balloon, std::size_t i) {
    if (!balloon.conversation || i >= balloon.phrases.size())
        return nullptr;
    return balloon.conversation->GetPhrase(balloon.phrases[i]);
}

// The balloon's text: the clicks go through it to the balloon.
class CSayText : public CTextBox {
public:
    CSayText(CWindow* parent, const TRect* rect) : CTextBox(parent, rect, 0, WS_VISIBLE | WS_TRANSPARENT) {}
    BOOL HitTest(const TPoint*) override { return FALSE; }
};

} // namespace

// ---- Placement ----

std::uint8_t FindBalloonPlace(const std::uint8_t (&states)[kBalloonPlaces], std::uint8_t wanted,
                              const TShortRect& speaker, int width, int height) {
    // Looks for the nearest place in the wanted state, measured from centre to centre, that does
    // not cover the speaker.
    std::uint8_t kept = kNoBalloonPlace;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    const bool noSpeaker = IsEmpty(speaker);
    const std::int64_t sx = (std::int64_t(speaker.left) + speaker.right) / 2;
    const std::int64_t sy = (std::int64_t(speaker.top) + speaker.bottom) / 2;
    for (std::uint8_t p = 0; p < kBalloonPlaces; ++p) {
        if (states[p] != wanted)
            continue;
        // With no speaker on the screen there is no distance to compare, so the first place in the
        // wanted state is taken.
        if (noSpeaker)
            return p;
        const TShortRect at = PlaceRect(p, width, height);
        const std::int64_t dx = (std::int64_t(at.left) + at.right) / 2 - sx;
        const std::int64_t dy = (std::int64_t(at.top) + at.bottom) / 2 - sy;
        // Plain distance cut to whole pixels: 30 across and 40 down give 50. The strict comparison
        // below keeps the lower place number on a tie.
        const auto distance = std::int64_t(std::sqrt(double(dx * dx + dy * dy)));
        if (distance < best && !Overlap(at, speaker)) {
            best = distance;
            kept = p;
        }
    }
    if (kept != kNoBalloonPlace)
        return kept;
    // Reached when each place in the wanted state would cover the speaker. Covering it is
    // preferred to reporting no place, which is returned only if no place has that state.
    for (std::uint8_t p = 0; p < kBalloonPlaces; ++p)
        if (states[p] == wanted)
            return p;
    return kNoBalloonPlace;
}

void LayoutBalloons(std::vector<TBalloonLayoutItem>& items, std::uint8_t (&states)[kBalloonPlaces]) {
    // The states are rebuilt from the balloons alone, so nothing left from an earlier pass counts.
    std::fill(std::begin(states), std::end(states), std::uint8_t(kPlaceFree));
    // The places under the balloons already on screen.
    for (const TBalloonLayoutItem& item : items) {
        if (!item.hasRect)
            continue;
        const std::uint8_t p = PlaceUnder(item.rect, item.width, item.height);
        // This mark must be made for the shown balloons before any of them claims a place: the
        // next loop tells a first claim from a later one by it.
        if (p != kNoBalloonPlace && states[p] == kPlaceFree)
            states[p] = kPlaceUnderShown;
    }
    // A balloon on screen keeps its place; the first one there claims it.
    for (TBalloonLayoutItem& item : items) {
        if (!item.hasRect)
            continue;
        const std::uint8_t p = PlaceUnder(item.rect, item.width, item.height);
        item.place = p;
        if (p == kNoBalloonPlace)
            continue; // dragged off the places: it stays where it was put
        // The first balloon finds the mark and turns it into taken. A second one on the same place
        // finds taken and makes it shared.
        states[p] = states[p] == kPlaceUnderShown ? std::uint8_t(kPlaceTaken) : std::uint8_t(kPlaceShared);
        // A balloon dragged only a little, with its corner still inside a place's area, snaps back
        // to that place's origin.
        item.rect = PlaceRect(p, item.width, item.height);
    }
    // New balloons: a free place near the speaker, else a place to share
    // (one under a balloon still on screen first), so that none is left out.
    for (TBalloonLayoutItem& item : items) {
        if (item.hasRect)
            continue;
        std::uint8_t p = FindBalloonPlace(states, kPlaceFree, item.speaker, item.width, item.height);
        if (p != kNoBalloonPlace) {
            states[p] = kPlaceTaken;
        } else {
            for (std::uint8_t wanted : {kPlaceUnderShown, kPlaceTaken, kPlaceShared}) {
                p = FindBalloonPlace(states, wanted, item.speaker, item.width, item.height);
                if (p != kNoBalloonPlace)
                    break;
            }
            // Keeps the index below valid should no state have matched.
            if (p == kNoBalloonPlace)
                p = 0;
            states[p] = kPlaceShared;
        }
        item.place = p;
        item.rect = PlaceRect(p, item.width, item.height);
        // From the next pass on this balloon counts as shown and keeps its place.
        item.hasRect = true;
    }
}

// Copies the balloons into plain layout items, lets LayoutBalloons decide, and writes the results
// back. The two vectors run in step, so an entry without a window has to be left out of both.
void PlaceSayBalloons(CItemList& balloons) {
    std::vector<TSayBalloon*> list;
    std::vector<TBalloonLayoutItem> items;
    for (CItemList::TNode* node = balloons.GetHeadNode(); node; node = node->next) {
        auto* balloon = static_cast<TSayBalloon*>(node->item);
        auto* window = balloon ? static_cast<CSayDialog*>(balloon->window) : nullptr;
        if (!window)
            continue;
        TBalloonLayoutItem item;
        item.hasRect = balloon->hasRect;
        item.rect = balloon->rect;
        item.width = window->GetWidth();
        item.height = window->GetHeight();
        // Only a new balloon is placed by its speaker. One that has a rectangle keeps it even if
        // the speaker walks off.
        if (!item.hasRect)
            item.speaker = window->SpeakerScreenRect();
        list.push_back(balloon);
        items.push_back(item);
    }
    LayoutBalloons(items, State().places);
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto* window = static_cast<CSayDialog*>(list[i]->window);
        list[i]->hasRect = true;
        list[i]->rect = items[i].rect;
        // The place is also what the balloon's destructor frees. A balloon dragged off the places
        // gets kNoBalloonPlace here and frees none.
        window->SetPlace(items[i].place);
        window->MoveTo(items[i].rect);
    }
}

const std::uint8_t (&GetBalloonPlaceStates())[kBalloonPlaces] {
    return State().places;
}

bool IsSpeechOn() {
    return State().speechOn;
}

// The switch holds for the balloons together, so their speaker buttons are redrawn, and turning it
// off silences them.
void SetSpeechOn(bool on) {
    State().speechOn = on;
    CSayDialog::ShowSpeechFlag();
}

void ShowSayBalloonWindow(TSayBalloon& balloon) {
    if (balloon.window)
        return;
    CDesktop* desktop = FindGameDesktop();
    if (!desktop)
        return;
    // Marks the balloon as new, so that the next placement pass looks for a place instead of
    // keeping an old rectangle. Until that pass the window stays hidden.
    balloon.hasRect = false;
    balloon.window = new CSayDialog(desktop, balloon);
}

void RemoveSayBalloonWindow(TSayBalloon& balloon) {
    auto* window = static_cast<CSayDialog*>(balloon.window);
    // Cleared before the window is deleted, so the balloon does not point at a window that is
    // going away.
    balloon.window = nullptr;
    if (window) {
        // Hiding with a repaint also hides the answer rows, through the balloon's own SetStyle.
        window->SetStyle(window->GetStyle() & ~WS_VISIBLE, TRUE);
        delete window;
    }
}

// ---- The answer rows ----

CSayPanel::CSayPanel(CWindow* parent, CSayDialog* balloon, int index, CImage* front, CImage* back,
                     const char* text)
    : CWindow(parent, nullptr, 0), m_balloon(balloon), m_index(index), m_front(front), m_back(back),
      m_text(text) {}

void CSayPanel::Paint(CDC* dc, const TRect*) {
    DrawPicture(dc, m_highlighted ? m_front : m_back, m_rect.left, m_rect.top);
    DrawTextLine(dc, GetInterfaceFont(kFontArial12Bold), m_rect.left + 30, m_rect.top + 5, m_text,
                 m_highlighted ? GetHudTextColour() : kCaptionColour);
}

// Entering a row makes the balloon show that answer's full line. Leaving it only drops the row's
// highlight: the balloon keeps its index, so a press on the balloon still chooses the last answer
// pointed at.
void CSayPanel::OnMouse(DWORD code, const TPoint*) {
    switch (code) {
    case MOUSE_ENTERED:
        m_highlighted = true;
        m_balloon->HighlightOption(m_index);
        Invalidate(nullptr, TRUE);
        break;
    case MOUSE_LEFT:
        m_highlighted = false;
        Invalidate(nullptr, TRUE);
        break;
    case WMSG_LBUTTONDOWN:
        m_balloon->ChooseOption(m_index);
        break;
    default:
        break;
    }
}

// ---- The balloon ----

CSayDialog::CSayDialog(CWindow* parent, TSayBalloon& balloon)
    : CWindow(parent, nullptr, 0), m_balloon(balloon) {
    State().balloons.push_back(this);
    m_background = GetImage(Path("back.bmp").c_str(), nullptr);
    m_frame = GetImage(Path("frame.bmp").c_str(), nullptr);
    // This sheet is laid over the background image and does not own it, unlike the two button
    // sheets below, which load their own pictures. The destructor frees them accordingly.
    if (m_background)
        m_backSheet = InitSpriteSheet(nullptr, m_background, m_background->GetWidth(),
                                      m_background->GetHeight(), 1, 1, SHEET_NO_KEY, false);
    m_eyeSheet =
        CreateSpriteSheet(nullptr, Path("eye.bmp").c_str(), kIconSize, kIconSize, 3, 1, SHEET_NO_KEY, false);
    m_speakerSheet = CreateSpriteSheet(nullptr, Path("speaker.bmp").c_str(), kIconSize, kIconSize, 1, 2,
                                       SHEET_NO_KEY, false);

    // Hidden at the screen's corner until a placement pass puts it; the
    // parts inside are laid out from that corner and move with it.
    const TRect home = {0, 0, std::int16_t(GetWidth() - 1), std::int16_t(GetHeight() - 1)};
    SetRect(&home, FALSE, FALSE);
    const TConvPhrase* first = Phrase(balloon, 0);
    if (first && first->text1[0])
        m_portrait = GetImage(first->text1, nullptr);
    // Leaves room for the portrait, which ends at 105 with its outline at 106. In a balloon 340
    // wide the text runs from 116 to 294, or from 14 without a portrait.
    const int textLeft = m_portrait ? 116 : 14;
    const int width = GetWidth();
    const int height = GetHeight();
    const TRect textRect = {std::int16_t(textLeft), 12, std::int16_t(width - 46), std::int16_t(height - 12)};
    m_textBox = new CSayText(this, &textRect);
    m_textBox->SetFont(0, GetInterfaceFont(kFontArial12Bold));
    // An entry that plays by itself speaks in the HUD's colour, the others
    // in the caption colour.
    const bool automatic = balloon.single && SoundName()[0] != '\0';
    m_textBox->SetTextColour(automatic ? GetHudTextColour() : kCaptionColour);
    // A balloon of one phrase says its line; a balloon of answers says the
    // line of the answer under the pointer, the first one's until then.
    if (first)
        std::snprintf(m_text, sizeof m_text, "%s", first->text);
    m_textBox->SetText(m_text, FALSE);

    const TRect eye = {std::int16_t(width - 40), 10, std::int16_t(width - 40 + kIconSize - 1),
                       10 + kIconSize - 1};
    m_eyeButton = new CStateButton(this, &eye, m_eyeSheet, kSayEyeId, "NSD", WS_VISIBLE | BS_WHOLERECT, 0);
    const TRect speaker = {std::int16_t(width - 40), 40, std::int16_t(width - 40 + kIconSize - 1),
                           40 + kIconSize - 1};
    m_speakerButton =
        new CStateButton(this, &speaker, m_speakerSheet, kSaySpeakerId, "N", WS_VISIBLE | BS_WHOLERECT, 0);
    m_speakerButton->SetRow(IsSpeechOn() ? 0 : 1, FALSE);

    if (!balloon.single) {
        // Never more than there are phrases or room in the arrays. ChooseOption relies on the
        // first when it indexes the phrases.
        m_optionCount = int(std::min<std::size_t>(balloon.phrases.size(), kBalloonOptions));
        for (int i = 0; i < m_optionCount; ++i) {
            const TConvPhrase* p = Phrase(balloon, std::size_t(i));
            char name[32];
            std::snprintf(name, sizeof name, "baloonF_%d.bmp", i + 1);
            m_optionPictures[i][0] = GetImage(Path(name).c_str(), nullptr);
            std::snprintf(name, sizeof name, "baloonB_%d.bmp", i + 1);
            m_optionPictures[i][1] = GetImage(Path(name).c_str(), nullptr);
            const char* text = p ? (p->shortText[0] ? p->shortText : p->text) : "";
            // The rows are children of the balloon's parent, because they lie outside the
            // balloon's rectangle. Moving, showing and deleting them is therefore done by hand in
            // MoveTo, SetStyle and the destructor.
            m_options[i] =
                new CSayPanel(parent, this, i, m_optionPictures[i][0], m_optionPictures[i][1], text);
        }
    }
    // Posted rather than called, so the speech starts from the message handling and not from
    // within the constructor.
    if (automatic && IsSpeechOn())
        PostMessage(this, kSayPlayMessage, 0, 0, 0);
}

CSayDialog::~CSayDialog() {
    // Comes first, while the sound and its channel are still known, so the speech does not outlast
    // its balloon.
    StopSpeech();
    TBalloonState& s = State();
    s.balloons.erase(std::remove(s.balloons.begin(), s.balloons.end(), this), s.balloons.end());
    if (m_place < kBalloonPlaces)
        s.places[m_place] = kPlaceFree;
    // Applies when the window is deleted by another way than RemoveSayBalloonWindow, which has
    // cleared the pointer already.
    if (m_balloon.window == this)
        m_balloon.window = nullptr;
    for (CSayPanel*& panel : m_options) {
        if (panel) {
            // Hidden with a repaint first, so that what lies under the row is drawn again.
            panel->ModifyStyle(0, WS_VISIBLE, TRUE);
            delete panel;
        }
        panel = nullptr;
    }
    // Each deleted child leaves the parent's list, so the first child is a new one each time until
    // none is left.
    while (CWindow* child = GetFirstChild())
        delete child;
    FreeSpriteSheet(m_backSheet, false);
    FreeSpriteSheet(m_eyeSheet, true);
    FreeSpriteSheet(m_speakerSheet, true);
    delete m_background;
    delete m_frame;
    delete m_portrait;
    for (auto& pictures : m_optionPictures)
        for (CImage* picture : pictures)
            delete picture;
}

int CSayDialog::GetWidth() const {
    return m_background ? m_background->GetWidth() : kDefaultWidth;
}

int CSayDialog::GetHeight() const {
    return m_background ? m_background->GetHeight() : kDefaultHeight;
}

CSayPanel* CSayDialog::GetOption(int index) const {
    return index >= 0 && index < m_optionCount ? m_options[index] : nullptr;
}

// Never null: a balloon without a phrase gives an empty string, so callers can test the first
// character directly.
const char* CSayDialog::SoundName() const {
    const TConvPhrase* first = Phrase(m_balloon, 0);
    return first ? first->text2 : "";
}

TShortRect CSayDialog::SpeakerScreenRect() const {
    // An empty rectangle, which FindBalloonPlace reads as no speaker.
    TShortRect none{1, 1, 0, 0};
    CWVisualObject* object = m_balloon.speaker ? GetObjectByHandle(m_balloon.speaker) : nullptr;
    CGameView* view = GetGameView();
    if (!object || !view)
        return none;
    // An object inside another one speaks from its holder.
    if (object->holderHandle != 0)
        if (CWVisualObject* holder = GetObjectByHandle(object->holderHandle))
            object = holder;
    // One that the fog keeps from the player has no place on the screen: its
    // balloon would point the way to it.
    if (IsOutOfLocalSight(*object))
        return none;
    TShortRect rect;
    object->GetRect(rect);
    // From map pixels to screen pixels: with the view's left at 0 and its origin at 1000, an
    // object at 1200 stands at 200.
    const int dx = view->Rect().left - view->GetOriginX();
    const int dy = view->Rect().top - view->GetOriginY();
    // An object far off the view could leave the 16-bit range. Cut to the limit, 40000 becomes
    // 32767 and stays on its side, where a plain cast would wrap it to -25536.
    auto clamp = [](int v) { return std::int16_t(std::clamp(v, -32768, 32767)); };
    return {clamp(rect.left + dx), clamp(rect.top + dy), clamp(rect.right + dx), clamp(rect.bottom + dy)};
}

// Used by both the placement pass and dragging. It is also what first makes the balloon visible.
void CSayDialog::MoveTo(const TShortRect& r) {
    const TRect rect = {r.left, r.top, r.right, r.bottom};
    SetRect(&rect, TRUE, TRUE);
    // Stored in the balloon so that the next placement pass starts from where the player dragged
    // it.
    m_balloon.hasRect = true;
    m_balloon.rect = r;
    // The rows are stacked below the balloon with a gap between them. With a bottom of 123 and
    // rows 24 high, the first covers 126 to 149 and the second starts at 152.
    int y = r.bottom + 1 + kOptionGap;
    for (int i = 0; i < m_optionCount; ++i) {
        CImage* picture = m_optionPictures[i][1];
        const int w = picture ? picture->GetWidth() : kDefaultWidth - 20;
        const int h = picture ? picture->GetHeight() : 24;
        const TRect row = {std::int16_t(r.left + 10), std::int16_t(y), std::int16_t(r.left + 10 + w - 1),
                           std::int16_t(y + h - 1)};
        m_options[i]->SetRect(&row, TRUE, FALSE);
        y += h + kOptionGap;
    }
    // Done after the balloon and its rows have been moved, so they do not appear at the screen's
    // corner first.
    if (!HasStyle(WS_VISIBLE))
        SetStyle(GetStyle() | WS_VISIBLE | WS_TRANSPARENT, TRUE);
    m_textBox->UpdateVisibleLines();
}

void CSayDialog::SetStyle(DWORD style, BOOL repaint) {
    CWindow::SetStyle(style, repaint);
    const bool visible = (style & WS_VISIBLE) != 0;
    // Only rows whose visibility differs are changed, which spares needless repaints.
    for (int i = 0; i < m_optionCount; ++i)
        if (m_options[i] && m_options[i]->HasStyle(WS_VISIBLE) != visible)
            m_options[i]->ModifyStyle(visible ? WS_VISIBLE : 0, visible ? 0 : WS_VISIBLE, repaint);
}

void CSayDialog::Paint(CDC* dc, const TRect*) {
    DrawPicture(dc, m_background, m_rect.left, m_rect.top);
    DrawPicture(dc, m_frame, m_rect.left, m_rect.top);
    if (!m_portrait)
        return;
    // The outline in the caption colour (the colour's bytes are blue,
    // green, red).
    const TColorRGB colour = kCaptionColour;
    const BYTE bytes[3] = {BYTE(colour & 0xFF), BYTE((colour >> 8) & 0xFF), BYTE((colour >> 16) & 0xFF)};
    DWORD pixel = 0;
    dc->ColorToPixel(bytes, &pixel);
    // The outline lies one pixel outside the portrait: the picture covers 10 to 105 from the
    // balloon's corner, the lines run at 9 and 106.
    const int l = m_rect.left + 9, t = m_rect.top + 9, r = m_rect.left + 106, b = m_rect.top + 106;
    for (const TRect& edge : {TRect{std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(t)},
                              TRect{std::int16_t(l), std::int16_t(b), std::int16_t(r), std::int16_t(b)},
                              TRect{std::int16_t(l), std::int16_t(t), std::int16_t(l), std::int16_t(b)},
                              TRect{std::int16_t(r), std::int16_t(t), std::int16_t(r), std::int16_t(b)}})
        dc->FillRect(&edge, pixel);
    m_portrait->Draw(dc, m_rect.left + 10, m_rect.top + 10, kPortraitSize, kPortraitSize, 0, 0);
}

BOOL CSayDialog::HitTest(const TPoint* point) {
    if (!CWindow::HitTest(point))
        return FALSE;
    // Without a background sheet or a colour key the whole rectangle takes the mouse. With a key,
    // pixels of that colour let it through, as do points where the image gives -1.
    if (!m_backSheet || !m_backSheet->image || m_backSheet->colourKey == SHEET_NO_KEY)
        return TRUE;
    const std::int32_t pixel = m_backSheet->image->GetPixel(point->x - m_rect.left, point->y - m_rect.top);
    return pixel != -1 && DWORD(pixel) != m_backSheet->colourKey;
}

void CSayDialog::OnMouse(DWORD code, const TPoint* point) {
    CDesktop* desktop = GetDesktop();
    switch (code) {
    case WMSG_LBUTTONDOWN:
        Press();
        break;
    case WMSG_RBUTTONDOWN:
        m_dragging = true;
        // The distance from the balloon's corner to the pointer is kept, so the balloon does not
        // jump when the drag begins. Grabbed at 150 with its left at 100 it keeps 50, and a
        // pointer at 170 puts the left at 120.
        m_grabX = std::int16_t(point->x - m_rect.left);
        m_grabY = std::int16_t(point->y - m_rect.top);
        if (desktop)
            desktop->SetCapture(this);
        break;
    case WMSG_RBUTTONUP:
    case MOUSE_CAPTURELOST:
        // Only a released button gives the capture back. When the capture was lost it already
        // belongs to someone else.
        if (m_dragging && desktop && desktop->GetCapture() == this && code == WMSG_RBUTTONUP)
            desktop->SetCapture(nullptr);
        m_dragging = false;
        break;
    case WMSG_MOUSEMOVE:
        if (m_dragging) {
            const int left = point->x - m_grabX;
            const int top = point->y - m_grabY;
            MoveTo({std::int16_t(left), std::int16_t(top), std::int16_t(left + GetWidth() - 1),
                    std::int16_t(top + GetHeight() - 1)});
        }
        break;
    default:
        break;
    }
}

LRESULT CSayDialog::OnMessage(tagWndMsg* msg) {
    switch (msg->dwMessage) {
    case BN_CLICKED:
        if (DWORD(msg->wParam) == kSaySpeakerId) {
            // Switches speech for the balloons on screen together, not just for this one.
            SetSpeechOn(!IsSpeechOn());
            return 1;
        }
        if (DWORD(msg->wParam) == kSayEyeId) {
            if (m_balloon.conversation && !m_balloon.phrases.empty())
                m_balloon.conversation->HandleEntry(kConvEntryShowSpeaker, m_balloon.phrases.front());
            return 1;
        }
        return 0;
    case kSayPlayMessage:
        Press();
        return 1;
    case kSayChooseMessage: {
        // The conversation deletes this balloon as it moves on: nothing of
        // it is touched afterwards.
        Conversation* conversation = m_balloon.conversation;
        const auto phrase = std::uint16_t(msg->wParam);
        if (conversation)
            conversation->HandleEntry(kConvEntryChosen, phrase);
        return 1;
    }
    default:
        return 0;
    }
}

// A press first plays the phrase's sound. A press while it is playing moves on, and once it has
// ended a press plays it again. With speech off, no sound name or no sound that starts, the press
// moves on at once.
void CSayDialog::Press() {
    const char* sound = SoundName();
    if (IsSpeechOn() && sound[0] && !IsSpeechPlaying()) {
        // Releases a sound that has ended by itself before m_sound is overwritten.
        StopSpeech();
        CSoundSystem* system = GetSoundSystem();
        m_sound = system ? LoadSound(sound) : nullptr;
        std::uint16_t channel = 0;
        // A loaded sound implies a system, since it is loaded only when there is one.
        if (m_sound && system->PlaySoundObject(m_sound, &channel) == kSoundOk) {
            m_channel = channel;
            return;
        }
        if (m_sound)
            ReleaseSound(m_sound);
        // A sound that would not start falls through to the choice, so a conversation can go on
        // without sound output.
        m_sound = nullptr;
    }
    // A balloon of answers needs one to have been pointed at. With a negative index the press does
    // nothing.
    if (m_balloon.single && !m_balloon.phrases.empty())
        Choose(m_balloon.phrases.front());
    else if (m_highlighted >= 0 && std::size_t(m_highlighted) < m_balloon.phrases.size())
        Choose(m_balloon.phrases[std::size_t(m_highlighted)]);
}

void CSayDialog::ChooseOption(int index) {
    if (index >= 0 && index < m_optionCount)
        Choose(m_balloon.phrases[std::size_t(index)]);
}

void CSayDialog::HighlightOption(int index) {
    m_highlighted = index;
    // A negative index turns into a huge unsigned one, for which Phrase gives null, so the line is
    // left as it is.
    if (const TConvPhrase* p = Phrase(m_balloon, std::size_t(index)); p && index >= 0) {
        std::snprintf(m_text, sizeof m_text, "%s", p->text);
        m_textBox->SetText(m_text, FALSE);
        m_textBox->UpdateVisibleLines();
        Invalidate(nullptr, TRUE);
    }
    // Takes the highlight from the other rows by sending them the message they get when the
    // pointer leaves, so at most one row stays lit.
    for (int i = 0; i < m_optionCount; ++i)
        if (i != index && m_options[i]->IsHighlighted())
            m_options[i]->OnMouse(MOUSE_LEFT, nullptr);
}

void CSayDialog::Choose(std::uint16_t phrase) {
    // Moving on deletes the balloons: it waits until the input that asked
    // for it is done.
    PostMessage(this, kSayChooseMessage, WPARAM(phrase), 0, 0);
}

bool CSayDialog::IsSpeechPlaying() const {
    // The channel may have ended and been given to another sound. Comparing the sound it holds
    // keeps StopSpeech from cutting off someone else's.
    CSoundSystem* system = GetSoundSystem();
    return m_sound && system && m_channel >= 0 && m_channel < system->GetChannelCount() &&
           system->GetChannel(m_channel).sound == m_sound;
}

void CSayDialog::StopSpeech() {
    if (IsSpeechPlaying())
        GetSoundSystem()->StopSoundChannel(m_channel);
    // Released even when the speech has ended by itself, as the balloon holds the sound until
    // then. Calling this again is harmless, since the pointer is cleared.
    if (m_sound)
        ReleaseSound(m_sound);
    m_sound = nullptr;
    m_channel = -1;
}

// Brings the buttons of the living balloons in line with the switch. Turning speech off stops what
// is playing; turning it on starts nothing until a press.
void CSayDialog::ShowSpeechFlag() {
    const bool on = IsSpeechOn();
    for (CSayDialog* balloon : State().balloons) {
        if (balloon->m_speakerButton)
            balloon->m_speakerButton->SetRow(on ? 0 : 1, TRUE);
        if (!on)
            balloon->StopSpeech();
    }
}

// ---- The view services ----

void CGameViewServices::ShowSayBalloon(TSayBalloon& balloon) {
    ShowSayBalloonWindow(balloon);
}

void CGameViewServices::RemoveSayBalloon(TSayBalloon& balloon) {
    RemoveSayBalloonWindow(balloon);
}

void CGameViewServices::PlaceSayBalloons(CItemList& balloons) {
    ::PlaceSayBalloons(balloons);
}
