// The building classes of the kinds that need little of their own on top of
// CWBuilding: the academy's bonus, the animated workshops, the healing castle
// and outpost, the house's random look, the harbour on the shore, the stores
// that take only what may enter them, the bridge, the training dummy, the
// magic gateway, and the fake objects that stand in the fog of war for what
// the local player saw there last. The kinds without any behaviour of their
// own (cathedral, stable, shaolin temple ...) are plain buildings of their
// kind. ConstructBuildingClass makes them all for the building services.
#pragma once

#include "game/buildings/Building.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/ObjectFactory.h"

#include <cstdint>

class CDefImage;

constexpr std::uint16_t kKindCastle = 44;
constexpr std::uint16_t kKindBarrack = 45;
constexpr std::uint16_t kKindLumber = 46;
constexpr std::uint16_t kKindChurch = 49;
constexpr std::uint16_t kKindStable = 50;
constexpr std::uint16_t kKindStorage = 51;
constexpr std::uint16_t kKindOutpost = 52;
constexpr std::uint16_t kKindHarbor = 54;
constexpr std::uint16_t kKindCathedral = 55;
constexpr std::uint16_t kKindAcademy = 56;
constexpr std::uint16_t kKindBlacksmith = 58;
constexpr std::uint16_t kKindMagetower = 60;
constexpr std::uint16_t kKindTcguild = 65;
constexpr std::uint16_t kKindHouse = 66;
constexpr std::uint16_t kKindMagicworkshop = 69;
constexpr std::uint16_t kKindShaolinn = 70;
constexpr std::uint16_t kKindMosque = 71;
constexpr std::uint16_t kKindMagicgateway = 72;
constexpr std::uint16_t kKindFakeResource = 118;
constexpr std::uint16_t kKindDummy = 133;
constexpr std::uint16_t kKindFakeWall = 140;
constexpr std::uint16_t kKindFakeItemPicture = 141;

constexpr std::uint16_t kMsgWorkshopFirst = 8721;
constexpr std::uint16_t kMsgWorkshopSecond = 8722;
constexpr std::uint16_t kMsgGatewayCheck = 16912;
constexpr std::uint16_t kMsgHealing = 16913;

constexpr std::uint32_t kHealingPeriodMs = 1000;
constexpr std::uint16_t kHealingAmount = 2;
constexpr std::uint32_t kGatewayPeriodMs = 1000;
// What one finished academy adds to its kingdom's academy value.
constexpr std::uint16_t kAcademyBonus = 10;
// The dummy gives its attacker a point of experience each time its health
// crosses a multiple of this.
constexpr std::int32_t kDummyExperienceStep = 200;

// The object of a building-class kind handled here (castle, barrack,
// lumber, church, stable, storage, outpost, harbour, cathedral, academy,
// blacksmith, workshop, magetower, bridge, tcguild, house, magic workshop,
// shaolinn, mosque, magic gateway, evil castle, dummy and the fake objects
// 117, 118 and 141); null for any other kind or when memory is short. The
// wall and gate kinds and their fakes (140, 143) are made by
// ConstructWallClass (Walls.h).
CWVisualObject* ConstructBuildingClass(std::uint16_t kind);

// Leaves a debris object (kind 87) of the building's footprint with the
// named picture (cut to 31 characters).
void LeaveNamedDebris(CWBuilding& building, const char* name);

// ---- Classes with a single behaviour ----

// Kind 56: every finished academy adds 10 to its kingdom's academy value.
class CWAcademy : public CWBuilding {
public:
    // An academy that was finished takes its 10 back (never below 0).
    void Done() override;
    // A finished academy moves its 10 from the old kingdom to the new one.
    std::uint32_t ChangeKingdom(std::uint8_t kingdom) override;
    void OnBuilt() override;
};

// Kinds 45 barrack, 50 stable, 55 cathedral, 59 workshop, 60 magetower, 65
// tcguild, 69 magic workshop, 70 shaolinn, 71 mosque: plain buildings of
// their kind.
class CWPlainBuildingClass : public CWBuilding {};

// Kinds 58 (two overlays) and 49 (one): overlays animated by their own
// messages. 8721 steps the first overlay every 300 ms, resting 5000 ms each
// time it wraps to frame 0; 8722 steps the second every 250 ms.
class CWWorkshop : public CWBuilding {
public:
    explicit CWWorkshop(int overlays) : m_overlayCount(overlays) {}
    ~CWWorkshop() override;

    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The building, then the overlays over it.
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;
    void Done() override;
    // The building's change, then the overlays in the new kingdom's colours.
    std::uint32_t ChangeKingdom(std::uint8_t kingdom) override;

    // Gives overlay `index` (0 or 1, below the class's count) the picture and
    // starts its animation; null or an unknown index stops it. The workshop
    // owns the overlay.
    void SetAnimation(int index, tagDrawDef* picture);
    CDefImage* GetAnimation(int index) const;

private:
    int m_overlayCount;
    CDefImage* m_animations[2] = {};
};

// Kinds 44 and 52: units inside heal by 2 a second until all are whole.
class CWCastle : public CWBuilding {
public:
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // A damaged unit that comes in starts the healing.
    std::uint32_t TakeInside(CWVisualObject* object) override;
    // A castle that still holds units after damage starts the healing.
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;
    // The building's record, then healing (u32).
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    // Schedules the healing message unless it runs already.
    void StartHealing();

    std::uint32_t healing = 0;
};

// Kind 66: a random look when finished, and a panel with the population.
class CWHouse : public CWBuilding {
public:
    // 10002 fills the house's own panel; other ids go to the building.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    void OnBuilt() override;
};

// The accept test of the stores: only an object that needs a pass (flag
// 0x400, the items) may enter.
bool StoreAccepts(const CWVisualObject* object);

// Kinds 46 and 51: stores that take in only what passes StoreAccepts.
class CWStore : public CWBuilding {
public:
    std::uint32_t TakeInside(CWVisualObject* object) override;
};

// Kind 133: a target to train on.
class CWDummy : public CWBuilding {
public:
    // look 0-3 from the game's random generator unless the record's flag bit
    // 0x4 is set (a restored dummy keeps its look), then the building's Init.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // 10014 1, 10010 0, 10026 1; others the building's.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // The building's record, then look (u8, at most 3).
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The building's damage; each hit whose health crosses a multiple of 200
    // gives a living attacker unit 1 experience. 0 when nothing changed.
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;
    void LeaveDebris() override;
    // The finished picture "dummy_<look>".
    void OnBuilt() override;
    // "dummy1_build" for looks 0 and 1, "dummy2_build" for 2 and 3.
    void SetConstructionPicture() override;
    // A dummy shows no fire.
    void UpdateFire() override;

    std::uint8_t look = 0;
};

// Kind 72: a gateway that passes to the one kingdom whose units alone
// stand around it.
class CWMagicgateway : public CWBuilding {
public:
    // The picture named after the record's base part, the building's Init,
    // that picture; unless a preview the check every 1000 ms.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // 16912: the check. Others go to the building.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // 10023 and 10014 answer 1; others the building's.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // A "Die" order is ignored.
    void UsePower(tagOrderDef* order) override;
    // The gateway takes no damage; answers 1.
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;

    // The kingdom whose counting units alone stand on the footprint grown by
    // one cell: units of kingdoms 1-8 in use, flagged 0x10000, of a kingdom
    // whose gateway flag is set. 0 when none or several.
    std::uint8_t FindCapturer() const;
};

// ---- The harbour ----

// Kind 54: a building on the shore, a trade building once finished.
class CWHarbor : public CWBuilding {
public:
    // The building's record, then trader (u16).
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The cells of the footprint that the picture's mask does not leave
    // free: taken for ships (water) or ground movers (land), in the position
    // hash; the land analysis and the path areas learn of the rectangle.
    void Occupy() override;
    void Vacate() override;
    // Every footprint cell in the map, not of the definition's layer, free
    // of 0x3000000 and 0x10000, one corner explored (unless mode bit 0x2);
    // the ring around changes layer once or twice and holds between 1 and
    // 2 * (width + height) - 5 cells that are not water.
    std::uint32_t CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) override;
    void LeaveDebris() override;
    // The building's, then the harbour counts as a trade building.
    void OnBuilt() override;
    void SetConstructionPicture() override;
    // A finished harbour is a trade building.
    std::uint32_t IsMarket() override;
    // 0 while unfinished; else the kingdom's trade value shared among its
    // trade buildings, at most 100 (100 without any).
    std::uint32_t GetOutputRate() override;

    // The trader takes the one trade slot when it is free and trade flows;
    // true when taken.
    bool ClaimTradeSlot(CWVisualObject& trader);
    void ReleaseTradeSlot();

    TObjectHandle trader = 0;

private:
    void MarkCells(bool on);
};

// ---- The bridge ----

// Kind 64: a bridge over water, horizontal (0) or vertical (1).
class CWBridge : public CWBuilding {
public:
    CWBridge();
    ~CWBridge() override;

    // Unless the record's flag bit 0x4 is set, the orientation comes from the
    // record's byte at 56 (a record too short for it keeps 0). Then the
    // building's Init; unless a preview the finished picture of a finished
    // bridge and the piece of a horizontal one.
    std::uint32_t Init(tagObjCreateData* createData) override;
    void Done() override;
    // While placed: Alt down (event 513, key 18) makes the bridge vertical,
    // Alt up (514) horizontal, and the ghost is placed again.
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    // The building's record, then orientation (u32) and the piece (u32 id of
    // an image chunk).
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The 58-byte record with the tile, the orientation and the kingdom.
    tagObjCreateData* MakeCreateData() override;
    // The building, then the piece of a finished horizontal bridge.
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;
    // Bit 0x200000 on every footprint cell, 0x400000 on all while
    // unfinished and on the two long edges once finished.
    void Occupy() override;
    void Vacate() override;
    // Units on the bridge keep it standing against a destruction without a
    // killer; with a killer they go with it.
    void DestroySelf(TObjectHandle killer) override;
    // The building's placement test without the layer test.
    std::uint32_t CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) override;
    void LeaveDebris() override;
    void OnBuilt() override;
    void SetConstructionPicture() override;

    // "bridge_horz" or "bridge_vert" as the current picture and footprint.
    void SetFinishedPicture();

    std::uint32_t orientation = 0;
    CDefImage* piece = nullptr;

private:
    void TakePicture(const char* name);
};

// ---- Fake objects ----

// The record of a fake: the base record, then the handle of the object the
// fake stands for.
#pragma pack(push, 1)
struct tagFakeCreateData : tagObjCreateData {
    WORD standsFor; // 56
};
#pragma pack(pop)
static_assert(sizeof(tagFakeCreateData) == 58);

// Creates the fake of `kind` (117, 118, 140, 141 or 143) that stands for the
// object in the fog; null when it cannot be made.
CWVisualObject* CreateFakeFor(CWVisualObject& object, std::uint16_t kind);

// After a load: a saved fake does not keep the handle of what it stands for,
// so each fake is tied again to the building on its tile with its footprint
// that remembers having been seen and has no fake, as the fog memory tied
// them when the fake was made. Without this a loaded building would leave a
// second fake beside the one it already has.
void RelinkFogFakes();

// Kind 117 (and the base of the other fakes): the picture of an object the local player saw, left
// where it stood while the fog hides it.
class CWFakeObject : public CWVisualObject {
public:
    CWFakeObject();
    ~CWFakeObject() override;

    // The handle of what the fake stands for stands after the base record;
    // 1 when that object is gone. Takes its footprint, depth, picture, frame
    // and phase, a local handle, the overlay of a building in the colour of
    // its kingdom and the construction phase of an unfinished one.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // The object it stands for forgets its fake; the overlay goes.
    void Done() override;
    // 10020 2, 10022 1; others the root's.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // The root's record, then the overlay (u32 id of an image chunk) and
    // constructionPhase (u16).
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;
    tagDrawDef* GetCurrentDrawDef() const override;
    // Position hash only; no cell bits.
    void Occupy() override;
    void Vacate() override;
    // Out of the fog the fake has nothing left to stand for: it destroys
    // itself (the caller must not touch it afterwards).
    void SetFogged(bool on) override;

    CDefImage* overlay = nullptr;
    std::uint16_t constructionPhase = 0xFFFF;
    TObjectHandle standsForHandle = 0;
    std::uint8_t standsForKingdom = 0;

protected:
    // Copies what the class keeps of the object it stands for; false refuses
    // the fake.
    virtual bool CopyFrom(CWVisualObject& source);

private:
    void HashCells(bool on);
    tagDrawDef* m_picture = nullptr;
};

// Kind 118: the fake of a deposit, which keeps its resource and amount.
class CWFakeresource : public CWFakeObject {
public:
    // 10020 3 while the amount is not 0, else 0; others the fake's.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // The fake's record, then resource (u8) and remaining (u32).
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    std::uint8_t resource = 0;
    std::uint32_t remaining = 0;

protected:
    bool CopyFrom(CWVisualObject& source) override;
};

// Kind 141: the fake of an item.
class CWFakeitem : public CWFakeObject {
public:
    // 10020 1; others the fake's.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
};
