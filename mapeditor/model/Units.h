// The unit objects: CUnit with the values of the unit skills page and its 41
// classes, one per unit class id (flying units draw above the rest, creatures
// carry a kind bit).
#pragma once

#include "mapeditor/model/VisualObj.h"

class CUnit : public CQuorObj {
public:
    CUnit() { flags |= OBJFLAG_DEFINED | OBJFLAG_UNIT; }
    // `className` names the run-time class; flying units take the flying
    // layer and creatures the creature bit.
    CUnit(const TObjRecord& rec, TObjectDef* definition, const char* className = "CUnit", bool flying = false,
          bool creature = false);
    const char* GetRuntimeClassName() const override { return m_className; }
    void Draw(CEditDrawTarget& target, const TEditRect& clip) override;
    TObjRecord BuildRecord() const override;
    TEditRect GetOverlayRect() const override;

    WORD experience = 0;
    WORD health = 0;
    WORD health2 = 0;
    WORD attack = 0;
    WORD defence = 0;
    WORD manna = 0;
    int customHealth = 0;
    int customHealth2 = 0;
    int customAttack = 0;
    int customDefence = 0;
    int customManna = 0;
    int option13 = 0;
    int option12 = 0;

private:
    const char* m_className = "CUnit";
};

struct TUnitClass {
    WORD classId;
    const char* className;
    bool flying;
    bool creature;
};
// The unit class of a class id; null when the id is not a unit class.
const TUnitClass* FindUnitClass(WORD classId);
