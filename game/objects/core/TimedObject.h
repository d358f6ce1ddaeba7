// CTimedObject: the base of everything in the game that acts over time. Such
// an object posts numbered messages to itself (or to another object) through
// the thread manager; when a message comes due the manager calls OnMessage,
// whose result is the delay until the same message comes again (0 ends it).
#pragma once

#include "game/objects/core/SessionServices.h"

#include <cstdint>

struct TCmdThread;
struct tagObjCreateData;

// What the scheduler reports of a receiver beyond the base fields, for the
// synchronisation trace and its consistency messages. Game objects fill in
// their program command, kingdom and picture key.
struct TTimedObjectReport {
    std::uint16_t programCmd = 0;
    std::uint8_t kingdom = 0;
    const char* drawKey = "";
};

// Flag bit 0 is cleared whenever an object is loaded from a save; bit 4 marks
// an object whose program steps must not end by returning 0. The other bits
// belong to the derived classes.
constexpr std::uint32_t kTimedFlagClearedOnLoad = 0x1;
constexpr std::uint32_t kTimedFlagProgramChecked = 0x10;

class CTimedObject {
public:
    CTimedObject();
    CTimedObject(const CTimedObject&) = delete;
    CTimedObject& operator=(const CTimedObject&) = delete;
    // Cancels every message of the object, so that none is ever delivered to
    // it after it is gone, and takes it off every tick source it is still
    // subscribed to.
    virtual ~CTimedObject();

    // The operations every timed object has, in their fixed order; the base versions do
    // nothing and answer 0.
    virtual std::uint32_t Init(tagObjCreateData* createData); // 0 = success
    virtual void Done();
    virtual std::uint32_t OnMessage(TCmdThread* thread); // the delay until the next delivery
    virtual std::uintptr_t OnEvent(std::uint32_t id, std::uintptr_t a, std::uintptr_t b);
    virtual std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument);
    virtual void SetQueryValue(std::uint32_t id, std::uintptr_t value);
    virtual void SetFlags(std::uint32_t mask);
    virtual void ClearFlags(std::uint32_t mask);
    // Reads and writes the kind word, the handle and the flags (u16, u16,
    // u32). Load clears flag bit 0; it answers non-zero when the chunk ends
    // early.
    virtual std::uint32_t Load(CSaveReader& reader);
    virtual std::uint32_t Save(CSaveWriter& writer) const;

    // Not one of the fixed operations: what the scheduler reports of the object.
    virtual TTimedObjectReport GetThreadReport() const;

    std::uint16_t GetKind() const { return m_kind; }
    void SetKind(std::uint16_t kind) { m_kind = kind; }
    std::uint16_t GetHandle() const { return m_handle; }
    void SetHandle(std::uint16_t handle) { m_handle = handle; }
    std::uint32_t GetFlags() const { return m_flags; }
    // The number under which the save registry records and recreates the
    // object; not written by Save.
    std::uint16_t GetSaveType() const { return m_saveType; }

    // The number of tick-source subscriptions the object holds. The tick
    // sources keep it; game objects save and load it with their own fields.
    std::uint16_t GetSubscriptionCount() const { return m_subscriptionCount; }

protected:
    void SetSaveType(std::uint16_t saveType) { m_saveType = saveType; }
    void SetSubscriptionCount(std::uint16_t count) { m_subscriptionCount = count; }

    std::uint16_t m_kind = 0;   // the object's kind (class id) in game objects
    std::uint16_t m_handle = 0; // the object's handle in game objects
    std::uint32_t m_flags = 0;

private:
    friend class CTickSource; // keeps the subscription count

    std::uint16_t m_saveType = kSaveTypeGameObject;
    std::uint16_t m_subscriptionCount = 0;
};
