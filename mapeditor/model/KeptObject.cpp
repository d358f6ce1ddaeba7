/*
 * Takes the tile from offsets 8 and 10 and the number from 14; BuildRecord writes their current
 * values into a copy, leaving m_record and its other bytes untouched.
 */
#include "mapeditor/model/KeptObject.h"

CKeptObject::CKeptObject(const TObjRecord& rec, WORD classId, TObjectDef* definition)
    : m_record(rec), m_classId(classId) {
    def = definition;
    tileX = static_cast<std::int16_t>(RecordWord(rec, 8));
    tileY = static_cast<std::int16_t>(RecordWord(rec, 10));
    number = RecordWord(rec, 14);
    sourceNumber = number;
}

TObjRecord CKeptObject::BuildRecord() const {
    TObjRecord rec = m_record;
    PutWord(rec, 8, static_cast<WORD>(tileX));
    PutWord(rec, 10, static_cast<WORD>(tileY));
    PutWord(rec, 14, number);
    return rec;
}
