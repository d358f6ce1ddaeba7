// Fishing grounds (kind 115 "fishpatch"): 2 x 2 cell shoals of fish on water
// that fishing boats harvest. A ground regrows while nobody fishes it,
// drifts slowly, shows one net per fishing boat (three at most) and goes
// when it is emptied. All grounds of a game belong to one registry, which
// drives their growth, drift and animation.
//
// The setup of a game loads the shared pictures (three nets, five shoals),
// makes the registry and saves it as chunk 'fish'.
#pragma once

#include "game/objects/core/TimedObject.h"
#include "game/objects/object/VisualObject.h"
#include "gamedata/mapfile/ObjCreateData.h"

#include <cstddef>
#include <cstdint>

class CImage;
class ObjList;
struct TSaveTypeOps;
struct tagDrawDef;

constexpr std::uint16_t kKindFishpatch = 115;
constexpr std::uint16_t kSaveTypeFishpatchRegistry = 19;
constexpr std::uint16_t kMsgFishpatchStep = 16918;
constexpr std::uint16_t kMsgFishpatchAnimate = 8712;
constexpr std::uint32_t kFishpatchStepMs = 1250;
constexpr std::uint32_t kFishpatchAnimateMs = 100;
// Every ground steps once in this many registry steps.
constexpr std::uint8_t kFishpatchPhases = 8;
// A ground regrows to this amount, by 5 % of what it holds per step.
constexpr std::uint32_t kFishpatchMaxAmount = 2000;
constexpr std::uint32_t kFishpatchGrowthPercent = 5;
// What a placed ground holds.
constexpr std::uint32_t kFishpatchStartAmount = 1000;
// The terrain bit of a cell under a ground.
constexpr std::uint32_t kCellFishpatchBit = 0x10000;
constexpr std::size_t kFishShoalCount = 5;
constexpr std::size_t kFishNetCount = 3;
constexpr WORD kFishpatchDataSize = 60;

#pragma pack(push, 1)
// The creation record of a ground: the base record and the amount.
struct tagFishpatchCreateData : tagObjCreateData {
    DWORD amount; // 56
};
#pragma pack(pop)
static_assert(sizeof(tagFishpatchCreateData) == kFishpatchDataSize);

// Fills a ground's record at a cell for a race (no handle asked for).
void MakeFishpatchData(tagFishpatchCreateData& record, std::int16_t x, std::int16_t y, std::uint8_t race,
                       std::uint32_t amount);

class CWFishpatch : public CWVisualObject {
public:
    // Selectable, no completion, 2 x 2 cells, depth 10.
    CWFishpatch();

    // The root's Init and the amount of the record (refused, 1, when the
    // record is too short to hold it). Unless a trial object: a shoal
    // picture from the game's sequence, a first frame from the local one, and
    // the registry takes the ground.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Leaves the registry (and its shown count), then the root's Done.
    void Done() override;
    // 274: a Create Object command for a ground of the same race with 1000
    // fish at its cell, when it may stand there.
    std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) override;
    // 10002: the panel with the definition's icon, the amount and the name.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // The root's record, then u32 amount and u8 fishers.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The root's drawing, then one net per fisher (three at most) unless the
    // ground lies in the fog.
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;
    // The root's, plus the fishing-ground bit and the object lookup on the
    // four cells.
    void Occupy() override;
    void Vacate() override;
    // The root's, plus the registry's count of grounds shown.
    void Show() override;
    void Hide() override;
    // The root's test, and no cell of the footprint under another ground.
    std::uint32_t CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) override;

    // Takes `n` fish. Below the amount: the amount falls and `n` is given.
    // Otherwise the ground is destroyed and gives what it held: the caller
    // must not use it afterwards.
    std::uint32_t TakeFish(std::uint32_t n);
    // A boat starts or stops fishing the ground. The first one picks where
    // the nets start (local random sequence).
    void AddFisher();
    void RemoveFisher();
    // The registry's step: unless a boat fishes the ground, it regrows
    // (below 2000 by 5 %, at most to 2000) and drifts one cell at random
    // where it may stand.
    void Step();
    // The nets drawn: one per fisher, three at most.
    std::uint8_t GetNetCount() const;
    // The net picture (0-2) of the i-th net.
    std::uint8_t GetNetPicture(std::uint8_t i) const;

    std::uint32_t amount = 0;
    std::uint8_t fishers = 0;
    std::uint8_t netOffset = 0;

private:
    // Counted in the registry's grounds shown.
    bool m_counted = false;
};

CWFishpatch* AsFishpatch(CWVisualObject* object);
// A ground for kind 115, null for any other kind.
CWVisualObject* ConstructFishpatch(std::uint16_t kind);

class CWFishpatchRegistry : public CTimedObject {
public:
    // An empty list, phase 0, none shown.
    CWFishpatchRegistry();
    // Deletes the list (the grounds stay) and cancels its messages.
    ~CWFishpatchRegistry() override;

    // 16918: the grounds whose place in the list modulo 8 is the phase step,
    // the phase moves on; answers 1250. 8712: every ground shows its next
    // frame; answers 100.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The timed object's fields, the list as a saved list reference, u8
    // phase, u32 grounds shown. A phase of 8 or more or a list that cannot
    // be restored is refused.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    // The first ground starts the steps, the last one gone stops them.
    void Add(CWFishpatch& ground);
    void Remove(CWFishpatch& ground);
    // The first ground shown starts the animation, the last one hidden
    // stops it.
    void AddShown();
    void RemoveShown();

    const ObjList* GetList() const { return m_list; }
    std::uint8_t GetPhase() const { return m_phase; }
    std::uint32_t GetShownCount() const { return m_shown; }

private:
    ObjList* m_list = nullptr;
    std::uint8_t m_phase = 0;
    std::uint32_t m_shown = 0;
};

// The start of a game: the three nets ("images\anims\net1.bmp" ...), the
// five shoals ("fish_1" ... "fish_5") and a new registry (in place of one
// left over).
void InitFishpatches();
// The end of a game: the registry and the nets go.
void FreeFishpatches();
CWFishpatchRegistry* GetFishpatchRegistry();
// A shoal picture (null when it is missing or i is out of range).
tagDrawDef* GetFishShoalDef(std::size_t i);
CImage* GetFishNetImage(std::size_t i);
// The best ground for a fishing boat: the live one nearest to it, the first
// in the list among equally near ones; null when there is none.
CWFishpatch* FindFishpatchFor(const CWVisualObject& ship);

// Chunk 'fish': the tag and the u32 saved reference to the registry.
// Load reads the tag (consuming it) and answers kLoadWrongTag, changing
// nothing, for another one; a short chunk or a reference to anything but a
// registry answers kLoadFailed, changing nothing. Otherwise the registry of
// the save takes the place of the current one (none for a save that holds
// none: grounds made afterwards belong to no registry and stand still).
int SaveFishpatches(CSaveWriter& writer);
int LoadFishpatches(CSaveReader& reader);

const TSaveTypeOps& GetFishpatchRegistrySaveOps();
bool RegisterFishpatchSaveTypes();
