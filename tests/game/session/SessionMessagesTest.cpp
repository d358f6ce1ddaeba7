// The session messages of a running game: what each kind sends, what its
// arrival does, the pieces of the two long messages, and the refusal of
// messages that do not hold together.
#include "game/session/SessionMessages.h"

#include "tests/game/session/CommandTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace cmdtest;
using Bytes = std::vector<std::uint8_t>;

// Gives each test a three-player world and plays both ends of the wire. What the local machine
// sends is read back as raw bytes from lockstep->Messages(slot), and what others send is built by
// hand and passed through Arrive. Slots count from 0 and the local player is slot 0, while
// kingdoms and the players seen by the pause and wait-text messages' receivers are often slot + 1,
// so slot 1 speaks for kingdom 2.
class SessionMessages : public CCommandWorldTest {
protected:
    // Slots 0 to 2, so the present mask starts as 0x7; the mask checks below depend on this count.
    WORD Players() const override { return 3; }

    // A message as another machine sends it (destination: everybody).
    static Bytes Message(BYTE kind, const Bytes& data) {
        // The six-byte header is size, destination and kind, each two bytes, low byte first. The
        // size stays 0 until the data is appended, because it counts the header too: a two-byte
        // payload gives 8.
        Bytes m = {0, 0, 0xFF, 0xFF, kind, 0};
        m.insert(m.end(), data.begin(), data.end());
        StoreLE16(m.data(), static_cast<WORD>(m.size()));
        return m;
    }
    // The terminating zero is part of the payload and counts in the message size; text without it
    // is refused.
    static Bytes Text(const std::string& text) {
        Bytes b(text.begin(), text.end());
        b.push_back(0);
        return b;
    }
    static Bytes U16(WORD v) { return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)}; }
    // Low word first, so 9 becomes 9, 0, 0, 0.
    static Bytes U32(DWORD v) { return Join({U16(static_cast<WORD>(v)), U16(static_cast<WORD>(v >> 16))}); }
    static Bytes Join(std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    // The sender is a zero-based slot given beside the bytes, as the handler compares it with the
    // player or kingdom the message names. The result tells whether the message was accepted.
    bool Arrive(WORD sender, const Bytes& m) {
        return HandleSessionMessage(*lockstep, sender, m.data(), static_cast<WORD>(m.size()));
    }
};

TEST_F(SessionMessages, PauseAndResume) {
    ASSERT_TRUE(SendPauseMessage(*lockstep, 7));
    const auto sent = lockstep->Messages(1);
    ASSERT_EQ(sent.size(), 1u);
    // Twelve bytes: the header with size 12, destination 0xFFFE and kind 11, then the reasons as
    // four bytes and the local slot 0 as two.
    EXPECT_EQ(sent[0], (Bytes{12, 0, 0xFE, 0xFF, 11, 0, 7, 0, 0, 0, 0, 0}));

    ASSERT_TRUE(Arrive(1, Message(kSessionMessagePause, Join({{7, 0, 0, 0}, U16(1)}))));
    ASSERT_EQ(flow.pauses.size(), 1u);
    // The arriving reasons 7 gain bit 8 and become 15. The slot 1 in the message is reported as
    // player 2.
    EXPECT_EQ(flow.pauses[0].reasons, 7u | 8u); // not told again
    EXPECT_EQ(flow.pauses[0].player, 2);

    ASSERT_TRUE(Arrive(2, Message(kSessionMessageResume, {})));
    EXPECT_EQ(flow.stateFlags, kGameStateResumedByOther);
    EXPECT_EQ(flow.resumes, 1);
}

TEST_F(SessionMessages, ChatReachesTheRecipients) {
    ASSERT_TRUE(SendChatMessage(*lockstep, 1, 0x6, "hi"));
    // Kingdom 1, recipient mask 0x6, then "hi" with its zero: 6 + 2 + 2 + 3 = 13 bytes.
    EXPECT_EQ(lockstep->Messages(1).at(0), (Bytes{13, 0, 0xFE, 0xFF, 13, 0, 1, 0, 6, 0, 'h', 'i', 0}));

    // Mask 0x2 includes the local player and mask 0x8 does not. Both messages are accepted, but
    // only the first is shown: a chat for somebody else is no error.
    ASSERT_TRUE(Arrive(1, Message(kSessionMessageChat, Join({U16(2), U16(0x2), Text("hello")}))));
    ASSERT_TRUE(Arrive(2, Message(kSessionMessageChat, Join({U16(3), U16(0x8), Text("not for you")}))));
    EXPECT_EQ(ui.chat, std::vector<std::string>{"2:hello"});

    // A location head: cell (10, 20) sent as cell x 2 with bits 0 and 15.
    const WORD x = (10 * 2) | 0x8001, y = (20 * 2) | 0x8001;
    // The byte 1 before the text announces a location. Here x is 20 | 0x8001 = 0x8015; dropping
    // bits 0 and 15 leaves 20, and half of that is cell 10. The two set bits also keep both bytes
    // of a coordinate from being zero, which would read as the end of the text.
    ASSERT_TRUE(
        Arrive(1, Message(kSessionMessageChat, Join({U16(2), U16(0x2), {1}, U16(x), U16(y), Text("here")}))));
    ASSERT_EQ(ui.minimapMarkers.size(), 1u);
    EXPECT_EQ(ui.minimapMarkers[0].x, 10);
    EXPECT_EQ(ui.minimapMarkers[0].y, 20);
    EXPECT_EQ(ui.minimapMarkers[0].kingdom, 2);
}

// A goodbye marks its sender as leaving (it goes where its datagrams end) and
// ends a pause of its own; a disconnect message removes its mask at once.
TEST_F(SessionMessages, PlayerMessagesMarkOrRemovePlayers) {
    // Slot 2 says goodbye, so leaving bit 0x4 is set while the present mask stays 0x7. Its pause
    // ends under player number 3.
    ASSERT_TRUE(Arrive(2, Message(kSessionMessageQuit, Join({U16(2), U32(9)}))));
    EXPECT_EQ(lockstep->GetPresentMask(), 0x7);
    EXPECT_EQ(lockstep->GetLeavingMask(), 0x4);
    EXPECT_EQ(flow.pausesEnded, std::vector<std::uint16_t>{3});
    // The goodbye of the old size is refused.
    EXPECT_FALSE(Arrive(1, Message(kSessionMessageQuit, U16(1))));
    EXPECT_EQ(lockstep->GetLeavingMask(), 0x4);
    ASSERT_TRUE(Arrive(1, Message(kSessionMessageDisconnect, U16(0x2))));
    // Mask 0x2 takes slot 1 out: 0x7 without 0x2 is 0x5. Slot 2 is still present although it is
    // leaving.
    EXPECT_EQ(lockstep->GetPresentMask(), 0x5);
}

// The goodbye goes out at once and a few times over (no answer will come).
TEST_F(SessionMessages, TheLocalPlayerLeavesAlone) {
    // Taken before leaving, so the expected tick in the goodbye does not depend on what
    // LeavePlayer does to the lockstep.
    const DWORD lastSent = lockstep->GetCurrentTick() + 1;
    LeavePlayer(*lockstep, 0);
    const auto sent = lockstep->Messages(1);
    ASSERT_GT(sent.size(), 1u);
    for (const Bytes& message : sent)
        EXPECT_EQ(message, Join({Bytes{12, 0, 0xFE, 0xFF, 17, 0, 0, 0}, U32(lastSent)}));
    // Only the local slot remains: the others are dropped here at once, without any message from
    // them.
    EXPECT_EQ(lockstep->GetPresentMask(), 0x1);
}

TEST_F(SessionMessages, WaitTextsAreKeptPerPlayer) {
    // The message carries player number 2 for slot 1, but the text is read back by slot.
    ASSERT_TRUE(Arrive(1, Message(kSessionMessageWaitText, Join({U16(2), Text("loading")}))));
    EXPECT_STREQ(GetWaitScreenText(1), "loading");
    EXPECT_EQ(ui.waitRefreshes, 1);
    // A text that is too long is accepted and cut to kWaitTextSize - 1 characters, leaving room
    // for the terminating zero.
    ASSERT_TRUE(Arrive(2, Message(kSessionMessageWaitText, Join({U16(3), Text(std::string(300, 'w'))}))));
    EXPECT_EQ(std::string(GetWaitScreenText(2)), std::string(kWaitTextSize - 1, 'w'));

    ASSERT_TRUE(SendWaitScreenMessage(*lockstep, "ready"));
    EXPECT_EQ(lockstep->Messages(1).at(0),
              (Bytes{14, 0, 0xFE, 0xFF, 18, 0, 1, 0, 'r', 'e', 'a', 'd', 'y', 0}));
}

TEST_F(SessionMessages, TheStateTransferTravelsInPiecesAndEndsWithAnEmptyOne) {
    // The request names slot 0 as the one to answer, and 0x55 is a value that must come back at
    // the start of the data.
    ASSERT_TRUE(Arrive(1, Message(kSessionMessageStateRequest, Join({U16(0), U16(0x55)}))));
    const auto pieces = lockstep->Messages(1);
    ASSERT_GT(pieces.size(), 2u);
    Bytes data;
    for (const Bytes& piece : pieces) {
        EXPECT_LE(piece.size(), kMaxSessionMessageSize);
        EXPECT_EQ(piece[4], kSessionMessageStateTransfer);
        // The destination is a mask of slots here, so 0x2 means slot 1 alone. The word at offset 6
        // repeats the asker as a slot number, and the word at offset 8 holds the piece length.
        EXPECT_EQ(LoadLE16(piece.data() + 2), 0x2); // to the player that asked
        EXPECT_EQ(LoadLE16(piece.data() + 6), 1);
        // The payload starts after the six-byte header and the two words for slot and length;
        // joined in order, the pieces give the whole transfer.
        data.insert(data.end(), piece.begin() + 10, piece.end());
    }
    EXPECT_EQ(LoadLE16(pieces.back().data() + 8), 0); // the empty end
    // The leading 2 bytes are the echoed request value. A change to the contents of the transfer
    // must change this sum as well.
    ASSERT_EQ(data.size(), 2u + kPlayerSetupTableSize + kKingdomCount * kKingdomRecordSize + 144 * 4);
    EXPECT_EQ(LoadLE16(data.data()), 0x55);

    // On the asking machine (here: addressed to the local slot 0 instead).
    for (Bytes piece : pieces) {
        // Each piece is a copy because its slot word is rewritten from 1 to 0; the size is
        // unchanged, so the header still agrees.
        StoreLE16(piece.data() + 6, 0);
        ASSERT_TRUE(Arrive(2, piece));
    }
    EXPECT_TRUE(IsStateTransferComplete());
    EXPECT_EQ(GetStateTransfer(), data);
}

TEST_F(SessionMessages, AStateTransferHasALimit) {
    const Bytes piece(kStateTransferPieceSize, 0x5A);
    auto pieceMessage = [&](const Bytes& bytes) {
        return Message(kSessionMessageStateTransfer,
                       Join({U16(0), U16(static_cast<WORD>(bytes.size())), bytes}));
    };
    // Whole pieces only. After this many, one more full piece must pass kMaxStateTransferSize,
    // even when the limit is not a multiple of the piece size.
    const std::size_t fit = kMaxStateTransferSize / kStateTransferPieceSize;
    for (std::size_t i = 0; i < fit; ++i)
        ASSERT_TRUE(Arrive(1, pieceMessage(piece)));
    // A second sender does not mix into the open transfer.
    EXPECT_FALSE(Arrive(2, pieceMessage(piece)));
    // Passing the limit discards everything collected so far, not just the last piece.
    EXPECT_FALSE(Arrive(1, pieceMessage(piece)));
    EXPECT_TRUE(GetStateTransfer().empty());
    EXPECT_FALSE(IsStateTransferComplete());
    // The end of a transfer that was dropped is refused too.
    EXPECT_FALSE(Arrive(1, pieceMessage({})));
}

TEST_F(SessionMessages, ThePlayerSetupTableTravelsInPieces) {
    ASSERT_TRUE(Arrive(1, Message(kSessionMessageSetupRequest, {})));
    const auto pieces = lockstep->Messages(1);
    ASSERT_EQ(pieces.size(), 3u);
    for (const Bytes& piece : pieces) {
        EXPECT_LE(piece.size(), kMaxSessionMessageSize);
        EXPECT_EQ(piece[4], kSessionMessageSetupTable);
        EXPECT_EQ(LoadLE16(piece.data() + 8), kPlayerSetupTableSize);
    }
    // Out of order: refused.
    EXPECT_FALSE(Arrive(2, pieces[1]));
    // The refused piece leaves nothing behind that stops a fresh start: the same pieces are
    // accepted when they begin with the first.
    for (const Bytes& piece : pieces)
        ASSERT_TRUE(Arrive(2, piece));
    ASSERT_TRUE(IsSetupTableComplete());
    const Bytes& table = GetReceivedSetupTable();
    ASSERT_EQ(table.size(), kPlayerSetupTableSize);
    tagPlayerSetup record;
    // Record 2 is the third in the table, so it starts two whole records in. Reading its name
    // shows that the bytes were joined at the right places.
    ASSERT_TRUE(LoadPlayerSetup(table.data() + 2 * kPlayerSetupRecordSize, kPlayerSetupRecordSize, record));
    EXPECT_STREQ(record.name, "Bo");
}

// One refused message: the name becomes part of the test name, and the sender is a slot.
struct TBadMessage {
    const char* name;
    WORD sender;
    Bytes message;
};

// Fills in the true size over the first two bytes, so a row fails for its contents and not for its
// length field. Needs at least two bytes.
Bytes Raw(std::initializer_list<BYTE> bytes) {
    Bytes m(bytes);
    StoreLE16(m.data(), static_cast<WORD>(m.size()));
    return m;
}

// The first two rows bypass Raw to keep a wrong size: the second claims 9 bytes but has 8. Other
// rows break one field against sender slot 1, such as a pause naming slot 2 or a state piece that
// states 5 bytes and carries 2.
const TBadMessage kBadMessages[] = {
    {"Cut", 1, {6, 0}},
    {"SizeFieldDisagrees", 1, {9, 0, 0xFF, 0xFF, 12, 0, 0, 0}},
    {"PauseCut", 1, Raw({0, 0, 0xFF, 0xFF, 11, 0, 7, 0, 0, 0})},
    {"PauseOfAnotherPlayer", 1, Raw({0, 0, 0xFF, 0xFF, 11, 0, 7, 0, 0, 0, 2, 0})},
    {"ResumeWithData", 1, Raw({0, 0, 0xFF, 0xFF, 12, 0, 1})},
    {"ChatUnterminated", 1, Raw({0, 0, 0xFF, 0xFF, 13, 0, 2, 0, 2, 0, 'a', 'b'})},
    {"ChatOfAnotherKingdom", 1, Raw({0, 0, 0xFF, 0xFF, 13, 0, 3, 0, 2, 0, 'a', 0})},
    {"ChatLocationHeadOnly", 1, Raw({0, 0, 0xFF, 0xFF, 13, 0, 2, 0, 2, 0, 1, 0, 0, 0, 0})},
    {"WaitTextUnterminated", 1, Raw({0, 0, 0xFF, 0xFF, 18, 0, 2, 0, 'a'})},
    {"WaitTextOfAnotherPlayer", 1, Raw({0, 0, 0xFF, 0xFF, 18, 0, 3, 0, 'a', 0})},
    {"StateLengthDisagrees", 1, Raw({0, 0, 0xFF, 0xFF, 16, 0, 0, 0, 5, 0, 1, 2})},
    {"StateEndWithoutATransfer", 1, Raw({0, 0, 0xFF, 0xFF, 16, 0, 0, 0, 0, 0})},
    {"SetupPieceOfAnotherSize", 1, Raw({0, 0, 0xFF, 0xFF, 20, 0, 0, 0, 0xF7, 0x04, 1})},
    {"SetupPiecePastTheTable", 1, Raw({0, 0, 0xFF, 0xFF, 20, 0, 0xF7, 0x04, 0xF8, 0x04, 1, 2})},
    {"SetupPieceNotFirst", 1, Raw({0, 0, 0xFF, 0xFF, 20, 0, 4, 0, 0xF8, 0x04, 1})},
    {"DisconnectCut", 1, Raw({0, 0, 0xFF, 0xFF, 14, 0, 2})},
    {"UnknownKind", 1, Raw({0, 0, 0xFF, 0xFF, 42, 0})},
};

class BadSessionMessage : public SessionMessages, public ::testing::WithParamInterface<TBadMessage> {};

// A refusal must come before any side effect. The wait text and the two transfers are read without
// a lockstep, so these checks also need that state to be empty when each test starts.
TEST_P(BadSessionMessage, IsRefusedAndChangesNothing) {
    const TBadMessage& c = GetParam();
    EXPECT_FALSE(Arrive(c.sender, c.message));
    EXPECT_TRUE(ui.chat.empty());
    EXPECT_TRUE(ui.minimapMarkers.empty());
    EXPECT_TRUE(flow.pauses.empty());
    EXPECT_EQ(flow.resumes, 0);
    EXPECT_STREQ(GetWaitScreenText(c.sender), "");
    EXPECT_TRUE(GetStateTransfer().empty());
    EXPECT_TRUE(GetReceivedSetupTable().empty());
    EXPECT_EQ(lockstep->GetPresentMask(), 0x7);
}

// GoogleTest needs these names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Messages, BadSessionMessage, ::testing::ValuesIn(kBadMessages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionMessages, EverySentMessageFitsOneDatagram) {
    // The text is far longer than a message may be, yet sending succeeds, and the size check below
    // shows that it was shortened to fit.
    ASSERT_TRUE(SendChatMessage(*lockstep, 1, 0xFF, std::string(2000, 'c').c_str()));
    ASSERT_TRUE(SendStateTransfer(*lockstep, 1, 0));
    ASSERT_TRUE(SendSetupTable(*lockstep));
    ASSERT_TRUE(SendStateRequest(*lockstep, 2, 1));
    ASSERT_TRUE(SendSetupRequest(*lockstep));
    ASSERT_TRUE(SendQuitMessage(*lockstep));
    const auto toOne = lockstep->Messages(1);
    const auto toTwo = lockstep->Messages(2);
    // Chat, 12 pieces and the end of the transfer, 3 pieces of the table,
    // the two requests (one of them to player 2 only) and the quit.
    EXPECT_EQ(toOne.size(), 1u + 13 + 3 + 1 + 1);
    // Slot 2 gets the chat, 3 table pieces, both requests and the quit, 7 in all; the state
    // transfer went to slot 1 only.
    EXPECT_EQ(toTwo.size(), 1u + 3 + 1 + 1 + 1);
    for (const auto* list : {&toOne, &toTwo})
        for (const Bytes& m : *list) {
            EXPECT_LE(m.size(), kMaxSessionMessageSize);
            // The size field must match the real length, since the receiver refuses a message
            // where they differ.
            EXPECT_EQ(LoadLE16(m.data()), m.size());
        }
}

} // namespace
