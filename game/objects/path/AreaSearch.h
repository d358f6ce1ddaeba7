// CAreaSearch: a breadth-first search over map cells, ring by ring of equal
// distance from a start cell, inside a rectangle, with callbacks that decide
// where it may spread, when it has found what it looks for and whether it
// goes on. It runs at once or spread over scheduled messages, a number of
// cells per message, so that a long search does not stall a game tick; it is
// saved and restored with its queue and visited set (save type 27). The
// callbacks and the owner's context are not saved: the owner sets them again
// after loading.
#pragma once

#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/TimedObject.h"

#include <cstdint>

class CAreaSearch;

// Non-zero lets the search spread from (x, y); setting *found non-zero ends
// the search at this cell.
using TAreaCellFunc = int (*)(CAreaSearch* search, std::int32_t x, std::int32_t y, int* found);
// Called when a ring of equal distance is finished; 0 ends the search.
using TAreaRingFunc = int (*)(CAreaSearch* search);
// Asked when the search ends or is stopped; non-zero keeps it running.
using TAreaRestartFunc = int (*)(CAreaSearch* search);

constexpr std::uint16_t kMsgAreaSearchStep = 8707;
constexpr std::uint32_t kAreaSearchDefaultDelay = 100;
constexpr std::uint32_t kAreaSearchNoLimit = 0xFFFFFFFF;
constexpr std::int16_t kAreaSearchRingMark = -32768;

class CAreaSearch : public CTimedObject {
public:
    // Start (0, 0), no callbacks, the whole map, delay 100, no step limit,
    // queue capacity 4 x mapSize, nothing allocated.
    CAreaSearch();
    // Frees the queue and the bitmap; the base then cancels pending messages.
    ~CAreaSearch() override;

    // One step; the next message after the step delay while there is more.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // The base fields, then the search (see the save layout in the source).
    // A chunk whose rectangle, sizes or queue do not fit together is bad.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    // Runs the search: afresh when `now` is non-zero or nothing is allocated;
    // one step runs at once, the rest by messages. 1 when done (or there is no
    // cell callback), 0 while it goes on or when it cannot start.
    virtual std::uint32_t Run(std::uint32_t now);
    // Ends a running search; with `notify`, the restart callback may keep it
    // running (answer 0). 1 when it is (or already was) stopped.
    virtual std::uint32_t Stop(std::uint32_t notify);
    // Allocates the buffers and queues the start cell and the first ring
    // mark; 0 when memory is short.
    virtual std::uint32_t Start();
    // Queues a cell (or a ring mark); 0 when it cannot be queued (outside the
    // rectangle, or no memory to grow a full queue). A cell already visited
    // answers 1 without being queued again.
    virtual std::uint32_t Push(std::int16_t x, std::int16_t y);
    // Takes the oldest entry; 0 when the queue is empty.
    virtual std::uint32_t Pop(std::int16_t& x, std::int16_t& y);
    // Up to cells-per-step entries; 1 when there is more to do, 0 when done.
    virtual std::uint32_t Step();

    void SetStart(std::int16_t x, std::int16_t y) {
        m_startX = x;
        m_startY = y;
    }
    // A rectangle outside the map is clamped into it when the search starts.
    void SetRect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);
    void SetCallbacks(TAreaCellFunc cell, TAreaRingFunc ring, TAreaRestartFunc restart) {
        m_cell = cell;
        m_ring = ring;
        m_restart = restart;
    }
    void SetUserValues(std::uint32_t a, std::uint32_t b) {
        m_user[0] = a;
        m_user[1] = b;
    }
    std::uint32_t GetUserValue(int i) const { return m_user[i & 1]; }
    void SetContext(void* context) { m_context = context; }
    void* GetContext() const { return m_context; }
    void SetStepDelay(std::uint32_t ms) { m_stepDelay = ms; }
    void SetCellsPerStep(std::uint32_t cells) { m_cellsPerStep = cells; }
    // The queue's first size in entries (0: 4 x mapSize); it grows when full.
    void SetQueueCapacity(std::uint32_t entries) { m_capacity = entries; }

    bool IsRunning() const { return m_running != 0; }
    bool IsFound() const { return m_found != 0; }
    // x in the low, y in the high 16 bits.
    std::uint32_t GetFoundCell() const { return m_foundCell; }
    std::uint16_t GetRing() const { return m_ringNumber; }
    std::uint32_t GetCapacity() const { return m_capacity; }
    std::uint32_t GetCount() const { return m_count; }
    std::int16_t GetStartX() const { return m_startX; }
    std::int16_t GetStartY() const { return m_startY; }
    std::int16_t GetX0() const { return m_x0; }
    std::int16_t GetY0() const { return m_y0; }
    std::int16_t GetX1() const { return m_x1; }
    std::int16_t GetY1() const { return m_y1; }
    // True when the cell was queued in this search.
    bool IsVisited(std::int32_t x, std::int32_t y) const;

private:
    struct TEntry {
        std::int16_t x;
        std::int16_t y;
    };

    void FreeBuffers();
    std::uint32_t BitmapBytes() const;
    bool Grow();

    std::int16_t m_startX = 0;
    std::int16_t m_startY = 0;
    TAreaCellFunc m_cell = nullptr;
    TAreaRingFunc m_ring = nullptr;
    TAreaRestartFunc m_restart = nullptr;
    std::uint32_t m_user[2] = {};
    std::int16_t m_x0 = 0;
    std::int16_t m_y0 = 0;
    std::int16_t m_x1 = 0;
    std::int16_t m_y1 = 0;
    std::uint32_t m_stepDelay = kAreaSearchDefaultDelay;
    std::uint32_t m_cellsPerStep = kAreaSearchNoLimit;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_running = 0;
    std::uint32_t m_found = 0;
    std::uint32_t m_foundCell = 0;
    std::uint16_t m_ringNumber = 0;
    TEntry* m_queue = nullptr;
    std::uint32_t m_head = 0; // entries
    std::uint32_t m_tail = 0;
    std::uint32_t m_count = 0;
    std::uint8_t* m_visited = nullptr;
    void* m_context = nullptr;
};

// Looks for a high cell (higher than the map's height limit and not one that
// ground movers may enter anyway) that a ground mover can reach from (x, y)
// within `radius` cells. 1 and the cell (x low, y high 16 bits), or 0.
int FindStandableCellNear(std::int32_t x, std::int32_t y, std::int32_t radius, std::uint32_t* cell);

// The save type's operations, for the table of save types.
const TSaveTypeOps& GetAreaSearchSaveOps();
