// A timed object for object-core tests. It logs every message it receives,
// in one log shared by all of them, and answers with its repeat delay, or with
// what its handler returns when it has one. Its save type is registered by the
// object-core fixture; it saves its name, its delay and its subscription count
// after the base fields (a handler is not saved: a test sets it again).
//
// Test objects belong to one test world: made with NewTestObject, or by a
// load that restores them, and deleted with DeleteTestObject or at the end of
// the test.
#pragma once

#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/core/TimedObject.h"

#include <cstdint>
#include <functional>
#include <vector>

// A save type that no module of the game uses.
constexpr std::uint16_t kTestTimedObjectSaveType = 200;

class CTestTimedObject : public CTimedObject {
public:
    explicit CTestTimedObject(std::uint32_t name = 0);

    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    TTimedObjectReport GetThreadReport() const override { return report; }

    std::uint32_t name;
    std::uint32_t delay = 0; // the answer to every message when there is no handler
    std::function<std::uint32_t(CTestTimedObject& self, TCmdThread& thread)> handler;
    TTimedObjectReport report; // what the scheduler is told of the object
};

// One delivered message.
struct TTestDelivery {
    std::uint32_t name;
    std::uint16_t messageId;
    std::uint32_t time; // the record's due time when it was delivered
    std::uint16_t state;
    std::uint32_t params;

    bool operator==(const TTestDelivery&) const = default;
};

// Every message delivered to a test object, in order.
std::vector<TTestDelivery>& TestDeliveries();

// The ops of the test objects' save type.
const TSaveTypeOps& GetTestTimedObjectOps();

CTestTimedObject* NewTestObject(std::uint32_t name);
// The first live test object with that name, or null.
CTestTimedObject* FindTestObject(std::uint32_t name);
void DeleteTestObject(CTestTimedObject* object);
// Deletes every test object and empties the log.
void DeleteTestObjects();
std::size_t GetTestObjectCount();
