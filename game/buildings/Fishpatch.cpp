// Fishing grounds, their registry and the setup of a game's fishing grounds.
#include "game/buildings/Fishpatch.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCache.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectHash.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>

namespace {

constexpr std::uint32_t kFishpatchFlags = 0x808;
constexpr std::int16_t kFishpatchDepth = 10;
constexpr std::int16_t kFishpatchSize = 2;
// Init reads the amount at this byte offset, four bytes up to the record's size of 60. The packed
// layout of tagFishpatchCreateData must keep its amount at the same place.
constexpr std::size_t kRecordAmount = 56;
constexpr std::uint32_t kEventCreateHere = 274;
// The drift test: the root's placement on the ground's layer, whether or
// not its kingdom saw the cell.
constexpr std::uint32_t kDriftPlaceMode = 3;
constexpr std::int32_t kRandomTagShoal = 24101;
constexpr std::int32_t kRandomTagDriftX = 24102;
constexpr std::int32_t kRandomTagDriftY = 24103;
constexpr int kWholeFrame = 32000;

const char* const kNetImages[kFishNetCount] = {"images\\anims\\net1.bmp", "images\\anims\\net2.bmp",
                                               "images\\anims\\net3.bmp"};
const char* const kShoalDefs[kFishShoalCount] = {"fish_1", "fish_2", "fish_3", "fish_4", "fish_5"};

// The registry and the nets are owned and deleted by FreeFishpatches. The shoals are only pointers
// to definitions and are merely forgotten there.
struct TFishState {
    CWFishpatchRegistry* registry = nullptr;
    std::array<CImage*, kFishNetCount> nets{};
    std::array<tagDrawDef*, kFishShoalCount> shoals{};
};
TFishState g_fish;

CThreadManager* Manager() {
    return GetThreadManager();
}

} // namespace

// The size is written after the base fields because Init refuses a record that claims fewer than
// 60 bytes.
void MakeFishpatchData(tagFishpatchCreateData& record, std::int16_t x, std::int16_t y, std::uint8_t race,
                       std::uint32_t amount) {
    CreateObjData(record, x, y, kKindFishpatch, race, 0, 0);
    record.size = kFishpatchDataSize;
    record.amount = amount;
}

// ---- CWFishpatch ----

CWFishpatch::CWFishpatch() {
    SetFlags(kFishpatchFlags);
    width = kFishpatchSize;
    length = kFishpatchSize;
    depth = kFishpatchDepth;
}

// Gives null for an object of another class and for a null pointer, so callers can pass the result
// of a handle lookup straight in.
CWFishpatch* AsFishpatch(CWVisualObject* object) {
    return dynamic_cast<CWFishpatch*>(object);
}

// Null also when memory runs out, since the allocation does not throw.
CWVisualObject* ConstructFishpatch(std::uint16_t kind) {
    return kind == kKindFishpatch ? new (std::nothrow) CWFishpatch() : nullptr;
}

std::uint32_t CWFishpatch::Init(tagObjCreateData* createData) {
    // The size is checked before anything else, so a short record is refused before the root's
    // Init sees it and before the amount is read past its end.
    if (!createData || createData->size < kFishpatchDataSize)
        return 1;
    const std::uint32_t result = CWVisualObject::Init(createData);
    if (result != 0)
        return result;
    amount = LoadLE32(reinterpret_cast<const std::uint8_t*>(createData) + kRecordAmount);
    fishers = 0;
    // A trial object stops here: it draws nothing from the game's random sequence and never enters
    // the registry.
    if (m_flags & kObjNotOnMap)
        return 0;
    // The draw comes before the picture is looked up, so the game's sequence moves on by one draw
    // even when the shoal picture is missing.
    const auto shoal = static_cast<std::size_t>(GetGameRandom(0, kFishShoalCount - 1, kRandomTagShoal));
    if (tagDrawDef* picture = GetFishShoalDef(shoal))
        SetDrawDef(picture, -1, 0, 0);
    // Looks only: the local random sequence.
    if (drawState) {
        const tagDrawDef* picture = drawState->GetDrawDef();
        // With no picture or no columns the count falls back to 1, which keeps the random range at
        // 0 to 0.
        const std::int32_t frames = picture && picture->cols > 0 ? picture->cols : 1;
        SetFrame(GetLocalRandom(0, frames - 1), drawState->GetFrameRow());
    }
    if (CWFishpatchRegistry* registry = GetFishpatchRegistry())
        registry->Add(*this);
    return 0;
}

// The ground gives up its list place and, if it was counted, its share of the shown count.
// Clearing m_counted before the root's Done means a Hide call from there cannot lower the count a
// second time.
void CWFishpatch::Done() {
    if (CWFishpatchRegistry* registry = GetFishpatchRegistry()) {
        registry->Remove(*this);
        if (m_counted)
            registry->RemoveShown();
    }
    m_counted = false;
    CWVisualObject::Done();
}

std::uintptr_t CWFishpatch::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id != kEventCreateHere)
        return CWVisualObject::OnEvent(id, a, b);
    // Nothing is created here: the event only issues a command, and only when the cell passes the
    // stand test. The answer is 0 either way.
    if (CanStandAt(TShortPoint{tileX, tileY})) {
        tagFishpatchCreateData record{};
        MakeFishpatchData(record, tileX, tileY, race, kFishpatchStartAmount);
        GetSessionServices().IssueCreateObjectRecord(kKindFishpatch, &record, sizeof record);
    }
    return 0;
}

std::uintptr_t CWFishpatch::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id != kQueryFillInfo)
        return CWVisualObject::Query(id, argument);
    // The argument is the address of the panel buffer; with 0 there is nothing to fill.
    if (!argument)
        return 0;
    CObjectInfoWriter info(reinterpret_cast<std::uint8_t*>(argument));
    info.Clear();
    info.SetIcon(GetIcon());
    // The largest 32-bit amount has ten digits, so sixteen characters hold it with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(amount));
    info.SetValue(0, GetIcon(), text);
    info.SetName(0, GetDisplayName());
    return 0;
}

// The net offset is left out because it only affects looks. AddFisher draws a new one when the
// next first boat arrives.
std::uint32_t CWFishpatch::Save(CSaveWriter& writer) const {
    if (CWVisualObject::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, amount);
    WriteSaveU8(writer, fishers);
    return 0;
}

// Both values are read into locals first, so a short record leaves the amount and fishers as they
// were. The shown mark is worked out from the flags without calling AddShown, which would count
// the ground again on top of the registry's saved count.
std::uint32_t CWFishpatch::Load(CSaveReader& reader) {
    if (CWVisualObject::Load(reader) != 0)
        return 1;
    const std::uint32_t savedAmount = ReadSaveU32(reader);
    const std::uint8_t savedFishers = ReadSaveU8(reader);
    if (reader.Failed())
        return 1;
    amount = savedAmount;
    fishers = savedFishers;
    // The saved registry counts the grounds that were shown.
    m_counted = !(m_flags & (kObjHidden | kObjNotOnMap));
    return 0;
}

std::uint8_t CWFishpatch::GetNetCount() const {
    return static_cast<std::uint8_t>(std::min<std::size_t>(fishers, kFishNetCount));
}

std::uint8_t CWFishpatch::GetNetPicture(std::uint8_t i) const {
    // The offset turns the order of the pictures: with offset 2 the nets 0, 1, 2 use pictures 2,
    // 0, 1. Three nets at most are drawn, so no picture appears twice.
    return static_cast<std::uint8_t>((netOffset + i) % kFishNetCount);
}

void CWFishpatch::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    CWVisualObject::Draw(surface, viewX, viewY);
    if (!surface || (m_flags & (kObjFogged | kObjNotOnMap)))
        return;
    // The nets are all drawn at the ground's own position; only their pictures differ.
    for (std::uint8_t i = 0; i < GetNetCount(); ++i)
        if (CImage* net = GetFishNetImage(GetNetPicture(i)))
            net->Draw(surface, pixelX - viewX, pixelY - viewY, kWholeFrame, kWholeFrame, 0, 0);
}

void CWFishpatch::Occupy() {
    CWVisualObject::Occupy();
    if ((m_flags & (kObjNotOnMap | kObjInside)) || m_handle == 0)
        return;
    // Both ends are inclusive, hence the - 1: a ground at column 10 with width 2 covers columns 10
    // and 11.
    ForEachMapCellIn(tileX, tileY, tileX + width - 1, tileY + length - 1,
                     [this](std::int32_t x, std::int32_t y, TMapCell& cell) {
                         cell.word |= kCellFishpatchBit;
                         ObjectHash_Insert(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                           m_handle);
                     });
}

// Mirrors Occupy with the same guard, so position, size, handle and those flags must still be what
// they were at Occupy. If the tile changed first, the old cells would keep their bit and lookup
// entries.
void CWFishpatch::Vacate() {
    CWVisualObject::Vacate();
    if ((m_flags & (kObjNotOnMap | kObjInside)) || m_handle == 0)
        return;
    ForEachMapCellIn(tileX, tileY, tileX + width - 1, tileY + length - 1,
                     [this](std::int32_t x, std::int32_t y, TMapCell& cell) {
                         cell.word &= ~kCellFishpatchBit;
                         ObjectHash_Remove(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                           m_handle);
                     });
}

void CWFishpatch::Show() {
    CWVisualObject::Show();
    // Tested after the root's Show, so a ground that is still hidden is not counted. m_counted
    // makes repeated calls count once; without a registry it stays false.
    if (m_counted || (m_flags & (kObjHidden | kObjNotOnMap)))
        return;
    if (CWFishpatchRegistry* registry = GetFishpatchRegistry()) {
        registry->AddShown();
        m_counted = true;
    }
}

void CWFishpatch::Hide() {
    CWVisualObject::Hide();
    // Only a ground that was counted and is now really hidden lowers the count, which keeps it in
    // balance with Show.
    if (!m_counted || !(m_flags & kObjHidden))
        return;
    if (CWFishpatchRegistry* registry = GetFishpatchRegistry())
        registry->RemoveShown();
    m_counted = false;
}

// The ground's own marks count against it too, so a ground that tests a cell next to its own must
// call Vacate first, as Step does.
std::uint32_t CWFishpatch::CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) {
    if (!CWVisualObject::CanPlaceAt(x, y, mode))
        return 0;
    for (std::int32_t dy = 0; dy < length; ++dy) {
        for (std::int32_t dx = 0; dx < width; ++dx) {
            const TMapCell* cell = GetMapCell(x + dx, y + dy);
            if (!cell || (cell->word & kCellFishpatchBit))
                return 0;
        }
    }
    return 1;
}

// Asking for exactly what is left also empties the ground. Holding 30, a request for 10 gives 10
// and leaves 20, while requests for 30 or 50 both give 30 and destroy it.
std::uint32_t CWFishpatch::TakeFish(std::uint32_t n) {
    if (n < amount) {
        amount -= n;
        Invalidate(nullptr);
        OnStateChanged(0);
        return n;
    }
    // Copied out first, because no member may be read once DestroyObject has run.
    const std::uint32_t rest = amount;
    amount = 0;
    DestroyObject(this, 0);
    return rest;
}

void CWFishpatch::AddFisher() {
    // Stops at 255, as wrapping to 0 would make Step treat a busy ground as idle.
    if (fishers < 0xFF)
        ++fishers;
    // Looks only: the local random sequence.
    if (fishers == 1)
        netOffset = static_cast<std::uint8_t>(GetLocalRandom(0, kFishNetCount - 1));
    Invalidate(nullptr);
}

// At 0 the count stays put. When the last boat leaves, Step may regrow and move the ground again.
void CWFishpatch::RemoveFisher() {
    if (fishers > 0)
        --fishers;
    Invalidate(nullptr);
}

void CWFishpatch::Step() {
    if (fishers != 0)
        return;
    if (amount < kFishpatchMaxAmount) {
        // Whole-number growth: 1000 becomes 1050, and 1990 would become 2089 but is cut to 2000.
        // Below 20 the 5 % rounds down to 0. A ground created with more than 2000 skips this block
        // and keeps its amount.
        const std::uint64_t grown =
            amount + static_cast<std::uint64_t>(amount) * kFishpatchGrowthPercent / 100;
        amount = static_cast<std::uint32_t>(std::min<std::uint64_t>(grown, kFishpatchMaxAmount));
        Invalidate(nullptr);
        OnStateChanged(0);
    }
    // Both draws are made whether or not the move then succeeds, so the game's sequence advances
    // equally. Each is -1, 0 or 1, so the ground may move diagonally or stay where it is.
    const auto dx = static_cast<std::int16_t>(GetGameRandom(-1, 1, kRandomTagDriftX));
    const auto dy = static_cast<std::int16_t>(GetGameRandom(-1, 1, kRandomTagDriftY));
    const auto x = static_cast<std::int16_t>(tileX + dx);
    const auto y = static_cast<std::int16_t>(tileY + dy);
    // The marks come off before the test because a shift by one cell overlaps the old footprint:
    // moving from column 10 to 11 still uses column 11, and the ground's own bit there would
    // refuse it. A refused move puts the marks back.
    Vacate();
    if (CanPlaceAt(x, y, kDriftPlaceMode))
        SetTilePosition(x, y, 2);
    else
        Occupy();
}

// ---- CWFishpatchRegistry ----

CWFishpatchRegistry::CWFishpatchRegistry() {
    SetSaveType(kSaveTypeFishpatchRegistry);
    // The list exists from here to the destructor, and Load keeps it so; the other methods use it
    // without a null test.
    m_list = new ObjList();
}

CWFishpatchRegistry::~CWFishpatchRegistry() {
    delete m_list;
    m_list = nullptr;
    // Both messages name this object as their receiver, so they must not outlive it.
    if (CThreadManager* manager = Manager()) {
        manager->CancelMessage(this, kMsgFishpatchStep);
        manager->CancelMessage(this, kMsgFishpatchAnimate);
    }
}

void CWFishpatchRegistry::Add(CWFishpatch& ground) {
    // Remembered before the append, so that only the change from empty to filled posts the step
    // message. Posting for each ground would run several step messages side by side.
    const bool first = m_list->IsEmpty();
    m_list->AppendHandleUnique(ground.GetHandle());
    if (first && !m_list->IsEmpty())
        if (CThreadManager* manager = Manager())
            manager->PostMessage(this, kFishpatchStepMs, kMsgFishpatchStep, 0, 0);
}

void CWFishpatchRegistry::Remove(CWFishpatch& ground) {
    if (m_list->IsEmpty())
        return;
    m_list->RemoveHandle(ground.GetHandle());
    if (m_list->IsEmpty())
        if (CThreadManager* manager = Manager())
            manager->CancelMessage(this, kMsgFishpatchStep);
}

void CWFishpatchRegistry::AddShown() {
    // Only the change from 0 to 1 posts the message, so one animation message serves all grounds.
    if (++m_shown == 1)
        if (CThreadManager* manager = Manager())
            manager->PostMessage(this, kFishpatchAnimateMs, kMsgFishpatchAnimate, 0, 0);
}

void CWFishpatchRegistry::RemoveShown() {
    // The count is unsigned; going below 0 would wrap it to a huge number.
    if (m_shown == 0)
        return;
    if (--m_shown == 0)
        if (CThreadManager* manager = Manager())
            manager->CancelMessage(this, kMsgFishpatchAnimate);
}

std::uint32_t CWFishpatchRegistry::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    switch (thread->MessageID) {
    case kMsgFishpatchStep: {
        std::uint32_t index = 0;
        ObjList::TNode* it = nullptr;
        // The loop walks handles and ends on the node, so a handle that no longer names a ground
        // still takes up an index. With eight phases of 1250 ms a ground's turn comes every 10
        // seconds: index 11 steps in phase 3. Removing a ground shifts those behind it to an
        // earlier phase.
        for (TObjectHandle handle = m_list->GetFirstNode(it); it; handle = m_list->GetNextNode(it), ++index) {
            if (index % kFishpatchPhases != m_phase)
                continue;
            if (CWFishpatch* ground = AsFishpatch(GetObjectByHandle(handle)))
                ground->Step();
        }
        m_phase = static_cast<std::uint8_t>((m_phase + 1) % kFishpatchPhases);
        return kFishpatchStepMs;
    }
    case kMsgFishpatchAnimate: {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* object = m_list->First(it); object; object = m_list->Next(it))
            if (CWFishpatch* ground = AsFishpatch(object))
                ground->StepFrame(1, 0);
        return kFishpatchAnimateMs;
    }
    default:
        return 0;
    }
}

std::uint32_t CWFishpatchRegistry::Save(CSaveWriter& writer) const {
    if (CTimedObject::Save(writer) != 0)
        return 1;
    // The list goes out as a chunk of its own and only its id is stored here. The shown count must
    // be saved too, since loaded grounds do not report themselves.
    WriteSaveU32(writer, writer.AddSaveChunk(m_list, kSaveTypeObjList));
    WriteSaveU8(writer, m_phase);
    WriteSaveU32(writer, m_shown);
    return 0;
}

std::uint32_t CWFishpatchRegistry::Load(CSaveReader& reader) {
    if (CTimedObject::Load(reader) != 0)
        return 1;
    const std::uint32_t listId = ReadSaveU32(reader);
    const std::uint8_t phase = ReadSaveU8(reader);
    const std::uint32_t shown = ReadSaveU32(reader);
    // Index modulo 8 is at most 7, so a larger phase would match no ground. The check comes before
    // the current list, phase and count are touched.
    if (reader.Failed() || phase >= kFishpatchPhases)
        return 1;
    ObjList* list = nullptr;
    // The id is only followed when the reader remaps references. Otherwise, or for id 0, the
    // registry gets an empty list below.
    if (listId != 0 && reader.IsRemapping()) {
        list = static_cast<ObjList*>(LoadSavedObject(reader, listId, kSaveTypeObjList));
        if (!list)
            return 1;
    }
    if (!list)
        list = new ObjList();
    // The old list goes only now, after every check that can refuse the record.
    delete m_list;
    m_list = list;
    m_phase = phase;
    m_shown = shown;
    return 0;
}

// ---- The setup of a game ----

void InitFishpatches() {
    RegisterFishpatchSaveTypes();
    // Clears what an earlier game left, so calling this twice leaks neither the nets nor the
    // registry.
    FreeFishpatches();
    for (std::size_t i = 0; i < kFishNetCount; ++i)
        g_fish.nets[i] = GetImage(kNetImages[i], nullptr);
    for (std::size_t i = 0; i < kFishShoalCount; ++i)
        g_fish.shoals[i] = FindDrawDef(kShoalDefs[i]);
    g_fish.registry = new (std::nothrow) CWFishpatchRegistry();
}

void FreeFishpatches() {
    delete g_fish.registry;
    // With the pointer null, grounds that end after the registry skip their removal in Done.
    g_fish.registry = nullptr;
    for (CImage*& net : g_fish.nets) {
        delete net;
        net = nullptr;
    }
    g_fish.shoals = {};
}

CWFishpatchRegistry* GetFishpatchRegistry() {
    return g_fish.registry;
}

tagDrawDef* GetFishShoalDef(std::size_t i) {
    return i < kFishShoalCount ? g_fish.shoals[i] : nullptr;
}

CImage* GetFishNetImage(std::size_t i) {
    return i < kFishNetCount ? g_fish.nets[i] : nullptr;
}

CWFishpatch* FindFishpatchFor(const CWVisualObject& ship) {
    const CWFishpatchRegistry* registry = g_fish.registry;
    if (!registry || !registry->GetList())
        return nullptr;
    CWFishpatch* best = nullptr;
    std::int32_t bestDistance = 0;
    ObjList::TNode* it = nullptr;
    const ObjList& list = *registry->GetList();
    for (CWVisualObject* object = list.First(it); object; object = list.Next(it)) {
        CWFishpatch* ground = AsFishpatch(object);
        // A ground on its way out may still be listed, and a boat must not be sent to it.
        if (!ground || (ground->GetFlags() & kObjDying) || ground->IsBeingDestroyed())
            continue;
        const std::int32_t distance = DistanceToObject(ship.tileX, ship.tileY, *ground);
        // The strict comparison keeps the earlier ground on a tie: distances 5, 3, 3 pick the
        // second.
        if (!best || distance < bestDistance) {
            best = ground;
            bestDistance = distance;
        }
    }
    return best;
}

int SaveFishpatches(CSaveWriter& writer) {
    WriteSaveU32(writer, MakeChunkTag("fish"));
    const CTimedObject* registry = g_fish.registry;
    // Id 0 stands for no registry, and LoadFishpatches reads it that way.
    WriteSaveU32(writer, registry ? writer.AddSaveChunk(registry, kSaveTypeFishpatchRegistry) : 0);
    return kSaveOk;
}

int LoadFishpatches(CSaveReader& reader) {
    if (ReadSaveU32(reader) != MakeChunkTag("fish"))
        return reader.Failed() ? kLoadFailed : kLoadWrongTag;
    const std::uint32_t id = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    CWFishpatchRegistry* loaded = nullptr;
    if (id != 0) {
        // The type must be registered before the reference is loaded, as a save may be read before
        // InitFishpatches has run.
        RegisterFishpatchSaveTypes();
        CTimedObject* object = nullptr;
        // The saved type is checked first, which is what makes the downcast below valid.
        if (reader.GetSavedType(id) != kSaveTypeFishpatchRegistry || !LoadTimedObjectRef(reader, id, &object))
            return kLoadFailed;
        loaded = static_cast<CWFishpatchRegistry*>(object);
    }
    // The old registry is deleted only after loading has succeeded, and never when the reference
    // gave back that same object.
    if (g_fish.registry != loaded)
        delete g_fish.registry;
    g_fish.registry = loaded;
    return kLoadOk;
}

const TSaveTypeOps& GetFishpatchRegistrySaveOps() {
    // Made once on the first call and kept until the process ends, so the address given to
    // RegisterSaveType stays valid.
    static const TSaveTypeOps ops = MakeTimedSaveTypeOps<CWFishpatchRegistry>();
    return ops;
}

bool RegisterFishpatchSaveTypes() {
    return RegisterSaveType(kSaveTypeFishpatchRegistry, &GetFishpatchRegistrySaveOps());
}
