// Faults of the network, made on purpose for tests of games between programs
// on one machine: TCP/IP datagrams that are lost, sent twice or held back for
// a while (tagNetSettings: wDropPercent, wDupPercent, wJitterMs, from [NET]
// DROPPERCENT, DUPPERCENT and JITTERMS of quor.ini). A datagram held back is
// sent by the first PumpNetMessages after its time, so that datagrams also
// overtake each other. Streams are never touched. With every setting 0 (the
// default) datagrams go out at once, as they are.
#pragma once

#include "compat/WinTypes.h"
#include "game/net/NetError.h"

class CNetAddr;
class CSocketGate;

// Whether any datagram fault is asked for.
bool DatagramFaultsOn();
// Sends one datagram through `gate` to `address` with the faults asked for:
// lost (it counts as sent), doubled, held back by 0 to JITTERMS ms. The
// result of the first send made at once, else 0.
TNetError SendWithFaults(CSocketGate* gate, const void* data, DWORD length, DWORD* sent, CNetAddr* address);
// Sends the held-back datagrams whose time has come.
void SendDueDatagrams();
// Forgets the held-back datagrams of a gate that goes.
void ForgetHeldDatagrams(const CSocketGate* gate);
// How many datagrams are held back now.
DWORD CountHeldDatagrams();
