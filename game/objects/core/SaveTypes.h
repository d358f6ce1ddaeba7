// The table of save types: how the save registry writes the chunk of an
// object of each type and makes the object again from its chunk. The object
// core's own types are built in; the subsystems above register theirs when
// they start, and tests register their own objects' types.
#pragma once

#include "game/objects/core/SessionServices.h"
#include "game/objects/core/TimedObject.h"

#include <cstdint>
#include <new>

struct TSaveTypeOps {
    // The objects are CTimedObjects: they are registered and handed out as
    // their CTimedObject address.
    bool timed;
    // A record with one owner (a scheduled message): the registry hands it
    // out once, so that no two owners free the same record.
    bool unique;
    // An empty object to read a chunk into; null when none can be made.
    void* (*make)();
    // Reads the chunk into a made object; false when the chunk is bad.
    bool (*load)(void* object, CSaveReader& reader);
    // Writes the object's chunk; false when its state cannot be written.
    bool (*save)(const void* object, CSaveWriter& writer);
    // Frees a made object whose chunk was bad.
    void (*discard)(void* object);
    // For objects whose chunk starts with their kind word (game objects): makes
    // an empty object of that kind, in place of `make`; null otherwise. The
    // registry reads the word without consuming it: `load` reads the whole
    // chunk.
    void* (*makeByKind)(std::uint16_t kind);
    // For objects whose chunk starts with their u32 size in bytes (unit
    // programs): makes an empty object of that size, in place of `make`; null
    // otherwise, and answers null for a size that no such object has. The
    // registry reads the word without consuming it.
    void* (*makeBySize)(std::uint32_t size) = nullptr;
    // For objects made from their chunk's first fields (images, which are
    // opened by the name that starts their chunk): reads those fields and
    // makes the object, null when none can be made; `load` then reads on
    // from where it stopped. Null otherwise.
    void* (*makeFromChunk)(CSaveReader& reader) = nullptr;
};

// Save types are below this number.
constexpr std::uint16_t kSaveTypeLimit = 256;

// The ops of a save type, null for a type that nothing registered.
const TSaveTypeOps* FindSaveType(std::uint16_t saveType);
// Registers the ops of a type (kept by address; null takes them away).
// False for a type of the object core or one at or above kSaveTypeLimit.
bool RegisterSaveType(std::uint16_t saveType, const TSaveTypeOps* ops);

// The object restored for an id whose chunk is of `saveType`; null for id 0,
// an id of another type, or an object that cannot be restored.
void* LoadSavedObject(CSaveReader& reader, std::uint32_t id, std::uint16_t saveType);
// The timed object restored for a non-zero id. False, with *object null,
// when the id names nothing that can be restored or something that is not a
// timed object.
bool LoadTimedObjectRef(CSaveReader& reader, std::uint32_t id, CTimedObject** object);

// Ops for a class derived from CTimedObject, read and written by its Load
// and Save; `make` makes an empty one (as its CTimedObject address).
TSaveTypeOps MakeTimedSaveTypeOps(void* (*make)());

// The same for a class that is made empty by its default constructor.
template <class TObject> TSaveTypeOps MakeTimedSaveTypeOps() {
    return MakeTimedSaveTypeOps([]() -> void* {
        CTimedObject* object = new (std::nothrow) TObject();
        return object;
    });
}
