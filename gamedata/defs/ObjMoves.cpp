#include "gamedata/defs/ObjMoves.h"

#include "engine/core/StringUtil.h"
#include "gamedata/defs/NameIndex.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>

namespace {

struct TObjMovesTable {
    tagObjMoves records[kMaxObjMoves];
    int count;
};

// The records by name; reset whenever the table is emptied.
CNameIndex& ByName() {
    static CNameIndex index;
    return index;
}

// Zeroed by the system as its pages are first touched: most of the table is
// never used.
TObjMovesTable& Table() {
    static const std::unique_ptr<TObjMovesTable, void (*)(void*)> table(
        static_cast<TObjMovesTable*>(std::calloc(1, sizeof(TObjMovesTable))), std::free);
    if (!table)
        throw std::bad_alloc();
    return *table;
}

} // namespace

tagObjMoves* AddObjMoves() {
    TObjMovesTable& t = Table();
    if (t.count >= kMaxObjMoves)
        return nullptr;
    tagObjMoves* record = &t.records[t.count++];
    std::memset(record, 0, sizeof(*record));
    return record;
}

tagObjMoves* FindObjMove(const char* name) {
    if (!name || !*name)
        return nullptr;
    TObjMovesTable& t = Table();
    const int i = ByName().Find(name, t.count, [&t](int e) { return t.records[e].name; });
    return i < 0 ? nullptr : &t.records[i];
}

void FreeObjMoves() {
    TObjMovesTable& t = Table();
    // Only records below the count were ever handed out (each cleared then).
    std::memset(t.records, 0, sizeof(t.records[0]) * std::size_t(t.count));
    t.count = 0;
    ByName().Reset();
}

int GetObjMovesCount() {
    return Table().count;
}
