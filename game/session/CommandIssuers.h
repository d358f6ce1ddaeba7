// The command issuers: one per player action. Each builds the action's
// command packet at its exact size, with the local selection where the
// command carries one, and schedules it with the command layer's session
// (GetCommandSession) for the local player at the default tick (the current
// tick + 2), from where it reaches every machine.
//
// Each answers true when a packet was scheduled. Nothing is scheduled without
// a session, for a missing object or order name, for a selection of more
// objects than the selection header can count, for a packet that would be
// larger than a command can be, or when the action's own rule refuses (see
// each issuer).
//
// The object core asks the session for four of them through its services
// (SessionServices.h): IssueDefaultAction (pixel point) is
// IssueDefaultAction(x, y, false); IssueExecOrder (order) is IssueExecOrder
// for the first selected object; IssueExecOrderMulti (name, count or value,
// array) is IssueExecOrderMulti with argument 0; QueueBuildingOrderCommand is
// QueueCommandPacket.
#pragma once

#include "game/session/CommandPackets.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CWVisualObject;
struct tagOrderDef;

// The handles of the live objects of the selection, in its order.
std::vector<TObjectHandle> GetSelectionHandles();
// Schedules a whole packet (its first u16 its size) for the local player;
// false without a session or for a packet whose size field is below the head
// or above the packet.
bool QueueCommandPacket(const std::uint8_t* packet, std::size_t size);

// Default Action (51) for the selection at a pixel point of the map, which is
// first clamped into the map. Only for a first selected object of the local
// kingdom that is a unit or a building, while the interface is enabled, and
// when the object's default action at the point is not 0. Without fog of war
// turned off and with none of the four corners around the point's cell
// explored by the local kingdom, a unit gets program 49 (Ctrl held), 57 (Alt
// held) or 1 instead, with no target. With `show` the interface shows the
// feedback and the object plays its command sound.
bool IssueDefaultAction(std::int16_t x, std::int16_t y, bool show);
// Default Action (51) for one object alone (the building base): nothing when
// its default action at the point is 0.
bool IssueDefaultActionFor(CWVisualObject* object, std::int16_t x, std::int16_t y);
// Create Object (52) with the selection and a creation record.
bool IssueCreateObject(std::uint16_t classId, const void* data, std::size_t length);
// Exec Order (Multi) (55) for the selection: with `parameters`, `countOrValue`
// of them; without, `countOrValue` as the one parameter. The order name
// becomes its id (GetOrderID; 0 for an unknown name, which the executor
// drops).
bool IssueExecOrderMulti(const char* orderName, std::uint32_t countOrValue, const std::uint32_t* parameters,
                         std::uint16_t argument);
// Exec Order (56) for one object, with the same parameters.
bool IssueExecOrder(CWVisualObject* object, const char* orderName, std::uint32_t countOrValue,
                    const std::uint32_t* parameters, std::uint16_t argument);
// The same with an order definition.
bool IssueExecOrder(CWVisualObject* object, const tagOrderDef* order, std::uint32_t countOrValue,
                    const std::uint32_t* parameters, std::uint16_t argument);
// Reverse Order (68).
bool IssueReverseOrder(CWVisualObject* object, const char* orderName);
// Emerge Object (69); the select flag is set while Ctrl is held.
bool IssueEmergeObject(CWVisualObject* container, CWVisualObject* object);
// Game Speed (57).
bool IssueGameSpeed(std::uint32_t speed);
// Set Ally (58): the wished relation of `from` towards `to`.
bool IssueSetAlly(std::uint8_t from, std::uint8_t to, std::uint32_t relation);
// Quit Game (59): the restart flag from `restart`, 0 when it is null.
bool IssueQuitGame(const std::uint8_t* restart);
// Disconnect (60) and Stop Demo (61).
bool IssueDisconnect();
bool IssueStopDemo();
// Cheat (62) with the selection; kingdom 0 is the local player's.
bool IssueCheat(std::uint16_t cheatId, const char* text, std::uint8_t kingdom);
// Screen Dump (63).
bool IssueScreenDump();
// Adjust Tick (65).
bool IssueAdjustTick(std::uint32_t duration);
// Send Money (66): players as kingdom - 1, kNoPlayer for nobody.
bool IssueSendMoney(std::uint16_t from, std::uint16_t to, std::uint32_t amount, std::uint16_t resource);
// Resign (67) of a kingdom.
bool IssueResign(std::uint16_t kingdom);
// AI Command (70): an AI level word for a kingdom.
bool IssueAiCommand(std::uint16_t kingdom, const char* word);
// Place Wall Segments (71) with the selection, for the local kingdom; nothing
// without records.
bool IssuePlaceWallSegments(const std::vector<TWallSegmentRecord>& records);
// Synchronize (100): this machine's synchronisation value and its measured
// tick duration. Draws from the game's random generator.
bool IssueSynchronize();
