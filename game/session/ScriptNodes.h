// The action and event nodes of a map script. A map's script names actions
// and events; each is a small object of one class per kind, made by
// CreateAction / CreateEvent when the script is loaded from the map or when a
// saved game is restored. A rule runs its actions in order through Execute;
// an event is a named test (Test) that expressions use by its name.
//
// Most nodes work on a set of game objects (TScriptObjectSet) filtered by the
// node's per-object test (TestObject). The parameters of a node are read from
// the tail of its map record, and saved in the same layout followed by the
// node's run-time words.
#pragma once

#include "engine/core/ByteOrder.h"
#include "game/objects/core/ObjList.h"
#include "game/session/ScenarioRules.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CSaveReader;
class CSaveWriter;
class CWVisualObject;
struct tagActionEeventData;

// ---- Kinds and sizes ----

constexpr std::size_t kScriptNodeNameSize = 32; // 31 characters and the terminator
// Listed objects of an object set: a larger count is refused.
constexpr std::uint16_t kScriptMaxListedObjects = 64;
// Expression parameters (with their terminator), as the evaluator takes them.
constexpr std::size_t kScriptExpressionSize = 2048;
constexpr std::size_t kScriptShortTextSize = 64;   // up to 63 characters
constexpr std::size_t kScriptMapNameSize = 256;    // up to 255 characters
constexpr std::size_t kScriptQuestTextSize = 1024; // up to 1023 characters
constexpr std::size_t kScriptStoryTextSize = 8192; // up to 8191 characters

// The save types of the nodes (kSaveTypeScriptAction, kSaveTypeScriptEvent,
// ScenarioRules.h): their chunk starts with the node's kind word.

enum EScriptActionKind : std::uint16_t {
    kActionAddQuest = 0,
    kActionRemoveQuest = 1,
    kActionChangeDiplSettings = 2,
    kActionChangeObjOwner = 3,
    kActionSetObjProp = 4,
    kActionExpression = 5,
    kActionSetTimer = 6,
    kActionStopTimer = 7,
    kActionPlayerLose = 8,
    kActionPlayerWin = 9,
    kActionKeepRule = 10,
    kActionLoadMap = 11,
    kActionLockView = 12,
    kActionSendChatMessage = 13,
    kActionShowStoryScreen = 14,
    kActionShowMessage = 15,
    kActionSpawnObj = 16,
    kActionUnlockView = 17,
    kActionObjOrder = 18,
    kActionScrollView = 19,
    kActionConversation = 20,
    kActionDestroyObj = 21,
    kActionExploreArea = 22,
    kActionAppearObj = 23,
    kActionChangePlayerStatus = 24,
    kActionLockUnlockUnits = 25,
    kActionEraseObj = 26,
    kActionDelay = 27,
};
constexpr std::uint16_t kLastActionKind = kActionDelay;

enum EScriptEventKind : std::uint16_t {
    kEventObjExist = 1000,
    kEventObjDestroyed = 1001,
    kEventObjEnterHolder = 1002,
    kEventObjLeaveHolder = 1003,
    kEventObjInArea = 1004,
    kEventPlayerDefeated = 1005,
    kEventPlayerWin = 1006,
    kEventObjExpression = 1007,
};
constexpr std::uint16_t kFirstEventKind = kEventObjExist;
constexpr std::uint16_t kLastEventKind = kEventObjExpression;

// Class values of object sets and holder tests beside the class ids.
constexpr std::int16_t kScriptClassAny = -1;
constexpr std::int16_t kScriptClassUnit = -2;
constexpr std::int16_t kScriptClassFighter = -3; // class ids 3 to 38
constexpr std::int16_t kScriptClassBuilding = -4;
constexpr std::uint16_t kFirstFighterClass = 3;
constexpr std::uint16_t kLastFighterClass = 38;

// Damage that the destroy-object action deals.
constexpr std::int32_t kScriptDestroyDamage = 20000;

// ---- Byte cursors of parameter blocks ----
//
// The parameter blocks are read from a map record's tail and from a saved
// node's chunk, and written to a saved node's chunk, through these cursors.
// Texts are NUL-terminated; a text read into a field of `capacity` bytes
// gets its leading blanks skipped and its trailing blanks stripped, and one
// that does not fit (or has no terminator before the end) fails the cursor.

class CScriptReader {
public:
    virtual ~CScriptReader() = default;
    // Copies `length` bytes; false (and the cursor failed) past the end.
    virtual bool Bytes(void* destination, std::size_t length) = 0;
    // The bytes left to read; SIZE_MAX where the cursor cannot tell.
    virtual std::size_t Remaining() const { return SIZE_MAX; }
    bool Failed() const { return m_failed; }

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    // Reads a NUL-terminated text into `text` (`capacity` bytes, terminator
    // included); false, with `text` empty, when it does not fit.
    bool Text(char* text, std::size_t capacity);

protected:
    bool m_failed = false;
};

// A cursor over a block of bytes (a map record's tail).
class CScriptBlockReader : public CScriptReader {
public:
    CScriptBlockReader(const void* data, std::size_t size) : m_in(data, size) {}
    bool Bytes(void* destination, std::size_t length) override;
    std::size_t Remaining() const override { return m_in.Remaining(); }

private:
    ByteReader m_in;
};

// A cursor over the chunk of a saved node.
class CScriptSaveReader : public CScriptReader {
public:
    explicit CScriptSaveReader(CSaveReader& reader) : m_reader(reader) {}
    bool Bytes(void* destination, std::size_t length) override;

private:
    CSaveReader& m_reader;
};

class CScriptWriter {
public:
    virtual ~CScriptWriter() = default;
    virtual void Bytes(const void* source, std::size_t length) = 0;
    void U8(std::uint8_t value);
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    // The text and its terminator.
    void Text(const char* text);
};

// Appends to a byte vector (the map writer's tails, tests).
class CScriptBlockWriter : public CScriptWriter {
public:
    void Bytes(const void* source, std::size_t length) override;
    const std::vector<std::uint8_t>& Data() const { return m_data; }

private:
    std::vector<std::uint8_t> m_data;
};

// Writes into the chunk of a saved node.
class CScriptSaveWriter : public CScriptWriter {
public:
    explicit CScriptSaveWriter(CSaveWriter& writer) : m_writer(writer) {}
    void Bytes(const void* source, std::size_t length) override;

private:
    CSaveWriter& m_writer;
};

// ---- Parameter blocks ----

// An object set: either the listed objects, or every object of a class in
// the listed kingdoms. Stored: u8 mode, u8 compare, i16 class, u16 kingdoms,
// u8 all, u8 reserved, u16 count, count x u16 handles, text N.
struct TScriptObjectSet {
    std::uint8_t mode = 0;    // 0: the listed objects; otherwise by class
    std::uint8_t compare = 0; // class mode: 0 = at least N, otherwise at most N
    std::int16_t classId = kScriptClassAny;
    std::uint16_t kingdoms = 0; // bit k-1 = kingdom k (1 to 8)
    std::uint8_t all = 0;       // list mode: 1 = every listed object must pass
    std::uint8_t reserved = 0;
    std::uint16_t count = 0; // at most kScriptMaxListedObjects
    TObjectHandle handles[kScriptMaxListedObjects] = {};
    char countExpression[kScriptExpressionSize] = {}; // N of the class mode
};

// An area: a rectangle of tiles, or an object (widened by a radius). Stored:
// u8 mode, 4 x u32 x1 y1 x2 y2, u16 object handle, text radius.
struct TScriptArea {
    std::uint8_t mode = 0; // 0: the rectangle; otherwise the object
    std::uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    TObjectHandle object = 0; // 0 in rectangle mode
    char radiusExpression[kScriptExpressionSize] = {};
};

// A holder test. Stored: u8 mode, i16 class, u16 holder handle, u16 kingdom
// mask.
struct TScriptHolder {
    std::uint8_t mode = 0; // bit 0 clear: the given holder; set: by class
    std::int16_t classId = kScriptClassAny;
    TObjectHandle holder = 0;
    std::uint16_t kingdoms = 0; // 0 = any kingdom
};

// Readers refuse (false) a block cut short, more than
// kScriptMaxListedObjects listed handles and a text that does not fit.
bool ReadObjectSet(CScriptReader& in, TScriptObjectSet& set);
void SaveObjectSet(CScriptWriter& out, const TScriptObjectSet& set);
bool ReadAreaParam(CScriptReader& in, TScriptArea& area);
void SaveAreaParam(CScriptWriter& out, const TScriptArea& area);
bool ReadHolderParam(CScriptReader& in, TScriptHolder& holder);
void SaveHolderParam(CScriptWriter& out, const TScriptHolder& holder);

// A tile point or rectangle of an area.
struct TScriptPoint {
    std::int32_t x = 0, y = 0;
};
struct TScriptRect {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// The area's object: the live object of its handle in object mode, else null.
CWVisualObject* GetAreaObject(const TScriptArea& area);
// The area's point: the rectangle's centre, or the object's centre (its
// position plus half its size). False in object mode when the object is gone.
bool GetAreaPoint(const TScriptArea& area, TScriptPoint& point);
// The area's rectangle: the rectangle, or the object's rectangle widened on
// every side by the radius expression's value. False in object mode when the
// object is gone.
bool GetAreaRect(const TScriptArea& area, TScriptRect& rect);

// ---- Nodes ----

class CWScriptNode {
public:
    explicit CWScriptNode(std::uint16_t kind);
    CWScriptNode(const CWScriptNode&) = delete;
    CWScriptNode& operator=(const CWScriptNode&) = delete;
    virtual ~CWScriptNode();

    // Takes the map record and its tail (record.data, record.length bytes).
    // The base stores the kind and the name (trailing blanks stripped).
    // Answers 1 on success, 0 for a tail that is cut short or whose values
    // do not fit their fields.
    virtual int Read(const tagActionEeventData& record);
    // Actions: 0 = done, go on with the rule's next action; otherwise call
    // again after that many milliseconds. Events answer their Test here.
    virtual std::uint32_t Execute();
    // The per-object test of CollectScriptObjects. The default: the object
    // exists, is not a building still under construction and is not dying.
    virtual bool TestObject(CWVisualObject* object);
    // The saved form: u16 kind, the 32-byte name field, then the class's
    // parameter blocks and run-time words. Load answers 0 on success,
    // non-zero for a chunk cut short or a bad value.
    virtual std::uint32_t Load(CSaveReader& reader);
    virtual std::uint32_t Save(CSaveWriter& writer) const;

    std::uint16_t GetKind() const { return m_kind; }
    const char* GetName() const { return m_name; }
    // Sets the name (cut to 31 characters, trailing blanks stripped).
    void SetName(const char* name);
    bool IsEvent() const { return m_kind >= kFirstEventKind; }

protected:
    // The parameters of the class from its map tail; false when they are
    // cut short or do not fit.
    virtual bool ReadParams(CScriptReader& in);
    // The saved form of the parameters: the layout of the map tail (an
    // area's rectangle as four u32 values) plus the class's run-time words.
    virtual void SaveParams(CScriptWriter& out) const;
    // Reads what SaveParams wrote; by default the map tail's reader.
    virtual bool LoadParams(CScriptReader& in);

    std::uint16_t m_kind;
    char m_name[kScriptNodeNameSize] = {};
};

// An event: Execute answers Test.
class CWScriptEvent : public CWScriptNode {
public:
    using CWScriptNode::CWScriptNode;
    std::uint32_t Execute() override { return Test(); }
    // 1 when the event holds, else 0.
    virtual std::uint32_t Test() = 0;
};

// The objects of a set that the node's TestObject accepts, added to `out`.
// List mode: true when every listed object passed ("all") or any did. Class
// mode: true when the count of accepted objects compares with N as the set
// says (compare 0: N <= count, else count <= N).
bool CollectScriptObjects(const TScriptObjectSet& set, CWScriptNode& node, ObjList& out);

// The default object test (exists, built if a building, not dying).
bool IsScriptObjectAlive(const CWVisualObject* object);

// The quest id of an add-quest action's name: h = h * 5 + c over its
// characters as signed bytes, 32-bit, from 0.
std::uint32_t ScriptQuestId(const char* name);

// ---- Actions ----

class CWAAddQuest : public CWScriptNode {
public:
    CWAAddQuest() : CWScriptNode(kActionAddQuest) {}
    std::uint32_t Execute() override;
    const char* GetQuestText() const { return m_text; }
    const char* GetShortText() const { return m_shortText; }

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    char m_text[kScriptQuestTextSize] = {};
    char m_shortText[kScriptShortTextSize] = {};
};

class CWARemoveQuest : public CWScriptNode {
public:
    CWARemoveQuest() : CWScriptNode(kActionRemoveQuest) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    char m_questName[kScriptMapNameSize] = {};
};

class CWAChangeDiplSettings : public CWScriptNode {
public:
    CWAChangeDiplSettings() : CWScriptNode(kActionChangeDiplSettings) {}
    std::uint32_t Execute() override;
    std::uint32_t GetFlags() const { return m_flags; }

protected:
    // The relation bits 0x10, 0x20 and 0x40 move to 0x10000000, 0x20000000
    // and 0x40000000 when read (the wished relation bits).
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    std::uint8_t m_kingdomA = 0;
    std::uint8_t m_kingdomB = 0;
    std::uint32_t m_flags = 0;
};

// Base of the actions whose first parameter is an object set.
class CWAObjectSetAction : public CWScriptNode {
public:
    using CWScriptNode::CWScriptNode;
    const TScriptObjectSet& GetObjectSet() const { return m_set; }

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

    TScriptObjectSet m_set;
};

class CWAChangeObjOwner : public CWAObjectSetAction {
public:
    CWAChangeObjOwner() : CWAObjectSetAction(kActionChangeObjOwner) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    std::uint8_t m_kingdom = 0;
};

class CWASetObjProp : public CWAObjectSetAction {
public:
    CWASetObjProp() : CWAObjectSetAction(kActionSetObjProp) {}
    std::uint32_t Execute() override;
    // Exists and is not dying (unfinished buildings pass).
    bool TestObject(CWVisualObject* object) override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    char m_expression[kScriptExpressionSize] = {};
};

class CWAExpression : public CWScriptNode {
public:
    CWAExpression() : CWScriptNode(kActionExpression) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    char m_expression[kScriptExpressionSize] = {};
};

class CWASetTimer : public CWScriptNode {
public:
    CWASetTimer() : CWScriptNode(kActionSetTimer) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    // Saved: the expression and the u32 count-down flag.
    void SaveParams(CScriptWriter& out) const override;
    bool LoadParams(CScriptReader& in) override;

private:
    char m_expression[kScriptShortTextSize] = {};
    std::uint32_t m_countDown = 0;
};

class CWAStopTimer : public CWScriptNode {
public:
    CWAStopTimer() : CWScriptNode(kActionStopTimer) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    char m_timerName[kScriptNodeNameSize] = {};
};

// Kinds 8 and 9: the players of the mask lose (win), the others win (lose).
class CWAPlayerOutcome : public CWScriptNode {
public:
    using CWScriptNode::CWScriptNode;
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    std::uint16_t m_players = 0;
    char m_nextMap[kScriptMapNameSize] = {};
};

class CWAPlayerLose : public CWAPlayerOutcome {
public:
    CWAPlayerLose() : CWAPlayerOutcome(kActionPlayerLose) {}
};

class CWAPlayerWin : public CWAPlayerOutcome {
public:
    CWAPlayerWin() : CWAPlayerOutcome(kActionPlayerWin) {}
};

class CWAKeepRule : public CWScriptNode {
public:
    CWAKeepRule() : CWScriptNode(kActionKeepRule) {}
};

class CWALoadMap : public CWScriptNode {
public:
    CWALoadMap() : CWScriptNode(kActionLoadMap) {}
    std::uint32_t Execute() override;
    // The map that the action goes to.
    const char* GetMap() const { return m_map; }

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    char m_map[kScriptMapNameSize] = {};
};

class CWALockView : public CWScriptNode {
public:
    CWALockView() : CWScriptNode(kActionLockView) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    char m_expression[kScriptExpressionSize] = {};
    TScriptArea m_area;
};

class CWASendChatMesssage : public CWScriptNode {
public:
    CWASendChatMesssage() : CWScriptNode(kActionSendChatMessage) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    char m_text[kScriptMapNameSize] = {};
};

class CWAShowStoryScreen : public CWScriptNode {
public:
    CWAShowStoryScreen() : CWScriptNode(kActionShowStoryScreen) {}
    // 100 while the story screen is open (the first call opens it), 0 on
    // the first call after it closed.
    std::uint32_t Execute() override;

protected:
    // Each LF of the story becomes byte 3.
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    char m_story[kScriptStoryTextSize] = {};
    char m_texts[4][kScriptShortTextSize] = {};
    std::uint8_t m_flag = 0;
    std::uint32_t m_open = 0; // the screen was opened by this action
};

class CWAShowMessage : public CWScriptNode {
public:
    CWAShowMessage() : CWScriptNode(kActionShowMessage) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    char m_message[kScriptStoryTextSize] = {};
    char m_texts[2][kScriptShortTextSize] = {};
    std::uint32_t m_open = 0;
};

class CWASpawnObj : public CWScriptNode {
public:
    CWASpawnObj() : CWScriptNode(kActionSpawnObj) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    std::uint16_t m_classId = 0;
    char m_countExpression[kScriptExpressionSize] = {};
    std::uint8_t m_kingdom = 0;
    TScriptArea m_area;
    std::uint8_t m_value = 0;
};

class CWAUnlockView : public CWScriptNode {
public:
    CWAUnlockView() : CWScriptNode(kActionUnlockView) {}
    std::uint32_t Execute() override;
};

// Order kinds of CWAObjOrder.
enum EScriptOrderKind : std::uint16_t {
    kScriptOrderRelocate = 0,
    kScriptOrderMove = 1,
    kScriptOrderAttack = 2,
    kScriptOrderCapture = 3,
    kScriptOrderNone = 4,
    kScriptOrderUnload = 5,
    kScriptOrderPickItem = 6,
    kScriptOrderPatrol = 7,
    kScriptOrderMoveAdvance = 8,
    kScriptOrderGuard = 9,
};
// An order target that is an object: its handle with this bit set (a map
// point is y * 65536 + x).
constexpr std::uint32_t kScriptOrderObjectBit = 0x80000000u;

class CWAObjOrder : public CWAObjectSetAction {
public:
    CWAObjOrder() : CWAObjectSetAction(kActionObjOrder) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    TScriptArea m_area;
    std::uint16_t m_order = 0;
};

class CWAScrollView : public CWScriptNode {
public:
    CWAScrollView() : CWScriptNode(kActionScrollView) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    TScriptArea m_from;
    TScriptArea m_to;
};

class CWAConversation : public CWScriptNode {
public:
    CWAConversation() : CWScriptNode(kActionConversation) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    char m_conversation[kScriptMapNameSize] = {};
};

class CWADestroyObj : public CWAObjectSetAction {
public:
    CWADestroyObj() : CWAObjectSetAction(kActionDestroyObj) {}
    std::uint32_t Execute() override;
};

class CWAExploreArea : public CWScriptNode {
public:
    CWAExploreArea() : CWScriptNode(kActionExploreArea) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    TScriptArea m_area;
    char m_durationExpression[kScriptExpressionSize] = {};
    std::uint8_t m_value = 0;
};

class CWAAppearObj : public CWAObjectSetAction {
public:
    CWAAppearObj() : CWAObjectSetAction(kActionAppearObj) {}
    std::uint32_t Execute() override;
};

class CWAChangePlayerStatus : public CWScriptNode {
public:
    CWAChangePlayerStatus() : CWScriptNode(kActionChangePlayerStatus) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    std::uint8_t m_player = 0;
    std::uint8_t m_statusA = 0;
    std::uint8_t m_statusB = 0;
};

// Flag of an object that a script locked: it takes no orders.
constexpr std::uint32_t kObjectFlagScriptLocked = 0x100;

class CWALockUnlockUnits : public CWAObjectSetAction {
public:
    CWALockUnlockUnits() : CWAObjectSetAction(kActionLockUnlockUnits) {}
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    std::uint8_t m_unlock = 0;
};

class CWAEraseObj : public CWAObjectSetAction {
public:
    CWAEraseObj() : CWAObjectSetAction(kActionEraseObj) {}
    std::uint32_t Execute() override;
};

class CWADelay : public CWScriptNode {
public:
    CWADelay() : CWScriptNode(kActionDelay) {}
    // The value on the first call (when not 0), 0 on the next.
    std::uint32_t Execute() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    // Saved: the expression and the u32 waiting flag.
    void SaveParams(CScriptWriter& out) const override;
    bool LoadParams(CScriptReader& in) override;

private:
    char m_expression[kScriptExpressionSize] = {};
    std::uint32_t m_waiting = 0;
};

// ---- Events ----

// Base of the events whose first parameter is an object set.
class CWEObjectSetEvent : public CWScriptEvent {
public:
    using CWScriptEvent::CWScriptEvent;
    std::uint32_t Test() override;
    const TScriptObjectSet& GetObjectSet() const { return m_set; }

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

    TScriptObjectSet m_set;
};

class CWEObjExist : public CWEObjectSetEvent {
public:
    CWEObjExist() : CWEObjectSetEvent(kEventObjExist) {}
};

class CWEObjDestroyed : public CWEObjectSetEvent {
public:
    CWEObjDestroyed() : CWEObjectSetEvent(kEventObjDestroyed) {}
    std::uint32_t Test() override;
    // Accepts a missing object, an unfinished building or a dying object.
    bool TestObject(CWVisualObject* object) override;
};

class CWEObjEnterHolder : public CWEObjectSetEvent {
public:
    CWEObjEnterHolder() : CWEObjectSetEvent(kEventObjEnterHolder) {}
    bool TestObject(CWVisualObject* object) override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    TScriptHolder m_holder;
};

class CWEObjLeaveHolder : public CWScriptEvent {
public:
    CWEObjLeaveHolder() : CWScriptEvent(kEventObjLeaveHolder) {}
    std::uint32_t Test() override { return 0; }
};

class CWEObjInArea : public CWEObjectSetEvent {
public:
    CWEObjInArea() : CWEObjectSetEvent(kEventObjInArea) {}
    std::uint32_t Test() override;
    bool TestObject(CWVisualObject* object) override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    TScriptArea m_area;
    TScriptRect m_rect; // the area's rectangle while Test runs
};

// Kinds 1005 and 1006: a player of the mask has the defeated (won) flag.
class CWEPlayerOutcome : public CWScriptEvent {
public:
    using CWScriptEvent::CWScriptEvent;
    std::uint32_t Test() override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    std::uint16_t m_players = 0;
};

class CWEPlayerDefeated : public CWEPlayerOutcome {
public:
    CWEPlayerDefeated() : CWEPlayerOutcome(kEventPlayerDefeated) {}
};

class CWEPlayerWin : public CWEPlayerOutcome {
public:
    CWEPlayerWin() : CWEPlayerOutcome(kEventPlayerWin) {}
};

class CWEObjExpression : public CWEObjectSetEvent {
public:
    CWEObjExpression() : CWEObjectSetEvent(kEventObjExpression) {}
    bool TestObject(CWVisualObject* object) override;

protected:
    bool ReadParams(CScriptReader& in) override;
    void SaveParams(CScriptWriter& out) const override;

private:
    char m_expression[kScriptExpressionSize] = {};
};

// ---- What the actions need of modules beside them ----

// Starts the first conversation of the script whose name equals `name`
// without regard to case; installed by the conversation module. While none
// is installed the conversation action does nothing.
using TStartConversationFn = void (*)(const char* name);
void SetStartConversation(TStartConversationFn start);
// Creates the withheld map object of a handle from its stored record (the
// appear action), answering it or null when the handle names none; installed
// by the scenario loader, which keeps those records. While none is installed
// nothing appears.
using TAppearMapObjectFn = CWVisualObject* (*)(TObjectHandle handle);
void SetAppearMapObject(TAppearMapObjectFn appear);
// The installed functions; null while none is.
TStartConversationFn GetStartConversation();
TAppearMapObjectFn GetAppearMapObject();
// Run the installed functions (nothing, or null, while none is installed).
void StartScriptConversation(const char* name);
CWVisualObject* AppearMapObject(TObjectHandle handle);

// The map that follows this one, as the win, lose and load-map actions set
// it (empty: none).
const char* GetScriptFollowUpMap();
void SetScriptFollowUpMap(const char* map);

// The event code of the explore action's object form: the object reveals its
// surroundings for a time (a) to the players of a mask (b, bit k-1 for
// kingdom k).
constexpr std::uint32_t kEventRevealSurroundings = 11;
// The most objects that one spawn action makes.
constexpr std::int32_t kScriptMaxSpawnCount = 1000;

// The end of a game: deletes every script timer and forgets the follow-up
// map.
void ClearScriptNodeState();

// ---- Factories and save types ----

// A new action of kind 0-27 (null for another kind or when memory is short),
// with an empty name until Read or Load.
CWScriptNode* CreateAction(std::uint16_t kind);
// A new event of kind 1000-1007, likewise.
CWScriptNode* CreateEvent(std::uint16_t kind);

// Registers save types 30 (actions), 31 (events) and 24 (script timers).
// Answers false when a type cannot be registered.
bool RegisterScriptNodeSaveTypes();
