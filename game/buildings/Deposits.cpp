// Gold and stone deposits and the mining formula.
#include "game/buildings/Deposits.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/IconDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/buildings/BuildingClasses.h"
#include "game/buildings/BuildingLists.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"

#include <cstdio>

namespace {

// Implements mineable gold and stone sites as buildings that ignore damage and are used up by
// Mine. Init takes the resource and amount from the creation record and lists the handle; when
// Mine brings the stock to zero, Exhaust frees the map cells but leaves the object and its picture
// standing. The value of `remaining` decides the panel text, the minimap dot and whether mining
// still yields anything. m_leftMap has to agree with it, because Occupy and Vacate reach the
// building's versions only while that flag is false.
constexpr std::uint32_t kDepositFlags = 0x808;
constexpr std::uint32_t kObjHasSightFlag = 0x8000;
constexpr std::size_t kRecordResource = 56;
constexpr std::size_t kRecordAmount = 58;
constexpr std::size_t kRecordUnlimited = 63;
constexpr std::int32_t kRandomSiteVariant = 17;
constexpr std::uint32_t kScoreMined = 4;
constexpr std::uintptr_t kMinimapDotDeposit = 3;
constexpr std::int16_t kExhaustedDepth = 1;
constexpr std::uint32_t kExhaustedSoundPriority = 23;
constexpr TObjectHandle kExhaustedSoundRange = 65534;
constexpr char kInfinite[] = "Infinite";

// Kinds other than stone count as gold, so the result is a valid resource whatever the kind. Mine
// depends on that, as it uses the resource as an index into peonResAmount.
std::uint8_t ResourceOfKind(std::uint16_t kind) {
    return kind == kKindResStone ? kDepositStone : kDepositGold;
}

} // namespace

CWRes::CWRes() {
    SetFlags(kDepositFlags);
    ClearFlags(kObjHasSightFlag);
}

std::uint32_t CWRes::Init(tagObjCreateData* createData) {
    if (!createData || createData->size < kDepositRecordMinSize)
        return 1;
    const std::uint32_t result = CWBuilding::Init(createData);
    // An object that is not on the map leaves here, so it neither draws from the game's random
    // sequence nor enters the deposits' list. Done tests the same flag before it undoes the
    // listing.
    if (result != 0 || (m_flags & kObjNotOnMap))
        return result;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(createData);
    const std::uint8_t named = bytes[kRecordResource];
    resource = named == kDepositGold || named == kDepositStone ? named : ResourceOfKind(createData->classId);
    // Offset 58 is not a multiple of four, so the amount goes through the byte-order helper
    // instead of being read through a 32-bit pointer.
    remaining = LoadLE32(bytes + kRecordAmount);
    // Drawn before the picture is looked up, so the number of random draws does not depend on
    // whether one is found.
    variant = static_cast<std::uint8_t>(GetGameRandom(0, 2, kRandomSiteVariant));
    if (tagDrawDef* picture = GetDrawDef(definition, race)) {
        drawDef = picture;
        SetDrawDef(picture, 255, 0, 0);
        if (drawState)
            SetFrame(variant, drawState->GetFrameRow());
    }
    if (ObjList* deposits = GetDepositList())
        deposits->AppendHandleUnique(m_handle);
    // The flag wins over the amount read above. An amount of 0xFFFFFFFF in the record means
    // unlimited even without it.
    if (bytes[kRecordUnlimited])
        remaining = kDepositUnlimited;
    return 0;
}

void CWRes::Done() {
    // The notice and the removal come before CWBuilding::Done, while the handle and fields are
    // still in place. A deposit that ran out earlier is still listed until now, since Exhaust
    // leaves the list alone.
    if (!(m_flags & kObjNotOnMap)) {
        CAiServices& ai = GetAiServices();
        if (ai.HasAiManager())
            ai.OnUnitEvent(*this);
        if (ObjList* deposits = GetDepositList())
            deposits->RemoveHandle(m_handle);
    }
    CWBuilding::Done();
}

std::uint32_t CWRes::TakeDamage(std::uint16_t, std::uint16_t, TObjectHandle) {
    return 0;
}

std::uintptr_t CWRes::Query(std::uint32_t id, std::uintptr_t argument) {
    switch (id) {
    case kQueryFillInfo: {
        if (!argument)
            return 0;
        CObjectInfoWriter info(reinterpret_cast<std::uint8_t*>(argument));
        info.Clear();
        info.SetIcon(GetIcon());
        info.SetHealth(health, maxHealth);
        info.SetName(0, GetDisplayName());
        info.SetName(1, GetOwnerName());
        // Sixteen bytes hold the longest text of either branch: 11 characters for a signed 32-bit
        // number, plus the terminator.
        char text[16];
        if (remaining == kDepositUnlimited)
            std::snprintf(text, sizeof text, "%s", kInfinite);
        else
            std::snprintf(text, sizeof text, "%d", static_cast<int>(remaining));
        info.SetValue(0, GetIcon(), text);
        return 0;
    }
    case kQueryNotCapturable:
    case kQueryNotWorkingBuilding:
        return 1;
    case kQueryMinimapDot:
        return remaining != 0 ? kMinimapDotDeposit : 0;
    default:
        return CWBuilding::Query(id, argument);
    }
}

tagIconDef* CWRes::GetIcon() const {
    return FindIconDef(resource == kDepositGold ? "gold" : "stone");
}

std::uint32_t CWRes::Save(CSaveWriter& writer) const {
    if (CWBuilding::Save(writer) != 0)
        return 1;
    // Order and widths must match Load. m_leftMap is not written because Load derives it from the
    // amount.
    WriteSaveU8(writer, resource);
    WriteSaveU32(writer, remaining);
    WriteSaveU8(writer, variant);
    WriteSaveU8(writer, resByte);
    return 0;
}

std::uint32_t CWRes::Load(CSaveReader& reader) {
    if (CWBuilding::Load(reader) != 0)
        return 1;
    const std::uint8_t savedResource = ReadSaveU8(reader);
    const std::uint32_t savedRemaining = ReadSaveU32(reader);
    const std::uint8_t savedVariant = ReadSaveU8(reader);
    const std::uint8_t savedByte = ReadSaveU8(reader);
    // The values sit in locals until these checks pass, so a refused record leaves this class's
    // own fields as they were, although the base part has been loaded by then.
    if (reader.Failed() || (savedResource != kDepositGold && savedResource != kDepositStone) ||
        savedVariant > 2)
        return 1;
    resource = savedResource;
    remaining = savedRemaining;
    variant = savedVariant;
    resByte = savedByte;
    // Restores the exhausted state, so that a deposit saved empty does not take its cells again.
    m_leftMap = remaining == 0;
    return 0;
}

void CWRes::Occupy() {
    if (!m_leftMap)
        CWBuilding::Occupy();
}

void CWRes::Vacate() {
    if (!m_leftMap)
        CWBuilding::Vacate();
}

std::uint32_t CWRes::Mine(CWVisualObject* miner) {
    const TKingdom* record = miner ? GetKingdom(miner->kingdom) : nullptr;
    if (!record || remaining == 0)
        return 0;
    const std::uint32_t base = record->peonResAmount[resource];
    std::uint32_t amount = base;
    if (remaining != kDepositUnlimited) {
        const std::uint32_t percent = record->oreFloatation;
        // A kingdom that takes nothing out of a deposit gets nothing from it.
        if (percent == 0)
            return 0;
        // Widened to 64 bits so that the product cannot overflow. With a base of 100 at 50
        // percent, 50 leave the deposit and the miner gets 50 * 100 / 50 = 100; with only 20 left,
        // 20 leave and the miner gets 40.
        std::uint64_t taken = static_cast<std::uint64_t>(base) * percent / 100;
        if (taken > remaining)
            taken = remaining;
        remaining -= static_cast<std::uint32_t>(taken);
        if (remaining == 0)
            Exhaust();
        OnStateChanged(0);
        const std::uint64_t given = taken * 100 / percent;
        // A percentage below 100 hands out more than was taken, so the result can pass 32 bits and
        // is capped.
        amount = given > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(given);
    }
    // The score is signed: a larger amount is cut to 0x7FFFFFFF so that it cannot turn negative.
    AddPlayerScore(miner->kingdom, kScoreMined,
                   static_cast<std::int32_t>(amount > 0x7FFFFFFF ? 0x7FFFFFFF : amount));
    return amount;
}

void CWRes::Exhaust() {
    CAiServices& ai = GetAiServices();
    if (ai.HasAiManager())
        ai.OnUnitEvent(*this);
    PutAllOutside(-1, -1, 8);
    ClearFlags(kDepositFlags);
    SetFlags(kObjDying);
    if (drawState) {
        const tagDrawDef* picture = drawState->GetDrawDef();
        // Without a picture or columns the last frame falls back to 0 instead of -1.
        const std::int32_t last = picture && picture->cols > 0 ? picture->cols - 1 : 0;
        SetFrame(last, drawState->GetFrameRow());
        if (secondDrawState)
            secondDrawState->SetFrame(last, secondDrawState->GetFrameRow());
    }
    // Must come before m_leftMap is set, since Vacate does nothing once the flag is true and the
    // cells would stay taken.
    Vacate();
    m_leftMap = true;
    if (m_flags & kObjSelected)
        GetViewServices().DeselectObject(*this);
    SetDepth(kExhaustedDepth);
    if (raceDef && raceDef->sounds[SND_DIE])
        PlayObjectSound(raceDef->sounds[SND_DIE], nullptr, kExhaustedSoundPriority, kExhaustedSoundRange, 1,
                        0);
}

CWVisualObject* CWRes::MakeFogGhost() {
    return CreateFakeFor(*this, kKindFakeResource);
}
