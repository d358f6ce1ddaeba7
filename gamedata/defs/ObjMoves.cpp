#include "gamedata/defs/ObjMoves.h"

#include "engine/core/StringUtil.h"
#include "gamedata/defs/NameIndex.h"

#include <cstring>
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

TObjMovesTable& Table() {
    static std::unique_ptr<TObjMovesTable> table = [] {
        auto t = std::make_unique<TObjMovesTable>();
        std::memset(t.get(), 0, sizeof(TObjMovesTable));
        return t;
    }();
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
    std::memset(t.records, 0, sizeof(t.records));
    t.count = 0;
    ByName().Reset();
}

int GetObjMovesCount() {
    return Table().count;
}
