// The definitions' chunks of a saved game, read over the starter content's
// definitions. The first byte picks the chunk:
//   0  'clas', the rest as it stands;
//   1  'objd', the rest as it stands;
//   2  'objd' without its order section (the 2000-record image and the order
//      count), which the target puts in from the starter's orders at the
//      place the next four bytes give: the image alone is larger than the
//      inputs a fuzzer makes, and this way the menus after it are reached.
// A refused chunk must leave every table as it was, and a wrong tag must
// consume just the tag; a taken one must save, load and save again to the
// same bytes. After a taken chunk the starter's definitions are put back, so
// that no input sees what an earlier one left.
#include "engine/core/ByteOrder.h"
#include "engine/graphics/GraphicsTables.h"
#include "engine/graphics/ImageCache.h"
#include "fuzz/FuzzSupport.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/DefinitionSave.h"
#include "gamedata/defs/ClassNames.h"
#include "gamedata/defs/DataLoader.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjectDefState.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/Strings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kOrderSectionSize = std::size_t{kMaxOrderDefs} * kOrderDefRecordSize + 2;

Bytes SaveChunk(int (*save)(CSaveWriter&), std::size_t expectedSize = 0) {
    CByteSaveWriter writer;
    writer.out.reserve(expectedSize);
    if (save(writer) != kSaveOk)
        FuzzFail("a chunk of the definitions was not saved");
    return writer.out;
}

// A writer that only compares what is written with the bytes expected: the
// tables are checked against their saved form without writing it out.
class CCompareWriter final : public CSaveWriter {
public:
    explicit CCompareWriter(const Bytes& expected) : m_expected(expected) {}

    void WriteSaveField(const void* source, std::size_t length) override {
        if (!m_same || length > m_expected.size() - m_pos ||
            (length && std::memcmp(m_expected.data() + m_pos, source, length) != 0)) {
            m_same = false;
            return;
        }
        m_pos += length;
    }
    std::uint32_t AddSaveChunk(const void*, std::uint16_t) override { return 0; }
    bool IsRegistering() const override { return false; }

    bool Same() const { return m_same && m_pos == m_expected.size(); }

private:
    const Bytes& m_expected;
    std::size_t m_pos = 0;
    bool m_same = true;
};

// True when both chunks save to `expected`.
bool SavesTo(const Bytes& expected) {
    CCompareWriter writer(expected);
    return SaveClasses(writer) == kSaveOk && SaveObjectDefs(writer) == kSaveOk && writer.Same();
}

// A reader over pieces of bytes read one after the other, so that an input
// and the order section put into it are never copied into one buffer.
class CPiecesReader final : public CSaveReader {
public:
    struct TPiece {
        const std::uint8_t* data;
        std::size_t size;
    };
    explicit CPiecesReader(std::vector<TPiece> pieces) : m_pieces(std::move(pieces)) {}

    bool ReadSaveField(void* destination, std::size_t length) override {
        auto* out = static_cast<std::uint8_t*>(destination);
        std::size_t left = 0;
        for (std::size_t p = m_piece; p < m_pieces.size(); ++p)
            left += m_pieces[p].size - (p == m_piece ? m_offset : 0);
        if (m_failed || length > left) {
            m_failed = true;
            std::memset(destination, 0, length);
            return false;
        }
        m_pos += length;
        while (length > 0) {
            const TPiece& piece = m_pieces[m_piece];
            const std::size_t n = std::min(length, piece.size - m_offset);
            std::memcpy(out, piece.data + m_offset, n);
            out += n;
            length -= n;
            m_offset += n;
            if (m_offset == piece.size) {
                ++m_piece;
                m_offset = 0;
            }
        }
        return true;
    }
    bool Failed() const override { return m_failed; }
    std::uint16_t GetSavedType(std::uint32_t) override { return 0; }
    void* GetSavedObject(std::uint32_t) override { return nullptr; }
    void* GetSavedObjectRef(std::uint32_t) override { return nullptr; }
    bool IsRemapping() const override { return false; }

    std::size_t Pos() const { return m_pos; }

private:
    std::vector<TPiece> m_pieces;
    std::size_t m_piece = 0;
    std::size_t m_offset = 0;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

// A copy of every table the chunks change, deep enough to put the tables
// back after any load: the records of every block with the lists they hold,
// the orders, the menus with their entries, the class names.
class CStarterDefs {
public:
    void Take() {
        m_classes = std::make_unique<TClassTable>(GetClassTable());
        m_count = g_wObjDefCount;
        const auto* raw = reinterpret_cast<const std::uint8_t*>(g_pObjDef);
        m_records.assign(raw, raw + sizeof(TObjectDef) * kObjDefBlocks * kObjDefsPerBlock);
        m_lists.assign(static_cast<std::size_t>(kObjDefBlocks) * m_count, TLists{});
        for (int b = 0; b < kObjDefBlocks; ++b) {
            for (int i = 0; i < m_count; ++i) {
                const TObjectDef* def = ObjectDefAt(b, i);
                TLists& lists = m_lists[static_cast<std::size_t>(b) * m_count + i];
                CopyList(def->enter, lists.classes[0]);
                CopyList(def->accept, lists.classes[1]);
                for (int r = 0; r < kRaceCount; ++r) {
                    CopyList(def->race[r].depend, lists.defs[r][0]);
                    CopyList(def->race[r].required, lists.defs[r][1]);
                }
            }
        }
        m_orders = std::make_unique<tagOrderDef[]>(kMaxOrderDefs);
        std::memcpy(m_orders.get(), GetOrderDefTable(), sizeof(tagOrderDef) * kMaxOrderDefs);
        m_orderCount = GetOrderDefCount();
        m_nextOrderId = GetNextOrderID();
        m_menus.clear();
        m_entries.clear();
        for (int k = 0; k < GetMenuDefCount(); ++k) {
            const tagMenuDef* menu = GetMenuDef(k);
            m_menus.push_back(*menu);
            m_menus.back().first = nullptr;
            m_entries.emplace_back();
            for (const tagMenuEntry* e = menu->first; e; e = e->next)
                m_entries.back().push_back(*e);
        }
    }

    void Restore() const {
        GetClassTable() = *m_classes;
        for (int b = 0; b < kObjDefBlocks; ++b)
            for (int i = 0; i < kObjDefsPerBlock; ++i)
                ClearObjectDef(ObjectDefAt(b, i));
        std::memcpy(static_cast<void*>(g_pObjDef), m_records.data(), m_records.size());
        g_wObjDefCount = m_count;
        for (int b = 0; b < kObjDefBlocks; ++b) {
            for (int i = 0; i < m_count; ++i) {
                TObjectDef* def = ObjectDefAt(b, i);
                const TLists& lists = m_lists[static_cast<std::size_t>(b) * m_count + i];
                def->enter = MakeList<TClassList>(lists.classes[0]);
                def->accept = MakeList<TClassList>(lists.classes[1]);
                for (int r = 0; r < kRaceCount; ++r) {
                    def->race[r].depend = MakeList<TObjectDefList>(lists.defs[r][0]);
                    def->race[r].required = MakeList<TObjectDefList>(lists.defs[r][1]);
                }
            }
        }
        RestoreOrderDefs(m_orders.get(), m_orderCount, m_nextOrderId);
        std::vector<tagMenuDef> menus = m_menus;
        for (std::size_t k = 0; k < menus.size(); ++k) {
            tagMenuEntry** tail = &menus[k].first;
            for (const tagMenuEntry& e : m_entries[k]) {
                tagMenuEntry* entry = NewMenuEntry(e.order, e.text);
                if (!entry)
                    FuzzFail("no memory for a menu entry");
                entry->reserved = e.reserved;
                *tail = entry;
                tail = &entry->next;
            }
        }
        RestoreMenuDefs(menus.data(), static_cast<int>(menus.size()));
        for (std::size_t k = 0; k < m_menus.size(); ++k) {
            tagMenuDef* menu = GetMenuDef(static_cast<int>(k));
            menu->captureKeys = m_menus[k].captureKeys;
            menu->defaultOrder = m_menus[k].defaultOrder;
        }
    }

private:
    // A list's entries, with a flag for whether the list exists at all.
    template <typename T> struct TCopy {
        bool exists = false;
        std::vector<T> items;
    };
    struct TLists {
        TCopy<WORD> classes[2];                 // enter, accept
        TCopy<TObjectDef*> defs[kRaceCount][2]; // depend, required
    };

    template <typename List, typename T> static void CopyList(const List* list, TCopy<T>& copy) {
        copy.exists = list != nullptr;
        if (list)
            copy.items.assign(list->items, list->items + list->count);
    }

    template <typename List, typename T> static List* MakeList(const TCopy<T>& copy) {
        if (!copy.exists)
            return nullptr;
        auto* list = static_cast<List*>(std::calloc(1, sizeof(List)));
        if (!list)
            FuzzFail("no memory for a list");
        for (const T& item : copy.items) {
            bool added;
            if constexpr (std::is_same_v<List, TClassList>)
                added = AppendClass(list, item);
            else
                added = AppendDef(list, item);
            if (!added)
                FuzzFail("no memory for a list");
        }
        return list;
    }

    std::unique_ptr<TClassTable> m_classes;
    WORD m_count = 0;
    Bytes m_records;
    std::vector<TLists> m_lists;
    std::unique_ptr<tagOrderDef[]> m_orders;
    int m_orderCount = 0;
    DWORD m_nextOrderId = 0;
    std::vector<tagMenuDef> m_menus;
    std::vector<std::vector<tagMenuEntry>> m_entries;
};

struct TFuzzState {
    CStarterDefs starter;
    Bytes clean;        // chunks 'clas' and 'objd' of the starter's tables
    Bytes orderSection; // the starter's order image and count, as 'objd' holds them
};

// The bytes of the menu section that SaveObjectDefs writes for the current
// menus.
std::size_t MenuSectionSize() {
    std::size_t size = 2;
    for (int k = 0; k < GetMenuDefCount(); ++k) {
        const tagMenuDef* menu = GetMenuDef(k);
        size += std::strlen(menu->name) + 1 + 2;
        for (const tagMenuEntry* e = menu->first; e; e = e->next)
            size += 1 + (e->order ? std::strlen(e->order->name) : 0) + 1 + std::strlen(e->text) + 1;
    }
    return size;
}

void FreeStarterDefinitions() {
    FreeData();
    DoneImages();
    DoneGraphics();
    QuorFreeStrings();
}

// The starter content's definitions, loaded once per process as the game
// loads them, and freed when it ends.
TFuzzState& State() {
    static TFuzzState* state = [] {
        FuzzStartFileSystem(true);
        const bool loaded = QuorLoadStrings() == 0 && InitGraphics() == nullptr && InitImages() == nullptr &&
                            LoadData(LOADDATA_DRAWDEFS | LOADDATA_ICONDEFS | LOADDATA_OBJECTDEFS) == nullptr;
        // Registered after the loading, so that it runs before the tables that
        // the loading made are destroyed.
        std::atexit(FreeStarterDefinitions);
        if (!loaded || !g_pObjDef)
            FuzzFail("the starter definitions did not load");
        auto* s = new TFuzzState;
        s->starter.Take();
        s->clean = SaveChunk(SaveClasses);
        const Bytes defs = SaveChunk(SaveObjectDefs);
        s->clean.insert(s->clean.end(), defs.begin(), defs.end());
        const std::size_t orderAt = defs.size() - MenuSectionSize() - kOrderSectionSize;
        s->orderSection.assign(defs.begin() + static_cast<std::ptrdiff_t>(orderAt),
                               defs.begin() + static_cast<std::ptrdiff_t>(orderAt + kOrderSectionSize));
        // Putting the tables back must give them exactly as loaded.
        s->starter.Restore();
        if (!SavesTo(s->clean))
            FuzzFail("the starter definitions do not come back");
        return s;
    }();
    return *state;
}

// Loads the chunk that `pieces` make, checks what the load promises, and
// puts the starter's tables back after a taken chunk.
void Run(int (*load)(CSaveReader&), int (*save)(CSaveWriter&), std::vector<CPiecesReader::TPiece> pieces) {
    TFuzzState& state = State();
    const CPiecesReader::TPiece first = pieces.front();
    CPiecesReader reader(std::move(pieces));
    const int result = load(reader);
    if (result == kLoadWrongTag && reader.Pos() != 4)
        FuzzFail("a wrong tag consumed more than the tag");
    if (result != kLoadOk) {
        if (!SavesTo(state.clean))
            FuzzFail("a refused chunk changed the definitions");
        return;
    }
    const Bytes saved = SaveChunk(save, state.clean.size());
    CByteSaveReader again(saved.data(), saved.size());
    if (load(again) != kLoadOk || again.Pos() != saved.size())
        FuzzFail("a taken chunk does not load back from its saved form");
    CCompareWriter same(saved);
    if (save(same) != kSaveOk || !same.Same())
        FuzzFail("a taken chunk does not save to the same bytes once loaded back");
    if (save == SaveClasses &&
        (first.size < saved.size() || std::memcmp(saved.data(), first.data, saved.size()) != 0))
        FuzzFail("a taken class table does not save as it was read");
    state.starter.Restore();
    if (!SavesTo(state.clean))
        FuzzFail("the starter definitions do not come back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    FuzzClearLogs();
    const std::uint8_t* rest = data + 1;
    const std::size_t restSize = size - 1;
    switch (data[0] % 3) {
    case 0:
        Run(LoadClasses, SaveClasses, {{rest, restSize}});
        break;
    case 1:
        Run(LoadSavedObjectDefs, SaveObjectDefs, {{rest, restSize}});
        break;
    default: {
        if (restSize < 4)
            return 0;
        const std::uint8_t* chunk = rest + 4;
        const std::size_t chunkSize = restSize - 4;
        const std::size_t at = std::min<std::size_t>(LoadLE32(rest), chunkSize);
        const Bytes& orders = State().orderSection;
        Run(LoadSavedObjectDefs, SaveObjectDefs,
            {{chunk, at}, {orders.data(), orders.size()}, {chunk + at, chunkSize - at}});
        break;
    }
    }
    return 0;
}
