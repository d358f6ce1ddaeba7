/*
 * Runs a timed spawner that drops fire rain around a point and then deletes itself. Create posts
 * one message whose parameter holds the drops still to come; OnMessage lowers it, spawns a drop
 * and asks to be called again. Constructor and destructor keep the module's linked list and count
 * in step, also for spawners made by a load.
 */
#include "game/units/FireRainSpell.h"

#include "game/objects/core/GameRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/ThreadManager.h"
#include "game/units/Missiles.h"

#include <algorithm>
#include <new>

namespace {

constexpr std::int32_t kRandomTagDrop = 14102;

// The spawners that exist, newest first.
CWFireRainSpell* g_firstSpawner = nullptr;
std::uint32_t g_spawnerCount = 0;

} // namespace

CWFireRainSpell::CWFireRainSpell() {
    SetSaveType(kSaveTypeFireRainSpell);
    m_next = g_firstSpawner;
    if (m_next)
        m_next->m_prev = this;
    g_firstSpawner = this;
    ++g_spawnerCount;
}

// With no previous spawner this one is the head, so the head moves on; DestroyFireRainSpells needs
// that for its loop to end.
CWFireRainSpell::~CWFireRainSpell() {
    if (m_prev)
        m_prev->m_next = m_next;
    else
        g_firstSpawner = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    --g_spawnerCount;
}

CWFireRainSpell* CWFireRainSpell::Create(std::uint32_t point, std::uint32_t drops) {
    drops = std::min(drops, kFireRainMaxDrops);
    CThreadManager* manager = GetThreadManager();
    if (drops == 0 || !manager)
        return nullptr;
    auto* spawner = new (std::nothrow) CWFireRainSpell();
    if (!spawner)
        return nullptr;
    spawner->m_point = point;
    // Without a pending message the spawner would never act or end, so it is deleted at once.
    if (!manager->PostMessage(spawner, kFireRainDropPeriod, kMsgFireRainDrop, 0, drops)) {
        delete spawner;
        return nullptr;
    }
    return spawner;
}

std::uint32_t CWFireRainSpell::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgFireRainDrop)
        return 0;
    // A parameter of 3 gives drops at about 170, 340 and 510 ms, and the third message also ends
    // the spawner. A parameter of 0 ends it without a drop.
    if (thread->Params != 0) {
        --thread->Params;
        SpawnDrop();
        if (thread->Params != 0)
            return kFireRainDropPeriod;
    }
    // The last drop has fallen: the spawner ends inside its own message; the
    // manager then drops the record, which the destructor cancelled.
    delete this;
    return 0;
}

std::uint32_t CWFireRainSpell::Load(CSaveReader& reader) {
    if (CTimedObject::Load(reader) != 0)
        return 1;
    m_point = ReadSaveU32(reader);
    m_reserved = ReadSaveU16(reader);
    return reader.Failed() ? 1 : 0;
}

std::uint32_t CWFireRainSpell::Save(CSaveWriter& writer) const {
    if (CTimedObject::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, m_point);
    WriteSaveU16(writer, m_reserved);
    return 0;
}

void CWFireRainSpell::SpawnDrop() {
    // A draw of 0 gives an offset of +64, 64 gives 0 and 100 gives -36.
    const std::int32_t dx = kFireRainSpread - GetGameRandom(0, 2 * kFireRainSpread, kRandomTagDrop);
    const std::int32_t dy = kFireRainSpread - GetGameRandom(0, 2 * kFireRainSpread, kRandomTagDrop);
    // Each half is read as signed, so a point left of or above the map keeps its sign: 0xFFF0 is
    // -16.
    const auto x = static_cast<std::int16_t>(static_cast<std::int16_t>(m_point & 0xFFFF) + dx);
    const auto y = static_cast<std::int16_t>(static_cast<std::int16_t>(m_point >> 16) + dy);
    tagMissileCreateData record;
    MakeMissileData(record, x, static_cast<std::int16_t>(y - kFireRainDropHeight), x, y, kFireRainSpeed,
                    kFireRainPeriod);
    CreateObject(kKindFireRain, &record, 0);
}

const TSaveTypeOps& GetFireRainSpellSaveOps() {
    static const TSaveTypeOps ops = MakeTimedSaveTypeOps<CWFireRainSpell>();
    return ops;
}

bool RegisterFireRainSpellSaveType() {
    // The registry gets a pointer to a function-local static, which stays valid until the process
    // ends.
    return RegisterSaveType(kSaveTypeFireRainSpell, &GetFireRainSpellSaveOps());
}

void DestroyFireRainSpells() {
    while (g_firstSpawner)
        delete g_firstSpawner;
}

std::uint32_t GetFireRainSpellCount() {
    return g_spawnerCount;
}
