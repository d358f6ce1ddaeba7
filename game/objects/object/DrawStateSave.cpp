/*
 * Writes an image's draw definition name, frame and draw mode to a saved game and rebuilds the
 * image from them. Loading takes two steps on the same chunk: MakeDrawStateFromChunk consumes the
 * name and opens the image, then LoadDrawState reads the remaining fields, so both must keep to
 * the order in which SaveDrawState writes.
 */
#include "game/objects/object/DrawStateSave.h"

#include "engine/graphics/Image.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/object/VisualObject.h"
#include "gamedata/defs/DrawDefs.h"

#include <cstring>
#include <string>

namespace {

// Longer names belong to no draw definition.
constexpr std::size_t kMaxDrawDefName = 256;

bool SaveDrawState(const void* object, CSaveWriter& writer) {
    const auto* image = static_cast<const CDefImage*>(object);
    // The length is bounded by the field size, since a name may fill its field without a zero. The
    // zero written next ends the name in the chunk.
    if (const tagDrawDef* def = image->GetDrawDef())
        writer.WriteSaveField(def->name, strnlen(def->name, sizeof def->name));
    WriteSaveU8(writer, 0);
    WriteSaveU16(writer, static_cast<std::uint16_t>(image->GetFrameColumn()));
    WriteSaveU16(writer, static_cast<std::uint16_t>(image->GetFrameRow()));
    WriteSaveU8(writer, static_cast<std::uint8_t>(image->GetDrawMode()));
    WriteSaveU32(writer, static_cast<std::uint32_t>(image->GetModeLevel()));
    WriteSaveU32(writer, static_cast<std::uint32_t>(image->GetModeIndex()));
    return true;
}

void* MakeDrawStateFromChunk(CSaveReader& reader) {
    std::string name;
    for (;;) {
        const std::uint8_t c = ReadSaveU8(reader);
        // Failure is tested on each byte so that a chunk without a closing zero cannot loop
        // forever.
        if (reader.Failed() || name.size() > kMaxDrawDefName)
            return nullptr;
        if (c == 0)
            break;
        name.push_back(static_cast<char>(c));
    }
    // Blanks and control characters around the name are not part of it.
    std::size_t first = 0;
    while (first < name.size() && static_cast<unsigned char>(name[first]) <= 32)
        ++first;
    // With " ab " first becomes 1 and last 3, so two characters from position 1 are looked up.
    std::size_t last = name.size();
    while (last > first && static_cast<unsigned char>(name[last - 1]) <= 32)
        --last;
    tagDrawDef* def = FindDrawDef(name.substr(first, last - first).c_str());
    if (!def)
        return nullptr;
    return CWVisualObject::OpenDrawState(def);
}

bool LoadDrawState(void* object, CSaveReader& reader) {
    auto* image = static_cast<CDefImage*>(object);
    // The cast through i16 restores the sign: a column of -1 is saved as 0xFFFF and comes back as
    // -1.
    const auto column = static_cast<std::int16_t>(ReadSaveU16(reader));
    const auto row = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::uint8_t mode = ReadSaveU8(reader);
    const auto level = static_cast<std::int32_t>(ReadSaveU32(reader));
    const auto index = static_cast<std::int32_t>(ReadSaveU32(reader));
    // The image is changed only after all fields have been read, so a short chunk leaves it as it
    // was opened.
    if (reader.Failed())
        return false;
    image->SetFrame(column, row);
    image->SetDrawMode(mode, level, index);
    return true;
}

void DiscardDrawState(void* object) {
    delete static_cast<CDefImage*>(object);
}

} // namespace

const TSaveTypeOps& GetDrawStateSaveOps() {
    static const TSaveTypeOps ops = [] {
        TSaveTypeOps made{};
        made.timed = false;
        made.unique = true; // an object owns its draw states
        made.load = LoadDrawState;
        made.save = SaveDrawState;
        made.discard = DiscardDrawState;
        made.makeFromChunk = MakeDrawStateFromChunk;
        return made;
    }();
    return ops;
}
