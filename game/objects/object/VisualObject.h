// CWVisualObject: the root game object. Everything that stands on the map
// derives from it: units, buildings, missiles, map features, items and the
// order markers. It is a timed object (it receives scheduled messages) with a
// position on the tile grid and in pixels, a place in its map block's chain,
// a definition and its race part, a draw state, a kingdom, combat values,
// sight, spell effects and links to other objects.
//
// Its virtual operations are the contract that every object kind fulfils.
// They are declared below in their fixed order (the first eleven are
// CTimedObject's); derived classes keep that order and add their own behind
// it. Code names them, never their position; ObjectSlots.h lists the
// positions for readers who meet a slot number.
//
// Objects live in the object pool: `new` takes their memory from it and
// `delete` (the deleting destructor) gives it back. The factory
// (CreateObject) makes them and DestroyObject ends them.
#pragma once

#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectGeometry.h"
#include "game/objects/core/TimedObject.h"

#include <cstddef>
#include <cstdint>
#include <new>

class CDC;
class CDefImage;
struct TCmdThread;
struct TKingdom;
struct TMapBlock;
struct TObjectDef;
struct TObjectSnapshot;
struct TProgram;
struct TProgramCmd;
struct TViewDrawRecord;
struct tagDrawDef;
struct tagIconDef;
struct tagMenuDef;
struct tagObjCreateData;
struct tagOrderDef;
struct tagRaceDef;
struct tagSoundDef;

// A 16-bit object handle: 0 none, 1-64535 synchronised, 64536-65534 local.
using TObjectHandle = std::uint16_t;

// One run of an object's program commands (a SetProgram or RunProgram call)
// that is on the stack. The runs of an object form a chain, innermost first;
// when the object is destroyed while they run (a command that destroys its
// own object), every run of the chain is marked as ended, and each returns
// without touching the object again.
struct TProgramRun {
    bool alive = true;
    TProgramRun* outer = nullptr;
};

// Flag bits of a game object (the CTimedObject flags word) that the root
// reads or writes.
enum EObjectFlags : std::uint32_t {
    kObjSelected = 0x1,            // setting or clearing it repaints the marks
    kObjDying = 0x2,               // set first by Done; status bars no longer drawn
    kObjUnseen = 0x4,              // neither drawn nor repainted (inside another object, a sound object)
    kObjSelectable = 0x8,          // IsSelectable requires it
    kObjUnit = 0x10,               // in its kingdom's unit list and population
    kObjBuilding = 0x20,           // in its kingdom's building list
    kObjFailedCreation = 0x40,     // set by the factory before it ends a failed object
    kObjNeverFriend = 0x100,       // IsFriendOf answers no for every kingdom
    kObjNeedsPass = 0x400,         // enters a holder only with kObjHasPass
    kObjNoCompletion = 0x800,      // the factory does not complete it when made built
    kObjNoPlacementCheck = 0x1000, // the factory does not test its footprint
    kObjFogged = 0x2000,           // not visible to the local player
    kObjSightActive = 0x4000,      // its sight is counted in the sight map
    kObjHasSight = 0x8000,         // it explores the map for its kingdom
    kObjRescuable = 0x10000,       // with kObjUnit: may be rescued
    kObjHolder = 0x20000,          // has a contained-objects list
    kObjBlink = 0x80000,           // blink state
    kObjHasPass = 0x100000,        // the pass of a kObjNeedsPass object
    kObjNotOnMap = 0x200000,       // created inside another object
    kObjInside = 0x400000,         // held inside another object
    kObjHidden = 0x1000000,        // not registered with the game view
    kObjNamed = 0x4000000,         // MakeNamed; GetIcon answers the second icon
    kObjKeptOnStop = 0x10000000,   // survives the stop order of a change of kingdom
    kObjVisibleToAll = 0x20000000, // set by the constructor
};

// The flag bits that take part in the synchronisation checksum and the debug
// text. The ones left out (bits 0, 3, 13, 14, 19, 23, 24 and 25: selection,
// selectability, fog, active sight, blinking, hiding and other view state)
// may differ between the peers of one game.
constexpr std::uint32_t kObjSyncFlagsMask = 0xFC779FF6;

constexpr int kObjectKingdoms = 12;

// The size of the buffer that ReactToSubMenu receives: a menu name and its
// terminating zero.
constexpr std::size_t kSubMenuNameSize = 33;

class CWVisualObject : public CTimedObject {
public:
    CWVisualObject();
    // Re-installs the root's operations and chains to CTimedObject's
    // destructor, which drops the object's pending messages.
    ~CWVisualObject() override;

    // Object memory comes from the object pool (ObjectAlloc) and goes back to
    // it (ObjectFree). The plain form throws std::bad_alloc when the pool has
    // no memory (or does not exist); the nothrow form answers null.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* memory) noexcept;
    static void operator delete(void* memory, const std::nothrow_t&) noexcept;

    // ---- Operations, in their fixed order ----
    // 0 is the deleting destructor above.
    std::uint32_t Init(tagObjCreateData* createData) override; // 1: 0 success, 1 failure
    void Done() override;                                      // 2
    std::uint32_t OnMessage(TCmdThread* thread) override;      // 3
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    void SetQueryValue(std::uint32_t id, std::uintptr_t value) override;
    // flags |= mask; a mask holding kObjSelected repaints the marks unless
    // the object is hidden.
    void SetFlags(std::uint32_t mask) override;
    // flags &= ~mask, with the same repaint rule.
    void ClearFlags(std::uint32_t mask) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // 11: a new create-data record for an object of the same class at the
    // same tile, race and kingdom.
    virtual tagObjCreateData* MakeCreateData();
    virtual std::uint32_t Slot12();
    virtual const char* GetOrderMessage(std::uint16_t programKind, TObjectHandle target,
                                        std::uintptr_t ignored);
    virtual void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY);
    virtual void GetPixelPosition(std::int16_t& x, std::int16_t& y, std::int16_t& height) const; // 15
    virtual void ShowObjectMessage(const char* text, std::uint32_t toOthers);
    // 17: posts (or re-times) the object's animation message; nothing in
    // the root.
    virtual void ScheduleAnimation();
    virtual void CancelDelayedMessage();
    // 19: 1 while the object's picture is animated; 0 in the root.
    virtual std::uint32_t IsAnimating();
    // 20: shows the last frame of the current animation; nothing in the root.
    virtual void ShowLastFrame(); // 20
    virtual void SetDepth(std::int16_t depth);
    virtual void DrawStatusBars(CDC* surface, std::int32_t x, std::int32_t y);
    virtual void GetStatusBarRect(TShortRect& rect);
    virtual void SetTilePosition(std::int16_t x, std::int16_t y, std::uint32_t mode);
    virtual void SetPixelPosition(std::int16_t x, std::int16_t y); // 25
    virtual void SetFrame(std::int32_t column, std::int32_t row);
    virtual void StepFrame(std::int32_t columns, std::int32_t rows);
    virtual void Occupy();
    virtual void Vacate();
    virtual void UpdateMapBlock(); // 30
    virtual void Invalidate(const TShortRect* rect);
    virtual void InvalidateMarks();
    virtual void Show();
    virtual void Hide();
    virtual void SetCellBlocked(TShortPoint cell, bool on); // 35
    virtual bool CanStandAt(TShortPoint cell);
    virtual void SetCellReserved(TShortPoint cell, bool on);
    virtual bool IsCellReserved(TShortPoint cell);
    virtual bool IsFogged();
    virtual void SetSightActive(bool on); // 40
    virtual void SetFogged(bool on);
    virtual void SetSightRadius(std::uint8_t radius);
    virtual void Slot43();
    virtual void Slot44();                                        // clears the spare u16
    virtual std::uint32_t SharesVisionWith(std::uint8_t kingdom); // 45
    virtual void SetVisibleToAll(bool on);
    // 47: the kingdom that the object serves as a spy; 0 in the root.
    virtual std::uint8_t GetSpyMasterKingdom();
    // 48: whether a spy may take on the object's looks; 0 in the root.
    virtual std::uint32_t CanBeImpersonated();
    virtual void Slot49();
    virtual std::uint16_t GetClassId() const; // 50: the definition's class id
    virtual CDefImage* GetDrawState() const;
    virtual tagDrawDef* GetCurrentDrawDef() const;
    virtual tagMenuDef* GetObjectMenuDef();
    virtual TKingdom* GetKingdomRecord() const;
    virtual tagRaceDef* GetObjectRaceDef() const; // 55
    virtual std::uint32_t GetPlayerColour();
    virtual tagIconDef* GetIcon() const;
    virtual void SetDrawDef(tagDrawDef* drawDef, std::int32_t mode, std::int32_t level, std::int32_t colour);
    virtual void UpdateLook();
    virtual void ChangeObjectDef(TObjectDef* definition); // 60
    virtual void OnStateChanged(std::uint32_t what);
    // 62: non-zero when the object names its own costs for an order (gold,
    // stone, food, wood, manna); 0 in the root.
    virtual std::uint32_t GetObjectCost(const tagOrderDef* order, std::uint32_t costs[5]);
    // 63: the orders panel is about to open the sub-menu whose name lies at
    // the address `subMenuName` (a buffer of kSubMenuNameSize characters);
    // the object may put there the name of its own version of that menu.
    // Nothing in the root.
    virtual void ReactToSubMenu(std::uintptr_t subMenuName);
    virtual bool IsSelectable();
    // 65-68: an orders-panel menu and two texts that the object owns; none
    // in the root, where setting the texts does nothing.
    virtual tagMenuDef* GetOwnMenu(); // 65
    virtual const char* GetCustomText1();
    virtual const char* GetCustomText2();
    virtual void SetCustomTexts(const char* text1, const char* text2);
    virtual const char* GetOwnerName();
    virtual const char* GetDisplayName(); // 70
    virtual void SetOwnerName(const char* text);
    virtual void SetDisplayName(const char* text);
    virtual void SetAmbientSound(const char* name);
    virtual bool IsNamed() const;
    virtual void MakeNamed(); // 75
    virtual void GetTileRect(TShortRect& rect) const;
    virtual void GetSurroundRect(TShortRect& rect) const;
    virtual void GetRect(TShortRect& rect);
    virtual void GetImageRect(TShortRect& rect);
    virtual void GetPixelTileRect(TShortRect& rect) const; // 80
    virtual void SetHoverCursor();
    virtual void LinkTo(TObjectHandle handle, std::uint32_t chain);
    virtual void Unlink(std::uint32_t chain);
    virtual void ForwardToLinked(std::uintptr_t value, std::uint32_t chain);
    virtual void StartSpellEffect(std::uint8_t effect, std::uint32_t duration, std::uint32_t parameter); // 85
    virtual void EndSpellEffect(std::uint8_t effect, std::uint32_t cancel, std::uint32_t ignored);
    virtual void EndAllSpellEffects();
    virtual void SetProgram(TProgram* program, std::uint16_t priority);
    virtual void PostProgram(TProgram* program, std::uint16_t priority);
    virtual std::int32_t ExecuteStep(); // 90
    virtual std::uint16_t CanInterruptStep();
    virtual std::uint32_t LeaveStep();
    virtual std::uint32_t RunProgram(std::uint16_t result);
    virtual TProgram* GetDefaultProgram();
    virtual void EndProgram(); // 95
    virtual std::uint32_t Slot96(std::uintptr_t a, std::uintptr_t b);
    virtual void OnProgramChanged();
    virtual void UsePower(tagOrderDef* order);
    virtual void Slot99(std::uintptr_t a);
    virtual std::uint32_t Slot100(std::uintptr_t a, std::uintptr_t b, std::uintptr_t c); // 100
    virtual TProgram* MakeOrderProgram(std::uint32_t pixelPoint, TObjectHandle target,
                                       std::uint16_t programKind);
    virtual std::uint32_t CanTakeOrders();
    virtual void GiveOrder(std::uint32_t pixelPoint, TObjectHandle target, std::uint16_t programKind);
    virtual void Slot104(std::uintptr_t a, std::uintptr_t b);
    virtual std::uint32_t Slot105(); // 105
    virtual std::uint32_t TakeInside(CWVisualObject* object);
    virtual std::uint32_t PutOutside(CWVisualObject* object, std::int16_t x, std::int16_t y,
                                     std::int16_t radius);
    virtual void DestroyContained(CWVisualObject* object);
    virtual std::int32_t OnEnterHolder(CWVisualObject* holder);
    virtual std::int32_t OnLeaveHolder(CWVisualObject* holder); // 110
    virtual std::uint32_t Slot111(std::uintptr_t a);
    virtual std::uint32_t Slot112(std::uintptr_t a);
    virtual void GetPosition(std::int16_t& x, std::int16_t& y) const;
    virtual void PlayObjectSound(const tagSoundDef* sound, const char* soundId, std::uint32_t a,
                                 TObjectHandle handle, std::uint32_t b, std::uint32_t loop);
    virtual void StartAmbientSound(); // 115
    virtual std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker);
    virtual std::uint32_t Heal(std::uint16_t amount);
    virtual void DestroySelf(TObjectHandle killer);
    virtual void OnVictimKilled(TObjectHandle victim);
    virtual std::uint32_t GetAttack(); // 120
    virtual std::uint32_t GetDefence();
    virtual void SetAttack(std::int32_t value);
    virtual void SetDefence(std::int32_t value);
    virtual void SetMaxHealth(std::uint16_t value);
    virtual void AddExperience(std::uint32_t points, std::uint32_t unused); // 125
    virtual void SetLevel(std::uint16_t level);
    virtual std::uint8_t GetAttackRange() const;
    virtual std::uint8_t GetMinAttackRange() const;
    // 129: the time of the attack animation that plays; 0 in the root.
    virtual std::uint32_t GetAttackDuration();
    virtual std::uint16_t GetManna() const; // 130
    virtual void SetManna(std::uint16_t manna);
    virtual std::uint32_t CanRegenerateManna();
    virtual std::uint16_t GetMaxManna() const;
    virtual void SetMaxManna(std::uint16_t maxManna);
    virtual bool CanAttack(CWVisualObject* target, std::uint32_t checkRange); // 135
    virtual bool IsRectInRange(const TShortRect& rect, std::uint32_t range);
    virtual bool IsTargetInRange(CWVisualObject* target);
    // 138: 1 when the object engages enemies on its own, 0 while it holds
    // fire; 1 in the root.
    virtual std::uint32_t GetAutoAttack() const;
    // 139: switches the automatic attack; nothing in the root.
    virtual void SetAutoAttack(std::uint32_t value);
    virtual bool IsDamaged() const; // 140
    virtual void Slot141(std::uintptr_t a);
    virtual std::uint32_t Slot142();
    // 143-150: the hooks between objects (a guard and what it guards, an
    // attacker and its target). The root hooks to nothing and is hooked by
    // nothing: it has no hook lists, its GetFirstHookedTo answers null and
    // its HookTo answers non-zero (nothing changed).
    virtual CWVisualObject* GetFirstHookedTo() const;
    virtual void AddHookedBy(CWVisualObject* object);
    virtual void RemoveHookedBy(CWVisualObject* object); // 145
    virtual std::uint32_t HookTo(CWVisualObject* object);
    virtual void UnhookFrom(CWVisualObject* object);
    virtual void SetHookValue(std::uint16_t value);
    // 149: runs before every order (GiveOrder) and in Done: the object lets
    // go of everything it hooked itself to.
    virtual void UnhookAll();
    // 150: runs in Done: every object hooked to this one lets go of it.
    virtual void ReleaseHookedBy();
    // 151: the classes of objects to attack (the program command "Set type
    // of objects to attack"; 0 any).
    virtual void SetAttackTypeFilter(std::uint16_t value);
    virtual std::uint32_t IsMarket();
    virtual std::uint32_t Slot153();
    virtual void Slot154();
    virtual void JoinKingdomOf(CWVisualObject* other); // 155
    virtual std::uint32_t ReduceCapturePoints(std::int16_t amount, CWVisualObject* capturer);
    virtual std::uint32_t ChangeKingdom(std::uint8_t kingdom);
    // 158: buildings add their area effect to the buildings around them.
    virtual void ApplyAreaEffect(std::uintptr_t a);
    // 159: a building adds an amount (a signed integer) to the resistance
    // that it moves toward; nothing in the root.
    virtual void AddResistanceTarget(std::uintptr_t amount);
    // 160: a building recomputes that resistance target; nothing in the root.
    virtual void RecalcResistance(); // 160
    // 161: the definition's area-effect flag.
    virtual std::uint8_t HasAreaEffect();
    // 162: buildings set their accumulated effect back to its base value.
    virtual void ResetAreaEffect();
    virtual std::uint32_t CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode);
    virtual void TakeSnapshot(TObjectSnapshot* snapshot);
    virtual void ApplySnapshot(TObjectSnapshot* snapshot); // 165
    virtual std::uint32_t IsAlliedWith(std::uint8_t kingdom);
    virtual void SetAllianceOverride(std::uint8_t kingdom, std::uint8_t value);
    virtual std::uint32_t IsFriendOf(std::uint8_t kingdom);
    virtual void SetFriendOverride(std::uint8_t kingdom, std::uint8_t value);
    virtual void DumpDebugInfo(); // 170
    virtual std::uint32_t GetSyncChecksum();

    // ---- Not one of the operations ----

    // The object's kingdom, the first program command and its picture key
    // for the scheduler's trace and messages.
    TTimedObjectReport GetThreadReport() const override;

    // Drawing (not operations).
    // A new draw state for a draw definition: its image, loaded through the
    // image cache. Null for a null definition.
    static CDefImage* OpenDrawState(tagDrawDef* drawDef);
    // The colour map number of the object's kingdom for its draw states: the
    // player setup colour for kingdoms 0-8, else 0.
    std::uint8_t GetKingdomColourIndex() const;
    // How long the current frame shows, in ms: the draw definition's phase
    // delay of the current row when it has a table of them, else 1000 / its
    // frames per second when that is non-zero, else 100.
    std::uint32_t GetFrameDuration() const;

    // Takes back what a successful Load put into the world (its place in its
    // block's chain, its table entry and group) and frees what it restored,
    // for an object whose class failed to read the rest of its record.
    void UndoLoad();

    // True from the moment DestroyObject takes the object until it is gone:
    // a second DestroyObject then does nothing.
    bool IsBeingDestroyed() const { return m_beingDestroyed; }
    void MarkBeingDestroyed() { m_beingDestroyed = true; }

    // Sight, blinking and spell-effect messages (not operations).
    // Counts (+1) or uncounts (-1) the object's sight at cell (x, y) while it
    // is active and the fog of war is on; on +1 it also explores around
    // itself for its kingdom.
    void UpdateObjectSight(std::int16_t x, std::int16_t y, std::int32_t delta);
    // Marks the corners around the object explored for its kingdom.
    void ExploreAround();
    // Starts a blink of `count` further steps at 100 ms unless one is
    // pending; a time other than 0xFFFFFFFF becomes the last blink time.
    void PostDelayedCommand(std::uint32_t count, std::uint32_t time);
    // Stops the blink and clears the blink state.
    void CancelDelayedCommand();

    // Contained objects (not operations).
    // The first and the next live object of the contained-objects list
    // (dead handles are skipped); null at the end or without a list.
    CWVisualObject* FirstContained(ObjList::TNode*& iterator) const;
    CWVisualObject* NextContained(ObjList::TNode*& iterator) const;
    // Puts every contained object outside with PutOutside(object, x, y,
    // radius), dropping the nodes of objects that died inside. 1 when the
    // list is empty afterwards (or there is none); 0 at the first object for
    // which no place is found, the rest staying inside.
    std::uint32_t PutAllOutside(std::int16_t x, std::int16_t y, std::int16_t radius);
    // The first object inside that needs a pass (kObjNeedsPass); with a name,
    // the first such object whose item draw definition (Query 4096) has that
    // key. Null when there is none.
    CWVisualObject* FindContainedWithPass(const char* name) const;

    // ---- Fields ----
    // Position: the cell of the top-left corner, and pixels.
    std::int16_t tileX = 0;
    std::int16_t tileY = 0;
    std::int16_t pixelX = 0;
    std::int16_t pixelY = 0;
    std::int16_t depth = 0;   // draw depth key
    std::int16_t height = -1; // third pixel coordinate
    std::int16_t width = 1;   // size in cells
    std::int16_t length = 1;
    // The block that holds the tile position, and the neighbours in its chain
    // (previous = nearer the head).
    TMapBlock* mapBlock = nullptr;
    CWVisualObject* blockPrev = nullptr;
    CWVisualObject* blockNext = nullptr;
    // Definition, draw states (main and companion image) and race part.
    TObjectDef* definition = nullptr;
    CDefImage* drawState = nullptr;
    CDefImage* secondDrawState = nullptr;
    tagRaceDef* raceDef = nullptr;
    std::uint32_t spareWord = 0;
    std::uint8_t kingdom = 0; // 0-11
    std::uint8_t race = 0;
    std::uint8_t layer = 1; // movement layer 0, 1 or 2
    // Texts owned by the object, null when unset.
    char* ownerName = nullptr;
    char* displayName = nullptr;
    char* ambientSoundName = nullptr;
    // Ambient sound: mode (0 fixed period, 1 every 2 seconds, 2 random),
    // random-start flag, periods in seconds.
    std::uint8_t ambientMode = 0;
    std::uint8_t ambientRandomStart = 0;
    std::uint16_t ambientPeriod = 0;
    std::uint16_t ambientMinPeriod = 0;
    std::uint16_t ambientMaxPeriod = 0;
    std::uint8_t groupNumber = 0; // 0 = none
    std::uint32_t lastBlinkTime = 0;
    std::uint16_t health = 0;
    std::uint16_t maxHealth = 0;
    std::uint16_t defence = 0;
    std::uint16_t attack = 0;
    std::uint16_t capturePoints = 0;
    std::uint16_t level = 0;
    std::uint16_t experience = 0;
    std::uint8_t sightRadius = 0;  // radius index of the sight circle
    std::uint8_t movementKind = 0; // a kind-2 attacker cannot hit layer-0 targets
    std::uint8_t currentSight = 0; // radius in use; 255 = the cell rectangle
    std::uint8_t spareByte = 0;
    std::uint32_t spellEffects = 0; // bit n: spell effect n running
    std::uint16_t manna = 0;
    std::uint16_t maxManna = 0;
    ObjList* containedObjects = nullptr;
    TObjectHandle holderHandle = 0;
    // One link chain between objects, by handle.
    TObjectHandle linkHead = 0;
    TObjectHandle linkNext = 0;
    TObjectHandle linkTarget = 0;
    // The unit program: current and waiting program, the current command and
    // its data commands, the program's working area, the record of the
    // program step message and the pending delayed message.
    TProgram* program = nullptr;
    TProgram* waitingProgram = nullptr;
    TProgramCmd* currentCmd = nullptr;
    TProgramCmd* cmdIn = nullptr;
    TProgramCmd* cmdOut = nullptr;
    std::uint8_t* programWork = nullptr;
    TCmdThread* programThread = nullptr;
    TCmdThread* delayedThread = nullptr;
    std::uint16_t spareHalf = 0; // cleared by Slot44
    // The innermost run of the object's program commands, null when none runs.
    TProgramRun* programRun = nullptr;
    // Per kingdom 0-11: 0 = by the rules, 1 = yes, other = no.
    std::uint8_t allianceOverrides[kObjectKingdoms] = {};
    std::uint8_t commandOverrides[kObjectKingdoms] = {};
    // The object's records in the game view's depth-ordered list.
    TViewDrawRecord* viewRecords[2] = {nullptr, nullptr};

private:
    bool m_beingDestroyed = false;
};

// Kind 131: a plain object that is never drawn.
class CWSoundObject : public CWVisualObject {
public:
    CWSoundObject();
};
