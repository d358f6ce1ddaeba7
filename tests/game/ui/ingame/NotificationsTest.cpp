// Notifications of the local player's events with their merge rules, texts
// and sounds, browsing them, the chat log, and the taunts of DATA\taunts.ini
// with their bounded fields.
#include "game/ui/ingame/Notifications.h"

#include "engine/files/HashIni.h"
#include "game/session/PlayerSetup.h"
#include "gamedata/defs/ClassNames.h"
#include "tests/engine/sound/SoundTestFiles.h"
#include "tests/game/ui/sound/SoundTestFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class NotificationsTest : public CSoundWorldTest {
protected:
    void SetUp() override {
        CSoundWorldTest::SetUp();
        session.settings.gameRunning = 1;
        ResetNotifications();
        ResetChatLog();
    }
    void TearDown() override {
        ResetNotifications();
        ResetChatLog();
        FreeTaunts();
        InitPlayerSetupTable();
        CSoundWorldTest::TearDown();
    }
    void At(std::uint32_t ms) { session.SetGameTime(ms); }
    std::vector<std::uint16_t> Kinds() const {
        std::vector<std::uint16_t> kinds;
        for (int i = 0; i < GetNotifyLog().count; ++i)
            kinds.push_back(GetNotifyLog().records[i].kind);
        return kinds;
    }
};

TEST_F(NotificationsTest, AttacksNearbyAreMergedAndShownAgainAfterAQuietSpell) {
    CWVisualObject* a = Create(1, 10, 10, 1);
    CWVisualObject* b = Create(1, 20, 10, 1);
    CWVisualObject* far = Create(1, 50, 10, 1);
    ASSERT_TRUE(a && b && far);
    At(1000);
    NotifyEvent(kNotifyAttack, 10, 10, a->GetHandle());
    At(5000);
    NotifyEvent(kNotifyAttack, 20, 10, b->GetHandle()); // 10 cells away, 4 s later
    ASSERT_EQ(GetNotifyLog().count, 1);
    EXPECT_EQ(view.notices.size(), 1u);
    EXPECT_EQ(GetNotifyLog().records[0].handle, b->GetHandle());
    EXPECT_EQ(GetNotifyLog().records[0].x, 20);
    NotifyEvent(kNotifyBuilt, 30, 30, 0);
    // 20 s later: shown again, and the record moves back to the front.
    At(25000);
    NotifyEvent(kNotifyAttack, 12, 10, a->GetHandle());
    EXPECT_EQ(Kinds(), (std::vector<std::uint16_t>{kNotifyAttack, kNotifyBuilt}));
    EXPECT_EQ(view.notices.size(), 3u);
    EXPECT_EQ(view.notices.back().timeMs, 5000);
    EXPECT_EQ(view.notices.back().text, std::string(a->GetDisplayName()) + " is under attack!");
    // Far from it, a record of its own.
    NotifyEvent(kNotifyAttack, 50, 10, far->GetHandle());
    EXPECT_EQ(GetNotifyLog().count, 3);
    // Attacks in one place that never pause for 15 s are announced once.
    ResetNotifications();
    view.notices.clear();
    for (std::uint32_t t = 100000; t <= 200000; t += 10000) {
        At(t);
        NotifyEvent(kNotifyAttack, 10, 10, a->GetHandle());
    }
    EXPECT_EQ(view.notices.size(), 1u);
    EXPECT_EQ(GetNotifyLog().records[0].time, 200000u);
    // Without a running game nothing is noted.
    session.settings.gameRunning = 0;
    NotifyEvent(kNotifyBuilt, 5, 5, 0);
    EXPECT_EQ(GetNotifyLog().count, 1);
}

TEST_F(NotificationsTest, ProducedUnitsMergeByClassKingdomAndPlace) {
    struct TCase {
        const char* name;
        std::int16_t step;
        std::uint8_t secondKingdom;
        int records, notices;
    };
    const TCase cases[] = {
        {"same class 30 cells apart", 30, 1, 3, 3},
        {"same class 5 cells apart", 5, 1, 1, 3},
        {"another kingdom 5 cells apart", 5, 2, 2, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetNotifications();
        view.notices.clear();
        for (int i = 0; i < 3; ++i) {
            const std::int16_t x = static_cast<std::int16_t>(2 + c.step * i);
            CWVisualObject* unit = Create(1, x, 2, i == 1 ? c.secondKingdom : 1);
            ASSERT_NE(unit, nullptr);
            NotifyEvent(kNotifyProduced, x, 2, unit->GetHandle());
        }
        EXPECT_EQ(GetNotifyLog().count, c.records);
        EXPECT_EQ(view.notices.size(), std::size_t(c.notices));
    }
}

TEST_F(NotificationsTest, TheLogKeepsTenAndBrowsingFollowsTheModes) {
    CWVisualObject* peon = Create(1, 7, 8, 1);
    ASSERT_NE(peon, nullptr);
    for (int i = 0; i < 11; ++i)
        NotifyEvent(kNotifyBuilt, static_cast<std::int16_t>(i), 0, 0);
    EXPECT_EQ(GetNotifyLog().count, kNotifyLogSize);
    EXPECT_EQ(GetNotifyLog().records[0].x, 10);
    EXPECT_EQ(GetNotifyLog().records[9].x, 1); // the first one dropped

    // A log, newest first: built, attack, upgraded, attack, produced.
    ResetNotifications();
    NotifyEvent(kNotifyProduced, 40, 0, 0);
    NotifyEvent(kNotifyAttack, 60, 60, 0);
    NotifyEvent(kNotifyUpgraded, 20, 0, 0);
    NotifyEvent(kNotifyAttack, 7, 8, peon->GetHandle());
    NotifyEvent(kNotifyBuilt, 0, 0, 0);
    ASSERT_EQ(Kinds(), (std::vector<std::uint16_t>{2, 1, 5, 1, 3}));
    struct TStep {
        int mode;
        int cursor;
    };
    const TStep steps[] = {
        {1, 0},                                 // no cursor yet: the newest
        {1, 1}, {1, 2}, {2, 1}, {2, 0}, {2, 4}, // one newer wraps to the oldest
        {1, 0},                                 // one older wraps to the newest
        {3, 1},                                 // the newest attack
        {4, 3}, {4, 1}, {5, 3}, {5, 1}, {0, 0},
    };
    for (const TStep& step : steps) {
        BrowseNotifications(step.mode);
        EXPECT_EQ(GetNotifyLog().cursor, step.cursor) << "mode " << step.mode;
    }
    // Browsing takes the view to the cell and selects a living object.
    BrowseNotifications(3);
    ASSERT_FALSE(view.scrolls.empty());
    EXPECT_EQ(view.scrolls.back().x, 7 * 32);
    EXPECT_EQ(view.scrolls.back().y, 8 * 32);
    ASSERT_EQ(view.selected.size(), 1u);
    EXPECT_EQ(view.selected[0], peon);
    // A new record moves the cursor back with the record it stands on.
    NotifyEvent(kNotifyBuilt, 1, 1, 0);
    EXPECT_EQ(GetNotifyLog().cursor, 2);
    // With one attack only, stepping to the next attack stays where it is.
    ResetNotifications();
    NotifyEvent(kNotifyAttack, 3, 3, 0);
    NotifyEvent(kNotifyBuilt, 0, 0, 0);
    BrowseNotifications(3); // without a cursor: as mode 0, the newest
    EXPECT_EQ(GetNotifyLog().cursor, 0);
    BrowseNotifications(3);
    EXPECT_EQ(GetNotifyLog().cursor, 1);
    const std::size_t scrolls = view.scrolls.size();
    BrowseNotifications(4);
    EXPECT_EQ(view.scrolls.size(), scrolls);
    ResetNotifications();
    BrowseNotifications(0); // an empty log: nothing
    EXPECT_EQ(view.scrolls.size(), scrolls);
}

TEST_F(NotificationsTest, TextsNameTheObjectOrItsClass) {
    CWVisualObject* own = Create(1, 5, 5, 1);
    CWVisualObject* taken = Create(1, 6, 5, 2);
    ASSERT_TRUE(own && taken);
    tagNotifyRecord r;
    r.kind = kNotifyAttack;
    r.handle = own->GetHandle();
    r.classId = static_cast<std::int16_t>(own->GetClassId());
    EXPECT_EQ(BuildNotifyText(r), std::string(own->GetDisplayName()) + " is under attack!");
    r.handle = taken->GetHandle();
    EXPECT_EQ(BuildNotifyText(r), std::string(taken->GetDisplayName()) + " has been captured!");
    // Gone: named by its class; living things are killed, others destroyed.
    r.handle = 0;
    const std::string gone = BuildNotifyText(r);
    EXPECT_TRUE(gone.ends_with(" has been killed.") || gone.ends_with(" has been destroyed.")) << gone;
    EXPECT_GT(gone.find(' '), 0u);
    r.kind = kNotifyProduced;
    r.handle = own->GetHandle();
    EXPECT_EQ(BuildNotifyText(r), std::string(own->GetDisplayName()) + " is ready.");
    r.kind = kNotifyBuilt;
    EXPECT_EQ(BuildNotifyText(r), std::string(own->GetDisplayName()) + " is finished.");
    // A research a building finished is named by what was learned, not by
    // the building: a technology is discovered, an improvement improved.
    struct TLearned {
        std::uint16_t kind;
        const char* research;
        const char* text;
    };
    const TLearned learned[] = {
        {kNotifyDiscovered, "te_architecture", "Architecture has been discovered."},
        {kNotifyUpgraded, "up_blades", "Sharper blades has been improved."},
    };
    for (const TLearned& l : learned) {
        const std::uint16_t research = GetClass(l.research);
        ASSERT_NE(research, 0) << l.research;
        NotifyEvent(l.kind, 5, 5, own->GetHandle(), research);
        EXPECT_EQ(GetNotifyLog().records[0].classId, research);
        EXPECT_EQ(GetNotifyLog().records[0].handle, own->GetHandle());
        ASSERT_FALSE(view.notices.empty());
        EXPECT_EQ(view.notices.back().text, l.text);
    }
    // Without a subject, an improved object keeps its own name.
    NotifyEvent(kNotifyUpgraded, 5, 5, own->GetHandle());
    EXPECT_EQ(view.notices.back().text, std::string(own->GetDisplayName()) + " has been improved.");
    // A long name is cut to the text's bound.
    own->SetDisplayName(std::string(300, 'n').c_str());
    r.kind = kNotifyAttack;
    EXPECT_LE(BuildNotifyText(r).size(), kNotifyTextSize - 1);
}

TEST_F(NotificationsTest, NotificationsPlayTheirSoundOwnedByTheObject) {
    CSoundSystem& s = StartSound();
    CWVisualObject* peon = Create(1, 10, 10, 1);
    ASSERT_NE(peon, nullptr);
    NotifyEvent(kNotifyAttack, 10, 10, peon->GetHandle());
    const TSoundChannelRecord& unit = s.GetChannel(2);
    ASSERT_NE(unit.sound, nullptr);
    EXPECT_STREQ(unit.sound->GetName(), "sound\\notify\\attack.wav");
    EXPECT_EQ(unit.owner, peon->GetHandle());
    EXPECT_TRUE(peon->GetFlags() & kOwnSoundPlaying);
    NotifyEvent(kNotifyBuilt, 10, 10, 0);
    ASSERT_NE(s.GetChannel(3).sound, nullptr);
    EXPECT_STREQ(s.GetChannel(3).sound->GetName(), "sound\\notify\\bldgdone.wav");
    // A chat line plays its own sound on an object channel at full volume.
    std::strcpy(GetPlayerSetupTable().players[2].name, "Ada");
    AddChatLog("hello", 2);
    ASSERT_NE(s.GetChannel(1).sound, nullptr);
    EXPECT_STREQ(s.GetChannel(1).sound->GetName(), "sound\\notify\\chat.wav");
    EXPECT_EQ(s.GetChannel(1).volume, 0);
}

TEST_F(NotificationsTest, TheChatLogKeepsLinesWithTheirSenderAndPlace) {
    std::strcpy(GetPlayerSetupTable().players[3].name, "Ada");
    struct TCase {
        std::string message;
        std::string line;
        std::int16_t x, y;
    };
    const TCase cases[] = {
        {"good game", "Ada: good game", -1, -1},
        // A taunt loses its number: two blanks after the colon.
        {"/12 word", "Ada:  word", -1, -1},
        {"/7", "Ada: ", -1, -1},
        // A location: two words, each halved and cut to 14 bits (the
        // sender sets their lowest and highest bits, so no byte is 0).
        {"\x01\x15\x80\x29\x80here", "Ada: here", 10, 20},
    };
    for (const TCase& c : cases) {
        AddChatLog(c.message.c_str(), 3);
        const tagChatLogRecord& r = GetChatLog().records[0];
        EXPECT_EQ(std::string(r.text), c.line);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.player, 3);
    }
    const int before = GetChatLog().count;
    AddChatLog("", 3);
    AddChatLog("\x01\x02", 3); // a location header cut short
    EXPECT_EQ(GetChatLog().count, before);
    // A line longer than a record is cut; the log keeps ten.
    const std::string longLine(1000, 'x');
    for (int i = 0; i < 12; ++i)
        AddChatLog(longLine.c_str(), 3);
    EXPECT_EQ(GetChatLog().count, kChatLogSize);
    EXPECT_EQ(std::strlen(GetChatLog().records[0].text), 255u);
    // Browsing: the newest, then older, and a located line takes the view.
    ResetChatLog();
    AddChatLog("\x01\x15\x80\x29\x80look", 3);
    AddChatLog("newest", 3);
    BrowseChat(2); // no cursor yet: the newest
    EXPECT_EQ(GetChatLog().cursor, 0);
    EXPECT_EQ(view.notices.back().text, "Ada: newest");
    const std::size_t scrolls = view.scrolls.size();
    BrowseChat(1);
    EXPECT_EQ(GetChatLog().cursor, 1);
    ASSERT_EQ(view.scrolls.size(), scrolls + 1);
    EXPECT_EQ(view.scrolls.back().x, 10 * 32);
    EXPECT_EQ(view.scrolls.back().y, 20 * 32);
    BrowseChat(1);
    EXPECT_EQ(GetChatLog().cursor, 0);
    BrowseChat(2);
    EXPECT_EQ(GetChatLog().cursor, 1);
}

TEST_F(NotificationsTest, TauntsAreSplitIntoSoundAndTextWithinTheirBounds) {
    const std::string longText(400, 't');
    const std::string text = "[taunts]\n"
                             "1 = taunt1.wav/Your walls will fall.\n"
                             "2 = taunt2.wav\n"
                             "3 = Surrender now.\n"
                             "4 = a/b/c\n"
                             "5 = /only text\n"
                             "123456789 = averyveryveryveryverylongsoundfilename.wav/" +
                             longText +
                             "\n"
                             "[more]\nx = ignored\n";
    CHashIni ini;
    CBytesFile file(std::vector<std::uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(ini.Load(&file), nullptr);
    LoadTauntsFrom(ini);
    ASSERT_EQ(g_wTauntDefCount, 6);
    struct TExpect {
        const char* name;
        const char* sound;
        std::string text;
    };
    const TExpect expected[] = {
        {"/1", "taunt1.wav", "Your walls will fall."},
        {"/2", "taunt2.wav", ""},
        {"/3", "", "Surrender now."},
        {"/4", "a", "b/c"},
        {"/5", "", "only text"},
        {"/123456", "averyveryveryveryverylongsoundf", std::string(254, 't')},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(g_pTauntDef[i].name, expected[i].name);
        EXPECT_STREQ(g_pTauntDef[i].sound, expected[i].sound);
        EXPECT_EQ(std::string(g_pTauntDef[i].text), expected[i].text);
    }
    EXPECT_EQ(FindTaunt("/3"), &g_pTauntDef[2]);
    EXPECT_EQ(FindTaunt("/7"), nullptr);
    EXPECT_EQ(FindTaunt("/1234567890"), nullptr);
    EXPECT_EQ(FindTaunt(nullptr), nullptr);
    // The starter's file: ten taunts, each with a sound of the content.
    EXPECT_EQ(LoadTaunts(), 0u);
    ASSERT_EQ(g_wTauntDefCount, 10);
    StartSound();
    for (std::uint16_t i = 0; i < g_wTauntDefCount; ++i) {
        const std::string path = std::string("SOUND\\Taunts\\") + g_pTauntDef[i].sound;
        CQuorSound* sound = LoadSound(path.c_str());
        EXPECT_NE(sound, nullptr) << path;
        ReleaseSound(sound);
        EXPECT_NE(g_pTauntDef[i].text[0], 0);
    }
}

} // namespace
