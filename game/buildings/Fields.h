// Farms and fields. A field (kind 63) is a building that workers sow and tend
// next to a farm (kind 47); its health is its growth. Tending adds growth up
// to the maximum; a field left untended for a minute withers by 10 every
// 5 seconds and disappears at 0. One registry (a timed object, save type 12)
// lists every field and withers the neglected ones.
#pragma once

#include "game/buildings/Building.h"
#include "game/objects/core/TimedObject.h"

#include <cstdint>

struct TSaveTypeOps;

constexpr std::uint16_t kKindFarm = 47;
constexpr std::uint16_t kSaveTypeFieldRegistry = 12;
constexpr std::uint16_t kMsgFieldWither = 16917;
// The registry looks at its fields this often; a field tended within the
// last minute is left alone, else it loses 10 growth.
constexpr std::uint32_t kFieldWitherPeriodMs = 5000;
constexpr std::uint32_t kFieldNeglectMs = 60000;
constexpr std::uint16_t kFieldGrowthStep = 10;
constexpr std::uint16_t kFieldStartGrowth = 100;
// The field's picture while it grows.
constexpr char kFieldGrowPicture[] = "field_grow";
// The 58-byte record that MakeCreateData gives (the base record, then two
// spare bytes).
constexpr std::uint16_t kFieldCreateDataSize = 58;
// A field carries this building flag: the area queries find fields by it.
constexpr std::uint32_t kObjField = 0x40000;

// Kind 47: a building that takes in what the root takes in.
class CWFarm : public CWBuilding {
public:
    // 1 when the root takes the object in, else 0.
    std::uint32_t TakeInside(CWVisualObject* object) override;
};

// Kind 63.
class CWField : public CWBuilding {
public:
    // Kingdom and race 0, depth 50, flag 0x40000 set and 0x8000 cleared, no
    // farmer.
    CWField();

    // The owner comes from the record's kingdom byte, which is cleared before
    // the building reads the record (a field belongs to no kingdom). Unless a
    // placement preview: the growing picture, growth 100, the registry, the
    // tending time now. 1 when the building refuses the record.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Leaves the registry, kingdom 0, then the building's Done.
    void Done() override;
    // 10014 and 10026 answer 1, 10020 answers 0, others the building's.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // The building's record, then fieldByteA, fieldByteB (u8 each),
    // growthFrames (u16), lastTended (u32), owner (u32), farmer (u16). A
    // record cut short is refused.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The 58-byte record of kind 63 with the position, race and owner.
    tagObjCreateData* MakeCreateData() override;
    // Marks each footprint cell with the field bit (0x80000000) and registers
    // the field there; Vacate takes both away. A field does not block its
    // cells: workers walk on it.
    void Occupy() override;
    void Vacate() override;
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;
    // The placement test: every footprint cell on the map, of the
    // definition's terrain, without bits 0xC0200000, free (the stand test,
    // or nothing but units on it); unless mode bit 1, one corner of the
    // footprint explored by the owner.
    std::uint32_t CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) override;

    // Tending: growth + 10 up to the maximum. 1 while still below it
    // afterwards, 0 once full (at once when it was full).
    std::uint32_t AddGrowth();
    // Neglect: growth - 10. At 0 the field is destroyed and the answer is 0
    // (the caller must not touch it again); else 1.
    std::uint32_t Wither();
    void StampGameTime();
    void SetFarmer(CWVisualObject* peon);
    // The picture for the growth: "field_grow" at growth x frames / maximum,
    // or, fully grown, the definition's picture at a frame drawn from the
    // game's random sequence. A maximum of 0 counts as fully grown.
    void UpdateGrowthPicture();

    // ---- Fields, after the building's ----
    std::uint8_t fieldByteA = 2;
    std::uint8_t fieldByteB = 2;
    std::uint16_t growthFrames = 0;
    std::uint32_t lastTended = 0;
    TObjectHandle farmer = 0;
    std::uint32_t owner = 0;
};

// The registry of the fields of a game (save type 12).
class CWFieldRegistry : public CTimedObject {
public:
    CWFieldRegistry();
    ~CWFieldRegistry() override;

    // Appends a field; the first one starts the 5-second wither check.
    void Add(TObjectHandle handle);
    // Takes a field out; with none left the check stops.
    void Remove(TObjectHandle handle);
    // Message 16917: withers every field untended for more than a minute.
    // Answers 5000 while fields are left, else 0.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The timed object's fields, then the list as the id of an object list
    // chunk (type 4; 0 none). A record cut short or a list id that names no
    // list is refused, keeping the current list.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    const ObjList* GetList() const { return m_fields; }

private:
    ObjList* m_fields = nullptr;
};

// The registry of the running game, null outside one.
CWFieldRegistry* GetFieldRegistry();
// Replaces the registry (the old one is deleted unless it is the new one).
void SetFieldRegistry(CWFieldRegistry* registry);

// The save type of the registry; RegisterFieldSaveTypes registers it (kept
// until the process ends).
const TSaveTypeOps& GetFieldRegistrySaveOps();
bool RegisterFieldSaveTypes();
