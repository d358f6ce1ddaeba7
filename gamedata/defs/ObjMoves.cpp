#include "gamedata/defs/ObjMoves.h"

#include "engine/core/StringUtil.h"

#include <cstring>
#include <memory>

namespace {

struct TObjMovesTable {
    tagObjMoves records[kMaxObjMoves];
    int count;
};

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
    for (int i = 0; i < t.count; ++i)
        if (StrCompareNoCase(t.records[i].name, name) == 0)
            return &t.records[i];
    return nullptr;
}

void FreeObjMoves() {
    TObjMovesTable& t = Table();
    std::memset(t.records, 0, sizeof(t.records));
    t.count = 0;
}

int GetObjMovesCount() {
    return Table().count;
}
