/*
 * Runs a crusade from one placed object per kingdom. Init claims the kingdom's anchor slot,
 * gathers the land cells around the anchor and starts two repeating messages, one for summoning
 * and one for the picture. Each summons draws cells at random, tests them with a hidden trial
 * crusader and creates real crusaders that are tied back to the anchor. The services class at the
 * end turns their joining and leaving into the count of living crusaders. Once that count drops to
 * zero with none left to come, the anchor destroys itself. InstallCrusadeAnchorServices has to run
 * before joins and leaves can reach this code.
 */
#include "game/units/CrusadeAnchor.h"

#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/programs/Program.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/GameUtilities.h"
#include "game/objects/world/MapCells.h"
#include "game/objects/world/ObjectFilters.h"
#include "game/objects/world/ObjectHash.h"
#include "game/units/Creatures.h"
#include "game/units/Spells.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

constexpr std::int16_t kAnchorDepth = 100;
constexpr std::uint32_t kAnchorFlags = kObjSelectable | kObjHasSight;
constexpr std::uint32_t kPlainLand = 0x20000;
constexpr std::uint32_t kAnchorCellBit = 0x1000000;
// The trial crusader is made inside the anchor (no handle, not counted); the
// real ones without the population check, and free: the crusade's price is
// the anchor's, paid when it was put down.
constexpr std::uint32_t kTrialCreation = kCreateLocal | kCreateNoPopulationCheck;
constexpr std::uint32_t kCrusaderCreation = kCreateNoCost | kCreateNoPopulationCheck;
// Caps the draws of one summons. The quarter-plus-one rule in Summon reaches 255 at 1016
// candidates, so larger areas get no further tries.
constexpr std::uint32_t kMaxSummonTries = 255;
constexpr std::int32_t kRandomTagCandidate = 13002;
constexpr std::int16_t kStarMargin = 16;
constexpr std::uint16_t kStarCount = 6;
constexpr std::uint32_t kStarDuration = 3000;
constexpr std::uint32_t kSoundVolume = 13;
constexpr TObjectHandle kSoundOwner = 0xFFFE;
const char kMessageSection[] = "viewmsg";
const char kPopulationLimitKey[] = "poplimit1";
const char kPopulationMaximumKey[] = "poplimit2";

// Has static lifetime, so the pointer handed over by InstallCrusadeAnchorServices stays valid
// while the program runs.
CCrusadeAnchorServices g_anchorServices;

std::int16_t Short(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

} // namespace

CWCrusadeanchor::CWCrusadeanchor() {
    SetFlags(kAnchorFlags);
    depth = kAnchorDepth;
}

// Answers 0 on success and 1 on failure. The slot is claimed before the trial crusader is made,
// and Done gives it back by comparing handles.
std::uint32_t CWCrusadeanchor::Init(tagObjCreateData* createData) {
    if (CWVisualObject::Init(createData) != 0)
        return 1;
    // A trial anchor stops here: it takes no slot and no crusade number, and posts no messages.
    if (IsTrial())
        return 0;
    TKingdom* record = GetKingdomRecord();
    // A kingdom holds one anchor at a time, so a second one fails while the slot is taken.
    if (!record || record->crusadeAnchor != 0)
        return 1;
    record->crusadeAnchor = m_handle;
    // The counter is raised before it is copied, so a kingdom whose counter stood at 0 gets
    // crusade number 1.
    record->crusadeCounter = static_cast<std::uint16_t>(record->crusadeCounter + 1);
    m_crusadeNumber = record->crusadeCounter;
    m_toCome = kCrusadersPerCrusade;
    m_alive = 0;
    BuildCandidates();
    if (!TrialCrusader())
        return 1;
    if (CThreadManager* manager = GetThreadManager()) {
        // Each message is posted once here; OnMessage then answers with the same interval to keep
        // it coming.
        manager->PostMessage(this, kCrusadeSummonMs, kMsgCrusadeSummon, 0, 0);
        manager->PostMessage(this, kCrusadeAnchorFrameMs, kMsgCrusadeAnchorFrame, 0, 0);
    }
    PlayObjectSound(nullptr, "spells\\crusade.wav", kSoundVolume, kSoundOwner, 1, 0);
    return 0;
}

// Lists the cells where a crusader may be tried, once per Init or Load, from the anchor's position
// at that moment. Only land layer and height are judged here; whatever can change later is left to
// the trial crusader's CanPlaceAt in Summon. Without a map the list stays empty and Summon does
// nothing.
void CWCrusadeanchor::BuildCandidates() {
    m_candidates.clear();
    const std::int32_t last = GetMapSize() - 1;
    if (last < 0)
        return;
    // Clamping cuts the square at the map's edge: an anchor at x 0 gets the columns from 0 up to
    // the radius.
    const std::int32_t left = std::clamp<std::int32_t>(tileX - kCrusadeAreaRadius, 0, last);
    const std::int32_t top = std::clamp<std::int32_t>(tileY - kCrusadeAreaRadius, 0, last);
    const std::int32_t right = std::clamp<std::int32_t>(tileX + kCrusadeAreaRadius, 0, last);
    const std::int32_t bottom = std::clamp<std::int32_t>(tileY + kCrusadeAreaRadius, 0, last);
    m_candidates.reserve(std::size_t(right - left + 1) * std::size_t(bottom - top + 1));
    const std::uint32_t heightLimit = GetMapHeightLimit();
    for (std::int32_t y = top; y <= bottom; ++y) {
        for (std::int32_t x = left; x <= right; ++x) {
            const TMapCell* cell = GetMapCell(x, y);
            if (!cell || (cell->word & kCellLayerMask) != kPlainLand)
                continue;
            const std::uint32_t height = (cell->word & kCellHeightMask) >> kCellHeightShift;
            // A height equal to the limit still passes, and the waiver bit admits a cell of any
            // height. The cell is packed with y in the upper 16 bits, so x 5, y 3 becomes 0x30005,
            // which Summon takes apart again.
            if (height <= heightLimit || (cell->word & kCellHeightWaived))
                m_candidates.push_back((std::uint32_t(y) << 16) | std::uint32_t(x));
        }
    }
}

// Makes the trial crusader on first use and keeps it until Done. A failed creation leaves null
// behind, so the next call tries again.
CWVisualObject* CWCrusadeanchor::TrialCrusader() {
    if (m_trial)
        return m_trial;
    tagObjCreateData record;
    CreateObjData(record, 0, 0, kKindCrusader, race, kingdom, kNoHandleRequested);
    m_trial = CreateObject(kKindCrusader, &record, kTrialCreation);
    return m_trial;
}

void CWCrusadeanchor::Done() {
    if (!IsTrial()) {
        TKingdom* record = GetKingdomRecord();
        // The handle is compared so that an anchor refused by Init does not clear the slot of the
        // one already standing.
        if (record && m_handle != 0 && record->crusadeAnchor == m_handle)
            record->crusadeAnchor = 0;
        // Swapping with an empty vector releases the memory, which clear alone need not do.
        std::vector<std::uint32_t>().swap(m_candidates);
        CWVisualObject* trial = m_trial;
        // The member is emptied before the object is destroyed, so nothing called during the
        // destruction can find the old pointer.
        m_trial = nullptr;
        if (trial)
            DestroyObject(trial);
    }
    CWVisualObject::Done();
}

std::uint32_t CWCrusadeanchor::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    switch (thread->MessageID) {
    case kMsgCrusadeSummon:
        Summon();
        return kCrusadeSummonMs;
    case kMsgCrusadeAnchorFrame:
        StepFrame(1, 0);
        return kCrusadeAnchorFrameMs;
    default:
        return CWVisualObject::OnMessage(thread);
    }
}

// One call may bring several crusaders, or none if every drawn cell is refused. With 40 candidates
// it makes 11 draws. A cell can be drawn more than once, so the trial crusader tests it anew each
// time.
void CWCrusadeanchor::Summon() {
    if (m_toCome == 0 || m_candidates.empty())
        return;
    CWVisualObject* trial = TrialCrusader();
    if (!trial)
        return;
    const std::uint32_t count = static_cast<std::uint32_t>(m_candidates.size());
    const std::uint32_t tries = std::min(count / 4 + 1, kMaxSummonTries);
    // No more crusaders come than the crusade has.
    for (std::uint32_t attempt = 0; attempt < tries && m_toCome != 0; ++attempt) {
        const auto index = static_cast<std::uint32_t>(
            GetGameRandom(0, static_cast<std::int32_t>(count) - 1, kRandomTagCandidate));
        // The clamp keeps the index inside the list; a negative draw, turned unsigned, would land
        // on the last cell.
        const std::uint32_t cell = m_candidates[std::min(index, count - 1)];
        const auto x = static_cast<std::int16_t>(cell & 0xFFFF);
        const auto y = static_cast<std::int16_t>(cell >> 16);
        if (!trial->CanPlaceAt(x, y, 0))
            continue;
        tagObjCreateData record;
        CreateObjData(record, x, y, kKindCrusader, race, kingdom, 0);
        CWVisualObject* made = CreateObject(kKindCrusader, &record, kCrusaderCreation);
        if (!made)
            continue;
        // The handle is kept because the calls below could remove the crusader; looking it up
        // again gives null instead of a stale pointer.
        const TObjectHandle madeHandle = made->GetHandle();
        made->ScheduleAnimation();
        made->SetProgram(MakeFadeProgram(1, 30, 0), kProgramPriorityDefault);
        made = madeHandle ? GetObjectByHandle(madeHandle) : nullptr;
        if (auto* crusader = dynamic_cast<CWCrusader*>(made)) {
            // Setting the anchor makes the crusader join, which raises m_alive through
            // JoinCrusade. This comes before m_toCome is lowered, so the two counts are not both
            // zero in between for the last crusader.
            crusader->SetCrusadeAnchor(this);
            TShortRect rect;
            crusader->GetRect(rect);
            // The stars cover the crusader's rectangle widened by 16 on every side: 100 to 140
            // becomes 84 to 156.
            CreateMagicEffect(TShortPoint{Short(rect.left - kStarMargin), Short(rect.top - kStarMargin)},
                              TShortPoint{Short(rect.right + kStarMargin), Short(rect.bottom + kStarMargin)},
                              "magic_star", kStarCount, kStarDuration);
        }
        --m_toCome;
    }
}

std::uintptr_t CWCrusadeanchor::OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
    if (id != kEventPlaceAnchor)
        return CWVisualObject::OnEvent(id, a, b);
    // The placing event answers 0 on every path, whether or not the anchor could be put down.
    if (!CanPlaceAt(tileX, tileY, 0))
        return 0;
    if (IsPopulationFull(kingdom)) {
        const TKingdom* record = GetKingdom(kingdom);
        if (record && kingdom == GetGameSettings().localKingdom) {
            const char* key =
                record->popLimit >= record->housingCapacity ? kPopulationMaximumKey : kPopulationLimitKey;
            GetViewServices().AddMessage(GetString(kMessageSection, key, 0), kViewMessageColour);
        }
        return 0;
    }
    // Nothing is created here; the request goes to the session services with this object's class
    // and cell.
    GetSessionServices().IssueCreateObject(GetClassId(), tileX, tileY);
    return 0;
}

std::uintptr_t CWCrusadeanchor::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id != kQueryFillInfo)
        return CWVisualObject::Query(id, argument);
    if (argument == 0)
        return 0;
    CObjectInfoWriter info(reinterpret_cast<std::uint8_t*>(argument));
    info.Clear();
    const tagRaceDef* part = GetObjectRaceDef();
    info.SetIcon(part ? part->icons[0] : nullptr);
    char count[16];
    std::snprintf(count, sizeof count, "%d", static_cast<int>(m_alive));
    info.SetValue(0, nullptr, count);
    char numeral[32];
    ToRomanNumeral(m_crusadeNumber, numeral, sizeof numeral);
    // The title is cut to the record's line by SetName.
    char title[kObjectInfoNameSize * 3];
    const char* name = GetDisplayName();
    // The name is limited before the numeral is added, so a long name cannot push the numeral out
    // of the buffer.
    std::snprintf(title, sizeof title, "%.*s %s", static_cast<int>(kObjectInfoNameSize), name ? name : "",
                  numeral);
    info.SetName(0, title);
    return 0;
}

// Marks the cell and enters the handle in the object hash, once until the next Vacate. If the cell
// does not exist, m_occupied stays false and Vacate leaves both alone.
void CWCrusadeanchor::Occupy() {
    CWVisualObject::Occupy();
    if (m_occupied || IsTrial() || m_handle == 0)
        return;
    TMapCell* cell = GetMapCell(tileX, tileY);
    if (!cell)
        return;
    cell->word |= kAnchorCellBit;
    ObjectHash_Insert(static_cast<std::uint16_t>(tileX), static_cast<std::uint16_t>(tileY), m_handle);
    m_occupied = true;
}

// Undoes Occupy at the current tileX and tileY, so it must run before the anchor's position
// changes.
void CWCrusadeanchor::Vacate() {
    if (m_occupied) {
        if (TMapCell* cell = GetMapCell(tileX, tileY))
            cell->word &= ~kAnchorCellBit;
        ObjectHash_Remove(static_cast<std::uint16_t>(tileX), static_cast<std::uint16_t>(tileY), m_handle);
        m_occupied = false;
    }
    CWVisualObject::Vacate();
}

// Beyond the base test, the kingdom must own a building that passes FilterCathedralNear; a kingdom
// without a building list is refused.
std::uint32_t CWCrusadeanchor::CanPlaceAt(std::int16_t x, std::int16_t y, std::uint32_t mode) {
    if (!CWVisualObject::CanPlaceAt(x, y, mode))
        return 0;
    const ObjList* objects = GetKingdomBuildings(kingdom);
    return objects && FindFirstInList(objects, FilterCathedralNear, reinterpret_cast<std::uintptr_t>(this), 0)
               ? 1
               : 0;
}

void CWCrusadeanchor::UsePower(tagOrderDef* order) {
    if (!order || FindProgramName(order->action) != kCmdSelectCrusaders) {
        CWVisualObject::UsePower(order);
        return;
    }
    CViewServices& view = GetViewServices();
    // Clearing first means the selection ends up holding just this anchor's crusaders that are not
    // dying.
    view.ClearSelection();
    const TObjectHandle highest = GetHighestHandleInUse();
    for (std::uint32_t handle = 1; handle <= highest; ++handle) {
        auto* crusader = dynamic_cast<CWCrusader*>(GetObjectByHandle(static_cast<TObjectHandle>(handle)));
        if (crusader && crusader->GetClassId() == kKindCrusader && crusader->crusadeAnchor == m_handle &&
            !(crusader->GetFlags() & kObjDying))
            view.SelectObject(*crusader);
    }
}

void CWCrusadeanchor::AddCrusader() {
    m_alive = static_cast<std::uint16_t>(m_alive + 1);
}

void CWCrusadeanchor::RemoveCrusader() {
    // The check keeps the unsigned count from wrapping to 65535.
    if (m_alive > 0)
        --m_alive;
    if (m_alive == 0 && m_toCome == 0) {
        // The anchor may be gone after this call, so the method returns without touching its
        // members. With crusaders still to come, a count of zero does not end the crusade.
        DestroyObject(this);
        return;
    }
    OnStateChanged(0);
}

std::uint32_t CWCrusadeanchor::Save(CSaveWriter& writer) const {
    if (CWVisualObject::Save(writer) != 0)
        return 1;
    // Three 16-bit values follow the base record; Load must read them in this same order.
    WriteSaveU16(writer, m_alive);
    WriteSaveU16(writer, m_toCome);
    WriteSaveU16(writer, m_crusadeNumber);
    return 0;
}

std::uint32_t CWCrusadeanchor::Load(CSaveReader& reader) {
    if (CWVisualObject::Load(reader) != 0)
        return 1;
    const std::uint16_t alive = ReadSaveU16(reader);
    const std::uint16_t toCome = ReadSaveU16(reader);
    const std::uint16_t number = ReadSaveU16(reader);
    // The values are checked while still in locals, so a short or implausible record leaves the
    // counters as they were.
    if (reader.Failed() || toCome > kCrusadersPerCrusade)
        return 1;
    m_alive = alive;
    m_toCome = toCome;
    m_crusadeNumber = number;
    if (IsTrial())
        return 0;
    // What follows from the fields: the cells around the anchor and the
    // kingdom's anchor. The trial crusader is made when first needed. The
    // mark of its cell and its key in the object hash come back with the map
    // and the hash, so that its Vacate takes them away again.
    m_occupied = m_handle != 0;
    BuildCandidates();
    // A slot that already names an anchor is left as it is.
    if (TKingdom* record = GetKingdomRecord(); record && record->crusadeAnchor == 0)
        record->crusadeAnchor = m_handle;
    return 0;
}

// ---- The crusader's seam ----

void CCrusadeAnchorServices::JoinCrusade(CWVisualObject& anchor, CWUnit&) {
    if (auto* own = dynamic_cast<CWCrusadeanchor*>(&anchor))
        own->AddCrusader();
}

void CCrusadeAnchorServices::LeaveCrusade(CWVisualObject& anchor, CWUnit&) {
    // This can destroy the anchor when its last crusader leaves, so the caller must not use the
    // reference afterwards. Objects of another class are ignored.
    if (auto* own = dynamic_cast<CWCrusadeanchor*>(&anchor))
        own->RemoveCrusader();
}

void InstallCrusadeAnchorServices() {
    SetCrusadeServices(&g_anchorServices);
}
