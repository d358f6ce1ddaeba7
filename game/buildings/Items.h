// Items: small map objects that lie on a cell until a unit picks them up. A
// carrying unit holds them as contained objects and can drop them, use them
// on a target or sell them at a market. One base class, CWItem, and seven
// classes chosen by the kind number: bonus items (weapons and shields that
// raise their carrier's attack or defence while carried), potions, magic
// books, scrolls, resource bundles (which merge when dropped on one cell),
// souls and the capture flag.
//
// The module also keeps the list of items lying on the map (read by the
// computer players), the capture flag of capture-the-flag games, the item
// shop's purchase and the saved chunk 'item'.
#pragma once

#include "game/objects/object/VisualObject.h"

#include <cstddef>
#include <cstdint>

class CSaveReader;
class CSaveWriter;
class ObjList;
struct tagItemScrollCreateData;

// ---- Kinds ----
constexpr std::uint16_t kKindItem = 79;
constexpr std::uint16_t kKindResItem = 80;
constexpr std::uint16_t kKindItemPlusplus = 81;
constexpr std::uint16_t kKindItemScroll = 103;
constexpr std::uint16_t kKindItemMagic = 104;
constexpr std::uint16_t kKindItemHealth = 106;
constexpr std::uint16_t kKindItemSoul = 125;
constexpr std::uint16_t kKindItemFlag = 135;

// The object of an item kind (null for any other kind or when memory is
// short). The building services' ConstructObject calls it.
CWVisualObject* ConstructItem(std::uint16_t kind);

// The aiming modes of an item (targetMode).
constexpr std::uint8_t kItemModeUse = 2;
constexpr std::uint8_t kItemModeDrop = 3;

// An unlimited number of charges of a magic book.
constexpr std::uint16_t kUnlimitedCharges = 65535;

// A bought item's create record: this flag in the record's flags and the
// price in gold as a u32 at kItemPriceOffset (bytes of the base record that
// items leave unused). Such a record creates its item only when the treasury
// of the record's kingdom (never kingdom 0) holds the price, and spends it
// in the same step, so that the purchase and its payment are one command.
constexpr std::uint32_t kItemRecordBought = 0x00800000;
constexpr std::size_t kItemPriceOffset = 40;

class CWItem : public CWVisualObject {
public:
    CWItem();

    // ---- Root operations ----

    // The root's Init (the record's bonus values do not become the item's
    // own combat values), then the picture named by the record. A bought
    // record is paid for first (failure when it cannot be). An item placed
    // for display (not on the map) takes the view's placing object as its
    // holder and is not listed; any other goes into the list of map items.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // The root's Done; then, unless placed for display, the item leaves its
    // cell and the list of map items.
    void Done() override;
    // Event 274 (a click while aiming): issues "item_drop" or "item_use" for
    // the holder at the clicked cell. Every event then goes to the root.
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    // 4096 the item's picture, 10020 its minimap dot; others to the root.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // The root's record, then holder (u16), targetMode (u8), useAtOnce (u8),
    // holderTag (u16), seenBefore (u8); each class appends its own. A record
    // cut short or naming what cannot be is refused whole.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // A placed-object record of the item's own class from its state (memory
    // from the allocator, owned by the caller; free with ::operator delete).
    tagObjCreateData* MakeCreateData() override;
    // The root's, then (unless held inside) the item's key in the object
    // hash and the cell's item bit.
    void Occupy() override;
    void Vacate() override;
    // The fog update: an item that the player has seen and that goes under
    // the fog leaves a fog picture (kind 141) at its cell.
    void SetFogged(bool on) override;
    void SetHoverCursor() override;
    // Orders 14 (Item_Drop) and 16 (Item_Use) start the interface's aiming;
    // then the root.
    void UsePower(tagOrderDef* order) override;
    // A unit took the item: it leaves its cell and, when sellable, the
    // market's sell menu offers it to the carrier's kingdom if that is the
    // local player's.
    std::int32_t OnEnterHolder(CWVisualObject* holder) override;
    // The item left its carrier: its sell order goes.
    std::int32_t OnLeaveHolder(CWVisualObject* holder) override;
    // The aiming test of a cell (CanTargetCell).
    std::uint32_t CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) override;

    // ---- The item's own operations ----
    virtual void SetTargetMode(std::uint8_t mode);
    virtual void BeginUse(CWVisualObject* carrier);
    virtual void BeginDrop(CWVisualObject* carrier);
    // Uses the item at the cell or on the target (0: none). May destroy the
    // item: the caller must not touch it afterwards.
    virtual void UseAt(std::int16_t x, std::int16_t y, TObjectHandle target);
    virtual tagDrawDef* GetItemDrawDef() const;
    // Fills the four amounts (gold, stone, food, wood) with 0 and answers
    // the item's value in gold; 0 for an item of no value.
    virtual std::uint32_t GetSellPrice(std::uint32_t cost[4]) const;
    // Gives the item random bonuses (a scenario's or the map generator's
    // random item); nothing for classes without bonuses.
    virtual void RandomizeBonus();
    virtual bool IsSellable() const;
    // Marks this item (with a list) and clears the mark of every other item
    // of the carrier (its own container when null).
    virtual void SetMarked(ObjList* list, CWVisualObject* carrier);
    // How near (in cells) the carrier must come to the target to use the
    // item: one cell (next to it).
    virtual std::uint32_t GetUseDistance() const;

    // ---- Not operations ----
    // The carrier holding the item, null when it lies on the map.
    CWVisualObject* GetCarrier() const;
    // True for an item placed for display (a placement preview).
    bool IsPreview() const { return (m_flags & kObjNotOnMap) != 0; }
    // The test of its aiming mode; CanPlaceAt forwards here.
    virtual std::uint32_t CanTargetCell(std::int16_t x, std::int16_t y);

    // ---- Fields ----
    TObjectHandle holder = 0; // the unit for which a use or drop is aimed
    std::uint8_t targetMode = kItemModeDrop;
    std::uint8_t useAtOnce = 0;  // starting a use uses the item at once
    std::uint16_t holderTag = 0; // copied from the carrier; saved only
    std::uint8_t marked = 0;
    std::uint8_t seenBefore = 0; // set by the first fog update
    // The fog picture standing for the item where the player last saw it:
    // the item picture at its cell with its kingdom and look; null when
    // there is none.
    CWVisualObject* FindFogPicture() const;
    // Destroys the item's fog picture as the item leaves its cell.
    void GiveBackFogPicture();

protected:
    // Reads the subclass's fields from the record after the base Init; the
    // record is at least as long as the class's record (the caller's
    // contract). Answers 0, or 1 to refuse the object.
    virtual std::uint32_t InitFields(tagObjCreateData* createData);
    // The class's fields of the save record; Load refuses when false.
    virtual bool LoadFields(CSaveReader& reader);
    virtual void SaveFields(CSaveWriter& writer) const;
    // The record size of the class and the filling of its own part.
    virtual std::size_t GetCreateDataSize() const;
    virtual void FillCreateData(tagObjCreateData* record) const;
    // The picture number of the class's sell order.
    virtual std::int16_t GetSellPicture() const { return 0; }
    // Takes the item out of the object hash at its cell and clears the
    // cell's item bit when no other item lies there.
    void LeaveCell();
    // Destroys the item through its carrier (or directly without one).
    void DestroyItem();
    // True when the carrier belongs to a computer player and is not kept
    // out of its control.
    static bool IsComputerCarrier(const CWVisualObject* carrier);
};

// Kind 81: weapons and shields. The item's own defence field is the defence
// bonus; its attack field is the attack bonus, low byte hand, high byte bow.
class CWItemPlusplus : public CWItem {
public:
    CWItemPlusplus();
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    std::int32_t OnEnterHolder(CWVisualObject* holder) override;
    std::int32_t OnLeaveHolder(CWVisualObject* holder) override;
    std::uint32_t GetSellPrice(std::uint32_t cost[4]) const override;
    void RandomizeBonus() override;
    bool IsSellable() const override { return true; }
    std::uint8_t HandBonus() const { return static_cast<std::uint8_t>(attack & 0xFF); }
    std::uint8_t BowBonus() const { return static_cast<std::uint8_t>(attack >> 8); }

protected:
    std::uint32_t InitFields(tagObjCreateData* createData) override;
    std::size_t GetCreateDataSize() const override;
    void FillCreateData(tagObjCreateData* record) const override;
    std::int16_t GetSellPicture() const override;

private:
    // Adds (+1) or takes back (-1) the bonus on the unit, telling the AI.
    void ApplyBonus(CWVisualObject& unit, int sign);
};

// Kind 106: potions. power (in the health field), attack, defence, level and
// manna are signed amounts applied to the drinker.
class CWItemHealth : public CWItem {
public:
    CWItemHealth();
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    std::int32_t OnEnterHolder(CWVisualObject* holder) override;
    void UseAt(std::int16_t x, std::int16_t y, TObjectHandle target) override;
    std::uint32_t GetSellPrice(std::uint32_t cost[4]) const override;
    void RandomizeBonus() override;
    bool IsSellable() const override { return true; }
    std::uint32_t CanTargetCell(std::int16_t x, std::int16_t y) override;

protected:
    std::uint32_t InitFields(tagObjCreateData* createData) override;
    std::size_t GetCreateDataSize() const override;
    void FillCreateData(tagObjCreateData* record) const override;
    std::int16_t GetSellPicture() const override { return 259; }
};

// Kind 104: magic books. The manna fields are the recharge meter.
class CWItemMagic : public CWItem {
public:
    CWItemMagic();
    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    tagIconDef* GetIcon() const override;
    void SetHoverCursor() override;
    std::int32_t OnEnterHolder(CWVisualObject* holder) override;
    void UseAt(std::int16_t x, std::int16_t y, TObjectHandle target) override;
    std::uint32_t GetSellPrice(std::uint32_t cost[4]) const override;
    void RandomizeBonus() override;
    bool IsSellable() const override { return true; }
    std::uint32_t CanTargetCell(std::int16_t x, std::int16_t y) override;
    // The spell's casting range for the book's carrier.
    std::uint32_t GetUseDistance() const override;

    std::uint8_t spell = 0;
    std::uint32_t spellArg = 0;
    std::uint16_t charges = kUnlimitedCharges;

protected:
    std::uint32_t InitFields(tagObjCreateData* createData) override;
    bool LoadFields(CSaveReader& reader) override;
    void SaveFields(CSaveWriter& writer) const override;
    std::size_t GetCreateDataSize() const override;
    void FillCreateData(tagObjCreateData* record) const override;
    std::int16_t GetSellPicture() const override { return 256; }
};

// Kind 103: scrolls, which open the scrolling text screen.
constexpr std::size_t kScrollTitleSize = 1024;
constexpr std::size_t kScrollTextSize = 64;
constexpr std::uint32_t kScrollNoSelector = 0xFFFFFFFF;

class CWItemScroll : public CWItem {
public:
    CWItemScroll();
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    tagIconDef* GetIcon() const override;
    std::int32_t OnEnterHolder(CWVisualObject* holder) override;
    void UseAt(std::int16_t x, std::int16_t y, TObjectHandle target) override;

    char title[kScrollTitleSize] = {};
    char picture[kScrollTextSize] = {};
    char caption1[kScrollTextSize] = {};
    char caption2[kScrollTextSize] = {};
    std::uint32_t selector = kScrollNoSelector;
    // Kept in 16 bits: the create record has no more room for it.
    std::uint16_t parameter = 0;

protected:
    std::uint32_t InitFields(tagObjCreateData* createData) override;
    bool LoadFields(CSaveReader& reader) override;
    void SaveFields(CSaveWriter& writer) const override;
    std::size_t GetCreateDataSize() const override;
    void FillCreateData(tagObjCreateData* record) const override;
};

// Kind 80: a bundle of one resource, in the game's numbering (0 gold,
// 1 stone, 2 food, 3 wood).
class CWResitem : public CWItem {
public:
    CWResitem();
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    tagIconDef* GetIcon() const override;
    std::int32_t OnEnterHolder(CWVisualObject* holder) override;

    std::uint8_t resource = 0;
    std::uint16_t amount = 0;

protected:
    // A bundle of the same resource at the same cell takes this record's
    // amount and this object is refused.
    std::uint32_t InitFields(tagObjCreateData* createData) override;
    bool LoadFields(CSaveReader& reader) override;
    void SaveFields(CSaveWriter& writer) const override;
    std::size_t GetCreateDataSize() const override;
    void FillCreateData(tagObjCreateData* record) const override;
};

// Kind 125: the soul of a unit.
class CWItemSoul : public CWItem {
public:
    CWItemSoul();
    void UsePower(tagOrderDef* order) override;
    std::int32_t OnLeaveHolder(CWVisualObject* holder) override;

    TObjectHandle soulOf = 0;

protected:
    std::uint32_t InitFields(tagObjCreateData* createData) override;
    bool LoadFields(CSaveReader& reader) override;
    void SaveFields(CSaveWriter& writer) const override;
    std::size_t GetCreateDataSize() const override;
    void FillCreateData(tagObjCreateData* record) const override;
};

// Kind 135: the flag of capture-the-flag games; one at a time.
class CWItemFlag : public CWItem {
public:
    CWItemFlag();
    // Fails while another flag exists.
    std::uint32_t Init(tagObjCreateData* createData) override;
    void Done() override;
    // 8211 the animation, 16407 the score check every second.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::int32_t OnEnterHolder(CWVisualObject* holder) override;
    std::int32_t OnLeaveHolder(CWVisualObject* holder) override;
};

// The item that an object is, null for an object of no item class.
CWItem* AsItem(CWVisualObject* object);
CWResitem* AsResitem(CWVisualObject* object);

// ---- Module state ----

// The items lying on the map; null while there is none.
ObjList* GetMapItems();
// The capture flag, null when none.
CWItemFlag* GetCaptureFlag();
// The picture shown over the flag's carrier, null when none.
CWVisualObject* GetCaptureFlagMarker();
// Whether the game is a capture-the-flag game (a flag that goes is then
// spawned again). Off at start.
void SetCaptureFlagGame(bool on);
bool IsCaptureFlagGame();
// Frees the list of map items, or puts another in its place (the load).
void ResetMapItemList();
void ReplaceMapItemList(ObjList* list);
// Forgets the list and the flag (the objects are gone already): the end of a
// game, a refused load.
void ResetItems();

// Destroys the current flag and makes a new one on the open land cell with
// the fewest units and buildings within 32 cells (128 cells drawn at
// random; ties broken at random). Without any open land cell it shows the
// "ctfcantspawn" message and leaves the game without a flag.
void SpawnCaptureFlag();

// ---- Random items ----

// The spell of a random draw 0-11: 0 1 3 4 6 9 10 12 14 16 17 19.
int MapRandomSpell(std::int32_t draw);

// The item shop: a purchase of kind 1 (bow), 2 (magic book), 3 (shield),
// 4 (sword) or 5 (potion) for `price` gold, dropped at a corner of the
// unit's rectangle. Issued as one Create Object command whose record is
// paid for when it is carried out. False (nothing issued) for another kind,
// an unknown unit, or a unit of another kingdom than the local player's.
bool DropRandomItem(std::uint32_t kind, std::uint32_t price, TObjectHandle unitHandle);
// The record that DropRandomItem sends, built with the given interface
// draws (corner 0-3, spell draw 0-11, potion 0-2). Answers the record's
// length (0 for an unknown kind) and its class in `classId`.
std::size_t MakeShopItemRecord(std::uint32_t kind, std::uint32_t price, const CWVisualObject& unit,
                               std::int32_t corner, std::int32_t spellDraw, std::int32_t potionDraw,
                               std::uint8_t (&record)[112], std::uint16_t& classId);

// ---- Selling ----

// ItemHeldByKingdom: an object filter accepting an item (flag 0x400) inside
// a container of the kingdom in `param`.
int ItemHeldByKingdom(CWVisualObject* object, int* stop, std::uintptr_t param);
// The sale of an item at a market for a kingdom: only a sellable item
// carried by a unit of that kingdom is sold. Its price in gold goes to the
// kingdom's treasury and the item is destroyed. Answers the gold paid, 0
// when nothing was sold.
std::uint32_t SellCarriedItem(TObjectHandle item, std::uint8_t kingdom);

// ---- Chunk 'item' ----

// The tag, then the flag (u32 id of a game object, type 10; 0 none) and the
// list of map items (u32 id of an object list, type 4; 0 none).
int SaveItems(CSaveWriter& writer);
// Reads the tag (consuming it) and answers kLoadWrongTag for another one.
// A cut chunk, a flag id naming no flag or a list id naming no list answers
// kLoadFailed and keeps the current state.
int LoadItems(CSaveReader& reader);
