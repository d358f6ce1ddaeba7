// CLandAnalysis: the map divided into regions, connected pieces of land and
// connected pieces of water, with the links between them (touching land and
// water, regions that touch a common third one, bridges), the coasts of each
// region, and small caches of connectivity answers. It answers whether two
// places are connected over land, counting bridges. It also keeps, in bits 0-8
// of every cell's second word, the run of buildable cells to the cell's
// right, which answers whether a building of a given width fits with one look
// per row.
//
// The computer players make the one instance at game start (the constructor
// makes it the instance, the destructor takes it away), build it once the map
// and its objects are in place and delete it at the end. It is saved as chunk
// 'land' (save type 28).
#pragma once

#include "game/objects/core/ObjectGeometry.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/SessionServices.h"

#include <array>
#include <cstdint>
#include <vector>

class CWVisualObject;

constexpr std::uint8_t kRegionNone = 0;      // a cell not analysed
constexpr std::uint8_t kRegionGivenUp = 255; // no region: too small, or given up
constexpr std::uint32_t kRegionRecords = 255;
constexpr std::uint32_t kRegionRecordSize = 26;
constexpr std::uint32_t kRegionPairBytes = 255 * 254 / 2; // 32385
constexpr std::uint32_t kRegionMinCells = 9;
constexpr std::uint8_t kRegionIdLimit = 254; // ids 1..253 are regions
constexpr std::uint32_t kLandCacheEntries = 8;
constexpr std::uint32_t kNoCoast = 0xFFFFFFFF;
constexpr std::uint16_t kCoastEnd = 0xFFFF;
constexpr std::uint16_t kBridgeClassId = 64;
constexpr std::uint32_t kFreeRunMask = 0x1FF; // bits 0-8 of the second word

// Region kinds and pair bits.
constexpr std::uint8_t kRegionLand = 1;
constexpr std::uint8_t kRegionWater = 2;
constexpr std::uint8_t kPairTouch = 0x1;
constexpr std::uint8_t kPairCommonThird = 0x2;
constexpr std::uint8_t kPairBridge = 0x4;

struct TLandRegion {
    std::uint8_t kind = 0; // kRegionLand, kRegionWater, 0 given up
    std::uint8_t spare = 0;
    std::uint16_t visited = 0; // bit 0, used by the connectivity search
    std::uint16_t mixedCells = 0;
    std::uint32_t cellCount = 0;
    std::uint16_t landLinks = 0;
    std::uint16_t waterLinks = 0;
    std::uint16_t bridges = 0;      // bridges that end in the region
    std::uint16_t bridgeJoined = 0; // regions joined to it by bridges
    std::uint16_t seedX = 0;
    std::uint16_t seedY = 0;
    std::uint32_t coastIndex = kNoCoast;
};

// A cell rectangle x0, y0 .. x1, y1, edges included; corners may lie
// outside the map.
struct TLandRect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
};

struct TCoastCell {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
};

struct TBridgeRecord {
    CWVisualObject* bridge = nullptr;
    std::uint16_t handle = 0;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
};

class CLandAnalysis {
public:
    // An empty analysis of the current map (every cell 0, region count 1),
    // made the instance.
    CLandAnalysis();
    // Takes the instance away when it is this one.
    virtual ~CLandAnalysis();
    CLandAnalysis(const CLandAnalysis&) = delete;
    CLandAnalysis& operator=(const CLandAnalysis&) = delete;

    // The instance's state from a save; non-zero (nothing changed) for a
    // chunk that is cut short or whose grid, regions, coasts or bridges do
    // not fit the map and each other.
    virtual std::uint32_t Load(CSaveReader& reader);
    virtual std::uint32_t Save(CSaveWriter& writer) const;

    // Analyses the whole map: the regions and their coasts, then every bridge
    // object, the common-third links and the free-run field.
    void Build();
    // Hands the region grid to the map, where the free-cell search compares
    // candidates with its required region; nothing unless this is the
    // instance. Done after every change of the grid's storage.
    void PublishRegions() const;

    int AreRegionsConnected(std::uint8_t a, std::uint8_t b);
    // Whether the region of cell (x, y) connects with a region met on the
    // border of a rectangle.
    int IsRegionReachingRect(std::int32_t x, std::int32_t y, const TLandRect& rect);
    // Whether a region on the border of rectangle A reaches rectangle B.
    int AreRectsConnected(const TLandRect& a, const TLandRect& b);

    void AddBridge(CWVisualObject* bridge);
    void RemoveBridge(CWVisualObject* bridge);

    // The free-run field: a rectangle that becomes blocked or free again.
    void BlockRect(const TLandRect& rect);
    void UnblockRect(const TLandRect& rect);
    // Gives an object's cell rectangle (a resource deposit that is gone) to
    // the largest land region around it.
    void FreeObjectRect(CWVisualObject* object);
    // The same for one cell, whose free run is then mended.
    void FreeCell(std::int32_t x, std::int32_t y);

    // ---- Reading the state (the computer players, tests) ----
    std::uint8_t GetRegion(std::int32_t x, std::int32_t y) const; // 0 outside the map
    std::uint8_t GetRegionCount() const { return m_regionCount; }
    const TLandRegion& GetRegionRecord(std::uint8_t id) const { return m_regions[id]; }
    std::uint8_t GetPair(std::uint8_t a, std::uint8_t b) const;
    const std::vector<TCoastCell>& GetCoasts() const { return m_coasts; }
    // The coast cells of a region's run, in order (empty without one).
    std::vector<TCoastCell> GetRegionCoast(std::uint8_t id) const;
    const std::vector<TBridgeRecord>& GetBridges() const { return m_bridges; }
    void ClearCaches();

private:
    friend struct TLandFlood;
    friend void UpdateRegionsForRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

    struct TConnectionEntry {
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        std::uint32_t result = 0;
    };
    struct TReachEntry {
        std::uint8_t region = 0;
        TLandRect rect;
        std::uint32_t result = 0;
    };

    std::uint8_t& Pair(std::uint8_t a, std::uint8_t b);
    void Link(std::uint8_t a, std::uint8_t b);
    void Unlink(std::uint8_t a, std::uint8_t b);
    bool FloodRegion(std::int32_t x, std::int32_t y);
    void GiveUpRegion(std::uint8_t id);
    void TraceCoasts(std::uint8_t id);
    bool CoastStep(std::uint8_t id, std::int32_t& x, std::int32_t& y) const;
    void RecordCoast(std::uint8_t id, TCoastCell start, const TCoastCell* end);
    bool SearchConnection(std::uint8_t from, std::uint8_t target);
    void AddCommonThirdLinks();
    void LinkRegionsOnRing(std::uint8_t chosen, const TLandRect& rect);

    std::vector<std::uint8_t> m_grid;
    std::vector<std::uint8_t> m_pairs;
    std::array<TLandRegion, kRegionRecords> m_regions{};
    std::uint8_t m_regionCount = 1;
    std::vector<TCoastCell> m_coasts;
    std::vector<TBridgeRecord> m_bridges;
    std::array<TConnectionEntry, kLandCacheEntries> m_connections{};
    std::uint32_t m_connectionCount = 0;
    std::array<TReachEntry, kLandCacheEntries> m_reaches{};
    std::uint32_t m_reachCount = 0;
    // Work buffers of Build.
    std::vector<std::uint8_t> m_visited;
    std::vector<TCoastCell> m_mixed;
    bool m_building = false;
};

// The instance, null when there is none.
CLandAnalysis* GetLandAnalysis();

// The regions at the two ends of a bridge (its surrounding rectangle; the
// bridge's orientation picks the ends: 0 the left and right columns, else the
// top and lowest rows). Both 0 when there is no analysis.
void GetBridgeRegions(CWVisualObject* bridge, std::uint8_t* a, std::uint8_t* b);
// The first cell on the border of the rectangle lo..hi inside the map whose
// region is 1..254 and, for a non-zero path class, whose class is that one.
std::uint8_t FindNearestRegion(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                               std::uint32_t pathClass);
// Gives the cells of a rectangle that has become free land to the largest
// land region on the ring around it, and links that region with the others
// on the ring.
void UpdateRegionsForRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

// The free-run field over the whole map.
void BuildFreeRuns();
// True when the rectangle's left column offers at least its width in every
// row (so each row has width + 1 buildable cells from x0).
bool CanPlaceRect(const TLandRect& rect);
// The free-run count of a cell, 0 outside the map.
std::uint32_t GetFreeRun(std::int32_t x, std::int32_t y);

// Chunk 'land': the tag and the instance's id (save type 28; 0 without an
// instance).
int SaveLandAnalysis(CSaveWriter& writer);
// Reads the tag (consuming it; kLoadWrongTag for another one) and restores
// the instance under its id.
int LoadLandAnalysis(CSaveReader& reader);

const TSaveTypeOps& GetLandAnalysisSaveOps();
