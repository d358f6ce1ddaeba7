// The 28 action kinds of the map editor's scenario rules. Each class keeps
// its fields with their defaults, packs them in its record's order and offers
// the accessors through which the property pages reach them. `kingdoms`
// fields are 16-bit masks (bit i = kingdom i + 1); kingdom bytes hold 1-8.
#pragma once

#include "mapeditor/model/AEObj.h"

// A selector in the listed-objects form (mode 0).
inline CAEObjSelector ListedObjects() {
    CAEObjSelector selector;
    selector.mode = 0;
    return selector;
}

// 0: gives a quest.
class CAAddQuest : public CAction {
public:
    int GetKind() const override { return 0; }
    int IsConcrete() const override { return 1; }
    std::string* GetText() override { return &text; }
    std::string* GetImage() override { return &image; }
    std::string text;
    std::string image;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 1: takes a quest away; names the add-quest action that gave it.
class CARemoveQuest : public CAction {
public:
    int GetKind() const override { return 1; }
    int IsConcrete() const override { return 1; }
    std::string quest;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 2: changes the relation between two kingdoms.
class CAChangeDiplSettings : public CAction {
public:
    int GetKind() const override { return 2; }
    int IsConcrete() const override { return 1; }
    BYTE kingdomA = 1;
    BYTE kingdomB = 2;
    // Bits 0-2 check boxes; exactly one of 0x40, 0x20 and 0x10.
    std::int32_t relation = 0x10;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 3: gives objects to another kingdom.
class CAChangeObjOwner : public CAction {
public:
    int GetKind() const override { return 3; }
    int IsConcrete() const override { return 1; }
    CAEObjSelector* GetObjects() override { return &objects; }
    WORD GetObjectClassMask() const override { return 7; }
    int UsesObjectCount() const override { return 0; }
    CAEObjSelector objects;
    BYTE newOwner = 1;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 4: sets properties of objects through an expression.
class CASetObjProp : public CAction {
public:
    int GetKind() const override { return 4; }
    int IsConcrete() const override { return 1; }
    CAEObjSelector* GetObjects() override { return &objects; }
    std::string* GetExpression() override { return &expression; }
    WORD GetObjectClassMask() const override { return 7; }
    int UsesObjectCount() const override { return 0; }
    CAEObjSelector objects;
    std::string expression;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 5: evaluates an expression.
class CAExpression : public CAction {
public:
    int GetKind() const override { return 5; }
    int IsConcrete() const override { return 1; }
    std::string* GetExpression() override { return &expression; }
    std::string expression;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 6: starts a timer.
class CASetTimer : public CAction {
public:
    int GetKind() const override { return 6; }
    int IsConcrete() const override { return 1; }
    std::string timerText;
    BYTE flag = 0;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 7: stops a timer; names the set-timer action that started it.
class CAStopTimer : public CAction {
public:
    int GetKind() const override { return 7; }
    int IsConcrete() const override { return 1; }
    std::string timer;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 8 and 9: kingdoms lose or win, with the map that follows.
class CAPlayerResult : public CAction {
public:
    int IsConcrete() const override { return 1; }
    WORD* GetPlayerMask() override { return &kingdoms; }
    std::string* GetMapName() override { return &mapName; }
    WORD kingdoms = 0;
    std::string mapName;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

class CAPlayerLose : public CAPlayerResult {
public:
    int GetKind() const override { return 8; }
};

class CAPlayerWin : public CAPlayerResult {
public:
    int GetKind() const override { return 9; }
};

// 10: keeps its rule after the rule's actions have run.
class CAKeepRule : public CAction {
public:
    int GetKind() const override { return 10; }
    int IsConcrete() const override { return 1; }
};

// 11: loads another map.
class CALoadMap : public CAction {
public:
    int GetKind() const override { return 11; }
    int IsConcrete() const override { return 1; }
    std::string* GetMapName() override { return &mapName; }
    std::string mapName;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 12: locks the view on an area for a time.
class CALockView : public CAction {
public:
    int GetKind() const override { return 12; }
    int IsConcrete() const override { return 1; }
    std::string* GetTime() override { return &time; }
    CAEArea* GetArea(int) override { return &area; }
    std::string time = "10000";
    CAEArea area;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 13: sends a chat message to kingdoms.
class CASendChatMesssage : public CAction {
public:
    int GetKind() const override { return 13; }
    int IsConcrete() const override { return 1; }
    WORD* GetPlayerMask() override { return &kingdoms; }
    std::string text;
    WORD kingdoms = 0;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 14: shows a story screen.
class CAShowStoryScreen : public CAction {
public:
    int GetKind() const override { return 14; }
    int IsConcrete() const override { return 1; }
    std::string* GetText() override { return &text; }
    std::string* GetImage() override { return &image; }
    std::string text;
    std::string image;
    std::string sound;
    std::string midi;
    std::string text5;
    BYTE flag = 0;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 15: shows a message window.
class CAShowMessage : public CAction {
public:
    int GetKind() const override { return 15; }
    int IsConcrete() const override { return 1; }
    std::string* GetText() override { return &text; }
    std::string* GetImage() override { return &image; }
    std::string text;
    std::string image;
    std::string title;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 16: makes new objects in an area.
class CASpawnObj : public CAction {
public:
    int GetKind() const override { return 16; }
    int IsConcrete() const override { return 1; }
    CAEArea* GetArea(int) override { return &area; }
    WORD classId = 1;
    int listIndex = -1; // the spawn page's class-list entry while editing; never packed
    std::string count = "1";
    BYTE kingdom = 1;
    CAEArea area;
    BYTE race = 1;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 17: unlocks the view.
class CAUnlockView : public CAction {
public:
    int GetKind() const override { return 17; }
    int IsConcrete() const override { return 1; }
};

// 18: gives objects an order at an area.
class CAObjOrder : public CAction {
public:
    int GetKind() const override { return 18; }
    int IsConcrete() const override { return 1; }
    CAEObjSelector* GetObjects() override { return &objects; }
    CAEArea* GetArea(int) override { return &area; }
    WORD GetObjectClassMask() const override { return 1; }
    int UsesObjectCount() const override { return 0; }
    CAEObjSelector objects;
    CAEArea area;
    BYTE order = 0;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 19: scrolls the view from one area to another.
class CAScrollView : public CAction {
public:
    int GetKind() const override { return 19; }
    int IsConcrete() const override { return 1; }
    CAEArea* GetArea(int which) override { return which == 1 ? &area1 : &area2; }
    CAEArea area1;
    CAEArea area2;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 20: plays a conversation of the map, named.
class CAConversation : public CAction {
public:
    int GetKind() const override { return 20; }
    int IsConcrete() const override { return 1; }
    std::string conversation;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 21: destroys objects.
class CADestroyObj : public CAction {
public:
    int GetKind() const override { return 21; }
    int IsConcrete() const override { return 1; }
    CAEObjSelector* GetObjects() override { return &objects; }
    WORD GetObjectClassMask() const override { return 7; }
    CAEObjSelector objects;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 22: explores an area for a time.
class CAExploreArea : public CAction {
public:
    int GetKind() const override { return 22; }
    int IsConcrete() const override { return 1; }
    CAEArea* GetArea(int) override { return &area; }
    CAEArea area;
    std::string time = "7000";
    BYTE flag = 1;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 23: makes listed objects appear.
class CAAppearObj : public CAction {
public:
    int GetKind() const override { return 23; }
    int IsConcrete() const override { return 1; }
    CAEObjSelector* GetObjects() override { return &objects; }
    WORD GetObjectClassMask() const override { return 7; }
    int AllowsObjectFilter() const override { return 0; }
    CAEObjSelector objects = ListedObjects();

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 24: changes a kingdom's status.
class CAChangePlayerStatus : public CAction {
public:
    int GetKind() const override { return 24; }
    int IsConcrete() const override { return 1; }
    BYTE kingdom = 1;
    BYTE flagA = 0;
    BYTE flagB = 0;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 25: locks or unlocks listed units.
class CALockUnlockUnits : public CAction {
public:
    int GetKind() const override { return 25; }
    int IsConcrete() const override { return 1; }
    CAEObjSelector* GetObjects() override { return &objects; }
    WORD GetObjectClassMask() const override { return 1; }
    int AllowsObjectFilter() const override { return 0; }
    CAEObjSelector objects = ListedObjects();
    BYTE lockChoice = 0;

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 26: erases listed objects from the map.
class CAEraseObj : public CAction {
public:
    int GetKind() const override { return 26; }
    int IsConcrete() const override { return 1; }
    CAEObjSelector* GetObjects() override { return &objects; }
    WORD GetObjectClassMask() const override { return 7; }
    CAEObjSelector objects = ListedObjects();

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};

// 27: waits.
class CADelay : public CAction {
public:
    int GetKind() const override { return 27; }
    int IsConcrete() const override { return 1; }
    std::string* GetTime() override { return &time; }
    std::string time = "1000";

protected:
    void PackFields(CAEPacker& out) const override;
    void UnpackFields(CAEUnpacker& in) override;
};
