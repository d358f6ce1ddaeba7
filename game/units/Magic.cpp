/*
 * Runs a short-lived cloud of repeating animations inside a pixel rectangle. Init copies the
 * create record, sets the animation, scatters the instances and posts the first step message;
 * OnMessage then advances the frames, restarts or hides finished instances and at last destroys
 * the object. The instances share one draw state, whose frame Draw sets anew for each shown one.
 * Save and Load carry the rectangle, the timing and the instances, so a restored cloud resumes in
 * mid-run.
 */
#include "game/units/Magic.h"

#include "engine/graphics/DrawDef.h"
#include "engine/graphics/Image.h"
#include "gamedata/defs/DrawDefs.h"
#include "game/objects/core/LocalRandom.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr int kModeKeep = 255;
// Instances are drawn without a clip of their own.
constexpr int kWholeFrame = 32000;

// A point packs x in the low 16 bits and y in the high 16: 0x00200040 is x 64, y 32. The signed
// cast keeps negative coordinates negative.
std::int16_t PointX(std::uint32_t point) {
    return static_cast<std::int16_t>(point & 0xFFFF);
}

std::int16_t PointY(std::uint32_t point) {
    return static_cast<std::int16_t>(point >> 16);
}

} // namespace

CWMagic::CWMagic() = default;

std::uint32_t CWMagic::Init(tagObjCreateData* createData) {
    if (CWVisualObject::Init(createData) != 0)
        return 1;
    // The record is copied as far as it goes; its name ends inside the copy
    // whatever the caller left in it.
    std::memset(static_cast<void*>(&m_record), 0, sizeof m_record);
    const std::size_t size = std::min<std::size_t>(createData->size, sizeof m_record);
    std::memcpy(static_cast<void*>(&m_record), createData, std::max(size, sizeof(tagObjCreateData)));
    m_record.name[sizeof m_record.name - 1] = '\0';

    // Must come before the instances are placed: PlaceInstance takes the frame size and the frame
    // count from the draw state.
    if (tagDrawDef* animation = FindDrawDef(m_record.name))
        SetDrawDef(animation, kModeKeep, 0, 0);

    try {
        m_instances.assign(m_record.count, TInstance{});
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // Hidden instances count frames too, so the random first frames stagger their appearance: with
    // 8 frames, one that starts at 5 shows up on the third step. The first instance is shown below
    // so that the cloud is visible from the start.
    for (std::uint16_t i = 0; i < m_record.count; ++i)
        PlaceInstance(i, 0);
    if (!m_instances.empty()) {
        m_instances[0].shown = 1;
        m_instances[0].frame = 0;
    }
    CThreadManager* manager = GetThreadManager();
    TCmdThread* posted = manager ? manager->PostMessage(this, kMagicStepMs, kMsgMagicStep, 0, 0) : nullptr;
    m_startTime = posted ? posted->Time : 0;
    return 0;
}

void CWMagic::Done() {
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<TInstance>().swap(m_instances);
    CWVisualObject::Done();
}

std::uint32_t CWMagic::Save(CSaveWriter& writer) const {
    if (CWVisualObject::Save(writer) != 0)
        return 1;
    WriteSaveU32(writer, m_record.topLeft);
    WriteSaveU32(writer, m_record.lowerRight);
    WriteSaveU32(writer, m_record.duration);
    writer.WriteSaveField(m_record.name, strnlen(m_record.name, sizeof m_record.name - 1) + 1);
    WriteSaveU32(writer, m_startTime);
    // Fits 16 bits, because both Init and Load size the vector from a 16-bit count.
    WriteSaveU16(writer, static_cast<std::uint16_t>(m_instances.size()));
    for (const TInstance& instance : m_instances) {
        WriteSaveU16(writer, static_cast<std::uint16_t>(instance.x));
        WriteSaveU16(writer, static_cast<std::uint16_t>(instance.y));
        WriteSaveU16(writer, instance.frame);
        WriteSaveU16(writer, instance.shown);
    }
    return 0;
}

std::uint32_t CWMagic::Load(CSaveReader& reader) {
    if (CWVisualObject::Load(reader) != 0)
        return 1;
    // The fields are read into locals and committed at the end, so a refused record leaves the
    // cloud's own members as they were, although the root has loaded by then.
    tagMagicCreateData record{};
    record.topLeft = ReadSaveU32(reader);
    record.lowerRight = ReadSaveU32(reader);
    record.duration = ReadSaveU32(reader);
    // The name up to its zero, which must come within the record's room.
    std::size_t length = 0;
    for (;;) {
        char c = 0;
        if (!reader.ReadSaveField(&c, 1) || length >= sizeof record.name)
            return 1;
        record.name[length++] = c;
        if (c == '\0')
            break;
    }
    const std::uint32_t startTime = ReadSaveU32(reader);
    const std::uint16_t count = ReadSaveU16(reader);
    if (reader.Failed())
        return 1;
    std::vector<TInstance> instances;
    for (std::uint16_t i = 0; i < count; ++i) {
        TInstance instance;
        instance.x = static_cast<std::int16_t>(ReadSaveU16(reader));
        instance.y = static_cast<std::int16_t>(ReadSaveU16(reader));
        instance.frame = ReadSaveU16(reader);
        instance.shown = ReadSaveU16(reader);
        if (reader.Failed())
            return 1;
        instances.push_back(instance);
    }
    tagDrawDef* animation = record.name[0] ? FindDrawDef(record.name) : nullptr;
    if (record.name[0] && !animation)
        return 1;
    record.count = count;
    m_record = record;
    m_startTime = startTime;
    m_instances = std::move(instances);
    if (animation)
        SetDrawDef(animation, kModeKeep, 0, 0);
    return 0;
}

std::uint16_t CWMagic::GetFrameCount() const {
    const tagDrawDef* def = drawState ? drawState->GetDrawDef() : nullptr;
    // At least 1, so that the random first frame in PlaceInstance has a valid range from 0 to the
    // count minus 1.
    return def && def->cols > 0 ? def->cols : 1;
}

void CWMagic::PlaceInstance(std::uint16_t index, std::uint16_t shown) {
    if (index >= m_instances.size())
        return;
    TInstance& instance = m_instances[index];
    const tagDrawDef* def = drawState ? drawState->GetDrawDef() : nullptr;
    const std::int32_t width = def ? def->width : 0;
    const std::int32_t height = def ? def->height : 0;
    const std::int32_t left = PointX(m_record.topLeft);
    const std::int32_t top = PointY(m_record.topLeft);
    const std::int32_t right = PointX(m_record.lowerRight);
    const std::int32_t bottom = PointY(m_record.lowerRight);
    // A range that would run backwards (the rectangle is smaller than the
    // frame) keeps its low end: nothing is drawn from it.
    auto spot = [](std::int32_t lo, std::int32_t hi) { return hi > lo ? GetLocalRandom(lo, hi) : lo; };
    instance.shown = shown;
    // With left 0, right 100 and a frame 32 wide, x lies between 1 and 67, so the frame ends at
    // pixel 98 at the latest. A frame 100 wide gives the range 1 to -1, and x stays 1.
    instance.x = static_cast<std::int16_t>(spot(left + 1, right - width - 1));
    instance.y = static_cast<std::int16_t>(spot(top + 1, bottom - height - 1));
    instance.frame = shown ? 0 : static_cast<std::uint16_t>(GetLocalRandom(0, GetFrameCount() - 1));
}

std::uint32_t CWMagic::OnMessage(TCmdThread* thread) {
    if (!thread || thread->MessageID != kMsgMagicStep)
        return CWVisualObject::OnMessage(thread);
    const std::uint32_t now = thread->Time;
    // Added in 64 bits, so a start time near the 32-bit limit does not wrap and end the cloud
    // early.
    const std::uint64_t end = std::uint64_t(m_startTime) + m_record.duration;
    if (now > end) {
        // The cloud ends inside its own message: nothing of it is touched
        // after this.
        DestroyObject(this);
        return 0;
    }
    const std::uint16_t frames = GetFrameCount();
    for (std::uint16_t i = 0; i < m_instances.size(); ++i) {
        TInstance& instance = m_instances[i];
        instance.frame = static_cast<std::uint16_t>(instance.frame + 1);
        if (instance.frame < frames)
            continue;
        // A restart needs room for a whole run. With 10 frames a run takes 1000 ms: if the end is
        // 5000, an instance finishing at 4000 starts again, one finishing at 4100 is hidden. Time
        // only moves on, so a hidden one stays hidden.
        if (std::uint64_t(now) + std::uint64_t(frames) * kMagicStepMs > end)
            instance.shown = 0;
        else
            PlaceInstance(i, 1);
    }
    Invalidate(nullptr);
    return kMagicStepMs;
}

void CWMagic::Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) {
    if (!surface || !drawState)
        return;
    // Only the column follows the instance; the row is read once and kept for the whole cloud.
    const std::int32_t row = drawState->GetFrameRow();
    for (const TInstance& instance : m_instances) {
        if (!instance.shown)
            continue;
        drawState->SetFrame(instance.frame, row);
        drawState->Draw(surface, instance.x - viewX, instance.y - viewY, kWholeFrame, kWholeFrame, 0, 0);
    }
}

void CWMagic::GetRect(TShortRect& rect) {
    rect.left = PointX(m_record.topLeft);
    rect.top = PointY(m_record.topLeft);
    rect.right = PointX(m_record.lowerRight);
    rect.bottom = PointY(m_record.lowerRight);
}
