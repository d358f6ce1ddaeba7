// The 8 event kinds of the map editor's scenario rules: named tests that a
// rule's condition refers to. Every selector starts in the filter form.
#pragma once

#include "mapeditor/model/AEObj.h"

// The events that test a set of objects.
class CEObjectSetEvent : public CEvent {
public:
    int IsConcrete() const override { return 1; }
    CAEObjSelector* GetObjects() override { return &objects; }
    WORD GetObjectClassMask() const override { return 7; }
    CAEObjSelector objects;

protected:
    void PackFields(CAEPacker& out) const override { objects.Pack(out); }
    void UnpackFields(CAEUnpacker& in) override { objects.Unpack(in); }
};

// 1000: the objects exist.
class CEObjExist : public CEObjectSetEvent {
public:
    int GetKind() const override { return 1000; }
};

// 1001: the objects were destroyed.
class CEObjDestroyed : public CEObjectSetEvent {
public:
    int GetKind() const override { return 1001; }
};

// 1002 and 1003: the objects entered or left a holder.
class CEHolderEvent : public CEObjectSetEvent {
public:
    CAEHolder* GetHolder() override { return &holder; }
    CAEHolder holder;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

class CEObjEnterHolder : public CEHolderEvent {
public:
    int GetKind() const override { return 1002; }
};

class CEObjLeaveHolder : public CEHolderEvent {
public:
    int GetKind() const override { return 1003; }
};

// 1004: the objects stand in an area.
class CEObjInArea : public CEObjectSetEvent {
public:
    int GetKind() const override { return 1004; }
    CAEArea* GetArea(int) override { return &area; }
    CAEArea area;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 1005 and 1006: kingdoms were defeated or won.
class CEPlayerEvent : public CEvent {
public:
    int IsConcrete() const override { return 1; }
    WORD* GetPlayerMask() override { return &kingdoms; }
    WORD kingdoms = 0;

protected:
    void PackFields(CAEPacker& out) const override { out.U16(kingdoms); }
    void UnpackFields(CAEUnpacker& in) override { kingdoms = in.U16(); }
};

class CEPlayerDefeated : public CEPlayerEvent {
public:
    int GetKind() const override { return 1005; }
};

class CEPlayerWin : public CEPlayerEvent {
public:
    int GetKind() const override { return 1006; }
};

// 1007: an expression over the objects holds.
class CEObjExpression : public CEObjectSetEvent {
public:
    int GetKind() const override { return 1007; }
    std::string* GetExpression() override { return &expression; }
    std::string expression;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};
