// What the game shell, locator and lobby tests share: the notifications of
// every shell and locator recorded in one log, a fixture that hosts and joins
// games on 127.0.0.1 with ports the system picks, and a raw peer that speaks
// the stream protocol byte by byte (to play a hostile client or host).
#pragma once

#include "NetTestSupport.h"
#include "engine/core/ByteOrder.h"
#include "game/net/NGameLocator.h"
#include "game/net/NGameShell.h"
#include "game/net/ShellMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

struct TShellNote {
    CNGameShell* shell;
    DWORD code;
    DWORD value;
    std::vector<BYTE> data;
};

struct TLocatorNote {
    CNGameLocator* locator;
    DWORD code;
    CNGameShell* shell;
};

inline std::vector<TShellNote>& ShellNotes() {
    static std::vector<TShellNote> notes;
    return notes;
}

inline std::vector<TLocatorNote>& LocatorNotes() {
    static std::vector<TLocatorNote> notes;
    return notes;
}

// A handler that a test puts in front of the recording, as a setup screen's
// notification handler passes notifications on to the modules behind it;
// null for none. It runs after the note is recorded; the shell may be gone
// afterwards.
inline TShellNotify& ShellNoteHandler() {
    static TShellNotify handler = nullptr;
    return handler;
}

inline void RecordShellNote(CNGameShell* shell, DWORD code, DWORD value, const void* data, DWORD length) {
    TShellNote note{shell, code, value, {}};
    if (data && length)
        note.data.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + length);
    ShellNotes().push_back(note);
    if (ShellNoteHandler())
        ShellNoteHandler()(shell, code, value, data, length);
}

inline void RecordLocatorNote(CNGameLocator* locator, DWORD code, CNGameShell* shell) {
    LocatorNotes().push_back(TLocatorNote{locator, code, shell});
}

// The notifications of one shell, as (code, value) pairs; code 0 for all.
inline std::vector<std::pair<DWORD, DWORD>> NotesOf(const CNGameShell* shell, DWORD code = 0) {
    std::vector<std::pair<DWORD, DWORD>> found;
    for (const TShellNote& note : ShellNotes())
        if (note.shell == shell && (code == 0 || note.code == code))
            found.emplace_back(note.code, note.value);
    return found;
}

inline std::size_t CountNotes(const CNGameShell* shell, DWORD code) {
    return NotesOf(shell, code).size();
}

inline std::size_t CountLocatorNotes(const CNGameLocator* locator, DWORD code) {
    std::size_t count = 0;
    for (const TLocatorNote& note : LocatorNotes())
        count += note.locator == locator && note.code == code;
    return count;
}

// Everything observable of a shell's state, to compare before and after.
struct TShellState {
    std::vector<BYTE> session;
    std::vector<BYTE> records;
    std::vector<DWORD> table; // per slot: connected, joined, pings, has a connection
    bool operator==(const TShellState&) const = default;
};

inline TShellState StateOf(const CNGameShell& shell) {
    TShellState state;
    const CSessionRecord& session = shell.GetSessionRecord();
    state.session.assign(session.Data(), session.Data() + SESSION_RECORD_MAX);
    for (WORD slot = 0; slot < shell.GetSlotCount(); ++slot) {
        const BYTE* record = shell.GetPlayerRecord(slot);
        state.records.insert(state.records.end(), record, record + shell.GetPlayerRecordSize());
        const tagShellPlayer* player = shell.GetPlayer(slot);
        state.table.push_back(player->bConnected);
        state.table.push_back(player->bJoined);
        state.table.push_back(player->bPings);
        state.table.push_back(player->pConnection != nullptr);
    }
    return state;
}

constexpr BYTE kExtra = 5;
constexpr BYTE kSettingsLength = 216;

// A peer that speaks the stream protocol by hand over a blocking gate. Reads
// pump the network service while they wait, so that shells in the same
// process go on.
class CRawPeer {
public:
    explicit CRawPeer(std::unique_ptr<CTCPGate> gate) : m_gate(std::move(gate)) {}

    CTCPGate& Gate() { return *m_gate; }

    void Send(const void* data, std::size_t size) {
        DWORD sent = 0;
        ASSERT_EQ(m_gate->Send(data, static_cast<DWORD>(size), &sent, nullptr), 0);
        ASSERT_EQ(sent, size);
    }
    void SendMessage(DWORD kind, WORD sender, const void* payload = nullptr, WORD length = 0) {
        std::vector<BYTE> bytes(NETMSG_HEADER_SIZE + length);
        StoreNetMsgHeader(tagNetMsgHeader{kind, sender, length}, bytes.data());
        if (length)
            std::memcpy(bytes.data() + NETMSG_HEADER_SIZE, payload, length);
        Send(bytes.data(), bytes.size());
    }
    void SendMessage(DWORD kind, WORD sender, const std::vector<BYTE>& payload) {
        SendMessage(kind, sender, payload.data(), static_cast<WORD>(payload.size()));
    }

    // Waits (pumping) for one whole message; false when none came.
    template <class TFixture>
    bool ReadMessage(TFixture& fixture, tagNetMsgHeader* header, std::vector<BYTE>* payload) {
        if (!fixture.WaitAvailable(*m_gate, NETMSG_HEADER_SIZE))
            return false;
        BYTE bytes[NETMSG_HEADER_SIZE];
        DWORD received = 0;
        if (m_gate->Receive(bytes, sizeof(bytes), &received, nullptr) != 0 || received != sizeof(bytes))
            return false;
        *header = LoadNetMsgHeader(bytes);
        payload->assign(header->wLength, 0);
        if (header->wLength == 0)
            return true;
        if (!fixture.WaitAvailable(*m_gate, header->wLength))
            return false;
        return m_gate->Receive(payload->data(), header->wLength, &received, nullptr) == 0 &&
               received == header->wLength;
    }
    // Reads messages until one of the kind comes; false when none did.
    template <class TFixture>
    bool ReadUntil(TFixture& fixture, DWORD kind, tagNetMsgHeader* header, std::vector<BYTE>* payload) {
        for (int i = 0; i < 64; ++i) {
            if (!ReadMessage(fixture, header, payload))
                return false;
            if (header->dwKind == kind)
                return true;
        }
        return false;
    }

    // The events of the gate once it is watched for its end.
    nettest::CEventLog events;
    bool watching = false;

private:
    std::unique_ptr<CTCPGate> m_gate;
};

class ShellFixture : public nettest::NetFixture {
public:
    // Waits (pumping) until the gate has that many bytes to read.
    bool WaitAvailable(CNetGate& gate, DWORD bytes) {
        return PumpUntil([&] {
            DWORD waiting = 0;
            return gate.GetAvailable(&waiting) == 0 && waiting >= bytes;
        });
    }

    // Pumps until the other side has closed a raw peer's connection (what
    // it sent before is read and dropped); false when it stays open.
    bool PumpUntilClosed(CRawPeer& peer, int rounds = 250) {
        CTCPGate& gate = peer.Gate();
        if (!peer.watching) {
            peer.watching = true;
            gate.SetReceiverObject(&peer.events);
            if (gate.Open(NETMASK_READCLOSE) != 0)
                return true;
        }
        return PumpUntil(
            [&] {
                BYTE bytes[256];
                DWORD waiting = 0;
                while (gate.GetAvailable(&waiting) == 0 && waiting > 0) {
                    DWORD received = 0;
                    if (gate.Receive(bytes, sizeof bytes, &received, nullptr) != 0 || received == 0)
                        return true;
                }
                return peer.events.Count(NETEV_CLOSE) + peer.events.Count(NETEV_SOCKETERROR) > 0;
            },
            rounds);
    }

protected:
    void SetUp() override {
        NetFixture::SetUp();
        // Every gate binds to a port the system picks.
        GetNetSettings().wPort1 = 0;
        GetNetSettings().wPort2 = 0;
        ShellNotes().clear();
        LocatorNotes().clear();
    }
    void TearDown() override {
        ShellNoteHandler() = nullptr;
        m_locators.clear();
        m_shells.clear();
        ShellNotes().clear();
        LocatorNotes().clear();
        NetFixture::TearDown();
    }

    static std::vector<BYTE> Settings() {
        std::vector<BYTE> settings(kSettingsLength);
        for (std::size_t i = 0; i < settings.size(); ++i)
            settings[i] = static_cast<BYTE>(i * 7 + 1);
        return settings;
    }

    // A hosted TCP/IP game, kept for the test's length.
    CNGameShell* Host(WORD slots, const char* password = nullptr, DWORD gameId = 0x12340021u,
                      const char* name = "Open field") {
        std::vector<BYTE> settings = Settings();
        TNetError error = -1;
        CNGameShell* shell = CreateTCPGame(&RecordShellNote, gameId, name, "Hostess", kExtra, kSettingsLength,
                                           settings.data(), &error, slots, password);
        EXPECT_NE(shell, nullptr);
        EXPECT_EQ(error, 0);
        if (shell)
            m_shells.emplace_back(shell);
        return shell;
    }

    static WORD DiscoveryPort(CNGameShell* shell) { return GetBoundPort(shell->GetDatagramGate()); }
    static WORD StreamPort(CNGameShell* shell) { return GetBoundPort(shell->GetStreamGate()); }

    CTCPGameLocator* NewLocator() {
        m_locators.emplace_back(new CTCPGameLocator(&RecordLocatorNote, &RecordShellNote));
        return static_cast<CTCPGameLocator*>(m_locators.back().get());
    }

    // Finds the host on 127.0.0.1 and joins it; the new client shell (kept
    // for the test's length), or null when the join failed.
    CNGameShell* Join(CNGameShell* host, const char* password = nullptr) {
        CTCPGameLocator* locator = NewLocator();
        GetNetSettings().wPort1 = DiscoveryPort(host);
        EXPECT_EQ(locator->Locate("127.0.0.1", -2000), 0);
        GetNetSettings().wPort1 = 0;
        EXPECT_TRUE(PumpUntil([&] { return CountLocatorNotes(locator, LOCATOR_FINISHED) > 0; }));
        if (locator->GetGameCount() == 0)
            return nullptr;
        GetNetSettings().wPort2 = StreamPort(host);
        EXPECT_EQ(locator->Join(0, "Guest", password), 0);
        GetNetSettings().wPort2 = 0;
        EXPECT_TRUE(PumpUntil([&] {
            return CountLocatorNotes(locator, LOCATOR_JOINED) +
                       CountLocatorNotes(locator, LOCATOR_JOINFAILED) >
                   0;
        }));
        for (const TLocatorNote& note : LocatorNotes()) {
            if (note.locator == locator && note.code == LOCATOR_JOINED) {
                m_shells.emplace_back(note.shell);
                return note.shell;
            }
        }
        return nullptr;
    }

    // Joins and announces the client's player: its name in its record, sent
    // to the host; waits until the host has it.
    CNGameShell* JoinAs(CNGameShell* host, const char* name, const char* password = nullptr) {
        CNGameShell* client = Join(host, password);
        if (!client)
            return nullptr;
        WORD slot = client->GetLocalSlot();
        SetPlayerName(client->GetPlayerRecord(slot), name);
        EXPECT_EQ(client->SendPlayerRecords(slot, NET_ALL_SLOTS, FALSE), 0);
        // Settled: the host has the player, the player has the session record
        // and every record, and the others have heard of it.
        EXPECT_TRUE(PumpUntil([&] {
            return host->GetPlayer(slot)->bJoined != 0 && !client->IsWaitingForRecords() &&
                   CountNotes(client, SHELL_SESSIONRECORD) > 0;
        }));
        PumpSettle();
        return client;
    }

    // A blocking connection to the host's stream port, not yet joined; from
    // 127.0.0.`machine` (another machine for each number).
    std::unique_ptr<CRawPeer> ConnectRaw(CNGameShell* host, BYTE machine = 1) {
        auto gate = std::make_unique<CTCPGate>(NETGATE_STREAM);
        if (machine != 1) {
            CTCPAddr source;
            source.SetHost(0x7Fu | (DWORD{machine} << 24));
            source.SetPort(0);
            EXPECT_EQ(gate->Bind(&source), 0);
        }
        CTCPAddr address = nettest::LoopbackAddress(StreamPort(host));
        EXPECT_EQ(gate->Connect(&address), 0);
        return std::make_unique<CRawPeer>(std::move(gate));
    }

    // A raw connection whose password the host accepted; its slot.
    std::unique_ptr<CRawPeer> JoinRaw(CNGameShell* host, WORD* slot, const char* password = "",
                                      BYTE machine = 1) {
        std::unique_ptr<CRawPeer> peer = ConnectRaw(host, machine);
        peer->SendMessage(NETMSG_JOIN, NET_NO_SLOT, password, static_cast<WORD>(std::strlen(password) + 1));
        tagNetMsgHeader header{};
        std::vector<BYTE> payload;
        EXPECT_TRUE(peer->ReadMessage(*this, &header, &payload));
        EXPECT_EQ(header.dwKind, NETMSG_JOIN);
        *slot = header.wSender;
        return peer;
    }

    // Removes a shell the test kept (when the test itself wants it gone).
    void Forget(CNGameShell* shell) {
        for (auto it = m_shells.begin(); it != m_shells.end(); ++it) {
            if (it->get() == shell) {
                m_shells.erase(it);
                return;
            }
        }
    }

    std::vector<std::unique_ptr<CNGameShell>> m_shells;
    std::vector<std::unique_ptr<CNGameLocator>> m_locators;
};

} // namespace shelltest
