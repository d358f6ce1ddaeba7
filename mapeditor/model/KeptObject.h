// A placed object of a class the editor has no class of its own for (a
// creature the random map generator places, a kind of a later game data
// set): its record is kept as it was read and written back unchanged but for
// its position and object number, so that opening and saving a map loses no
// object. It has no picture and no placement rules of its own.
#pragma once

#include "mapeditor/model/VisualObj.h"

class CKeptObject : public CVisualObj {
public:
    // The record must hold at least the 56-byte base.
    CKeptObject(const TObjRecord& rec, WORD classId, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CKeptObject"; }
    WORD GetClassId() const override { return m_classId; }
    int CanPlace(CObjectDocument&) override { return 1; }
    TObjRecord BuildRecord() const override;
    TEditRect GetTileRect() const override { return {tileX, tileY, tileX + 1, tileY + 1}; }
    TEditRect GetRect() const override { return {tileX * 32, tileY * 32, tileX * 32 + 32, tileY * 32 + 32}; }
    int GetOwner() const override { return RecordByte(m_record, 12); }

private:
    TObjRecord m_record;
    WORD m_classId;
};
