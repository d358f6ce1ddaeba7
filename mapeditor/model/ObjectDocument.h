// What placed objects ask of the map document that holds them: its tile grid,
// view updates, refiling after a move, the objects near a place, and the names
// of its players. The map document implements it.
#pragma once

#include "mapeditor/model/EditGeometry.h"

#include <functional>
#include <string>

class CGameMap;
class CVisualObj;

// View update hints.
enum : int {
    HINT_ALL = 0,
    HINT_OBJECT = 1,
    HINT_START_LOCATION = 2,
    HINT_RECT = 3,
    HINT_OBJECT_LIST = 4,
    HINT_SELECTION = 5,
};

class CObjectDocument {
public:
    virtual ~CObjectDocument() = default;
    // The tile grid with its occupancy flags; null before a map is loaded.
    virtual CGameMap* GetGameMap() = 0;
    // The map side in tiles.
    virtual int GetMapSize() const = 0;
    virtual void UpdateAllViews(int hint, CVisualObj* obj) = 0;
    // Moves the object to the spatial bucket of its new position.
    virtual void RefileObject(CVisualObj* obj) = 0;
    // Calls `visit` for each object filed in the buckets of 8 x 8 tiles whose
    // columns and rows lie in [firstColumn, endColumn) x [firstRow, endRow),
    // then for each object of the large-object list.
    virtual void ForEachObjectInBuckets(int firstColumn, int endColumn, int firstRow, int endRow,
                                        const std::function<void(CVisualObj&)>& visit) = 0;
    // The number of bucket columns and rows.
    virtual int GetBucketColumns() const = 0;
    virtual int GetBucketRows() const = 0;
    // Takes a new object into the map (numbering and filing it); false when
    // the document refuses it, and the caller still owns it.
    virtual bool AddObject(CVisualObj* obj) = 0;
    // Drops a placed object from the map with every reference to it and
    // deletes it.
    virtual void RemoveObject(CVisualObj* obj) = 0;
    // The tool windows that list the map's objects read them again.
    virtual void RefreshObjectList() {}
    // The name held in the player record of player 1 to 8.
    virtual std::string GetPlayerRecordName(int player) const = 0;
};
