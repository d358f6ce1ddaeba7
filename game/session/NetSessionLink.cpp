/*
 * Removes players from a running network session and records their going. A local drop, a carried
 * vote and a received disconnect message all end in DisconnectPlayers; only the local drop sends
 * the mask on, so a received message is not echoed. A goodbye goes through MarkLeaving instead,
 * which defers the removal. Without a session set, both drop methods of CNetSessionGame do
 * nothing.
 */
#include "game/session/NetSessionLink.h"

#include "engine/core/ByteOrder.h"
#include "game/net/NetSession.h"
#include "game/session/CommandPackets.h"
#include "game/session/GameFlowServices.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/session/SyncCheck.h"

void MarkSetupPlayerGone(WORD slot) {
    if (tagPlayerSetup* record = GetPlayerSetup(GetSlotPlayerNumber(slot)))
        record->gone = 1;
}

void DisconnectPlayers(TNetSession& session, WORD mask, bool send) {
    const WORD slots = session.GetSlotCount();
    for (WORD p = 0; p < slots; ++p) {
        // Filters the notices only, since the loop below removes by mask alone. With mask 0x6,
        // slot 1 local and slot 2 present, just slot 2 is announced, yet RemovePlayer runs for
        // both.
        if (!(mask & (1u << p)) || p == session.GetLocalPlayer() || !(session.GetPresentMask() & (1u << p)))
            continue;
        const tagPlayerSetup* record = GetPlayerSetup(GetSlotPlayerNumber(p));
        GetInterfaceServices().AddViewMessage("player_disconected", record ? record->name : "");
    }
    // At once, not as a command for a coming tick: that tick waits for the
    // very players being dropped and would never come.
    for (WORD p = 0; p < slots; ++p) {
        if (mask & (1u << p))
            session.RemovePlayer(p);
    }
    if (send) {
        BYTE message[kSessionMessageDisconnectSize] = {};
        StoreLE16(message, kSessionMessageDisconnectSize);
        StoreLE16(message + 2, kSessionMessageEverybody);
        message[4] = kSessionMessageDisconnect;
        StoreLE16(message + 6, mask);
        session.SendControl(message, kSessionMessageDisconnectSize);
    }
}

void DropLaggers(TNetSession& session, WORD voter, WORD mask) {
    // Zero means that this vote removes nobody here.
    const WORD drop = session.CountDropVotes(voter, mask);
    if (drop)
        DisconnectPlayers(session, drop, false);
}

bool HandlePlayerSessionMessage(TNetSession& session, WORD sender, const BYTE* message, WORD size) {
    // Six bytes cover the kind at offset 4; the fields from offset 6 on are read only after the
    // exact size check below.
    if (!message || size < 6)
        return false;
    const BYTE kind = message[4];
    if (kind != kSessionMessageDisconnect && kind != kSessionMessageQuit)
        return false;
    const WORD expected =
        kind == kSessionMessageQuit ? kSessionMessageQuitSize : kSessionMessageDisconnectSize;
    // The received size and the size written in the message must both match. True keeps the caller
    // from handling a malformed one as another kind.
    if (size != expected || LoadLE16(message) != expected)
        return true;
    const WORD value = LoadLE16(message + 6);
    if (kind == kSessionMessageDisconnect) {
        DisconnectPlayers(session, value, false);
    } else if (value == sender) {
        // Pauses are keyed by player number, counted from 1: sender slot 2 ends the pause of
        // player 3.
        GetGameFlowServices().EndPauseOf(static_cast<std::uint16_t>(sender + 1));
        session.MarkLeaving(value, LoadLE32(message + 8));
    }
    return true;
}

void CNetSessionGame::DropPlayers(WORD mask) {
    if (m_session)
        DisconnectPlayers(*m_session, mask, true);
}

void CNetSessionGame::IssueDropLaggers(WORD mask) {
    if (!m_session)
        return;
    const std::vector<std::uint8_t> packet = BuildDropLaggersPacket(mask);
    m_session->ScheduleCommand(packet.data());
}

void CNetSessionGame::PlayerLeft(WORD slot) {
    const tagPlayerSetup* record = GetPlayerSetup(GetSlotPlayerNumber(slot));
    GetInterfaceServices().AddViewMessage("player_disconected", record ? record->name : "");
}

void CNetSessionGame::MarkPlayerGone(WORD slot) {
    // A pause that the player made does not outlast it.
    GetGameFlowServices().EndPauseOf(static_cast<std::uint16_t>(slot + 1));
    MarkSetupPlayerGone(slot);
    // Without a session the tick and its length are logged as 0.
    LogSyncPlayerGone(slot, m_session ? m_session->GetCurrentTick() : 0,
                      m_session ? m_session->GetTickLength() : 0);
}
