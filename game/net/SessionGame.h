// What the lock-step session needs of the game session that owns it: the game
// clock, the command executor, the session-message handler, the drop command,
// the waiting notices and the marking of a removed player in the player setup
// table. The game session implements it; tests use fakes.
#pragma once

#include "compat/WinTypes.h"

class INetSessionGame {
public:
    virtual ~INetSessionGame() = default;

    // The game clock in ms.
    virtual DWORD GetClock() = 0;
    // Runs the commands of `tick`: takes each player's commands of the tick
    // with TNetSession::TakeCommand and ends with TNetSession::TickDone.
    virtual void ExecuteCommand(DWORD tick, DWORD now) = 0;
    // A control message addressed to the local player: the whole message
    // (u16 size, u16 destination mask, kind, data) and the sender's slot.
    virtual void OnSessionMessage(WORD sender, const BYTE* message, WORD size) = 0;
    // Issues the command that disconnects the players of `mask`; it ends in
    // TNetSession::RemovePlayer for each.
    virtual void DropPlayers(WORD mask) = 0;
    // Schedules the local player's vote to drop the players of `mask` (who
    // kept sending, but late) as a command of the coming tick; its execution
    // counts it with TNetSession::CountDropVotes on every machine.
    virtual void IssueDropLaggers(WORD mask) = 0;
    // The players of `mask` have not sent their next tick for a while.
    virtual void ShowWaiting(WORD mask) = 0;
    // A waited-for tick has become complete.
    virtual void WaitOver() = 0;
    // Marks the player of `slot` as gone in the player setup table.
    virtual void MarkPlayerGone(WORD slot) = 0;
    // The player of `slot`, who said goodbye, is removed now that its last
    // tick has run (TNetSession::RemovePlayer follows).
    virtual void PlayerLeft(WORD slot) = 0;
    virtual void CheckDefeatedPlayers() = 0;
    // A line for the debug log.
    virtual void Log(const char* text) = 0;
};
