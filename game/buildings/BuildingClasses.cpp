// The small building classes: academy, workshops, castle and outpost, house,
// stores, dummy and magic gateway, and the constructor of every building
// class kind handled by this family.
#include "game/buildings/BuildingClasses.h"

#include "game/buildings/MapFeatures.h"

#include "engine/core/ByteOrder.h"
#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"
#include "game/objects/core/DataText.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/ObjectQueries.h"
#include "game/objects/programs/ProgramNames.h"
#include "game/objects/world/AreaQueries.h"
#include "game/objects/world/ObjectFilters.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr std::uint32_t kWorkshopStepMs = 300;
constexpr std::uint32_t kWorkshopRestMs = 5000;
constexpr std::uint32_t kWorkshopSecondStepMs = 250;
// The record flag that keeps a restored object's own choices.
constexpr std::uint32_t kRecordKeepState = 0x4;
constexpr std::int32_t kHouseRandomSite = 22;
constexpr std::int32_t kDummyRandomSite = 15;
constexpr std::uint16_t kQueryGateway = 10023;
// Entry 1 of the program name table.
constexpr std::uint16_t kProgramNameDie = 1;
constexpr std::uint32_t kGatewayMessageColour = 255;
constexpr char kGatewaySection[] = "viewmsg";
constexpr char kGatewayCapturedKey[] = "magicgatewaycap";
constexpr std::size_t kDebrisNameOffset = 60;
constexpr std::size_t kDebrisNameSize = 32;

CThreadManager* Manager() {
    return GetThreadManager();
}

} // namespace

// Builds the creation record on the stack and hands it to CreateObject. CreateObjData is given the
// position in pixels, 32 to a tile, so tile 10 becomes 320; x and y are then overwritten with the
// tile numbers themselves.
void LeaveNamedDebris(CWBuilding& building, const char* name) {
    tagAnimCreateData record{};
    CreateObjData(record, static_cast<std::int16_t>(building.tileX * 32),
                  static_cast<std::int16_t>(building.tileY * 32), "", 0, 0, 0, 0, 0, 0, 0, 0, 0);
    record.classId = kKindDebris;
    record.x = building.tileX;
    record.y = building.tileY;
    record.race = building.race;
    // The footprint and the name are written by byte offset: width at 56, length at 58, name from
    // 60 to 91. StoreLE16 fixes the byte order whatever the host uses.
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
    StoreLE16(bytes + 56, static_cast<std::uint16_t>(building.width));
    StoreLE16(bytes + 58, static_cast<std::uint16_t>(building.length));
    // The name field ends with a zero; the "stays" word after it stays 0.
    std::memset(bytes + kDebrisNameOffset, 0, kDebrisNameSize + 4);
    // strncpy adds no zero when it cuts a long name, so at most 31 characters are copied and the
    // last byte keeps the zero from the memset. A null name leaves the field empty.
    if (name)
        std::strncpy(reinterpret_cast<char*>(bytes + kDebrisNameOffset), name, kDebrisNameSize - 1);
    CreateObject(kKindDebris, &record, kCreateScenarioObject);
}

// Only allocates the object; Init or Load has to fill it afterwards. The caller must test for
// null, which stands for an unknown kind as well as for failed memory.
CWVisualObject* ConstructBuildingClass(std::uint16_t kind) {
    switch (kind) {
    case kKindCastle:
    case kKindOutpost:
        return new (std::nothrow) CWCastle();
    case kKindLumber:
    case kKindStorage:
        return new (std::nothrow) CWStore();
    case kKindChurch:
        // The argument is the overlay count. It is set only here, and it limits which indexes
        // SetAnimation accepts and whether the second message is handled.
        return new (std::nothrow) CWWorkshop(1);
    case kKindBlacksmith:
        return new (std::nothrow) CWWorkshop(2);
    case kKindAcademy:
        return new (std::nothrow) CWAcademy();
    case kKindHouse:
        return new (std::nothrow) CWHouse();
    case kKindHarbor:
        return new (std::nothrow) CWHarbor();
    case kKindBridge:
        return new (std::nothrow) CWBridge();
    case kKindDummy:
        return new (std::nothrow) CWDummy();
    case kKindMagicgateway:
        return new (std::nothrow) CWMagicgateway();
    case kKindBarrack:
    case kKindStable:
    case kKindCathedral:
    case 59: // workshop
    case kKindMagetower:
    case kKindTcguild:
    case kKindMagicworkshop:
    case kKindShaolinn:
    case kKindMosque:
        return new (std::nothrow) CWPlainBuildingClass();
    case kKindEvilCastle:
        return new (std::nothrow) CWBuilding();
    case kKindFakeBuilding:
        return new (std::nothrow) CWFakeObject();
    case kKindFakeResource:
        return new (std::nothrow) CWFakeresource();
    case kKindFakeItemPicture:
        return new (std::nothrow) CWFakeitem();
    default:
        return nullptr;
    }
}

// ---- Academy ----

namespace {

void AddAcademyValue(std::uint8_t kingdom, std::int32_t amount) {
    TKingdom* record = GetKingdom(kingdom);
    if (!record)
        return;
    // The sum is made in signed 32 bits so that a negative amount shows as a value below 0 instead
    // of wrapping: 4 - 10 gives -6 and the record keeps 4, while 65530 + 10 gives 65540 and is
    // stored as 65535.
    const std::int32_t value = static_cast<std::int32_t>(record->academy) + amount;
    // Never below 0 (a value under 10 keeps what it has) nor above 16 bits.
    if (value < 0)
        return;
    record->academy = static_cast<std::uint16_t>(value > 0xFFFF ? 0xFFFF : value);
}

} // namespace

void CWAcademy::OnBuilt() {
    CWBuilding::OnBuilt();
    AddAcademyValue(kingdom, kAcademyBonus);
}

// The bonus is taken back before the base Done runs, while kingdom and the built state still
// describe the living building.
void CWAcademy::Done() {
    // Only an academy that gave its bonus takes it back.
    if (!(m_flags & kObjNotOnMap) && IsBuilt())
        AddAcademyValue(kingdom, -static_cast<std::int32_t>(kAcademyBonus));
    CWBuilding::Done();
}

std::uint32_t CWAcademy::ChangeKingdom(std::uint8_t newKingdom) {
    // The old kingdom and the built state must be read before the base call, which changes the
    // kingdom.
    const std::uint8_t old = kingdom;
    const bool built = IsBuilt() && !(m_flags & kObjNotOnMap);
    const std::uint32_t result = CWBuilding::ChangeKingdom(newKingdom);
    // Comparing with the kingdom after the call means that a change that did not happen, or one to
    // the same kingdom, moves no bonus.
    if (built && kingdom != old) {
        AddAcademyValue(old, -static_cast<std::int32_t>(kAcademyBonus));
        AddAcademyValue(kingdom, kAcademyBonus);
    }
    return result;
}

// ---- Workshops ----

CWWorkshop::~CWWorkshop() {
    // Done frees the overlays too and leaves null behind, so after Done this loop deletes nothing
    // twice. It matters for a workshop destroyed without Done.
    for (CDefImage*& animation : m_animations) {
        delete animation;
        animation = nullptr;
    }
}

void CWWorkshop::Done() {
    // Both step messages are cancelled before the overlays are freed. Cancelling goes by message
    // number, so the second is cancelled even for a class with one overlay.
    if (CThreadManager* manager = Manager()) {
        manager->CancelMessage(this, kMsgWorkshopFirst);
        manager->CancelMessage(this, kMsgWorkshopSecond);
    }
    for (CDefImage*& animation : m_animations) {
        delete animation;
        animation = nullptr;
    }
    CWBuilding::Done();
}

std::uint32_t CWWorkshop::ChangeKingdom(std::uint8_t newKingdom) {
    const std::uint32_t result = CWBuilding::ChangeKingdom(newKingdom);
    // Mode and level are passed back as they are, so only the colour index changes. It has to
    // follow the base call so that the index is the new kingdom's.
    for (CDefImage* animation : m_animations)
        if (animation)
            animation->SetDrawMode(animation->GetDrawMode(), animation->GetModeLevel(),
                                   GetKingdomColourIndex());
    return result;
}

// Replaces an overlay in a fixed order: cancel the pending step, free the old image, open the new
// one, post a new step. Without the cancel, a second call would leave two step messages running
// and the overlay would move at double speed.
void CWWorkshop::SetAnimation(int index, tagDrawDef* picture) {
    if (index < 0 || index >= m_overlayCount)
        return;
    const std::uint16_t message = index == 0 ? kMsgWorkshopFirst : kMsgWorkshopSecond;
    CThreadManager* manager = Manager();
    if (manager)
        manager->CancelMessage(this, message);
    delete m_animations[index];
    m_animations[index] = OpenDrawState(picture);
    // With no image the slot stays null and no step is posted, which is how an animation is
    // stopped.
    if (!m_animations[index])
        return;
    m_animations[index]->SetFrame(0, 0);
    m_animations[index]->SetDrawMode(IMAGE_MODE_NORMAL, 0, GetKingdomColourIndex());
    // A workshop that is not on the map shows frame 0 and gets no step message, so it stands
    // still.
    if (manager && !(m_flags & kObjNotOnMap))
        manager->PostMessage(this, index == 0 ? kWorkshopStepMs : kWorkshopSecondStepMs, message, 0, 0);
}

CDefImage* CWWorkshop::GetAnimation(int index) const {
    return index >= 0 && index < m_overlayCount ? m_animations[index] : nullptr;
}

// The returned number is the wait in milliseconds until the same message comes again, and 0 ends
// it. A second-overlay message for a class with one overlay goes to the base class.
std::uint32_t CWWorkshop::OnMessage(TCmdThread* thread) {
    if (!thread)
        return 0;
    const bool first = thread->MessageID == kMsgWorkshopFirst;
    const bool second = thread->MessageID == kMsgWorkshopSecond && m_overlayCount > 1;
    if (!first && !second)
        return CWBuilding::OnMessage(thread);
    CDefImage* animation = m_animations[first ? 0 : 1];
    // Answering 0 for an empty slot lets the message die; SetAnimation posts a new one when a
    // picture arrives.
    if (!animation)
        return 0;
    const tagDrawDef* def = animation->GetDrawDef();
    // A missing definition or a column count of 0 counts as one frame, which keeps the remainder
    // below from dividing by zero.
    const int frames = def && def->cols > 0 ? def->cols : 1;
    // The step runs along the columns and keeps the row. With 8 columns, column 6 goes to 7, and 7
    // goes to 8 % 8 = 0. For the first overlay frame 0 then stands for 5000 ms and frames 1 to 7
    // for 300 ms each, a cycle of 7100 ms.
    const int frame = (animation->GetFrameColumn() + 1) % frames;
    Invalidate(nullptr);
    animation->SetFrame(frame, animation->GetFrameRow());
    if (second)
        return kWorkshopSecondStepMs;
    // A burst of frames, then a rest whenever the first overlay wraps.
    return frame == 0 ? kWorkshopRestMs : kWorkshopStepMs;
}

void CWWorkshop::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    CWBuilding::Draw(surface, viewX, viewY);
    if (!surface || (m_flags & kObjNotOnMap))
        return;
    // Overlays are drawn in index order, so the second lies over the first.
    for (int i = 0; i < m_overlayCount; ++i) {
        CDefImage* animation = m_animations[i];
        if (!animation)
            continue;
        const tagDrawDef* def = animation->GetDrawDef();
        // The picture's hot spot is laid on the building's pixel position, then moved into the
        // view: pixelX 640, hotX 20 and viewX 600 give x = 20.
        const std::int32_t x = pixelX - (def ? def->hotX : 0) - viewX;
        const std::int32_t y = pixelY - (def ? def->hotY : 0) - viewY;
        animation->Draw(surface, x, y, -1, -1, 0, 0);
    }
}

// ---- Castle and outpost ----

void CWCastle::StartHealing() {
    // healing is 1 while a healing message is on its way, so this test keeps a second one from
    // being posted and doubling the rate. It is set only when PostMessage succeeds, so a failed
    // post can be tried again by the next call.
    if (healing || (m_flags & kObjNotOnMap))
        return;
    if (CThreadManager* manager = Manager())
        if (manager->PostMessage(this, kHealingPeriodMs, kMsgHealing, 0, 0))
            healing = 1;
}

std::uint32_t CWCastle::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgHealing)
        return CWBuilding::OnMessage(thread);
    // The handle is kept because healing a unit may end with this castle gone. The loop checks it
    // after each Heal and leaves before touching the list or a member again.
    const TObjectHandle self = m_handle;
    bool stillDamaged = false;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* inside = FirstContained(it); inside; inside = NextContained(it)) {
        if (!(inside->GetFlags() & kObjUnit))
            continue;
        // A result other than 0 from Heal is taken to mean that the unit needs more, and one such
        // unit keeps the message going for all.
        if (inside->Heal(kHealingAmount) != 0)
            stillDamaged = true;
        if (GetObjectByHandle(self) != this)
            return 0;
    }
    // Also reached when no units are inside. The flag must be cleared together with ending the
    // message, or StartHealing would refuse to start again.
    if (!stillDamaged) {
        healing = 0;
        return 0;
    }
    return kHealingPeriodMs;
}

std::uint32_t CWCastle::TakeInside(CWVisualObject* object) {
    // Either object may be gone after the base call, so both handles are taken first. The pointers
    // are only compared until the handles prove that they still stand for the same objects.
    const TObjectHandle self = m_handle;
    const TObjectHandle handle = object ? object->GetHandle() : 0;
    const std::uint32_t taken = CWBuilding::TakeInside(object);
    if (taken && GetObjectByHandle(self) == this && object && GetObjectByHandle(handle) == object &&
        (object->GetFlags() & kObjUnit) && object->health < object->maxHealth)
        StartHealing();
    return taken;
}

// Whether the units inside are hurt is not tested here. If all are whole, the first healing
// message finds nothing to do and ends itself.
std::uint32_t CWCastle::TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) {
    const TObjectHandle self = m_handle;
    const std::uint32_t result = CWBuilding::TakeDamage(damageKind, amount, attacker);
    if (GetObjectByHandle(self) == this && !(m_flags & kObjDying) && containedObjects &&
        containedObjects->GetCount() != 0)
        StartHealing();
    return result;
}

std::uint32_t CWCastle::Save(CSaveWriter& writer) const {
    if (CWBuilding::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, healing);
    return 0;
}

std::uint32_t CWCastle::Load(CSaveReader& reader) {
    if (CWBuilding::Load(reader) != 0)
        return 1;
    // The value is read after the base record, in the order Save writes it. A failed read leaves
    // healing untouched, and any value other than 0 becomes 1.
    const std::uint32_t saved = ReadSaveU32(reader);
    if (reader.Failed())
        return 1;
    healing = saved != 0 ? 1 : 0;
    return 0;
}

// ---- House ----

void CWHouse::OnBuilt() {
    CWBuilding::OnBuilt();
    if ((m_flags & kObjNotOnMap) || !drawState)
        return;
    const tagDrawDef* picture = drawState->GetDrawDef();
    // Each row of the picture is one look. With 3 rows the random row is 0 to 2; a missing picture
    // or no rows gives the single row 0.
    const std::int32_t phases = picture && picture->rows > 0 ? picture->rows : 1;
    const std::int32_t phase = GetGameRandom(0, phases - 1, kHouseRandomSite);
    SetFrame(drawState->GetFrameColumn(), phase);
    // The overlay takes the same row as the house so that the two pictures match.
    if (overlay)
        overlay->SetFrame(overlay->GetFrameColumn(), phase);
}

std::uintptr_t CWHouse::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id != kQueryFillInfo)
        return CWBuilding::Query(id, argument);
    if (!argument)
        return 0;
    CObjectInfoWriter info(reinterpret_cast<std::uint8_t*>(argument));
    info.Clear();
    info.SetIcon(raceDef ? raceDef->icons[0] : GetIcon());
    info.SetHealth(health, maxHealth);
    const char* name = GetDisplayName();
    // Only the local player's own houses show the population and its limit, as in "House (12/40)";
    // for other kingdoms the plain name is shown. A title longer than 95 characters is cut.
    if (kingdom == GetGameSettings().localKingdom) {
        const TKingdom* record = GetKingdom(kingdom);
        char title[96];
        std::snprintf(title, sizeof title, "%s (%d/%d)", name ? name : "",
                      record ? static_cast<int>(record->population) : 0,
                      static_cast<int>(GetPopulationLimit(kingdom)));
        info.SetName(0, title);
    } else {
        info.SetName(0, name);
    }
    info.SetName(1, GetOwnerName());
    info.SetValuef(0, "resicon", "%d", static_cast<int>(capturePoints));
    // The room the house gives.
    info.SetValuef(1, "resicon", "%d", raceDef ? static_cast<int>(raceDef->popCount) : 0);
    return 0;
}

// ---- Stores ----

bool StoreAccepts(const CWVisualObject* object) {
    return object && (object->GetFlags() & kObjNeedsPass) != 0;
}

std::uint32_t CWStore::TakeInside(CWVisualObject* object) {
    // A refused object, null included, gets 0 and never reaches the base class, so nothing about
    // it changes.
    if (!StoreAccepts(object))
        return 0;
    return CWBuilding::TakeInside(object);
}

// ---- Dummy ----

std::uint32_t CWDummy::Init(tagObjCreateData* createData) {
    if (!createData)
        return 1;
    // The look is settled before the base Init, so that any override reached from there already
    // reads the final value.
    if (!(createData->flags & kRecordKeepState))
        look = static_cast<std::uint8_t>(GetGameRandom(0, 3, kDummyRandomSite));
    return CWBuilding::Init(createData);
}

std::uintptr_t CWDummy::Query(std::uint32_t id, std::uintptr_t argument) {
    switch (id) {
    case kQueryNotCapturable:
    case kQueryNotWorkingBuilding:
        return 1;
    case kQueryRepairable:
        return 0;
    default:
        return CWBuilding::Query(id, argument);
    }
}

std::uint32_t CWDummy::Save(CSaveWriter& writer) const {
    if (CWBuilding::Save(writer) != 0)
        return 1;
    WriteSaveU8(writer, look);
    return 0;
}

std::uint32_t CWDummy::Load(CSaveReader& reader) {
    if (CWBuilding::Load(reader) != 0)
        return 1;
    const std::uint8_t saved = ReadSaveU8(reader);
    // A look above 3 fails the load, because OnBuilt makes a picture name from the number. The
    // member is set only after this check.
    if (reader.Failed() || saved > 3)
        return 1;
    look = saved;
    return 0;
}

std::uint32_t CWDummy::TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) {
    // Health is read before the hit because the base call changes it and may destroy the dummy.
    const std::int32_t before = health;
    const TObjectHandle self = m_handle;
    const std::uint32_t changed = CWBuilding::TakeDamage(damageKind, amount, attacker);
    if (changed == 0)
        return 0;
    // A destroyed dummy counts as health 0 instead of being read after it is gone.
    const std::int32_t after = GetObjectByHandle(self) == this ? health : 0;
    // Subtracting 1 puts the border at the multiple itself: 401 to 400 gives 2 and 1, a point,
    // while 400 to 399 gives 1 and 1, none. A hit from 401 to 150 crosses two borders but still
    // gives one point. From 200 downwards there is none, even for the last hit, as -1 / 200 is 0.
    if ((before - 1) / kDummyExperienceStep != (after - 1) / kDummyExperienceStep) {
        CWVisualObject* trainee = attacker != 0 ? GetObjectByHandle(attacker) : nullptr;
        if (trainee && (trainee->GetFlags() & kObjUnit))
            trainee->AddExperience(1, 0);
    }
    return 1;
}

void CWDummy::UpdateFire() {}

void CWDummy::LeaveDebris() {
    // The four looks share two sets of building and debris pictures: 0 and 1 use the first, 2 and
    // 3 the second. Only the finished picture differs for each look.
    LeaveNamedDebris(*this, look < 2 ? "dummy1_demol" : "dummy2_demol");
}

void CWDummy::SetConstructionPicture() {
    tagDrawDef* picture = FindDrawDef(look < 2 ? "dummy1_build" : "dummy2_build");
    // Without the dummy's own picture the base class chooses one, so construction still has
    // something to show.
    if (!picture) {
        CWBuilding::SetConstructionPicture();
        return;
    }
    drawDef = picture;
    SetDrawDef(picture, 255, 0, 0);
}

void CWDummy::OnBuilt() {
    CWBuilding::OnBuilt();
    if (m_flags & kObjNotOnMap)
        return;
    char name[16];
    std::snprintf(name, sizeof name, "dummy_%d", static_cast<int>(look));
    if (tagDrawDef* picture = FindDrawDef(name)) {
        // The cells are given up while the old picture is in place and taken again with the new
        // one, so that marks are cleared with the same picture they were set with. If no picture
        // is found, the one from the base class stays.
        Vacate();
        drawDef = picture;
        SetDrawDef(picture, 255, 0, 0);
        Occupy();
    }
}

// ---- Magic gateway ----

std::uint32_t CWMagicgateway::Init(tagObjCreateData* createData) {
    if (!createData)
        return 1;
    // The picture's name follows the base record, within the record's size.
    tagDrawDef* picture = nullptr;
    // A record of just the base size carries no name. The copy is bounded by both the record and
    // kAnimNameSize: a 66-byte record with its 56-byte base leaves room for 10 characters. The
    // zeroed buffer is one byte longer, so the name ends with a zero even when it fills the field.
    if (createData->size > sizeof(tagObjCreateData)) {
        char name[kAnimNameSize + 1] = {};
        const std::size_t room = createData->size - sizeof(tagObjCreateData);
        const auto* text = reinterpret_cast<const char*>(createData) + sizeof(tagObjCreateData);
        const std::size_t length = strnlen(text, room < kAnimNameSize ? room : kAnimNameSize);
        std::memcpy(name, text, length);
        if (name[0])
            picture = FindDrawDef(name);
    }
    // Set before the base Init so that it can work with this picture, and again after it in case
    // Init chose another. An unknown name leaves the choice to the base class.
    if (picture)
        drawDef = picture;
    if (CWBuilding::Init(createData) != 0)
        return 1;
    if (picture) {
        drawDef = picture;
        SetDrawDef(picture, 255, 0, 0);
    }
    if (!(m_flags & kObjNotOnMap))
        if (CThreadManager* manager = Manager())
            manager->PostMessage(this, kGatewayPeriodMs, kMsgGatewayCheck, 0, 0);
    return 0;
}

std::uint8_t CWMagicgateway::FindCapturer() const {
    TShortRect rect;
    GetTileRect(rect);
    // Grows the footprint by one on each side, so left 10 and right 12 become 9 and 13, and units
    // standing next to the gateway count.
    rect = TShortRect{static_cast<std::int16_t>(rect.left - 1), static_cast<std::int16_t>(rect.top - 1),
                      static_cast<std::int16_t>(rect.right + 1), static_cast<std::int16_t>(rect.bottom + 1)};
    // The units that may be rescued, of a kingdom that may rescue (the
    // kingdom's second flag is the tavern's converter-free mark).
    return FindSoleKingdomInRect(rect, [](const CWVisualObject& unit, std::uint8_t k) {
        // Both conditions must hold, on the unit and on its kingdom; a kingdom without a record
        // does not count.
        const TKingdom* record = GetKingdom(k);
        return (unit.GetFlags() & kObjRescuable) && record && record->canRescue != 0;
    });
}

std::uint32_t CWMagicgateway::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgGatewayCheck)
        return CWBuilding::OnMessage(thread);
    const std::uint8_t capturer = FindCapturer();
    // With nobody, several kingdoms or the owner itself around, nothing changes. Returning the
    // period keeps the check running.
    if (capturer == 0 || capturer == kingdom)
        return kGatewayPeriodMs;
    const TObjectHandle self = m_handle;
    ChangeKingdom(capturer);
    // The change of kingdom may have ended this object, so the handle is checked before any member
    // is used; 0 then ends the message.
    if (GetObjectByHandle(self) != this)
        return 0;
    if (const TKingdom* record = GetKingdom(capturer)) {
        // The stored name may fill its whole array without a closing zero, so it is copied with a
        // bounded length into a zeroed buffer one byte longer.
        char name[sizeof record->name + 1] = {};
        std::memcpy(name, record->name, strnlen(record->name, sizeof record->name));
        const char* format = GetString(kGatewaySection, kGatewayCapturedKey, 0);
        const std::string text = FormatDataText(format ? format : "", {name});
        GetViewServices().AddMessage(text.c_str(), kGatewayMessageColour);
    }
    // The rally point belonged to the former owner, so it is dropped with its flag. The handle is
    // cleared before DestroyObject, so the gateway does not refer to a flag that is being
    // destroyed.
    rallyX = -1;
    if (CWVisualObject* flag = GetRallyFlag()) {
        rallyFlag = 0;
        DestroyObject(flag, 0);
    }
    // The check goes on after a capture, so the gateway can change hands again.
    return kGatewayPeriodMs;
}

std::uintptr_t CWMagicgateway::Query(std::uint32_t id, std::uintptr_t argument) {
    if (id == kQueryGateway || id == kQueryNotCapturable)
        return 1;
    return CWBuilding::Query(id, argument);
}

void CWMagicgateway::UsePower(tagOrderDef* order) {
    // Only this order is dropped; a null order is still passed to the base class.
    if (order && FindProgramName(order->action) == kProgramNameDie)
        return;
    CWBuilding::UsePower(order);
}

std::uint32_t CWMagicgateway::TakeDamage(std::uint16_t, std::uint16_t, TObjectHandle) {
    // The base class is not called, so a hit neither lowers the health nor leads to destruction.
    return 1;
}
