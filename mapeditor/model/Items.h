// The placed objects that are neither units nor buildings: the items lying on
// the map with their image tables, fish shoals, ground objects and patches,
// ruins and sound sources.
#pragma once

#include "mapeditor/model/VisualObj.h"

class CItem : public CQuorObj {
public:
    CItem() { flags |= OBJFLAG_DEFINED | OBJFLAG_ITEM | OBJFLAG_ITEM_KIND; }
    CItem(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CItem"; }
    TObjRecord BuildRecord() const override;

    std::string imageName;

protected:
    // Frame bytes and the lock bit of an item record.
    void PutItemState(TObjRecord& rec) const;
};

class CItemRes : public CItem {
public:
    CItemRes(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CItemRes"; }
    TObjRecord BuildRecord() const override;

    BYTE resIndex = 0;
    WORD amount = 0;
};

class CItemPlus : public CItem {
public:
    CItemPlus(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CItemPlus"; }
    TObjRecord BuildRecord() const override;

    WORD bonusKind = 1; // 1 armour, 2 weapon
    WORD attackBonus = 0;
    WORD defenceBonus = 0;
};

constexpr std::size_t kScrollTextSize = 1024;
constexpr std::size_t kScrollStringSize = 64;

class CItemScroll : public CItem {
public:
    CItemScroll(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CItemScroll"; }
    TObjRecord BuildRecord() const override;

    std::string scrollText;
    std::string scrollString1;
    std::string scrollString2;
    std::string scrollString3;
    DWORD scrollNumber = 10000;
    // Kept in the record's last 16-bit field.
    WORD scrollFlag = 0;
};

class CItemMagic : public CItem {
public:
    CItemMagic(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CItemMagic"; }
    TObjRecord BuildRecord() const override;

    BYTE magicKind = 0;
    DWORD magicFlag1 = 0;
    DWORD magicFlag2 = 0;
    DWORD magicFlag3 = 1;
    WORD magicValue1 = 30;
    WORD magicValue2 = 1;
};

class CItemPotion : public CItem {
public:
    CItemPotion(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CItemPotion"; }
    TObjRecord BuildRecord() const override;

    WORD attack = 0;
    WORD defence = 0;
    WORD health = 0;
    WORD experience = 0;
    WORD manna = 0;
};

// The image names of the variants of an item class (81 by kind: 1 armour,
// 2 weapon); null and 0 for none.
const char* const* GetItemImageTable(WORD classId, int kind);
int GetItemImageCount(WORD classId, int kind);

// The fish amount that new shoals get: "fish patch" of section "Others" of
// the resource settings, read at start.
void SetDefaultFishAmount(DWORD amount);
DWORD GetDefaultFishAmount();
// Reads the resource settings and keeps their fish amount.
void LoadDefaultFishAmount();

class CFishPatch : public CQuorObj {
public:
    CFishPatch(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CFishPatch"; }
    int CanPlace(CObjectDocument& doc) override;
    TObjRecord BuildRecord() const override;

    DWORD fishAmount = 0;
};

class CGroundObj : public CQuorObj {
public:
    CGroundObj(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CGroundObj"; }
    int CanPlace(CObjectDocument& doc) override;
    TObjRecord BuildRecord() const override;
    std::string GetName() const override;
    // Layer 2 when the allowed terrains take in a water terrain, else 1.
    int GetPlacementLayer() const override;
};

class CGroundPatch : public CVisualObj {
public:
    CGroundPatch(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CGroundPatch"; }
    // Moves to pixel (px, py); the tile follows.
    int MoveTo(int px, int py, CObjectDocument* doc) override;
    int CanPlace(CObjectDocument& doc) override;
    TEditRect GetRect() const override;
    void Draw(CEditDrawTarget& target, const TEditRect& clip) override;
    TObjRecord BuildRecord() const override;

    int pixelX = 0;
    int pixelY = 0;
};

class CRuin : public CQuorObj {
public:
    CRuin(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CRuin"; }
    TObjRecord BuildRecord() const override;
    std::string GetName() const override;
};

constexpr std::size_t kSoundRecordSize = 112;

// A sound source, built from the map's sound records.
class CSoundObj : public CVisualObj {
public:
    CSoundObj() = default;
    // Null-safe: a record shorter than kSoundRecordSize reads as zeros beyond its end.
    explicit CSoundObj(const TObjRecord& soundRecord);
    const char* GetRuntimeClassName() const override { return "CSoundObj"; }
    int CanPlace(CObjectDocument&) override { return 1; }
    void ClearLink(WORD id);
    void ClearFile(const char* fileName);
    // The sound record of the source's current state.
    TObjRecord SoundRecord() const;

    std::string name;
    std::string file;
    DWORD param1 = 0;
    DWORD param2 = 0;
    WORD param3 = 0;
    WORD param4 = 0;
    WORD param5 = 0;
    BYTE param6 = 0;
    WORD linkId = 0;

private:
    TObjRecord m_record; // bytes the fields do not name are kept
};
