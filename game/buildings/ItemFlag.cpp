// The capture flag and its spawning, the construction of the item kinds,
// random spells, the item shop and the saved chunk 'item'.
#include "game/buildings/Items.h"

#include "engine/core/ByteOrder.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TickSource.h"
#include "game/objects/programs/Animation.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/platform/gamedata/DefLookups.h"
#include "game/units/Spells.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::uint16_t kMsgFlagAnimation = 8211;
constexpr std::uint16_t kMsgFlagCheck = 16407;
constexpr std::uint32_t kFlagCheckMs = 1000;
constexpr std::int16_t kFlagDepth = 100;
constexpr std::int16_t kCastleRadius = 6;
constexpr std::uint32_t kScoreFlagCaptured = 5;
constexpr int kSpawnCandidates = 128;
// Cells to each side of the centre, so the scored square is 65 cells wide: for x = 100 it runs
// from 68 to 132.
constexpr std::int16_t kSpawnScoreRadius = 32;
constexpr std::uint32_t kLandLayer = 0x20000;
constexpr const char* kFlagPicture = "flag_capture";
constexpr const char* kFlagMarkerPicture = "item_flag";
constexpr std::uint32_t kItemsTag = MakeChunkTag("item");

// The marker is held as a handle and looked up at each use, since the animation may be gone by
// then; 0 means none. The flag is a plain pointer, so Done has to clear it.
struct TFlagState {
    CWItemFlag* flag = nullptr;
    TObjectHandle marker = 0; // the animation over the flag's carrier
};

TFlagState g_flag;

// True for a cell on which a flag may appear: open plain land with no item,
// at or below the map's height limit.
bool IsFlagCell(std::int32_t x, std::int32_t y) {
    const TMapCell* cell = GetMapCell(x, y);
    if (!cell)
        return false;
    const std::uint32_t word = cell->word;
    if ((word & kCellLayerMask) != kLandLayer || (word & kCellTaken) || (word & kCellObjectOn))
        return false;
    // The height is shifted down before it is compared. A cell above the limit still passes when
    // its waived bit is set.
    const std::uint32_t height = (word & kCellHeightMask) >> kCellHeightShift;
    return height <= GetMapHeightLimit() || (word & kCellHeightWaived);
}

// Units count 1, buildings 2 in the square of 32 cells around the cell.
std::uint32_t ScoreFlagCell(std::int16_t x, std::int16_t y) {
    const TShortRect rect{
        static_cast<std::int16_t>(x - kSpawnScoreRadius), static_cast<std::int16_t>(y - kSpawnScoreRadius),
        static_cast<std::int16_t>(x + kSpawnScoreRadius), static_cast<std::int16_t>(y + kSpawnScoreRadius)};
    ObjList* found = CollectObjectsInRect(rect, FilterFlagsAny, kObjUnit | kObjBuilding, 0, kAllBlocks);
    std::uint32_t score = 0;
    if (found) {
        ObjList::TNode* node = nullptr;
        for (CWVisualObject* object = found->First(node); object; object = found->Next(node)) {
            // The test goes by the object's own tile, edges included, so an object that the query
            // returns from outside the square is left out. Two units and one building inside give
            // 1 + 1 + 2 = 4.
            if (object->tileX < rect.left || object->tileX > rect.right || object->tileY < rect.top ||
                object->tileY > rect.bottom)
                continue;
            score += (object->GetFlags() & kObjBuilding) ? 2 : 1;
        }
        delete found;
    }
    return score;
}

} // namespace

// ---- The capture flag ----

CWItemFlag* GetCaptureFlag() {
    return g_flag.flag;
}

CWVisualObject* GetCaptureFlagMarker() {
    return g_flag.marker ? GetObjectByHandle(g_flag.marker) : nullptr;
}

CWItemFlag::CWItemFlag() {
    depth = kFlagDepth;
}

// Allows one live flag at a time: a second one fails with 1 before the base class sets it up. The
// flag registers itself after CWItem::Init has succeeded, so a failed creation leaves g_flag
// alone. A preview gets neither checks nor animation.
std::uint32_t CWItemFlag::Init(tagObjCreateData* data) {
    if (g_flag.flag)
        return 1;
    if (CWItem::Init(data) != 0)
        return 1;
    depth = kFlagDepth;
    if (IsPreview())
        return 0;
    g_flag.flag = this;
    if (CThreadManager* manager = GetThreadManager())
        manager->PostMessage(this, kFlagCheckMs, kMsgFlagCheck, 0, 0);
    // A picture with 10 frames a second gives a tick source of 1000 / 10 = 100 ms. With no picture
    // or a rate of 0 the speed is 1, which avoids a division by zero.
    const tagDrawDef* picture = GetItemDrawDef();
    const std::uint32_t speed = picture && picture->fps ? picture->fps : 1;
    if (CTickSource* source = GetTickSource(1000 / speed, 1))
        source->Subscribe(this, kMsgFlagAnimation, 0, 0);
    return 0;
}

// Init does not register previews or the flags it refuses, so these must neither clear g_flag nor
// cause a new spawn.
void CWItemFlag::Done() {
    if (IsPreview() || (m_flags & kObjFailedCreation)) {
        CWItem::Done();
        return;
    }
    UnsubscribeFromTickSources(this);
    // Noted before g_flag is cleared and the base class cleans up, because the decision to respawn
    // comes after both. The new flag passes the check in Init only while g_flag.flag is null.
    const bool wasTheFlag = g_flag.flag == this;
    if (wasTheFlag)
        g_flag.flag = nullptr;
    CWItem::Done();
    // A flag that goes in a running capture-the-flag game comes back
    // elsewhere. SpawnCaptureFlag forgets the flag before it destroys it, so
    // that this does not run again for the one it replaces.
    if (wasTheFlag && IsCaptureFlagGame() && GetGameSettings().gameRunning)
        SpawnCaptureFlag();
}

// Handles the animation tick and the capture check, and passes other messages to CWItem. A capture
// needs a carrier that is a unit with a castle of its own kingdom within radius 6; it scores 5
// points and replaces the flag.
std::uint32_t CWItemFlag::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    if (thread->MessageID == kMsgFlagAnimation) {
        StepFrame(1, 0);
        return 0;
    }
    if (thread->MessageID != kMsgFlagCheck)
        return CWItem::OnMessage(thread);
    CWVisualObject* carrier = GetCarrier();
    if (carrier && (carrier->GetFlags() & kObjUnit) &&
        FindObjectInRadius(carrier->tileX, carrier->tileY, kCastleRadius, FilterKingdomCastle,
                           carrier->kingdom, 0)) {
        AddPlayerScore(carrier->kingdom, kScoreFlagCaptured, 0);
        // This flag goes: nothing of it is touched afterwards.
        SpawnCaptureFlag();
        return 0;
    }
    return kFlagCheckMs;
}

// Ties the carrier to the flag by handle and puts the marker above it. With a null carrier nothing
// is done beyond the base class's part.
std::int32_t CWItemFlag::OnEnterHolder(CWVisualObject* carrier) {
    const std::int32_t answer = CWItem::OnEnterHolder(carrier);
    if (!carrier)
        return answer;
    carrier->linkTarget = m_handle;
    // An earlier marker goes first; overwriting its handle would leave an animation that nothing
    // here could remove.
    if (CWVisualObject* old = g_flag.marker ? GetObjectByHandle(g_flag.marker) : nullptr)
        DestroyObject(old);
    TShortRect rect;
    carrier->GetRect(rect);
    tagAnimCreateData record;
    // The marker is centred on the carrier's rectangle, 10 above its top: left 100, right 140 and
    // top 50 give 120 and 40.
    game::CreateObjData(record, static_cast<std::int16_t>(rect.left + (rect.right - rect.left) / 2),
                        static_cast<std::int16_t>(rect.top - 10), kFlagMarkerPicture, 0, 0xFFFFFFFF, 0, 0, 0,
                        0, 0, 0, 0);
    CWVisualObject* marker = CreateObject(kKindAnimation, &record, 0);
    g_flag.marker = marker ? marker->GetHandle() : 0;
    return answer;
}

std::int32_t CWItemFlag::OnLeaveHolder(CWVisualObject* carrier) {
    // A link that has meanwhile been set to another object is left alone.
    if (carrier && carrier->linkTarget == m_handle)
        carrier->linkTarget = 0;
    if (CWVisualObject* marker = g_flag.marker ? GetObjectByHandle(g_flag.marker) : nullptr)
        DestroyObject(marker);
    g_flag.marker = 0;
    return CWItem::OnLeaveHolder(carrier);
}

// Replaces the flag by a new one on a thinly populated land cell: it counts the suitable cells,
// draws 128 of them, scores the draws by the units and buildings near them and picks among the
// lowest scores. The old flag goes first, so when no cell is suitable there is no flag at all.
void SpawnCaptureFlag() {
    if (CWItemFlag* old = g_flag.flag) {
        g_flag.flag = nullptr;
        DestroyObject(old);
    }
    const std::int16_t size = GetMapSize();
    std::uint32_t count = 0;
    for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x)
            if (IsFlagCell(x, y))
                ++count;
    if (count == 0) {
        SystemMessageBox(GetString("err", "ctfcantspawn", 0));
        return;
    }
    // The draws are ranks among the suitable cells, from 0 to count - 1, and the same rank may
    // come up more than once. Sorted, they can be turned into cells in one further pass over the
    // map.
    std::array<std::uint32_t, kSpawnCandidates> ranks{};
    for (std::uint32_t& rank : ranks)
        rank = static_cast<std::uint32_t>(GetGameRandom(0, static_cast<std::int32_t>(count - 1), 1231));
    std::sort(ranks.begin(), ranks.end());
    std::array<TShortPoint, kSpawnCandidates> cells{};
    std::size_t slot = 0;
    std::uint32_t index = 0;
    for (std::int32_t y = 0; y < size && slot < ranks.size(); ++y) {
        for (std::int32_t x = 0; x < size && slot < ranks.size(); ++x) {
            if (!IsFlagCell(x, y))
                continue;
            // A loop and not a single test, because equal ranks must each fill a slot: with ranks
            // 3, 3, 7 the cell of index 3 takes slots 0 and 1. The scan order must match the
            // counting pass.
            while (slot < ranks.size() && ranks[slot] == index)
                cells[slot++] = TShortPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
            ++index;
        }
    }
    std::uint32_t best = 0xFFFFFFFF;
    std::vector<std::size_t> ties;
    for (std::size_t i = 0; i < slot; ++i) {
        const std::uint32_t score = ScoreFlagCell(cells[i].x, cells[i].y);
        // A lower score drops the ties gathered so far, and the next test then adds the cell
        // itself. Scores 4, 2, 2 leave candidates 1 and 2. A cell drawn twice is listed twice and
        // is the likelier pick.
        if (score < best) {
            best = score;
            ties.clear();
        }
        if (score == best)
            ties.push_back(i);
    }
    if (ties.empty())
        return;
    const std::size_t pick =
        ties.size() == 1
            ? 0
            : static_cast<std::size_t>(GetGameRandom(0, static_cast<std::int32_t>(ties.size() - 1), 1232));
    const TShortPoint cell = cells[ties[pick]];
    tagItemCreateData record;
    CreateObjData(record, cell.x, cell.y, kFlagPicture, 0);
    // g_flag is not set here: CWItemFlag::Init does that for the new object.
    CreateObject(kKindItemFlag, &record, kCreateScenarioObject);
}

// ---- Construction and module state ----

CWVisualObject* ConstructItem(std::uint16_t kind) {
    // Constructs the object without reading a create record; InitFields does that later. Null
    // stands for an unknown kind as well as for a failed allocation.
    switch (kind) {
    case kKindItem:
        return new (std::nothrow) CWItem();
    case kKindResItem:
        return new (std::nothrow) CWResitem();
    case kKindItemPlusplus:
        return new (std::nothrow) CWItemPlusplus();
    case kKindItemScroll:
        return new (std::nothrow) CWItemScroll();
    case kKindItemMagic:
        return new (std::nothrow) CWItemMagic();
    case kKindItemHealth:
        return new (std::nothrow) CWItemHealth();
    case kKindItemSoul:
        return new (std::nothrow) CWItemSoul();
    case kKindItemFlag:
        return new (std::nothrow) CWItemFlag();
    default:
        return nullptr;
    }
}

void ResetItems() {
    ResetMapItemList();
    g_flag = TFlagState{};
    SetCaptureFlagGame(false);
}

// Turns a draw from 0 to 11 into a spell number: 4 gives 6 and 11 gives 19. A draw outside the
// range gives 0, which is also the first spell of the table.
int MapRandomSpell(std::int32_t draw) {
    constexpr int kSpells[12] = {0, 1, 3, 4, 6, 9, 10, 12, 14, 16, 17, 19};
    return draw >= 0 && draw < 12 ? kSpells[draw] : 0;
}

// ---- The item shop ----

std::size_t MakeShopItemRecord(std::uint32_t kind, std::uint32_t price, const CWVisualObject& unit,
                               std::int32_t corner, std::int32_t spellDraw, std::int32_t potionDraw,
                               std::uint8_t (&bytes)[112], std::uint16_t& classId) {
    std::memset(bytes, 0, sizeof bytes);
    // The item lies beside the object, on a cell diagonally off one of its
    // corners: a cell under a building's picture would hide it.
    TShortRect rect;
    unit.GetTileRect(rect);
    const int last = std::max(0, static_cast<int>(GetMapSize()) - 1);
    // Corners 0 to 3 are top left, top right, bottom left and bottom right. For a rectangle from
    // column 10 to 12, corner 1 gives column 13 and corner 0 column 9. The clamp keeps the cell on
    // the map.
    const auto x = static_cast<std::int16_t>(
        std::clamp((corner == 1 || corner == 3) ? rect.right + 1 : rect.left - 1, 0, last));
    const auto y = static_cast<std::int16_t>(
        std::clamp((corner == 2 || corner == 3) ? rect.bottom + 1 : rect.top - 1, 0, last));
    // The strength bought: a price of 1000 gives 1000 / 100 + 1 = 11, and a price of 0 still gives
    // 1.
    const std::uint32_t q = price / 100 + 1;
    std::size_t length = 0;
    if (kind == 2) {
        tagItemMagicCreateData record;
        CreateObjData(record, x, y, "item_book1", static_cast<BYTE>(MapRandomSpell(spellDraw)), 0);
        record.charges = static_cast<WORD>(std::min<std::uint32_t>(q, 0xFFFE));
        record.hasCharges = 1;
        // A free book has no recharge: 5000 / price only for a price.
        const std::uint32_t recharge = price != 0 ? 5000 / price : 0;
        record.recharge = static_cast<std::int16_t>(std::min<std::uint32_t>(recharge, 0x7FFF));
        record.hasRecharge = recharge != 0 ? 1 : 0;
        std::memcpy(bytes, &record, sizeof record);
        length = sizeof record;
        classId = kKindItemMagic;
    } else if (kind >= 1 && kind <= 5) {
        tagItemAddCreateData record;
        const char* name = "item_bow1";
        if (kind == 1) {
            record = {};
            CreateObjData(record, x, y, name, 0);
            // Bow attack sits in the high byte of the attack word. The cap equals strength 250, as
            // 250 << 8 is 64000. The record stores it as a negative 16-bit number, which
            // InitFields turns back by its cast to unsigned.
            record.attack = static_cast<std::int16_t>(q < 251 ? q << 8 : 64000);
            record.bonusFlags = 1;
        } else if (kind == 3) {
            CreateObjData(record, x, y, "item_shield1", 0);
            record.defence = static_cast<std::int16_t>(std::min<std::uint32_t>(q, 0x7FFF));
            record.bonusFlags = 2;
        } else if (kind == 4) {
            CreateObjData(record, x, y, "item_sword1", 0);
            // The cap of 250 keeps hand attack inside the low byte, so it cannot spill into the
            // bow's.
            record.attack = static_cast<std::int16_t>(std::min<std::uint32_t>(q, 250));
            record.bonusFlags = 1;
        } else {
            const std::int32_t potion = std::clamp(potionDraw, 0, 2);
            const char* names[3] = {"item_potion2", "item_potion3", "item_potion1"};
            CreateObjData(record, x, y, names[potion], 0);
            if (potion == 0) {
                record.health = static_cast<std::int16_t>(std::min<std::uint32_t>(q, 0x7FFF));
                record.bonusFlags = 4;
            } else if (potion == 1) {
                // Levels are dearer than the other strengths: price 2500 gives level 3, but 26 for
                // health or manna.
                record.level = static_cast<WORD>(std::min<std::uint32_t>(price / 1000 + 1, 0x7FFF));
                record.bonusFlags = 8;
            } else {
                record.manna = static_cast<WORD>(std::min<std::uint32_t>(q, 0x7FFF));
                record.bonusFlags = 16;
            }
        }
        std::memcpy(bytes, &record, sizeof record);
        length = sizeof record;
        classId = kind == 5 ? kKindItemHealth : kKindItemPlusplus;
    } else {
        return 0;
    }
    auto* head = reinterpret_cast<tagObjCreateData*>(bytes);
    head->owner = unit.kingdom;
    head->flags |= kItemRecordBought;
    StoreLE32(bytes + kItemPriceOffset, price);
    return length;
}

// Refuses the order unless the object exists, belongs to the local kingdom, which must not be 0,
// and the kind is 1 to 5. The item is not created here: the finished record goes out as a command,
// with cell, spell and potion already fixed in its bytes.
bool DropRandomItem(std::uint32_t kind, std::uint32_t price, TObjectHandle unitHandle) {
    const CWVisualObject* unit = unitHandle ? GetObjectByHandle(unitHandle) : nullptr;
    if (!unit || kind < 1 || kind > 5 || unit->kingdom == 0 ||
        unit->kingdom != GetGameSettings().localKingdom)
        return false;
    // The interface's own draws: they change nothing until the command runs.
    const std::int32_t corner = GetLocalRandom(0, 3);
    const std::int32_t spellDraw = kind == 2 ? GetLocalRandom(0, 11) : 0;
    const std::int32_t potionDraw = kind == 5 ? GetLocalRandom(0, 2) : 0;
    std::uint8_t bytes[112];
    std::uint16_t classId = 0;
    const std::size_t length =
        MakeShopItemRecord(kind, price, *unit, corner, spellDraw, potionDraw, bytes, classId);
    if (length == 0)
        return false;
    GetSessionServices().IssueCreateObjectRecord(classId, bytes, length);
    return true;
}

// ---- Chunk 'item' ----

int SaveItems(CSaveWriter& writer) {
    WriteSaveU32(writer, kItemsTag);
    const CTimedObject* flag = g_flag.flag;
    WriteSaveU32(writer, flag ? writer.AddSaveChunk(flag, kSaveTypeGameObject) : 0);
    WriteSaveU32(writer, writer.AddSaveChunk(GetMapItems(), kSaveTypeObjList));
    return kSaveOk;
}

// Restores both objects into locals first; the live list and flag are replaced after the last
// check, so an early return leaves them as they were.
int LoadItems(CSaveReader& reader) {
    const std::uint32_t tag = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    if (tag != kItemsTag)
        return kLoadWrongTag;
    const std::uint32_t flagId = ReadSaveU32(reader);
    const std::uint32_t listId = ReadSaveU32(reader);
    if (reader.Failed())
        return kLoadFailed;
    CWItemFlag* flag = nullptr;
    if (flagId != 0) {
        void* restored = LoadSavedObject(reader, flagId, kSaveTypeGameObject);
        // The pointer goes back through CTimedObject, the type SaveItems handed over, since a void
        // pointer must be read as the type it was made from. The dynamic_cast then rejects a saved
        // object that is no flag.
        auto* object =
            restored ? static_cast<CWVisualObject*>(static_cast<CTimedObject*>(restored)) : nullptr;
        flag = dynamic_cast<CWItemFlag*>(object);
        if (!flag)
            return kLoadFailed;
    }
    ObjList* list = nullptr;
    if (listId != 0) {
        list = static_cast<ObjList*>(LoadSavedObject(reader, listId, kSaveTypeObjList));
        if (!list)
            return kLoadFailed;
    }
    ReplaceMapItemList(list);
    g_flag = TFlagState{};
    g_flag.flag = flag;
    return kLoadOk;
}
