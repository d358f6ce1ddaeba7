// What each placement tool does with its preview object: the preview that
// follows the cursor, the create-data record of a new object of the tool's
// class, the look of the next object, and the keys. Points are map pixels;
// the tools of the map view convert their client points and route their
// mouse and key events here. The preview is the editing state's current
// object: the placer replaces it through the state record, and whoever owns
// the state deletes the last one.
#pragma once

#include "compat/WinTypes.h"
#include "mapeditor/model/EditGeometry.h"
#include "mapeditor/model/VisualObj.h"

#include <memory>
#include <string>
#include <vector>

class CObjectDocument;
class CQuorEditDoc;
struct TObjectDef;

// Virtual keys the placement tools read.
enum : unsigned {
    PLACEKEY_TAB = 9,
    PLACEKEY_CONTROL = 17,
    PLACEKEY_ALT = 18,
    PLACEKEY_LEFT = 37,
    PLACEKEY_UP = 38,
    PLACEKEY_RIGHT = 39,
    PLACEKEY_DOWN = 40,
    PLACEKEY_CLOSE = 67, // C
    PLACEKEY_OPEN = 79,  // O
};

constexpr int kPlacerNoOwner = 10;

// The editing-state values a placement reads and changes.
struct TPlacementState {
    // The preview; the placer deletes and replaces it (null when none).
    CVisualObj* preview = nullptr;
    int player = 1; // 1 to 8 a kingdom, 10 no owner
    int race = 1;
    // The first kingdom that takes part in the map; replaces owner 10 for
    // buildings and units.
    int firstKingdom = 1;
    // Ruin and scenery tools: the images of the palette choice; more than
    // one is a variant list to pick from at random.
    std::vector<std::string> images;
    // Item tool: the image list of the item class and its list selector
    // (81: 1 armour, 2 weapon), the chosen entry, and whether the palette
    // item offers every entry (a heading) or just the one.
    std::vector<std::string> itemNames;
    int itemKind = 0;
    int itemIndex = 0;
    bool itemVariants = false;
    // Resource tool: the image variant, and whether the palette item offers
    // every variant.
    int resourceVariant = 0;
    bool resourceVariants = false;
};

// The first kingdom of the document that takes part in the map; 1 when none does.
int FirstKingdomInUse(const CQuorEditDoc& doc);
// The footprint of `obj` centred on the tile under a map pixel.
TEditPoint CentredTile(const CVisualObj& obj, TEditPoint mapPixel);
// The frame before (or after, with `forward`) `frame` in a ring of `count`.
int StepFrame(int frame, int count, bool forward);
// A random index below `count` that differs from `current` when count is 2 or more.
int OtherRandomIndex(int current, int count);

class CObjectPlacer {
public:
    explicit CObjectPlacer(WORD classId);
    virtual ~CObjectPlacer() = default;
    CObjectPlacer(const CObjectPlacer&) = delete;
    CObjectPlacer& operator=(const CObjectPlacer&) = delete;

    // The placer of a tool id: buildings, units, gates, bridges, resources,
    // items, ruins, scenery and fish shoals; null for any other id.
    static std::unique_ptr<CObjectPlacer> Create(WORD classId);

    WORD ClassId() const { return m_classId; }
    // The definition of the class in the editors' block; null when the data lacks it.
    TObjectDef* Def() const { return m_def; }
    // The tool group: 0, 1000 scenery and resources, 2000 units, 3000
    // buildings, 4000 items.
    virtual int Group() const = 0;

    // Builds the preview at the tile under the point.
    virtual void Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc);
    // Moves the preview onto the cursor.
    virtual void Follow(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc);
    // A click: moves the preview to the point and, where it can stand, adds a
    // new object to the document. The new object, or null when nothing was
    // placed (the preview does not fit, or the document refused it).
    virtual CVisualObj* Click(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc);
    // The tool's own keys; true when the key did something.
    virtual bool KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                         CObjectDocument& doc);
    virtual bool KeyUp(unsigned key, TEditPoint cursor, TPlacementState& s, CObjectDocument& doc);
    // The preview goes.
    virtual void Deactivate(TPlacementState& s);

protected:
    // The record of the preview at a tile.
    virtual TObjRecord PreviewRecord(TEditPoint tile, const TPlacementState& s) const = 0;
    // The record of a new object at the preview's place; by default the
    // preview's record with the preview's frame.
    virtual TObjRecord NewRecord(TEditPoint tile, const TPlacementState& s) const;
    // The preview's place for a cursor point.
    virtual TEditPoint PlaceFor(const CVisualObj& preview, TEditPoint mapPixel) const;
    // What changes in the look of the preview after a placement.
    virtual void AfterPlacement(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc);
    // Replaces the preview by one built from the state at the cursor, with
    // view updates for the old and the new one.
    void Remake(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc);
    // Builds the object of a record; null when the class has no editor object.
    CVisualObj* Build(const TObjRecord& rec) const;
    static void SetPreview(TPlacementState& s, CVisualObj* preview);
    // The preview's horizontal and vertical frames copied into a record.
    static void CopyFrame(const CVisualObj* preview, TObjRecord& rec);

    WORD m_classId;
    TObjectDef* m_def;
};

class CBuildingPlacer : public CObjectPlacer {
public:
    using CObjectPlacer::CObjectPlacer;
    int Group() const override { return 3000; }
    void Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) override;
    CVisualObj* Click(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) override;

protected:
    TObjRecord PreviewRecord(TEditPoint tile, const TPlacementState& s) const override;
    void AfterPlacement(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) override;
};

class CUnitPlacer : public CBuildingPlacer {
public:
    using CBuildingPlacer::CBuildingPlacer;
    int Group() const override { return 2000; }
    void Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) override;
    CVisualObj* Click(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) override;
    bool KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                 CObjectDocument& doc) override;
    bool RandomFacing() const { return m_randomFacing; }

protected:
    void AfterPlacement(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) override;

private:
    bool m_randomFacing = false;
};

class CGatePlacer : public CObjectPlacer {
public:
    using CObjectPlacer::CObjectPlacer;
    int Group() const override { return 3000; }
    void Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) override;
    CVisualObj* Click(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) override;
    bool KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                 CObjectDocument& doc) override;
    bool KeyUp(unsigned key, TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) override;
    int Variant() const { return m_variant; }
    int Open() const { return m_open; }

protected:
    TObjRecord PreviewRecord(TEditPoint tile, const TPlacementState& s) const override;

private:
    int m_variant = 0; // 2 while Ctrl is held, plus 1 while Alt is held
    int m_open = 0;
};

class CBridgePlacer : public CObjectPlacer {
public:
    using CObjectPlacer::CObjectPlacer;
    int Group() const override { return 0; }
    void Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) override;
    bool KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                 CObjectDocument& doc) override;
    bool KeyUp(unsigned key, TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) override;
    bool Vertical() const { return m_vertical; }

protected:
    TObjRecord PreviewRecord(TEditPoint tile, const TPlacementState& s) const override;

private:
    bool m_vertical = false;
};

class CResPlacer : public CObjectPlacer {
public:
    using CObjectPlacer::CObjectPlacer;
    int Group() const override { return 1000; }
    void Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) override;
    bool KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                 CObjectDocument& doc) override;

protected:
    TObjRecord PreviewRecord(TEditPoint tile, const TPlacementState& s) const override;
    TObjRecord NewRecord(TEditPoint tile, const TPlacementState& s) const override;
    void AfterPlacement(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) override;
};

class CItemPlacer : public CObjectPlacer {
public:
    using CObjectPlacer::CObjectPlacer;
    int Group() const override { return 4000; }
    void Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) override;
    bool KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                 CObjectDocument& doc) override;

protected:
    TObjRecord PreviewRecord(TEditPoint tile, const TPlacementState& s) const override;
    TObjRecord NewRecord(TEditPoint tile, const TPlacementState& s) const override;
    void AfterPlacement(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) override;

private:
    TObjRecord Record(TEditPoint tile, const TPlacementState& s, bool withValues) const;
    void NextEntry(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc);
};

// Ruins and scenery: one image of the palette choice, a new random one
// after each placement when the choice is a variant list.
class CImagePlacer : public CObjectPlacer {
public:
    using CObjectPlacer::CObjectPlacer;
    void Activate(TEditPoint mapPixel, TPlacementState& s, CObjectDocument& doc) override;
    bool KeyDown(unsigned key, bool shift, TEditPoint cursor, TPlacementState& s,
                 CObjectDocument& doc) override;
    void Deactivate(TPlacementState& s) override;
    const std::string& Image() const { return m_image; }

protected:
    void AfterPlacement(TEditPoint cursor, TPlacementState& s, CObjectDocument& doc) override;
    void PickImage(const TPlacementState& s);

    std::string m_image;
};

class CRuinPlacer : public CImagePlacer {
public:
    using CImagePlacer::CImagePlacer;
    int Group() const override { return 3000; }

protected:
    TObjRecord PreviewRecord(TEditPoint tile, const TPlacementState& s) const override;
};

class CSceneryPlacer : public CImagePlacer {
public:
    using CImagePlacer::CImagePlacer;
    int Group() const override { return 1000; }

protected:
    TObjRecord PreviewRecord(TEditPoint tile, const TPlacementState& s) const override;
    TObjRecord NewRecord(TEditPoint tile, const TPlacementState& s) const override;
    TEditPoint PlaceFor(const CVisualObj& preview, TEditPoint mapPixel) const override;

private:
    TObjRecord Record(TEditPoint place, bool preview) const;
    bool ByPixel() const { return m_classId == 108; }
};

class CFishPatchPlacer : public CObjectPlacer {
public:
    using CObjectPlacer::CObjectPlacer;
    int Group() const override { return 0; }

protected:
    TObjRecord PreviewRecord(TEditPoint tile, const TPlacementState& s) const override;
};
