// Test faults on outgoing datagrams (see NetSettings.h: DROPPERCENT,
// DUPPERCENT, DELAYMS, JITTERMS, FAULTSEED). The socket gates send every
// datagram through here; with the faults off it goes straight out.
//
// The draws come from a generator of the faults' own, never from the game's,
// so the game's simulation stays the same on every machine whatever is lost.
// Held datagrams leave from PumpNetMessages once their time has come (the
// network service's clock); a socket that closes takes its held ones with it.
#pragma once

#include "compat/Socket.h"
#include "compat/WinTypes.h"

#include <cstdint>

// Sends one datagram, or drops, doubles or holds it back as the settings say.
// What sendto returns for the datagram (its length when it was dropped or
// held, as the sender cannot tell), SOCKET_ERROR with the error set when the
// platform refused it.
int SendDatagramWithFaults(winsock::SOCKET socket, const void* data, int length, const winsock::SOCKADDR& to,
                           int toLength);
// Sends the held datagrams whose time has come.
void SendDueDatagrams(std::uint64_t now);
// When the next held datagram is due; false when none is held.
bool NextHeldDatagram(std::uint64_t* due);
// Drops the held datagrams of a socket that closes.
void ForgetHeldDatagrams(winsock::SOCKET socket);
std::uint32_t GetHeldDatagramCount();
// Starts the faults' generator again from a seed.
void SeedDatagramFaults(DWORD seed);
