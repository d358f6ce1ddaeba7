// CWKingdomObject: the common base of every map object that belongs to a
// kingdom and can fight. Every unit class derives from it through CWUnit, and
// the building base derives from it directly. It adds to the root game object
//   - two hook lists that tie objects to each other (a guard and what it
//     guards, an attacker and its target),
//   - the automatic-attack switch and the filter of classes to attack,
//   - the class-against-class damage bonus applied when the object is hit,
//   - the under-attack notice for the local player and the reaction to the
//     attacker,
//   - the program with which the object attacks a target.
// It is never made by itself: the factory makes the concrete classes.
//
// Most of its operations fill slots that the root already has (slots 116,
// 138-139, 143-151 and 156 of ObjectSlots.h), so that the object core reaches
// them on any object; MakeAttackProgram is its own, slot 172, behind the
// root's 172 operations.
//
// A hook is always made from both sides: an object A that guards or hooks to
// B calls B's AddHookedBy(A) and its own HookTo(B); A's UnhookAll and B's
// ReleaseHookedBy undo every pair from either side. The lists hold handles, so
// an object that has died is skipped, and a list exists only while it holds
// a live object.
#pragma once

#include "game/objects/object/VisualObject.h"

#include <cstdint>

class ObjList;
struct TProgram;

class CWKingdomObject : public CWVisualObject {
public:
    // Frees the hook lists that Done did not take down (an object whose
    // creation or load was refused), without touching the objects they name.
    ~CWKingdomObject() override;

    // ---- Operations of the root that this class fills, in their order ----

    // The root's record, then hookedBy and hookedTo as ids of list chunks
    // (type 4), hookValue, attackTypeFilter (u16 each), extraValue and
    // autoAttack (u32 each). A record whose list ids name no list, a list of
    // another object, or the same list twice is refused.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The attacker's class bonus against this object, the under-attack
    // notice, the root's damage, then the reaction to the attacker. Answers
    // the root's result (1 the object lives on, 0 it died).
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;
    std::uint32_t GetAutoAttack() const override;
    void SetAutoAttack(std::uint32_t value) override;
    // The first live object of hookedTo (the primary one); null without a
    // list.
    CWVisualObject* GetFirstHookedTo() const override;
    // Pushes the object in front of hookedBy, making the list when needed.
    void AddHookedBy(CWVisualObject* object) override;
    // Takes the object out of hookedBy; the list goes when no live object is
    // left in it.
    void RemoveHookedBy(CWVisualObject* object) override;
    // Pushes the object in front of hookedTo, making the list when needed,
    // and answers 0; answers non-zero and changes nothing when the object's
    // handle is in the list already.
    std::uint32_t HookTo(CWVisualObject* object) override;
    // Takes the object out of hookedTo; the list goes when no live object is
    // left in it.
    void UnhookFrom(CWVisualObject* object) override;
    void SetHookValue(std::uint16_t value) override;
    // Clears hookValue; every live object of hookedTo takes this one out of
    // its hookedBy; hookedTo goes.
    void UnhookAll() override;
    // Every live object of hookedBy takes this one out of its hookedTo;
    // hookedBy goes.
    void ReleaseHookedBy() override;
    void SetAttackTypeFilter(std::uint16_t value) override;
    // The resistance of the object against a converter: the under-attack
    // notice, the root's loss of capture points (at 0 the object goes over
    // to the converter's kingdom), then the reaction to the converter.
    std::uint32_t ReduceCapturePoints(std::int16_t amount, CWVisualObject* capturer) override;

    // ---- Its own operation ----

    // 172: the program with which the object attacks `target`: a building
    // attacks from where it stands; a unit of a computer player takes that
    // player's program when it has one; otherwise the attack program with
    // the object's attack range as approach distance, pursuing the target
    // when a computer player runs the kingdom and the object is not
    // aggressive. The caller owns the program; the builders answer null for
    // a null target.
    virtual TProgram* MakeAttackProgram(CWVisualObject* target);

    // ---- Fields, after the root's ----
    ObjList* hookedBy = nullptr;        // objects hooked to this one
    ObjList* hookedTo = nullptr;        // objects this one is hooked to; the first is the primary one
    std::uint16_t hookValue = 0;        // set by SetHookValue, cleared by UnhookAll
    std::uint16_t attackTypeFilter = 0; // classes of objects to attack, 0 any
    std::uint32_t extraValue = 0;       // saved and loaded only
    std::uint32_t autoAttack = 1;       // 1 engages enemies on its own, 0 holds fire

protected:
    CWKingdomObject();

private:
    // The under-attack notice for the local player at the object's centre.
    void NotifyUnderAttack();
    // The reaction of the object, which still stands in the table under
    // `self`, to an attacker or converter after the root's damage or loss of
    // points: unless the object is held inside another, and when the other
    // still stands in the table under `otherHandle` and is hostile, the object
    // considers it as its target (when it survived) and its surroundings are
    // alarmed (while both still stand).
    void ReactTo(TObjectHandle self, CWVisualObject* other, TObjectHandle otherHandle, bool survived);
};
