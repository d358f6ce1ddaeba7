// What the tests of the command layer share: recording fakes of the
// interface and the game flow, a lock-step session without a network whose
// datagrams are kept, and a world fixture in which that session's ticks run
// through the real command executor.
#pragma once

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/OrderDefs.h"
#include "game/net/NetSession.h"
#include "game/net/TickQueue.h"
#include "game/session/CommandExecutor.h"
#include "game/session/CommandPackets.h"
#include "game/session/GameFlowServices.h"
#include "game/session/InterfaceServices.h"
#include "game/session/NetSessionLink.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SessionMessages.h"
#include "game/session/SyncCheck.h"
#include "tests/support/ObjectWorldTest.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace cmdtest {

class CRecordingInterface : public CInterfaceServices {
public:
    // Installs itself on construction and clears the slot on destruction. Keep one instance alive
    // at a time, since destroying any of them sets the services to null even if another was
    // installed later.
    CRecordingInterface() { SetInterfaceServices(this); }
    ~CRecordingInterface() override { SetInterfaceServices(nullptr); }

    // Recorded as "viewmsg:key:argument", in the same list as the string messages, so a test can
    // check the order across both kinds. The pointers must not be null, as they are appended to a
    // std::string.
    void AddViewMessage(const char* key, const char* argument) override {
        messages.push_back(std::string("viewmsg:") + key + ":" + argument);
    }
    void AddStringMessage(const char* section, const char* key, const char* argument) override {
        messages.push_back(std::string(section) + ":" + key + ":" + argument);
    }
    bool IsInterfaceEnabled() override { return enabled; }
    void RunDefaultAction(const std::uint16_t* handles, std::uint16_t count, std::uint32_t pixelPoint,
                          std::uint16_t target, std::uint16_t programKind) override {
        // The handles are copied, so the record stays readable once the caller's array is gone.
        defaultActions.push_back(
            {std::vector<std::uint16_t>(handles, handles + count), pixelPoint, target, programKind});
        // After recording, the call goes on to the base class, so its own handling of a default
        // action still runs.
        CInterfaceServices::RunDefaultAction(handles, count, pixelPoint, target, programKind);
    }
    void FlashObject(CWVisualObject& object, bool otherColour) override {
        // Keeps the object's address, not a copy; a test may compare it but must not follow it
        // after the object is destroyed.
        flashed.push_back({&object, otherColour});
    }
    void AddClickMarker(std::int16_t x, std::int16_t y) override { clickMarkers.push_back({x, y}); }
    void AddTreeMarker(std::int16_t x, std::int16_t y) override { treeMarkers.push_back({x, y}); }
    void ExecuteChatMessage(std::uint16_t cheatId, const char* text, std::uint8_t kingdom,
                            const std::uint16_t* handles, std::uint16_t count) override {
        cheats.push_back({cheatId, text, kingdom, std::vector<std::uint16_t>(handles, handles + count)});
    }
    void AddChatMessage(const char* text, std::uint8_t kingdom) override {
        // The kingdom is written as a number, so "hi" from kingdom 2 is kept as "2:hi".
        chat.push_back(std::to_string(kingdom) + ":" + text);
    }
    void AddMinimapMarker(std::int16_t x, std::int16_t y, std::uint8_t kingdom) override {
        minimapMarkers.push_back({x, y, kingdom});
    }
    void RefreshWaitScreen() override { ++waitRefreshes; }
    void RefreshMainView() override { ++viewRefreshes; }
    void ToggleFrameDump() override { ++frameDumpToggles; }
    void InvalidateLagIndicators() override { ++lagInvalidations; }

    struct TDefaultAction {
        std::vector<std::uint16_t> handles;
        std::uint32_t point;
        std::uint16_t target;
        std::uint16_t program;
    };
    struct TFlash {
        CWVisualObject* object;
        bool otherColour;
    };
    struct TPoint {
        std::int16_t x, y;
        // Lets whole marker lists be compared with an expected vector in one check.
        bool operator==(const TPoint&) const = default;
    };
    struct TCheat {
        std::uint16_t id;
        std::string text;
        std::uint8_t kingdom;
        std::vector<std::uint16_t> handles;
    };
    struct TMarker {
        std::int16_t x, y;
        std::uint8_t kingdom;
    };
    // Set by the test to choose what IsInterfaceEnabled answers.
    bool enabled = true;
    std::vector<std::string> messages;
    std::vector<TDefaultAction> defaultActions;
    std::vector<TFlash> flashed;
    std::vector<TPoint> clickMarkers;
    std::vector<TPoint> treeMarkers;
    std::vector<TCheat> cheats;
    std::vector<std::string> chat;
    std::vector<TMarker> minimapMarkers;
    int waitRefreshes = 0;
    int viewRefreshes = 0;
    int frameDumpToggles = 0;
    int lagInvalidations = 0;
};

class CRecordingFlow : public CGameFlowServices {
public:
    // Installed and cleared like the interface fake, with the same limit of one live instance.
    CRecordingFlow() { SetGameFlowServices(this); }
    ~CRecordingFlow() override { SetGameFlowServices(nullptr); }

    void QuitGame(std::uint8_t restart) override { quits.push_back(restart); }
    void SetGameSpeed(std::uint32_t speed) override { speeds.push_back(speed); }
    void PauseGame(std::uint32_t reasons, std::uint16_t player) override {
        pauses.push_back({reasons, player});
    }
    void ResumeGame() override { ++resumes; }
    // Flags are gathered with OR and not cleared here: 1 followed by 4 leaves 5. A test that needs
    // just the latest call has to zero stateFlags first.
    void SetGameStateFlags(std::uint32_t flags) override { stateFlags |= flags; }
    void EndPauseOf(std::uint16_t player) override { pausesEnded.push_back(player); }
    bool IsDemoRecording() override { return recording; }
    // Copies the packet bytes, so later changes to the caller's buffer do not alter the record.
    void RecordDemoCommand(std::uint16_t player, const std::uint8_t* packet, std::size_t size) override {
        recorded.push_back({player, std::vector<std::uint8_t>(packet, packet + size)});
    }
    void EndDemoTick() override { ++demoTicksEnded; }
    bool IsDemoPlaying() override { return playing; }
    void QueueNextDemoTick() override { ++demoTicksQueued; }

    struct TPause {
        std::uint32_t reasons;
        std::uint16_t player;
    };
    struct TRecorded {
        std::uint16_t player;
        std::vector<std::uint8_t> packet;
    };
    std::vector<std::uint8_t> quits;
    std::vector<std::uint32_t> speeds;
    std::vector<TPause> pauses;
    int resumes = 0;
    std::vector<std::uint16_t> pausesEnded; // by player number
    std::uint32_t stateFlags = 0;
    // The two switches are the answers to IsDemoRecording and IsDemoPlaying; setting them starts
    // nothing by itself.
    bool recording = false;
    bool playing = false;
    std::vector<TRecorded> recorded;
    int demoTicksEnded = 0;
    int demoTicksQueued = 0;
};

// The game side of a session whose ticks run through the command executor.
class CExecutorGame : public CNetSessionGame {
public:
    DWORD GetClock() override { return clock; }
    // The leading :: is needed because the member of the same name hides the global function. The
    // second argument is not used.
    void ExecuteCommand(DWORD tick, DWORD) override { ::ExecuteCommand(tick); }
    void OnSessionMessage(WORD sender, const BYTE* message, WORD size) override {
        // Dereferences the session, so SetSession must have been called before a message arrives.
        HandleSessionMessage(*GetSession(), sender, message, size);
    }
    void ShowWaiting(WORD) override {}
    void WaitOver() override {}
    void CheckDefeatedPlayers() override { ++defeatChecks; }
    void Log(const char* text) override { log += text; }
    // Time stands still until a test changes this value.
    DWORD clock = 1000;
    int defeatChecks = 0;
    std::string log;
};

// A session without a network whose datagrams and timers are kept.
class CKeptSession : public TNetSession {
public:
    CKeptSession(const tagNetSessionSetup& setup, DWORD tickLength, INetSessionGame* game)
        : TNetSession(setup, tickLength, game) {}
    struct TSent {
        WORD to;
        std::vector<BYTE> bytes;
    };
    std::vector<TSent> sent;

    // The session messages sent to a player (the payloads of the control
    // datagrams to it), in order. Every player acknowledges what it got
    // first, so that the session sends the messages still queued.
    std::vector<std::vector<BYTE>> Messages(WORD to) {
        // This comes first because a message still queued in the session is not yet in the sent
        // list and would be missed.
        AcknowledgeAll();
        std::vector<std::vector<BYTE>> out;
        for (const TSent& s : sent) {
            // Passes over datagrams to other players, bare headers without a payload, and those
            // whose flag word at offset 6 lacks the control bit.
            if (s.to != to || s.bytes.size() <= NETSESSION_HEADER ||
                !(LoadLE16(s.bytes.data() + 6) & NETSESSION_CONTROL))
                continue;
            out.emplace_back(s.bytes.begin() + NETSESSION_HEADER, s.bytes.end());
        }
        return out;
    }
    // Answers every control datagram sent with its destination's
    // acknowledgement.
    void AcknowledgeAll() {
        // The size is read again on each round, since an acknowledgement can make the session send
        // more, and those datagrams must be answered too.
        while (m_acknowledged < sent.size()) {
            // A copy, not a reference: ReceiveDatagram can append to the sent list and move its
            // elements while this one is in use.
            const TSent s = sent[m_acknowledged++];
            if (s.bytes.size() <= NETSESSION_HEADER || !(LoadLE16(s.bytes.data() + 6) & NETSESSION_CONTROL))
                continue;
            BYTE ack[NETSESSION_HEADER];
            // The answer is a bare header that appears to come from the destination. The 32-bit
            // value at offset 8 is taken over from the datagram being answered, which ties the two
            // together, and the session's own id goes in at offset 12.
            StoreLE16(ack, s.to);
            StoreLE16(ack + 2, 1);
            StoreLE16(ack + 4, 0);
            StoreLE16(ack + 6, static_cast<WORD>(s.to | NETSESSION_CONTROL));
            StoreLE32(ack + 8, LoadLE32(s.bytes.data() + 8));
            StoreLE32(ack + 12, GetSessionId());
            ReceiveDatagram(ack, sizeof ack);
        }
    }

protected:
    void SendDatagram(WORD player, const BYTE* data, DWORD size) override {
        sent.push_back({player, std::vector<BYTE>(data, data + size)});
    }
    // Timers do nothing, so nothing happens by itself as time passes; a test has to drive the
    // session.
    void StartTimer(DWORD, DWORD) override {}
    void StopTimer(DWORD) override {}

private:
    // Index of the first datagram not yet looked at, kept between calls so that none is answered
    // twice. It is not reset, so entries must not be removed from the sent list.
    std::size_t m_acknowledged = 0;
};

// The world fixture with a session of `Players()` players (the local one in
// slot 0 playing kingdom 1) whose commands run through the executor, the
// player setup table filled ("Ann", "Bo", "Cy" ...), and test orders.
class CCommandWorldTest : public CObjectWorldTest {
protected:
    // A fixture overrides these to change the session. SetUp uses both, so the values must hold
    // from the start, and there are names for at most eight players.
    virtual WORD Players() const { return 2; }
    virtual WORD LocalPlayer() const { return 0; }

    void SetUp() override {
        CObjectWorldTest::SetUp();
        InitPlayerSetupTable();
        static const char* const kNames[] = {"Ann", "Bo", "Cy", "Di", "Ed", "Flo", "Gus", "Hal"};
        // The setup table counts from 1. All eight entries get a number and a name, but just the
        // first Players() are marked as in use.
        for (int n = 1; n <= 8; ++n) {
            tagPlayerSetup* p = GetPlayerSetup(n);
            p->inUse = n <= Players() ? 1 : 0;
            p->playerNumber = static_cast<std::uint8_t>(n);
            std::strcpy(p->name, kNames[n - 1]);
        }
        for (std::uint8_t k = 3; k <= Players(); ++k)
            AddKingdom(k);
        // Player slots count from 0 and kingdoms from 1, so slot 0 plays kingdom 1.
        session.settings.localKingdom = static_cast<std::uint8_t>(LocalPlayer() + 1);
        FreeOrderDefs();
        move = AddTestOrder("test_move", "Move");
        stop = AddTestOrder("test_stop", "Stop");
        // One bit for each player present: two players give 3, three give 7.
        const WORD present = static_cast<WORD>((1u << Players()) - 1);
        lockstep = std::make_unique<CKeptSession>(tagNetSessionSetup{LocalPlayer(), Players(), 0x51, present},
                                                  100, &game);
        // The game and the executor both get the bare pointer, so the session must exist before
        // these calls and stay alive while they use it.
        game.SetSession(lockstep.get());
        InitCommandExecutor(lockstep.get(), TCommandSetup{});
        ResetSessionMessages();
    }
    void TearDown() override {
        // The executor is shut down before the session it points to is destroyed, and the base
        // world goes last, in the reverse of SetUp.
        DoneCommandExecutor();
        ResetSessionMessages();
        ResetSyncState();
        lockstep.reset();
        FreeOrderDefs();
        InitPlayerSetupTable();
        CObjectWorldTest::TearDown();
    }

    tagOrderDef* AddTestOrder(const char* name, const char* action) {
        tagOrderDef* order = AddOrderDef(name, nullptr);
        // Copied without a length check, so the action name has to fit the order's field.
        std::strcpy(order->action, action);
        return order;
    }

    // Runs one packet of a player through the executor's checks.
    bool Run(WORD player, const std::vector<std::uint8_t>& packet) {
        // Goes straight to the executor without waiting for a tick, and returns its verdict on the
        // packet.
        return ExecuteCommandPacket(player, packet.data(), packet.size());
    }

    // The two fakes install themselves when the fixture is constructed, so they are in place
    // before SetUp and remain until after TearDown.
    CRecordingInterface ui;
    CRecordingFlow flow;
    CExecutorGame game;
    std::unique_ptr<CKeptSession> lockstep;
    // Valid from SetUp until TearDown frees the order definitions.
    tagOrderDef* move = nullptr;
    tagOrderDef* stop = nullptr;
};

} // namespace cmdtest
