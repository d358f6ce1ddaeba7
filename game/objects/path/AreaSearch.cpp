/*
 * Searches a rectangle of the map breadth first from a start cell; a callback says for each cell
 * whether to spread on and whether it is the one sought. Start sets up a circular queue and a
 * bitmap of the cells already queued, and a mark passing through the queue separates one ring from
 * the next. Run takes the first step and, if work is left, posts a message through which OnMessage
 * continues. Start cell, rectangle and callbacks have to be set before Run. Save and Load carry a
 * half-finished search over with its queue and bitmap.
 */
#include "game/objects/path/AreaSearch.h"

#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/path/PathFinder.h"
#include "game/objects/world/GameMap.h"

#include <cstring>
#include <memory>
#include <new>

// Save layout after the timed object's fields: start x, y (i16 each); the two
// user values (u32 each); the rectangle x0, y0, x1, y1 (i16 each); step delay,
// cells per step, queue capacity, running flag, found flag, found cell (u32
// each); ring number (u16); entry count (u32); the bitmap's size in bytes
// (u32, (width x height) / 8 + 1) and the bitmap; the whole queue storage
// (capacity entries of x, y as i16); head and tail index in entries (u32
// each).

namespace {

std::uint32_t DefaultCapacity() {
    // Four entries for each cell of the map's side, so a side of 128 gives 512; without a map it
    // is 4.
    const std::uint32_t size = HasGameMap() ? static_cast<std::uint32_t>(GetMapSize()) : 1;
    return 4 * size;
}

// The largest queue a saved search may bring: what growing could make of
// the default, or of the cells of its rectangle.
std::uint32_t CapacityLimit(std::uint32_t cells) {
    const std::uint32_t fromDefault = 4 * static_cast<std::uint32_t>(kMaxGameMapSize);
    const std::uint32_t fromCells = 2 * (cells + 2);
    return fromDefault > fromCells ? fromDefault : fromCells;
}

} // namespace

CAreaSearch::CAreaSearch() {
    SetSaveType(kSaveTypeAreaSearch);
    const std::int16_t last = HasGameMap() ? static_cast<std::int16_t>(GetMapSize() - 1) : 0;
    m_x1 = last;
    m_y1 = last;
    m_capacity = DefaultCapacity();
}

CAreaSearch::~CAreaSearch() {
    FreeBuffers();
}

// Leaves m_capacity as it is, so a restarted search begins with the size its queue had grown to.
void CAreaSearch::FreeBuffers() {
    delete[] m_queue;
    m_queue = nullptr;
    delete[] m_visited;
    m_visited = nullptr;
    m_head = 0;
    m_tail = 0;
    m_count = 0;
}

// Clipping to the map is left to Start. The rectangle must not change while a bitmap is in use,
// because the bit numbers and the bitmap's size come from it.
void CAreaSearch::SetRect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1) {
    m_x0 = x0;
    m_y0 = y0;
    m_x1 = x1;
    m_y1 = y1;
}

// The added byte covers a remainder: 10 x 10 cells take 100 / 8 + 1 = 13 bytes. An exact multiple
// gets a spare one, 8 x 8 taking 9, and Load expects this same size.
std::uint32_t CAreaSearch::BitmapBytes() const {
    if (m_x1 < m_x0 || m_y1 < m_y0)
        return 1;
    const std::uint32_t width = static_cast<std::uint32_t>(m_x1 - m_x0 + 1);
    const std::uint32_t height = static_cast<std::uint32_t>(m_y1 - m_y0 + 1);
    return width * height / 8 + 1;
}

bool CAreaSearch::IsVisited(std::int32_t x, std::int32_t y) const {
    if (!m_visited || x < m_x0 || x > m_x1 || y < m_y0 || y > m_y1)
        return false;
    // Bits run row by row from the rectangle's corner: with x0 10, x1 19 and y0 20, cell (13, 22)
    // is bit 2 * 10 + 3 = 23, which is bit 7 of byte 2.
    const std::uint32_t bit = static_cast<std::uint32_t>((y - m_y0) * (m_x1 - m_x0 + 1) + (x - m_x0));
    return (m_visited[bit / 8] >> (bit % 8)) & 1;
}

std::uint32_t CAreaSearch::Start() {
    FreeBuffers();
    if (!HasGameMap())
        return 0;
    const std::int16_t last = static_cast<std::int16_t>(GetMapSize() - 1);
    m_x0 = m_x0 < 0 ? 0 : m_x0;
    m_y0 = m_y0 < 0 ? 0 : m_y0;
    m_x1 = m_x1 > last ? last : m_x1;
    m_y1 = m_y1 > last ? last : m_y1;
    if (m_x1 < m_x0 || m_y1 < m_y0)
        return 0;
    if (m_capacity == 0)
        m_capacity = DefaultCapacity();
    const std::uint32_t bytes = BitmapBytes();
    m_visited = new (std::nothrow) std::uint8_t[bytes]();
    m_queue = new (std::nothrow) TEntry[m_capacity];
    if (!m_visited || !m_queue) {
        FreeBuffers();
        return 0;
    }
    m_found = 0;
    m_foundCell = 0;
    // A start cell outside the rectangle is not queued. The queue then holds the ring mark alone,
    // and the search ends when Step takes it out.
    Push(m_startX, m_startY);
    m_ringNumber = 0;
    Push(kAreaSearchRingMark, 0);
    return 1;
}

// A full queue doubles instead of dropping cells: every cell of the
// rectangle is queued at most once, so the queue never needs more than the
// rectangle's cells and a ring mark.
bool CAreaSearch::Grow() {
    const std::uint64_t wanted = static_cast<std::uint64_t>(m_capacity) * 2;
    if (wanted > 0xFFFFFFFFull / sizeof(TEntry))
        return false;
    const std::uint32_t capacity = static_cast<std::uint32_t>(wanted ? wanted : 4);
    TEntry* queue = new (std::nothrow) TEntry[capacity];
    if (!queue)
        return false;
    // Unrolls the circular queue so that the oldest entry lands at index 0: with capacity 4, head
    // 3 and 4 entries, slots 3, 0, 1, 2 become 0 to 3. Copied slot for slot, the wrapped entries
    // would lose their place in the order.
    for (std::uint32_t i = 0; i < m_count; ++i)
        queue[i] = m_queue[(m_head + i) % m_capacity];
    delete[] m_queue;
    m_queue = queue;
    m_capacity = capacity;
    m_head = 0;
    m_tail = m_count;
    return true;
}

// Returns 1 for a cell that was queued now or earlier, and 0 when it lies outside the rectangle or
// the queue cannot grow. A ring mark skips the rectangle and the bitmap.
std::uint32_t CAreaSearch::Push(std::int16_t x, std::int16_t y) {
    if (!m_queue || !m_visited)
        return 0;
    std::uint32_t bit = 0;
    if (x != kAreaSearchRingMark) {
        if (x < m_x0 || x > m_x1 || y < m_y0 || y > m_y1)
            return 0;
        bit = static_cast<std::uint32_t>((y - m_y0) * (m_x1 - m_x0 + 1) + (x - m_x0));
        if ((m_visited[bit / 8] >> (bit % 8)) & 1)
            return 1;
    }
    // Growing comes before the visited bit is set; otherwise a cell that found no room would be
    // marked and never searched.
    if (m_count >= m_capacity && !Grow())
        return 0;
    if (x != kAreaSearchRingMark)
        m_visited[bit / 8] = static_cast<std::uint8_t>(m_visited[bit / 8] | (1u << (bit % 8)));
    m_queue[m_tail] = TEntry{x, y};
    m_tail = (m_tail + 1) % m_capacity;
    ++m_count;
    return 1;
}

std::uint32_t CAreaSearch::Pop(std::int16_t& x, std::int16_t& y) {
    if (!m_queue || m_count == 0)
        return 0;
    x = m_queue[m_head].x;
    y = m_queue[m_head].y;
    m_head = (m_head + 1) % m_capacity;
    --m_count;
    return 1;
}

// Returns 1 when the step's share is used up and the search may go on, and 0 when it is over: a
// cell was found, the queue ran empty or the ring callback returned 0. Ring marks use up the share
// too.
std::uint32_t CAreaSearch::Step() {
    if (!m_cell)
        return 0;
    for (std::uint32_t n = 0; n < m_cellsPerStep; ++n) {
        std::int16_t x = 0;
        std::int16_t y = 0;
        if (!Pop(x, y))
            return 0;
        if (x == kAreaSearchRingMark) {
            if (m_ring && !m_ring(this))
                return 0;
            // No cells behind the mark means that the finished ring spread to nothing new. Without
            // this test the mark would circle alone.
            if (m_count == 0)
                return 0;
            ++m_ringNumber;
            // Goes in behind the cells that the finished ring has queued, and so closes the next
            // ring: after the start cell, the mark waits behind up to 8 neighbours.
            Push(kAreaSearchRingMark, static_cast<std::int16_t>(m_ringNumber));
            continue;
        }
        int found = 0;
        const int spread = m_cell(this, x, y, &found);
        // The start cell spreads whatever the callback says, so a search can begin on a cell it
        // would not pass through.
        if (spread || (x == m_startX && y == m_startY)) {
            // Push drops neighbours that are outside or already queued. The order of these calls
            // decides which cell of a ring is tested first, and so which of several matches is
            // found.
            Push(static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y - 1));
            Push(x, static_cast<std::int16_t>(y - 1));
            Push(static_cast<std::int16_t>(x + 1), static_cast<std::int16_t>(y - 1));
            Push(static_cast<std::int16_t>(x - 1), y);
            Push(static_cast<std::int16_t>(x + 1), y);
            Push(static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y + 1));
            Push(x, static_cast<std::int16_t>(y + 1));
            Push(static_cast<std::int16_t>(x + 1), static_cast<std::int16_t>(y + 1));
        }
        if (found) {
            m_found = 1;
            // x takes the low 16 bits and y the high 16: cell (5, 3) becomes 3 * 65536 + 5 =
            // 196613.
            m_foundCell = static_cast<std::uint16_t>(x) |
                          (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
            return 0;
        }
    }
    return 1;
}

// Returns 1 when the search is over within this call, or has no cell callback, and 0 when it goes
// on by messages or could not start. A non-zero now begins afresh; with 0, existing buffers are
// carried on with.
std::uint32_t CAreaSearch::Run(std::uint32_t now) {
    if (!m_cell)
        return 1;
    if (!m_queue || !m_visited || now) {
        if (!Start())
            return 0;
    }
    // The restart callback is asked after Step has ended the search, and a non-zero answer keeps
    // it going.
    if (Step() || (m_restart && m_restart(this))) {
        CThreadManager* manager = GetThreadManager();
        if (manager && manager->PostMessage(this, m_stepDelay, kMsgAreaSearchStep, 0, 0))
            m_running = 1;
        return 0;
    }
    return 1;
}

std::uint32_t CAreaSearch::OnMessage(TCmdThread*) {
    if (Step())
        return m_stepDelay;
    // Cleared before the restart callback runs, so that the callback sees the search as stopped.
    m_running = 0;
    if (m_restart && m_restart(this)) {
        m_running = 1;
        return m_stepDelay;
    }
    return 0;
}

// Returns 0 when notify is set and the restart callback keeps the search going. A stopped search
// keeps its buffers, so IsVisited still answers for it.
std::uint32_t CAreaSearch::Stop(std::uint32_t notify) {
    if (!m_running)
        return 1;
    if (notify && m_restart && m_restart(this))
        return 0;
    if (CThreadManager* manager = GetThreadManager())
        manager->CancelObjectThreads(this);
    m_running = 0;
    return 1;
}

std::uint32_t CAreaSearch::Save(CSaveWriter& writer) const {
    if (const std::uint32_t result = CTimedObject::Save(writer))
        return result;
    WriteSaveU16(writer, static_cast<std::uint16_t>(m_startX));
    WriteSaveU16(writer, static_cast<std::uint16_t>(m_startY));
    WriteSaveU32(writer, m_user[0]);
    WriteSaveU32(writer, m_user[1]);
    WriteSaveU16(writer, static_cast<std::uint16_t>(m_x0));
    WriteSaveU16(writer, static_cast<std::uint16_t>(m_y0));
    WriteSaveU16(writer, static_cast<std::uint16_t>(m_x1));
    WriteSaveU16(writer, static_cast<std::uint16_t>(m_y1));
    WriteSaveU32(writer, m_stepDelay);
    WriteSaveU32(writer, m_cellsPerStep);
    WriteSaveU32(writer, m_capacity);
    WriteSaveU32(writer, m_running);
    WriteSaveU32(writer, m_found);
    WriteSaveU32(writer, m_foundCell);
    WriteSaveU16(writer, m_ringNumber);
    WriteSaveU32(writer, m_count);
    const std::uint32_t bytes = BitmapBytes();
    WriteSaveU32(writer, bytes);
    // Without buffers zeros are written in their place, since the sizes already written tell Load
    // how much to read.
    for (std::uint32_t i = 0; i < bytes; ++i)
        WriteSaveU8(writer, m_visited ? m_visited[i] : 0);
    for (std::uint32_t i = 0; i < m_capacity; ++i) {
        WriteSaveU16(writer, static_cast<std::uint16_t>(m_queue ? m_queue[i].x : 0));
        WriteSaveU16(writer, static_cast<std::uint16_t>(m_queue ? m_queue[i].y : 0));
    }
    WriteSaveU32(writer, m_queue ? m_head : 0);
    WriteSaveU32(writer, m_queue ? m_tail : 0);
    return 0;
}

// Reads into locals and takes them over after the last check, so a bad record leaves the search's
// own fields as they were. The callbacks are not in the record and have to be set separately.
std::uint32_t CAreaSearch::Load(CSaveReader& reader) {
    if (const std::uint32_t result = CTimedObject::Load(reader))
        return result;
    const std::int16_t startX = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::int16_t startY = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::uint32_t user0 = ReadSaveU32(reader);
    const std::uint32_t user1 = ReadSaveU32(reader);
    const std::int16_t x0 = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::int16_t y0 = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::int16_t x1 = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::int16_t y1 = static_cast<std::int16_t>(ReadSaveU16(reader));
    const std::uint32_t delay = ReadSaveU32(reader);
    const std::uint32_t cellsPerStep = ReadSaveU32(reader);
    const std::uint32_t capacity = ReadSaveU32(reader);
    const std::uint32_t running = ReadSaveU32(reader);
    const std::uint32_t found = ReadSaveU32(reader);
    const std::uint32_t foundCell = ReadSaveU32(reader);
    const std::uint16_t ring = ReadSaveU16(reader);
    const std::uint32_t count = ReadSaveU32(reader);
    const std::uint32_t bytes = ReadSaveU32(reader);
    if (reader.Failed() || !HasGameMap())
        return 1;
    const std::int32_t size = GetMapSize();
    if (x0 < 0 || y0 < 0 || x1 < x0 || y1 < y0 || x1 >= size || y1 >= size)
        return 1;
    const std::uint32_t width = static_cast<std::uint32_t>(x1 - x0 + 1);
    const std::uint32_t cells = width * static_cast<std::uint32_t>(y1 - y0 + 1);
    // Checked before anything is allocated, so a damaged size cannot ask for a huge buffer.
    if (bytes != cells / 8 + 1 || capacity == 0 || capacity > CapacityLimit(cells) || count > capacity)
        return 1;

    std::unique_ptr<std::uint8_t[]> visited(new (std::nothrow) std::uint8_t[bytes]);
    std::unique_ptr<TEntry[]> queue(new (std::nothrow) TEntry[capacity]);
    if (!visited || !queue)
        return 1;
    if (!reader.ReadSaveField(visited.get(), bytes))
        return 1;
    for (std::uint32_t i = 0; i < capacity; ++i) {
        queue[i].x = static_cast<std::int16_t>(ReadSaveU16(reader));
        queue[i].y = static_cast<std::int16_t>(ReadSaveU16(reader));
    }
    const std::uint32_t head = ReadSaveU32(reader);
    const std::uint32_t tail = ReadSaveU32(reader);
    // Head, count and tail have to agree: with capacity 8, head 6 and 5 entries, the tail is 11 %
    // 8 = 3.
    if (reader.Failed() || head >= capacity || tail >= capacity || (head + count) % capacity != tail)
        return 1;
    // Every queued entry is a cell of the rectangle or the one ring mark a
    // search holds (two marks and no cell between them would pass each
    // other round for ever).
    std::uint32_t marks = 0;
    // Checks the queued entries alone; Pop does not reach the other slots until Push has filled
    // them.
    for (std::uint32_t i = 0; i < count; ++i) {
        const TEntry& entry = queue[(head + i) % capacity];
        if (entry.x == kAreaSearchRingMark)
            ++marks;
        else if (entry.x < x0 || entry.x > x1 || entry.y < y0 || entry.y > y1)
            return 1;
    }
    if (marks > 1)
        return 1;

    FreeBuffers();
    m_startX = startX;
    m_startY = startY;
    m_user[0] = user0;
    m_user[1] = user1;
    m_x0 = x0;
    m_y0 = y0;
    m_x1 = x1;
    m_y1 = y1;
    m_stepDelay = delay;
    m_cellsPerStep = cellsPerStep;
    m_capacity = capacity;
    m_running = running ? 1 : 0;
    m_found = found ? 1 : 0;
    m_foundCell = foundCell;
    m_ringNumber = ring;
    // Ownership passes to the members here; until then the unique_ptrs free the buffers on an
    // early return.
    m_visited = visited.release();
    m_queue = queue.release();
    m_head = head;
    m_tail = tail;
    m_count = count;
    return 0;
}

namespace {

// Spreads through cells a ground mover may enter and stops at the first high
// cell, whose height becomes the found value.
int StandableCellTest(CAreaSearch*, std::int32_t x, std::int32_t y, int* found) {
    const TMapCell* cell = GetMapCell(x, y);
    *found = 0;
    if (!cell)
        return 0;
    const std::uint32_t height = (cell->word & kCellHeightMask) >> kCellHeightShift;
    if (height > GetMapHeightLimit() && !(cell->word & kCellHighEnterable))
        *found = static_cast<int>(height);
    // Independent of found: the cell reported may itself be one that no ground step can enter.
    return GroundStepCost(nullptr, nullptr, x, y) != kStepImpossible;
}

} // namespace

// Returns 1 and stores the found cell packed as in Step, x low and y high. It returns 0 and leaves
// *cell alone when nothing is found, there is no map or the radius is negative.
int FindStandableCellNear(std::int32_t x, std::int32_t y, std::int32_t radius, std::uint32_t* cell) {
    if (!HasGameMap() || radius < 0)
        return 0;
    const std::int32_t last = GetMapSize() - 1;
    CAreaSearch search;
    search.SetStart(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    // Clipped before the cast to 16 bits, which would turn a sum of 70000 into 4464.
    search.SetRect(static_cast<std::int16_t>(x - radius < 0 ? 0 : x - radius),
                   static_cast<std::int16_t>(y - radius < 0 ? 0 : y - radius),
                   static_cast<std::int16_t>(x + radius > last ? last : x + radius),
                   static_cast<std::int16_t>(y + radius > last ? last : y + radius));
    search.SetCallbacks(StandableCellTest, nullptr, nullptr);
    search.Run(1);
    if (!search.IsFound())
        return 0;
    if (cell)
        *cell = search.GetFoundCell();
    return 1;
}

const TSaveTypeOps& GetAreaSearchSaveOps() {
    static const TSaveTypeOps ops = MakeTimedSaveTypeOps<CAreaSearch>();
    return ops;
}
