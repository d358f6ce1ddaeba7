// Speech balloons: the placement into the six places, and a conversation of
// the real session shown through the interface's view services, answered by
// clicks on the memory terminal.
#include "engine/core/ByteOrder.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/session/Conversation.h"
#include "game/ui/ingame/InGameInterface.h"
#include "game/ui/ingame/SpeechBalloons.h"
#include "tests/game/session/CommandTestSupport.h"
#include "tests/support/FakeToolkit.h"
#include "tests/support/TestDesktop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 340;
constexpr int kHeight = 124;

TBalloonLayoutItem NewBalloon(TShortRect speaker = {1, 1, 0, 0}) {
    TBalloonLayoutItem item;
    item.speaker = speaker;
    item.width = kWidth;
    item.height = kHeight;
    return item;
}

TEST(BalloonPlacement, PlacesByStateDistanceAndOverlap) {
    std::uint8_t states[kBalloonPlaces] = {};
    // Without a speaker: the first free place.
    EXPECT_EQ(FindBalloonPlace(states, kPlaceFree, TShortRect{1, 1, 0, 0}, kWidth, kHeight), 0);
    // A speaker in the upper left: the nearest place that does not cover it
    // (place 0 would).
    const TShortRect upperLeft = {80, 100, 111, 131};
    EXPECT_EQ(FindBalloonPlace(states, kPlaceFree, upperLeft, kWidth, kHeight), 1);
    // A speaker at (500, 200) is covered by places 3 and 4: place 5 is the
    // nearest that leaves it in view.
    const TShortRect right = {500, 200, 531, 231};
    EXPECT_EQ(FindBalloonPlace(states, kPlaceFree, right, kWidth, kHeight), 5);
    // Every place covers a huge speaker: the first in the wanted state.
    states[0] = kPlaceTaken;
    EXPECT_EQ(FindBalloonPlace(states, kPlaceFree, TShortRect{0, 0, 1000, 700}, kWidth, kHeight), 1);
    // No place in the wanted state.
    EXPECT_EQ(FindBalloonPlace(states, kPlaceShared, upperLeft, kWidth, kHeight), kNoBalloonPlace);
}

TEST(BalloonPlacement, SevenBalloonsShareAPlaceAndBalloonsOnScreenKeepTheirs) {
    std::uint8_t states[kBalloonPlaces] = {};
    std::vector<TBalloonLayoutItem> items(7, NewBalloon());
    LayoutBalloons(items, states);
    const std::uint8_t expected[7] = {0, 1, 2, 3, 4, 5, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(items[std::size_t(i)].place, expected[i]) << i;
        EXPECT_TRUE(items[std::size_t(i)].hasRect);
    }
    EXPECT_EQ(items[6].rect.left, 70);
    EXPECT_EQ(items[6].rect.top, 90);
    EXPECT_EQ(states[0], kPlaceShared);
    for (int p = 1; p < kBalloonPlaces; ++p)
        EXPECT_EQ(states[p], kPlaceTaken) << p;

    // A balloon on screen in place 4 keeps it; one dragged off the places
    // stays where it is; a new one for a speaker next to place 4 does not
    // take it but the nearest free place.
    std::vector<TBalloonLayoutItem> next(3, NewBalloon());
    next[0].hasRect = true;
    next[0].rect = {450, 240, 450 + kWidth - 1, 240 + kHeight - 1};
    next[1].hasRect = true;
    next[1].rect = {5, 5, 5 + kWidth - 1, 5 + kHeight - 1};
    next[2].speaker = {600, 300, 631, 331};
    LayoutBalloons(next, states);
    EXPECT_EQ(next[0].place, 4);
    EXPECT_EQ(next[0].rect.left, 446); // snapped to the place's corner
    EXPECT_EQ(next[1].place, kNoBalloonPlace);
    EXPECT_EQ(next[1].rect.left, 5);
    EXPECT_NE(next[2].place, 4);
    EXPECT_EQ(next[2].place, 5);
    EXPECT_EQ(states[4], kPlaceTaken);
    EXPECT_EQ(states[5], kPlaceTaken);
}

// A conversation record: "Talk" with the phrases given.
struct TTestPhrase {
    std::uint16_t speaker;
    std::uint8_t start;
    const char* shortText;
    const char* text;
    std::vector<std::uint16_t> followUps;
};

std::vector<std::uint8_t> ConversationRecord(const std::vector<TTestPhrase>& phrases) {
    std::vector<std::uint8_t> out;
    auto text = [&out](const char* s) { out.insert(out.end(), s, s + std::strlen(s) + 1); };
    auto u16 = [&out](std::uint16_t v) {
        out.push_back(std::uint8_t(v & 0xFF));
        out.push_back(std::uint8_t(v >> 8));
    };
    text("Talk");
    u16(std::uint16_t(phrases.size()));
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        const TTestPhrase& p = phrases[i];
        u16(std::uint16_t(i + 1));
        u16(p.speaker);
        out.push_back(p.start);
        text(p.shortText);
        text("");
        text("");
        text("");
        text("");
        text(p.text);
        u16(std::uint16_t(p.followUps.size()));
        for (std::uint16_t f : p.followUps)
            u16(f);
    }
    return out;
}

class SpeechBalloonsTest : public cmdtest::CCommandWorldTest {
protected:
    void SetUp() override {
        CCommandWorldTest::SetUp();
        screen = std::make_unique<CTestDesktop>(1024, 768, PIXEL_KIND_565);
        toolkit.desktop = screen->Desktop();
        toolkitSession.screen = screen->Desktop();
        SetViewServices(&m_balloonView);
    }
    void TearDown() override {
        conversation.reset();
        SetViewServices(&view);
        screen.reset();
        CCommandWorldTest::TearDown();
    }
    std::vector<CSayDialog*> Balloons() const {
        std::vector<CSayDialog*> out;
        for (CItemList::TNode* n = conversation->GetBalloons().GetHeadNode(); n; n = n->next)
            out.push_back(static_cast<CSayDialog*>(static_cast<TSayBalloon*>(n->item)->window));
        return out;
    }
    void ClickAt(int x, int y) {
        screen->Click(x, y);
        screen->Pump();
        screen->Pump();
    }

    CGameViewServices m_balloonView;
    CFakeToolkitInterface toolkit;
    CFakeToolkitWeather weather;
    CFakeToolkitSession toolkitSession;
    std::unique_ptr<CTestDesktop> screen;
    std::unique_ptr<Conversation> conversation;
};

TEST_F(SpeechBalloonsTest, AConversationShowsItsBalloonsAndClicksAnswerIt) {
    // Phrase 1 (speaker 7) starts and leads to a choice between 2 and 3
    // (speaker 9); 3 leads to 4 (speaker 7), which ends the talk.
    const std::vector<std::uint8_t> record = ConversationRecord({
        {7, 1, "", "Who goes there?", {2, 3}},
        {9, 0, "A friend", "A friend.", {}},
        {9, 0, "Nobody", "Nobody at all.", {4}},
        {7, 0, "", "Then pass, nobody.", {}},
    });
    conversation = std::make_unique<Conversation>();
    ASSERT_TRUE(conversation->ReadRecord(record.data(), record.size(), nullptr));
    conversation->Start();

    std::vector<CSayDialog*> balloons = Balloons();
    ASSERT_EQ(balloons.size(), 1u);
    CSayDialog* first = balloons[0];
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->HasStyle(WS_VISIBLE));
    EXPECT_EQ(first->GetPlace(), 0); // no speaker on screen: the first place
    EXPECT_EQ(first->Rect().left, 70);
    EXPECT_EQ(first->Rect().top, 90);
    EXPECT_STREQ(first->GetShownText(), "Who goes there?");
    EXPECT_EQ(GetBalloonPlaceStates()[0], kPlaceTaken);

    // A click on the balloon moves the conversation on: one balloon of
    // speaker 9 with two answers under it.
    ClickAt(first->Rect().left + 40, first->Rect().top + 60);
    balloons = Balloons();
    ASSERT_EQ(balloons.size(), 1u);
    CSayDialog* choice = balloons[0];
    ASSERT_EQ(choice->GetOptionCount(), 2);
    CSayPanel* nobody = choice->GetOption(1);
    ASSERT_NE(nobody, nullptr);
    EXPECT_TRUE(nobody->HasStyle(WS_VISIBLE));
    EXPECT_GT(nobody->Rect().top, choice->Rect().bottom);
    // The balloon of answers says the line of the first answer, then of the
    // answer under the pointer.
    EXPECT_STREQ(choice->GetShownText(), "A friend.");
    screen->MouseMove((nobody->Rect().left + nobody->Rect().right) / 2,
                      (nobody->Rect().top + nobody->Rect().bottom) / 2);
    screen->Pump();
    EXPECT_TRUE(nobody->IsHighlighted());
    EXPECT_STREQ(choice->GetShownText(), "Nobody at all.");

    // Choosing "Nobody" gives phrase 4; its click ends the conversation and
    // every balloon goes.
    ClickAt((nobody->Rect().left + nobody->Rect().right) / 2,
            (nobody->Rect().top + nobody->Rect().bottom) / 2);
    balloons = Balloons();
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_STREQ(balloons[0]->GetShownText(), "Then pass, nobody.");
    ClickAt(balloons[0]->Rect().left + 40, balloons[0]->Rect().top + 60);
    EXPECT_TRUE(Balloons().empty());
    for (int p = 0; p < kBalloonPlaces; ++p)
        EXPECT_EQ(GetBalloonPlaceStates()[p], kPlaceFree) << p;
}

TEST_F(SpeechBalloonsTest, BalloonsAreDraggedWithTheRightButtonAndTheSpeakerButtonTogglesSpeech) {
    const std::vector<std::uint8_t> record = ConversationRecord({
        {7, 1, "", "One.", {}},
        {8, 1, "", "Two.", {}},
    });
    conversation = std::make_unique<Conversation>();
    ASSERT_TRUE(conversation->ReadRecord(record.data(), record.size(), nullptr));
    conversation->Start();
    std::vector<CSayDialog*> balloons = Balloons();
    ASSERT_EQ(balloons.size(), 2u);
    EXPECT_EQ(balloons[0]->GetPlace(), 0);
    EXPECT_EQ(balloons[1]->GetPlace(), 1);

    CSayDialog* dragged = balloons[1];
    const int x = dragged->Rect().left + 40, y = dragged->Rect().top + 60;
    screen->MouseMove(x, y);
    screen->RightDown(x, y);
    screen->Pump();
    EXPECT_TRUE(dragged->IsDragging());
    screen->MouseMove(x + 200, y + 20);
    screen->RightUp(x + 200, y + 20);
    screen->Pump();
    EXPECT_FALSE(dragged->IsDragging());
    EXPECT_EQ(dragged->Rect().left, 70 + 200);
    EXPECT_EQ(dragged->GetBalloon().rect.left, 70 + 200);

    // Speech is shared by all balloons.
    ASSERT_TRUE(IsSpeechOn());
    CStateButton* speaker = balloons[0]->GetSpeakerButton();
    ClickAt((speaker->Rect().left + speaker->Rect().right) / 2,
            (speaker->Rect().top + speaker->Rect().bottom) / 2);
    EXPECT_FALSE(IsSpeechOn());
    EXPECT_EQ(balloons[1]->GetSpeakerButton()->GetRow(), 1);
    SetSpeechOn(true);
    EXPECT_EQ(balloons[1]->GetSpeakerButton()->GetRow(), 0);
}

} // namespace
