// The root game object's state snapshot: what an object hands on to the
// object of another class that replaces it (position, health in proportion,
// level and experience, names, what it holds and its running spell effects
// with the time they have left).
#include "engine/graphics/Image.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/ObjList.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/ObjectSnapshot.h"
#include "game/objects/object/VisualObject.h"

#include <cstring>

namespace {

constexpr std::uint16_t kMsgSpellEffectEnd = 16640; // + effect number

// Copies a text into a snapshot field, cut to fit and terminated; an unset
// text leaves the field empty.
void CopySnapshotText(char (&field)[kSnapshotTextSize], const char* text) {
    std::memset(field, 0, sizeof(field));
    if (text)
        std::strncpy(field, text, sizeof(field) - 1);
}

bool IsEffectEnd(const TCmdThread& thread, const CWVisualObject& object, std::uint32_t effects) {
    if (thread.Object != &object || thread.MessageID < kMsgSpellEffectEnd ||
        thread.MessageID >= kMsgSpellEffectEnd + kSnapshotEffectCount)
        return false;
    return (effects & (1u << (thread.MessageID - kMsgSpellEffectEnd))) != 0;
}

// The object that a snapshot entry stands for now, null when it has died
// (its handle is free or names another object) or is being destroyed.
CWVisualObject* LiveObject(const TSnapshotObject& entry) {
    CWVisualObject* object = entry.handle != 0 ? GetObjectByHandle(entry.handle) : entry.object;
    if (!object || object != entry.object || object->IsBeingDestroyed() || (object->GetFlags() & kObjDying))
        return nullptr;
    return object;
}

} // namespace

void CWVisualObject::TakeSnapshot(TObjectSnapshot* snapshot) {
    if (!snapshot)
        return;
    TObjectSnapshot& s = *snapshot;
    s.tileX = tileX;
    s.tileY = tileY;
    s.health = health;
    s.maxHealth = maxHealth;
    s.frame = drawState ? static_cast<std::uint16_t>(drawState->GetFrameColumn()) : 0;
    s.level = level;
    s.experience = experience;
    s.spellEffects = spellEffects;
    s.named = (m_flags & kObjNamed) ? 1 : 0;
    CopySnapshotText(s.ownerName, ownerName);
    CopySnapshotText(s.displayName, displayName);

    s.contained.clear();
    if (containedObjects) {
        ObjList::TNode* it = nullptr;
        for (CWVisualObject* inside = containedObjects->First(it); inside;
             inside = containedObjects->Next(it))
            s.contained.push_back(TSnapshotObject{inside, inside->GetHandle()});
    }

    // The pending ends of the running effects: those in the heap in heap
    // order, then those still waiting to enter it.
    s.effectEndCount = 0;
    std::uint32_t copied = 0; // effects whose end is in the table
    if (CThreadManager* manager = GetThreadManager()) {
        for (std::uint32_t i = 1; i <= manager->GetCount() && s.effectEndCount < kSnapshotEffectCount; ++i) {
            const TCmdThread* thread = manager->GetHeapRecord(i);
            if (!thread || !IsEffectEnd(*thread, *this, spellEffects))
                continue;
            const std::uint32_t bit = 1u << (thread->MessageID - kMsgSpellEffectEnd);
            if (copied & bit)
                continue;
            copied |= bit;
            s.effectEnds[s.effectEndCount++] = *thread;
        }
        for (std::uint32_t effect = 0; effect < kSnapshotEffectCount; ++effect) {
            const std::uint32_t bit = 1u << effect;
            if (!(spellEffects & bit) || (copied & bit))
                continue;
            const auto message = static_cast<std::uint16_t>(kMsgSpellEffectEnd + effect);
            if (const TCmdThread* thread = manager->FindThread(this, message)) {
                copied |= bit;
                s.effectEnds[s.effectEndCount++] = *thread;
            }
        }
    }
    s.gameTime = GetGameTime();
}

void CWVisualObject::ApplySnapshot(TObjectSnapshot* snapshot) {
    if (!snapshot)
        return;
    const TObjectSnapshot& s = *snapshot;
    SetTilePosition(s.tileX, s.tileY, 0);
    if (drawState)
        drawState->SetFrame(s.frame, drawState->GetFrameRow());

    // Health in the same proportion of the new maximum. A snapshot without a
    // maximum has no proportion: the object keeps its own health. A living
    // object keeps at least one point.
    if (s.maxHealth != 0) {
        std::uint32_t scaled = static_cast<std::uint32_t>(maxHealth) * s.health / s.maxHealth;
        if (scaled > 0xFFFF)
            scaled = 0xFFFF;
        if (scaled == 0 && s.health != 0 && maxHealth != 0)
            scaled = 1;
        health = static_cast<std::uint16_t>(scaled);
    }
    CAiServices& ai = GetAiServices();
    if (ai.HasAiManager())
        ai.OnUnitEvent(*this);

    level = s.level;
    experience = s.experience;
    // The snapshot's texts are terminated within their fields; a field that
    // is not (a record filled elsewhere) is cut at its end.
    char text[kSnapshotTextSize];
    std::memcpy(text, s.ownerName, sizeof(text));
    text[sizeof(text) - 1] = '\0';
    SetOwnerName(text);
    std::memcpy(text, s.displayName, sizeof(text));
    text[sizeof(text) - 1] = '\0';
    SetDisplayName(text);
    if (s.named)
        MakeNamed();

    // What the old object held, unless it has died since.
    for (const TSnapshotObject& entry : s.contained) {
        if (CWVisualObject* inside = LiveObject(entry); inside && inside != this)
            TakeInside(inside);
    }

    // The effects run again for the time they had left. Effects of the new
    // object end with their pending ends, so that none of those can end an
    // effect set again here.
    EndAllSpellEffects();
    spellEffects = 0;
    std::uint32_t restarted = 0;
    const std::uint32_t count = s.effectEndCount < kSnapshotEffectCount
                                    ? s.effectEndCount
                                    : static_cast<std::uint32_t>(kSnapshotEffectCount);
    for (std::uint32_t i = 0; i < count; ++i) {
        const TCmdThread& end = s.effectEnds[i];
        if (end.MessageID < kMsgSpellEffectEnd || end.MessageID >= kMsgSpellEffectEnd + kSnapshotEffectCount)
            continue;
        const auto effect = static_cast<std::uint8_t>(end.MessageID - kMsgSpellEffectEnd);
        if (!(s.spellEffects & (1u << effect)))
            continue;
        // An end already due (or overdue) still ends the effect, at the next
        // step: a remaining time of 0 would make it last for ever.
        const std::uint32_t remaining = end.Time > s.gameTime ? end.Time - s.gameTime : 1;
        StartSpellEffect(effect, remaining, end.Params);
        restarted |= 1u << effect;
    }
    // Effects that had no end run on without one.
    for (std::uint32_t effect = 0; effect < kSnapshotEffectCount; ++effect) {
        const std::uint32_t bit = 1u << effect;
        if ((s.spellEffects & bit) && !(restarted & bit))
            StartSpellEffect(static_cast<std::uint8_t>(effect), 0, 0);
    }
}
