// The building objects: CBuilding and its 26 classes (the harbour with a
// placement rule of its own), the bridge, the gates and the wall pieces.
#pragma once

#include "mapeditor/model/VisualObj.h"

class CBuilding : public CQuorObj {
public:
    CBuilding() { flags |= OBJFLAG_DEFINED | OBJFLAG_BUILDING; }
    CBuilding(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CBuilding"; }
    TObjRecord BuildRecord() const override;

    WORD health = 0;
    WORD health2 = 0;
    DWORD value32 = 0;
    int customHealth = 0;
    int customHealth2 = 0;
    int customValue32 = 0;

protected:
    // Puts the building values and their default bits into a record.
    void PutBuildingValues(TObjRecord& rec, bool withLock) const;
};

// One class per building class id; the run-time class name is the table's.
class CBuildingClass : public CBuilding {
public:
    CBuildingClass(const TObjRecord& rec, TObjectDef* definition, const char* className)
        : CBuilding(rec, definition), m_className(className) {}
    const char* GetRuntimeClassName() const override { return m_className; }

private:
    const char* m_className;
};

class CHarbour : public CBuilding {
public:
    using CBuilding::CBuilding;
    const char* GetRuntimeClassName() const override { return "CHarbour"; }
    int CanPlace(CObjectDocument& doc) override;
};

class CBridge : public CBuilding {
public:
    CBridge(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CBridge"; }
    int CanPlace(CObjectDocument& doc) override;
    TObjRecord BuildRecord() const override;
    bool IsVertical() const;
};

class CGate : public CBuilding {
public:
    CGate(const TObjRecord& rec, TObjectDef* definition);
    int CanPlace(CObjectDocument& doc) override;
    void Draw(CEditDrawTarget& target, const TEditRect& clip) override;
    TObjRecord BuildRecord() const override;
    bool IsStoneGate() const { return GetClassId() == 68; }
    bool IsWoodGate() const { return GetClassId() == 67; }

    BYTE direction = 0;
    BYTE open = 0;
};

class CGateWood : public CGate {
public:
    using CGate::CGate;
    const char* GetRuntimeClassName() const override { return "CGateWood"; }
};

class CGateStone : public CGate {
public:
    using CGate::CGate;
    const char* GetRuntimeClassName() const override { return "CGateStone"; }
};

class CWall : public CBuilding {
public:
    CWall(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CWall"; }
    int CanPlace(CObjectDocument& doc) override { return CanPlace(doc, 1); }
    // With `wholeFootprint` 0 only the wall's own cell is tested, and a cell
    // that holds a wall of the same material is accepted.
    int CanPlace(CObjectDocument& doc, int wholeFootprint);
    // Sets (bit 15 clear) or clears (bit 15 set) the junction bits of the low
    // byte of `change`, and picks the piece and image of the new shape.
    void SetShape(int change);
    TObjRecord BuildRecord() const override;
    bool IsStone() const { return GetClassId() == 61; }
    // Whether a shape has a piece: 0-15 junctions, 16-22 horizontal, 24-28 vertical.
    static bool IsShapeValid(int shape) {
        return (shape >= 0 && shape <= 22) || (shape >= 24 && shape <= 28);
    }

    std::int16_t shape = 0;

private:
    void LoadShapeImage();
};

// The 26 building classes by class id: the class name, or null when the id
// is not a building class (walls, gates and bridges have their own).
const char* BuildingClassName(WORD classId);
