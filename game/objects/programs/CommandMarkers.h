// The command markers: the map objects that stand for an order under the
// cursor while the player picks its target (move here, attack that, chop
// there). A marker shows the order's cursor; when the player clicks, it finds
// the target at the clicked place and issues the order by name to the
// selection through the session (IssueExecOrderMulti). With Shift held, most
// markers collect targets or waypoint flags instead, and issue them all at
// once when the collection ends.
//
// Markers exist on the local player's machine only (the interface makes them
// as local objects): they never change the game state themselves, they only
// issue commands, blink targets and show cursors and hints. The targets or
// waypoint flags that a marker collects are kept in its contained-objects
// list, which only lists them: when the marker goes, the list is emptied
// before the root's Done could put its entries outside or destroy them.
//
// CWEnemyGround marks ground held by an enemy; it takes no damage.
#pragma once

#include "game/objects/object/VisualObject.h"

#include <cstdint>
#include <vector>

// Kinds of the markers.
constexpr std::uint16_t kKindCommandMove = 90;
constexpr std::uint16_t kKindCommandAttack = 91;
constexpr std::uint16_t kKindCommandHarvest = 92;
constexpr std::uint16_t kKindCommandCapture = 93;
constexpr std::uint16_t kKindCommandPickitem = 94;
constexpr std::uint16_t kKindCommandPatrol = 95;
constexpr std::uint16_t kKindCommandDefault = 97;
constexpr std::uint16_t kKindCommandRepair = 99;
constexpr std::uint16_t kKindCommandGuard = 100;
constexpr std::uint16_t kKindCommandSpell = 109;
constexpr std::uint16_t kKindCommandUnload = 113;
constexpr std::uint16_t kKindCommandTrade = 114;
constexpr std::uint16_t kKindCommandExplore = 123;
constexpr std::uint16_t kKindCommandMurder = 126;
constexpr std::uint16_t kKindCommandImpersonate = 127;
constexpr std::uint16_t kKindCommandBribe = 128;
constexpr std::uint16_t kKindCommandBoard = 129;
constexpr std::uint16_t kKindCommandFishing = 137;
constexpr std::uint16_t kKindCommandAttackground = 138;
constexpr std::uint16_t kKindEnemyGround = 139;

// Events of the markers (OnEvent). Every other event goes to the root, which
// places the marker at the pointer.
constexpr std::uint32_t kEventMarkerClick = 274;         // the player clicked
constexpr std::uint32_t kEventMarkerEndCollection = 256; // Shift was let go: issue what was collected
constexpr std::uint32_t kEventMarkerDefaultClick = 290;  // the default marker's click

// Bit 31 of an order argument: the argument is an object handle.
constexpr std::uint32_t kOrderArgumentHandle = 0x80000000u;
// The most arguments that one order command carries (its count is a u16).
constexpr std::size_t kMaxOrderArguments = 0xFFFF;

// Blinks of a target that an order is issued for, and of a collected one.
constexpr std::uint32_t kIssuedTargetBlinks = 4;
constexpr std::uint32_t kCollectedTargetBlinks = 5;

// The marker for a kind, constructed only (the factory sets its kind and
// calls Init); null for a kind that is no marker or when memory is short.
CWVisualObject* ConstructCommandMarker(std::uint16_t kind);

// What the markers have in common: the place they stand for, the target
// look-ups, the issuing of orders with the acknowledgement, and the list of
// collected objects.
class CWCommandMarker : public CWVisualObject {
public:
    // Sets flag 0x4: a marker is never drawn.
    CWCommandMarker();

    // Empties the list of collected objects (without touching them), then
    // the root's Done.
    void Done() override;

protected:
    // The marker's cell, and the pixel it points at (its pixel position plus
    // 16 on each axis).
    TShortPoint MarkerCell() const;
    TShortPoint MarkerPixel() const;
    // The cell as an order argument, y * 65536 + x.
    std::uint32_t CellArgument() const;
    // True when the marker's cell lies in the map.
    bool IsOnMap() const;

    // The object hit at the marker's pixel whose flags share a bit with the
    // mask; null when none.
    CWVisualObject* PickAtPixel(std::uint32_t mask) const;
    // The object registered on the marker's cell whose flags share a bit with
    // the mask, as the local player sees it when `localOnly`, else as
    // anybody; null when none.
    CWVisualObject* FindOnCell(std::uint32_t mask, bool localOnly) const;

    static bool IsKeyDown(std::uint32_t key);

    // Issues the order with one argument, and the selection's first object
    // acknowledges it.
    void IssueOrder(const char* orderName, std::uint32_t argument) const;
    // Issues the order with the arguments (at most kMaxOrderArguments are
    // sent; none: nothing is issued), and the selection acknowledges.
    void IssueOrder(const char* orderName, const std::vector<std::uint32_t>& arguments) const;
    // The target blinks 4 times and the order is issued with its handle, bit
    // 31 set (the units read an argument without it as a cell).
    void IssueAtTarget(const char* orderName, CWVisualObject& target) const;

    // The list of collected objects, made when the definition gave none;
    // null when memory is short.
    ObjList* CollectionList();
    // Appends the target to the list; it blinks 5 times.
    void Collect(CWVisualObject& target);
    // The handles of the listed live objects with bit 31 set, in list order.
    std::vector<std::uint32_t> CollectedHandles() const;
    // The cells (y * 65536 + x) under the points of the listed waypoint
    // flags (position plus the picture's hot spot), in list order.
    std::vector<std::uint32_t> CollectedCells() const;
    // Issues the order for every listed object (its handle); nothing for an
    // empty list.
    void IssueCollected(const char* orderName) const;
    // Stops the blinking of every listed object and empties the list.
    void StopBlinkingCollected();
    // Destroys every listed object (the waypoint flags the marker made) and
    // empties the list.
    void DestroyCollected();
    // Makes a waypoint flag at the marker's pixel position and lists it;
    // false when none could be made.
    bool AddWaypointFlag();
    // Empties the list without touching its objects.
    void EmptyCollection();
};

// Kind 139: ground held by an enemy. It takes no damage.
class CWEnemyGround : public CWVisualObject {
public:
    // Sets flag 0x4: it is never drawn.
    CWEnemyGround();
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;
};

// Kind 90: "move" (sneaking with Alt or in sneak mode, advancing with Ctrl)
// at the object or cell clicked; with Shift, waypoint flags for one "move"
// along them.
class CWCommandMove : public CWCommandMarker {
public:
    void Done() override;
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;

    // Set by whoever makes the marker: the Sneak button's marker sneaks
    // without Alt held.
    void SetSneakMode(bool on) { m_sneak = on; }

private:
    bool m_sneak = false;
};

// Kind 91: "attack" (or "attack_type" with Alt or in target-kind mode) at
// the object clicked; with Shift the targets are collected.
class CWCommandAttack : public CWCommandMarker {
public:
    void Done() override;
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;

    // Set by whoever makes the marker: the Target kind button's marker
    // chooses the kind without Alt held.
    void SetTargetKindMode(bool on) { m_targetKind = on; }

private:
    bool m_targetKind = false;
};

// Kind 138: "attack_ground" at the cell.
class CWCommandAttackground : public CWCommandMarker {
public:
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};

// Kind 92: "mine" at a mine, "dig" at a field or "chop" at a tree cell.
class CWCommandHarvest : public CWCommandMarker {
public:
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};

// Kind 137: "fishing" at the fish patch of the cell.
class CWCommandFishing : public CWCommandMarker {
public:
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};

// Kind 93: "capture" of a building that can be captured; Shift collects.
class CWCommandCapture : public CWCommandMarker {
public:
    void Done() override;
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};

// Kind 94: "pick_item" at an item of the cell; the end of a collection
// issues it for the listed items.
class CWCommandPickitem : public CWCommandMarker {
public:
    void Done() override;
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};

// Kind 95: "patrol" to the cell, or along waypoint flags set with Shift.
class CWCommandPatrol : public CWCommandMarker {
public:
    void Done() override;
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};

// Kind 100: "guard" of the object clicked; Shift collects.
class CWCommandGuard : public CWCommandMarker {
public:
    void Done() override;
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};

// Kind 97: the default action of a right-click: "move" to the cell; with
// Shift own objects are selected, enemies collected and waypoint flags set,
// for one "default" order (advancing or sneaking by the marker's mode).
class CWCommandDefault : public CWCommandMarker {
public:
    void Done() override;
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;

    // Set by whoever makes the marker.
    void SetAdvanceMode(bool on) { m_advance = on; }
    void SetSneakMode(bool on) { m_sneak = on; }

private:
    bool m_advance = false;
    bool m_sneak = false;
};

// Kind 99: "repair" of a damaged object; Shift collects.
class CWCommandRepair : public CWCommandMarker {
public:
    void Done() override;
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};

// Kind 109: "spell" with the chosen spell at the object or cell clicked.
class CWCommandSpell : public CWCommandMarker {
public:
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    // The spell's aiming cursor, marked refused where the spell cannot be
    // cast.
    void SetHoverCursor() override;

    // Set by whoever makes the marker.
    void SetSpell(int spell) { m_spell = spell; }
    int GetSpell() const { return m_spell; }

private:
    int m_spell = 0;
};

// Kind 113: "unload" at an empty land cell.
class CWCommandUnload : public CWCommandMarker {
public:
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    // The move cursor, marked refused where nothing can be unloaded.
    void SetHoverCursor() override;
};

// Kind 114: opens the trade window for the market clicked.
class CWCommandTrade : public CWCommandMarker {
public:
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};

// Kind 123: "explore" from the cell.
class CWCommandExplore : public CWCommandMarker {
public:
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};

// Kind 126: "murder" of the object clicked.
class CWCommandMurder : public CWCommandMarker {
public:
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};

// Kind 127: "impersonate" the object clicked.
class CWCommandImpersonate : public CWCommandMarker {
public:
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};

// Kind 128: "bribe" a unit of another kingdom; the hint line shows the price.
class CWCommandBribe : public CWCommandMarker {
public:
    // Shows the order and the price of the unit under the pointer on the
    // hint line, or clears the line when there is none. Answers 0.
    std::uint32_t Slot12() override;
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};

// Kind 129: "board" a transport; Shift collects.
class CWCommandBoard : public CWCommandMarker {
public:
    void Done() override;
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    void SetHoverCursor() override;
};
