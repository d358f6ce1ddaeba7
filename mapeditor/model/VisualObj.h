// The placed objects of the map editor: the root CVisualObj (position, image,
// drawing layer, object number, flags, draw state), CQuorObj (the objects of a
// definition, with race, owner, overlay and shadow images and four texts), the
// resource deposit CRes, and two markers that are never written: the
// start-location flag and the tree marker. Objects are built from the
// create-data records of the map's objects section (ObjectFactory.h) and
// write the same records back.
#pragma once

#include "compat/WinTypes.h"
#include "mapeditor/model/EditGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

class CEditDrawTarget;
class CGameMap;
class CImage;
class CObjectDocument;
struct TObjectDef;
struct tagDrawDef;
struct tagMapHandle;

using TObjRecord = std::vector<BYTE>;

// Kind bits of CVisualObj::flags.
enum : DWORD {
    OBJFLAG_SELECTED = 0x1,
    OBJFLAG_DEFINED = 0x8, // every object of a definition
    OBJFLAG_UNIT = 0x10,
    OBJFLAG_BUILDING = 0x20,
    OBJFLAG_CREATURE = 0x80,
    OBJFLAG_ITEM = 0x400,
    OBJFLAG_RESOURCE = 0x800,
    OBJFLAG_WALL = 0x1000,
    OBJFLAG_ITEM_KIND = 0x100000,
};

// Draw states.
enum : int {
    DRAWSTATE_NORMAL = 0,
    DRAWSTATE_FITS = 1,
    DRAWSTATE_MISFITS = 2,
    DRAWSTATE_HIDDEN = 3,
};

// Drawing layers.
enum : WORD {
    LAYER_GROUND_PATCH = 10,
    LAYER_FISH = 11,
    LAYER_OBJECT = 100,
    LAYER_FLYING = 300,
    LAYER_START_FLAG = 500,
};

// Record flag-word bits.
enum : WORD {
    RECFLAG_DEFAULT_HEALTH = 1 << 6,
    RECFLAG_DEFAULT_HEALTH2 = 1 << 7,
    RECFLAG_DEFAULT_ATTACK = 1 << 8,
    RECFLAG_DEFAULT_DEFENCE = 1 << 9,
    RECFLAG_DEFAULT_VALUE32 = 1 << 10,
    RECFLAG_DEFAULT_MANNA = 1 << 11,
    RECFLAG_OPTION12 = 1 << 12,
    RECFLAG_OPTION13 = 1 << 13,
    RECFLAG_LOCKED = 1 << 14,
};

// Whether footprint cell (col, row) of a definition lies outside its solid
// footprint (mask bit 1).
bool IsFootprintCellFree(const tagDrawDef* def, int col, int row);

// The occupancy check of the placement tests: on from start; the document
// turns it off while it re-tests its objects after terrain painting.
void SetOccupancyCheck(bool on);
bool IsOccupancyCheckOn();

// Reads of a record's little-endian fields; 0 beyond its end.
WORD RecordWord(const TObjRecord& rec, std::size_t offset);
DWORD RecordDword(const TObjRecord& rec, std::size_t offset);
BYTE RecordByte(const TObjRecord& rec, std::size_t offset);
// The zero-terminated text of a field of `size` bytes.
std::string RecordText(const TObjRecord& rec, std::size_t offset, std::size_t size);
void PutWord(TObjRecord& rec, std::size_t offset, WORD v);
void PutDword(TObjRecord& rec, std::size_t offset, DWORD v);
void PutByte(TObjRecord& rec, std::size_t offset, BYTE v);
// Writes the text cut to size - 1 characters into a zeroed field.
void PutText(TObjRecord& rec, std::size_t offset, std::size_t size, const std::string& text);

class CVisualObj {
public:
    CVisualObj() = default;
    virtual ~CVisualObj();
    CVisualObj(const CVisualObj&) = delete;
    CVisualObj& operator=(const CVisualObj&) = delete;

    // The class's name, as the run-time class gives it.
    virtual const char* GetRuntimeClassName() const { return "CVisualObj"; }

    virtual void SetDrawState(int state) { drawState = state; }
    virtual void Draw(CEditDrawTarget& target, const TEditRect& clip);
    virtual void DrawSelection(CEditDrawTarget& target, const TEditRect& clip);
    // Moves to tile (x, y) with view updates before and after; 1.
    virtual int MoveTo(int x, int y, CObjectDocument* doc);
    // 1 when the object may stand where it is.
    virtual int CanPlace(CObjectDocument& doc);
    // The create-data record the object writes; empty for objects that are
    // not written.
    virtual TObjRecord BuildRecord() const { return {}; }
    // Appends the record to the map's open objects section: 0, or 1 when the
    // writer fails. Objects without a record write nothing and answer 0.
    virtual int Write(tagMapHandle* map, CObjectDocument* doc);
    virtual bool IntersectsRect(const TEditRect& r) const { return GetRect().Intersects(r); }
    // The image rectangle in map pixels.
    virtual TEditRect GetRect() const;
    virtual TEditRect GetOverlayRect() const { return {}; }
    // The footprint in tiles.
    virtual TEditRect GetTileRect() const;
    virtual TEditPoint GetCenter() const;
    virtual bool HitTest(TEditPoint p) const { return GetRect().Contains(p); }
    virtual WORD GetClassId() const;
    virtual std::string GetName() const;
    // Null when the object has no title.
    virtual const char* GetTitle() const { return nullptr; }
    virtual int GetOwner() const { return 0; }
    bool IsSelected() const { return (flags & OBJFLAG_SELECTED) != 0; }
    int TestKindBit() const { return (flags & OBJFLAG_DEFINED) ? 1 : 0; }
    void Select() { flags |= OBJFLAG_SELECTED; }
    void Deselect() { flags &= ~DWORD(OBJFLAG_SELECTED); }
    virtual bool HasName() const { return false; }
    virtual bool HasTitle() const { return false; }
    virtual bool HasTexts() const { return false; }

    // The draw definition of the main image; null without one.
    const tagDrawDef* GetDrawDefinition() const;
    // The occupancy layer the object marks and tests: 0, 1 or 2.
    virtual int GetPlacementLayer() const;
    // The definition's placement type: 1 land, 2 water (0 without one).
    int GetPlacementType() const;

    TObjectDef* def = nullptr;
    CImage* image = nullptr;
    std::int16_t tileX = 0;
    std::int16_t tileY = 0;
    WORD layer = LAYER_OBJECT;
    WORD number = 0;
    WORD sourceNumber = 0;
    DWORD flags = 0;
    int drawState = DRAWSTATE_NORMAL;

protected:
    // The base placement test over the footprint.
    int CanPlaceOnFootprint(CObjectDocument& doc);
    // Whether the footprint lies inside a map of `mapSize` tiles.
    bool FootprintInside(int mapSize) const;
    // The hot spot and size of the main image's draw definition.
    void ImageGeometry(int& hotX, int& hotY, int& width, int& height) const;
    // Sets the main image's draw mode for the draw state: the two preview
    // tints, else plain drawing in colour `colourIndex`.
    void ApplyDrawMode(int colourIndex) const;
};

class CQuorObj : public CVisualObj {
public:
    CQuorObj() = default;
    // Builds the object from a create-data record (at least the 56-byte base).
    CQuorObj(const TObjRecord& rec, TObjectDef* definition);
    ~CQuorObj() override;
    const char* GetRuntimeClassName() const override { return "CQuorObj"; }

    void Draw(CEditDrawTarget& target, const TEditRect& clip) override;
    void DrawSelection(CEditDrawTarget& target, const TEditRect& clip) override;
    TObjRecord BuildRecord() const override;
    TEditRect GetOverlayRect() const override;
    std::string GetName() const override;
    const char* GetTitle() const override { return HasTitle() ? title.c_str() : nullptr; }
    int GetOwner() const override { return owner; }
    bool HasName() const override { return !name.empty(); }
    bool HasTitle() const override { return !title.empty(); }
    bool HasTexts() const override {
        return !name.empty() || !title.empty() || !text.empty() || !text2.empty();
    }
    // The race part's name, else the definition's display name, else the class name.
    virtual std::string GetDefaultName() const;
    // Copies the four texts from an objext record (name at 2, title at 34,
    // text at 66, text2 at 130); `length` bounds the record.
    virtual void SetTexts(const char* extRecord, std::size_t length);

    CImage* colourImage = nullptr;
    CImage* shadowImage = nullptr;
    BYTE race = 0;
    BYTE owner = 0;
    int locked = 0;
    std::string name;
    std::string title;
    std::string text;
    std::string text2;

protected:
    // The base record of the object's current state: position, class,
    // race, owner, number, the definition's defaults and the image's frame.
    TObjRecord BaseRecord() const;
    // Loads the shadow of the main image's definition with the main frame.
    void LoadShadow();
    // Replaces the main image by the named draw definition's at that frame;
    // the overlay and the shadow are dropped.
    void LoadImageByName(const std::string& defName, int column, int row);
    // Loads the named draw definition as overlay or shadow when it exists.
    CImage* LoadOptionalImage(const std::string& defName) const;
    // The colour index of the owner: 0 above 8.
    int OwnerColour() const { return owner > 8 ? 0 : owner; }
};

// A resource deposit: gold (class 76) or stone (78).
class CRes : public CQuorObj {
public:
    CRes() { flags |= OBJFLAG_DEFINED | OBJFLAG_RESOURCE; }
    CRes(const TObjRecord& rec, TObjectDef* definition);
    const char* GetRuntimeClassName() const override { return "CRes"; }
    TObjRecord BuildRecord() const override;

    BYTE resFlag = 0;
    DWORD amount = 0;
};

// A start location's flag, drawn in its player's colour; never written.
class CStartLocationFlag : public CVisualObj {
public:
    CStartLocationFlag(int tileX, int tileY, int player);
    WORD GetClassId() const override { return 10149; }
    int CanPlace(CObjectDocument&) override { return 1; }
    void Draw(CEditDrawTarget& target, const TEditRect& clip) override;

    int player;
};

// The tree under the tree tool's cursor; never written.
class CTreeMarker : public CVisualObj {
public:
    CTreeMarker(int tileX, int tileY, int tree);
    WORD GetClassId() const override { return 10148; }
    void Draw(CEditDrawTarget& target, const TEditRect& clip) override;

    int tree; // 1-based
};

// Inserts `obj` before the first element that draws after it: by layer, then
// ground patches by pixel row and, in a row, right to left; others by tile row
// and, in a row, right to left. Equal elements keep their insertion order.
void InsertSorted(std::vector<CVisualObj*>& list, CVisualObj* obj);
// Whether a draws after b.
bool DrawsAfter(const CVisualObj& a, const CVisualObj& b);

// The names of player codes 9 and 10 come from the editor's strings: the
// application installs a source; without one these texts are used.
using TEditorStringSource = std::string (*)(unsigned id);
void SetEditorStringSource(TEditorStringSource source);
TEditorStringSource GetEditorStringSource();
// 1 to 8: the document's player record name; 9 and 10 strings 10095 and
// 10096; any other code empty.
std::string GetPlayerName(unsigned char code, const CObjectDocument* doc);
