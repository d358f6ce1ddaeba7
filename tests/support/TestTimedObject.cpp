/*
 * Keeps the test objects and the log of their messages in one shared world, which owns whatever
 * NewTestObject makes until it is deleted. A load makes its objects through the ops table, which
 * leads to the same function. Each delivery is logged first, then answered by the handler or the
 * delay. DeleteTestObjects has to run between tests, or objects and deliveries carry over into the
 * next one.
 */
#include "tests/support/TestTimedObject.h"

#include "game/objects/core/SaveFields.h"

#include <algorithm>
#include <memory>

namespace {

struct TTestWorld {
    std::vector<std::unique_ptr<CTestTimedObject>> objects;
    std::vector<TTestDelivery> deliveries;
};

TTestWorld& World() {
    static TTestWorld world;
    return world;
}

void* MakeTestObject() {
    // The address leaves as a CTimedObject pointer because a void pointer keeps no type: discard
    // must cast back through this same base before it goes on to the derived class.
    CTimedObject* object = NewTestObject(0);
    return object;
}

const TSaveTypeOps g_testOps = [] {
    TSaveTypeOps ops = MakeTimedSaveTypeOps(MakeTestObject);
    ops.discard = [](void* object) {
        DeleteTestObject(static_cast<CTestTimedObject*>(static_cast<CTimedObject*>(object)));
    };
    return ops;
}();

} // namespace

CTestTimedObject::CTestTimedObject(std::uint32_t objectName) : name(objectName) {
    SetSaveType(kTestTimedObjectSaveType);
}

std::uint32_t CTestTimedObject::OnMessage(TCmdThread* thread) {
    World().deliveries.push_back({name, thread->MessageID, thread->Time, thread->State, thread->Params});
    if (handler) {
        // A copy: the handler may delete its own object.
        const auto run = handler;
        return run(*this, *thread);
    }
    return delay;
}

std::uint32_t CTestTimedObject::Save(CSaveWriter& writer) const {
    CTimedObject::Save(writer);
    WriteSaveU32(writer, name);
    WriteSaveU32(writer, delay);
    WriteSaveU16(writer, GetSubscriptionCount());
    return 0;
}

std::uint32_t CTestTimedObject::Load(CSaveReader& reader) {
    if (CTimedObject::Load(reader) != 0)
        return 1;
    const std::uint32_t savedName = ReadSaveU32(reader);
    const std::uint32_t savedDelay = ReadSaveU32(reader);
    const std::uint16_t subscriptions = ReadSaveU16(reader);
    // The members below change only once all three reads have succeeded, so a chunk that ends
    // early leaves them as they were, though the base fields are already loaded.
    if (reader.Failed())
        return 1;
    name = savedName;
    delay = savedDelay;
    SetSubscriptionCount(subscriptions);
    return 0;
}

std::vector<TTestDelivery>& TestDeliveries() {
    return World().deliveries;
}

const TSaveTypeOps& GetTestTimedObjectOps() {
    return g_testOps;
}

CTestTimedObject* NewTestObject(std::uint32_t name) {
    World().objects.push_back(std::make_unique<CTestTimedObject>(name));
    return World().objects.back().get();
}

CTestTimedObject* FindTestObject(std::uint32_t name) {
    for (const auto& object : World().objects)
        if (object->name == name)
            return object.get();
    return nullptr;
}

void DeleteTestObject(CTestTimedObject* object) {
    auto& objects = World().objects;
    auto found =
        std::find_if(objects.begin(), objects.end(), [object](const auto& p) { return p.get() == object; });
    // A null pointer or an object already deleted matches no entry and is ignored.
    if (found == objects.end())
        return;
    // Taken out of the world before it is destroyed, so that a destructor
    // that reaches the world again finds it gone.
    std::unique_ptr<CTestTimedObject> doomed = std::move(*found);
    objects.erase(found);
}

void DeleteTestObjects() {
    auto& objects = World().objects;
    while (!objects.empty()) {
        std::unique_ptr<CTestTimedObject> doomed = std::move(objects.back());
        objects.pop_back();
    }
    // Emptied last, so that anything logged while the objects were being destroyed goes too.
    World().deliveries.clear();
}

std::size_t GetTestObjectCount() {
    return World().objects.size();
}
