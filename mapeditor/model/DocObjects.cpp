// The map document's registry of placed objects: object numbers, the buckets
// of 8 x 8 tiles and the large-object list, the kind lists, the marks on the
// grid, the spatial queries, and the clean-up of references when objects,
// scenario nodes, sounds, conversations or media files go away.
#include "mapeditor/model/QuorEditDoc.h"

#include "engine/graphics/DrawDef.h"
#include "mapeditor/app/FileConstants.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/Items.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// Objects of up to this many tiles each way go into buckets. The searches rely on it when they
// look only one bucket further left and up.
constexpr int kBucketTiles = 8;
constexpr int kBucketPixels = kBucketTiles * 32;
// Objects of this class get no object number and leave no marks on the grid.
constexpr WORD kGroundPatchClass = 108;

// The length test comes first, so the pointer never starts before a path shorter than the
// extension.
bool HasExtension(const std::string& path, const char* extension) {
    const std::size_t n = std::strlen(extension);
    return path.size() >= n && strcasecmp(path.c_str() + path.size() - n, extension) == 0;
}

void Erase(std::vector<CVisualObj*>& list, const CVisualObj* obj) {
    const auto it = std::find(list.begin(), list.end(), obj);
    if (it != list.end())
        list.erase(it);
}

} // namespace

// ---- Numbers ----

WORD CQuorEditDoc::GetNextObjectNumber() {
    // Searches from the last number handed out up to 65534, then wraps to the numbers below it:
    // with a start of 5 and 5 and 6 taken, the result is 7. Nothing is reserved; until AddObject
    // stores an object under the number, the next call returns the same one.
    const WORD start = m_nextObjectNumber >= 1 && m_nextObjectNumber <= 65534 ? m_nextObjectNumber : 1;
    for (unsigned n = start; n <= 65534; ++n)
        if (!m_numbers[n])
            return m_nextObjectNumber = WORD(n);
    for (unsigned n = 1; n < start; ++n)
        if (!m_numbers[n])
            return m_nextObjectNumber = WORD(n);
    m_nextObjectNumber = 1;
    return kNoObjectNumber;
}

// Goes back to the lowest free number. If 1 to 65533 are all taken it stops at 65534 without
// testing it, which is harmless because GetNextObjectNumber tests its start again.
void CQuorEditDoc::AdvanceObjectNumber() {
    m_nextObjectNumber = 1;
    while (m_nextObjectNumber < 65534 && m_numbers[m_nextObjectNumber])
        ++m_nextObjectNumber;
}

CVisualObj* CQuorEditDoc::FindObjectByNumber(WORD number) const {
    return number != 0 && number < m_numbers.size() ? m_numbers[number] : nullptr;
}

// ---- Filing ----

bool CQuorEditDoc::IsLargeObject(const CVisualObj& obj) const {
    // Exactly 8 tiles still fits a bucket; 9 in either direction makes the object large. One
    // without a draw definition counts as small.
    const tagDrawDef* d = obj.GetDrawDefinition();
    return d && (d->objWidth > kBucketTiles || d->objHeight > kBucketTiles);
}

int CQuorEditDoc::BucketIndexOf(const CVisualObj& obj) const {
    if (m_bucketColumns <= 0 || m_bucketRows <= 0)
        return -1;
    // The buckets run row by row: with 10 columns, tile (19, 9) is column 2, row 1, so index 12.
    // Tiles off the map are clamped into the nearest edge bucket, so such objects are still found
    // in a list.
    const int column = std::clamp(obj.tileX / kBucketTiles, 0, m_bucketColumns - 1);
    const int row = std::clamp(obj.tileY / kBucketTiles, 0, m_bucketRows - 1);
    return row * m_bucketColumns + column;
}

void CQuorEditDoc::FileObject(CVisualObj* obj) {
    if (!obj)
        return;
    // -1 stands for the large-object list, also used when there are no buckets. The choice is
    // recorded in m_filing, which doubles as the test of whether an object belongs to the
    // document.
    const int bucket = IsLargeObject(*obj) ? -1 : BucketIndexOf(*obj);
    if (bucket < 0)
        m_largeObjects.push_back(obj);
    else
        m_buckets[bucket].push_back(obj);
    m_filing[obj] = bucket;
}

void CQuorEditDoc::UnfileObject(CVisualObj* obj) {
    const auto it = m_filing.find(obj);
    if (it == m_filing.end())
        return;
    // Goes by the recorded bucket, not the object's position, so it works even after the object
    // has moved.
    Erase(it->second < 0 ? m_largeObjects : m_buckets[it->second], obj);
    m_filing.erase(it);
}

// To be called after an object's tile changes, or the bucket searches look for it in the wrong
// place. Large objects need no move, as their list has no position.
void CQuorEditDoc::RefileObject(CVisualObj* obj) {
    const auto it = m_filing.find(obj);
    if (it == m_filing.end() || it->second < 0)
        return;
    const int bucket = BucketIndexOf(*obj);
    if (bucket == it->second || bucket < 0)
        return;
    Erase(m_buckets[it->second], obj);
    m_buckets[bucket].push_back(obj);
    it->second = bucket;
}

void CQuorEditDoc::MarkObjectOnMap(CVisualObj* obj) {
    if (!obj || !m_grid)
        return;
    // Walls of class 61 (stone) and 62 are marked by their single tile, with the flag telling the
    // material; classes 108 and 115 leave no mark.
    switch (obj->GetClassId()) {
    case 61:
        m_grid->MarkWall(obj->tileX, obj->tileY, true);
        break;
    case 62:
        m_grid->MarkWall(obj->tileX, obj->tileY, false);
        break;
    case 108:
    case 115:
        break;
    default:
        m_grid->MarkObject(*obj, true);
    }
}

// Clears at the object's present tile, so it has to run before the object is moved, or the old
// marks stay behind.
void CQuorEditDoc::UnmarkObjectOnMap(CVisualObj* obj) {
    if (!obj || !m_grid)
        return;
    switch (obj->GetClassId()) {
    case 61:
    case 62:
        m_grid->ClearWall(obj->tileX, obj->tileY);
        break;
    case 108:
    case 115:
        break;
    default:
        m_grid->MarkObject(*obj, false);
    }
}

// The flags are tested in this order and the first match decides, so an object stands in one kind
// list at most. Adding and removing both ask here, so the deciding flags must not change in
// between.
std::vector<CVisualObj*>* CQuorEditDoc::KindListOf(const CVisualObj& obj) {
    if (obj.flags & OBJFLAG_BUILDING)
        return &m_buildings;
    if (obj.flags & OBJFLAG_UNIT)
        return &m_units;
    if (obj.flags & OBJFLAG_ITEM)
        return &m_items;
    if (obj.flags & OBJFLAG_RESOURCE)
        return &m_resources;
    if (obj.GetClassId() == 83)
        return &m_ruins;
    return nullptr;
}

bool CQuorEditDoc::AddObject(CVisualObj* obj) {
    if (!obj || m_filing.count(obj))
        return false;
    if (obj->GetClassId() != kGroundPatchClass) {
        // An object that brings a free number keeps it, so references by number still fit; with 0,
        // the no-number value or a number in use it gets a new one. This comes before marking and
        // filing, so when the numbers run out the object is left out of the registry altogether.
        if (obj->number == 0 || obj->number == kNoObjectNumber || m_numbers[obj->number] != nullptr) {
            const WORD number = GetNextObjectNumber();
            if (number == kNoObjectNumber)
                return false;
            obj->number = number;
        }
        m_numbers[obj->number] = obj;
    }
    MarkObjectOnMap(obj);
    FileObject(obj);
    if (std::vector<CVisualObj*>* list = KindListOf(*obj))
        list->push_back(obj);
    // During loading the host is not told of each object.
    if (!m_loading)
        m_host->OnObjectAdded(obj);
    SetModifiedFlag();
    return true;
}

// Takes the object out of the registry and deletes it, so the pointer is dead afterwards. A
// pointer that is not filed is ignored.
void CQuorEditDoc::RemoveObject(CVisualObj* obj) {
    if (!obj || !m_filing.count(obj))
        return;
    SetModifiedFlag();
    if (obj->GetClassId() == kGroundPatchClass) {
        UnfileObject(obj);
        delete obj;
        return;
    }
    const WORD number = obj->number;
    // The scenario and the sounds refer to the object by number. Their references go first,
    // because the number becomes free below and a new object may receive it.
    m_scenario.OnObjectDeleted(number);
    for (const auto& sound : m_sounds)
        sound->ClearLink(number);
    UnmarkObjectOnMap(obj);
    UnfileObject(obj);
    if (std::vector<CVisualObj*>* list = KindListOf(*obj))
        Erase(*list, obj);
    // The host hears of it while the object still exists and can still be found by its number.
    m_host->OnObjectRemoved(obj);
    // The slot is emptied only if it holds this very object.
    if (number != 0 && number < m_numbers.size() && m_numbers[number] == obj)
        m_numbers[number] = nullptr;
    delete obj;
}

void CQuorEditDoc::OnObjectProperties(const std::vector<CVisualObj*>& selection) {
    if (!selection.empty())
        m_host->EditObjectProperties(selection);
}

int CQuorEditDoc::RemoveUnplaceableObjects(const TEditRect& tiles, bool notify) {
    std::vector<CVisualObj*> doomed;
    // CanPlace runs with the occupancy check off for this pass. It is switched on afterwards
    // whatever it was before.
    SetOccupancyCheck(false);
    // One bucket more on each side, for objects that reach in from a neighbour: tiles 20 to 30 lie
    // in columns 2 and 3, and columns 1 to 4 are visited. Objects in those outer buckets, and all
    // large ones, are tested too, even if they do not touch the tiles.
    const int firstColumn = std::max(tiles.left / kBucketTiles - 1, 0);
    const int endColumn = std::min(tiles.right / kBucketTiles + 2, m_bucketColumns);
    const int firstRow = std::max(tiles.top / kBucketTiles - 1, 0);
    const int endRow = std::min(tiles.bottom / kBucketTiles + 2, m_bucketRows);
    ForEachObjectInBuckets(firstColumn, endColumn, firstRow, endRow, [&](CVisualObj& obj) {
        if (!obj.CanPlace(*this))
            doomed.push_back(&obj);
    });
    SetOccupancyCheck(true);
    // The views redraw map pixels: the tiles and whatever the removed
    // objects covered.
    TEditRect pixels{tiles.left * 32, tiles.top * 32, tiles.right * 32, tiles.bottom * 32};
    // The rectangles must be gathered before the next loop, which deletes the objects.
    for (CVisualObj* obj : doomed) {
        const TEditRect r = obj->GetRect();
        if (r.IsEmpty())
            continue;
        pixels = {std::min(pixels.left, r.left), std::min(pixels.top, r.top), std::max(pixels.right, r.right),
                  std::max(pixels.bottom, r.bottom)};
    }
    for (CVisualObj* obj : doomed)
        RemoveObject(obj);
    if (notify)
        m_host->UpdateAllViews(HINT_RECT, &pixels);
    m_host->RefreshObjectList();
    return int(doomed.size());
}

void CQuorEditDoc::ForEachObjectInBuckets(int firstColumn, int endColumn, int firstRow, int endRow,
                                          const std::function<void(CVisualObj&)>& visit) {
    // Callers may pass a range that sticks out of the map; it is cut to the buckets that exist.
    firstColumn = std::max(firstColumn, 0);
    firstRow = std::max(firstRow, 0);
    endColumn = std::min(endColumn, m_bucketColumns);
    endRow = std::min(endRow, m_bucketRows);
    // A copy of each list: the visitor may move or remove objects.
    for (int row = firstRow; row < endRow; ++row)
        for (int column = firstColumn; column < endColumn; ++column) {
            // The visitor may remove the object it is given, but not another one still waiting in
            // this copy, whose pointer would be dead. An object moved into a later bucket is
            // visited again there.
            const std::vector<CVisualObj*> bucket = m_buckets[row * m_bucketColumns + column];
            for (CVisualObj* obj : bucket)
                visit(*obj);
        }
    // Large objects are visited whatever the range, so a visitor that cares about position must
    // test the rectangle itself.
    const std::vector<CVisualObj*> large = m_largeObjects;
    for (CVisualObj* obj : large)
        visit(*obj);
}

std::vector<CVisualObj*> CQuorEditDoc::AllObjects() const {
    std::vector<CVisualObj*> all;
    // An object is filed in one place only, so none appears twice.
    for (const auto& bucket : m_buckets)
        all.insert(all.end(), bucket.begin(), bucket.end());
    all.insert(all.end(), m_largeObjects.begin(), m_largeObjects.end());
    return all;
}

// ---- Queries ----

int CQuorEditDoc::FindObjectsAt(int x, int y, const TObjectFilter& filter, std::vector<CVisualObj*>& out,
                                bool inTiles) {
    out.clear();
    const int step = inTiles ? kBucketTiles : kBucketPixels;
    // Division rounds toward zero, so -1 would otherwise land in column 0.
    if (x < 0 || y < 0)
        return 0;
    // Pixel (600, 100) gives column 2, row 0; columns 2 and 1 of row 0 are searched and the row
    // above is skipped.
    const int column = x / step, row = y / step;
    const TEditPoint p{x, y};
    const auto test = [&](CVisualObj* obj) {
        const TEditRect r = inTiles ? obj->GetTileRect() : obj->GetRect();
        // An empty filter lets all objects through.
        if ((!filter || filter(*obj)) && r.Contains(p))
            out.push_back(obj);
    };
    // The point's bucket and those left of, above and above-left of it:
    // an object reaches at most 8 tiles right and down from its bucket.
    const int cells[4][2] = {{column, row}, {column - 1, row}, {column, row - 1}, {column - 1, row - 1}};
    for (const auto& cell : cells) {
        if (cell[0] < 0 || cell[1] < 0 || cell[0] >= m_bucketColumns || cell[1] >= m_bucketRows)
            continue;
        for (CVisualObj* obj : m_buckets[cell[1] * m_bucketColumns + cell[0]])
            test(obj);
    }
    for (CVisualObj* obj : m_largeObjects)
        test(obj);
    return int(out.size());
}

int CQuorEditDoc::CollectObjectsInRect(const TEditRect& rect, const TObjectFilter& filter,
                                       std::vector<CVisualObj*>& out, bool inTiles) {
    out.clear();
    const int step = inTiles ? kBucketTiles : kBucketPixels;
    // Rounds down for negative values too: -1 with a step of 256 gives -1, where plain division
    // gives 0, and -257 gives -2.
    const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // The upper ends are exclusive, so + 2 takes in one bucket beyond the one that holds the right
    // or bottom edge.
    ForEachObjectInBuckets(floorDiv(rect.left, step) - 1, floorDiv(rect.right, step) + 2,
                           floorDiv(rect.top, step) - 1, floorDiv(rect.bottom, step) + 2,
                           [&](CVisualObj& obj) {
                               const TEditRect r = inTiles ? obj.GetTileRect() : obj.GetRect();
                               if ((!filter || filter(obj)) && r.Intersects(rect))
                                   out.push_back(&obj);
                           });
    return int(out.size());
}

void CQuorEditDoc::CollectObjectsInDrawRect(std::vector<CVisualObj*>& out, const TEditRect& pixels) {
    const auto unite = [](const TEditRect& a, const TEditRect& b) {
        // An empty rectangle is left out of the union, or its coordinates would stretch the result
        // to a place where nothing is drawn.
        if (b.IsEmpty())
            return a;
        if (a.IsEmpty())
            return b;
        return TEditRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                         std::max(a.bottom, b.bottom)};
    };
    const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // Unlike the two queries above, this one does not clear the list first; what it finds joins
    // what is already there.
    ForEachObjectInBuckets(floorDiv(pixels.left, kBucketPixels) - 1,
                           floorDiv(pixels.right, kBucketPixels) + 2, floorDiv(pixels.top, kBucketPixels) - 1,
                           floorDiv(pixels.bottom, kBucketPixels) + 2, [&](CVisualObj& obj) {
                               // The overlay counts as well, so an object is redrawn when only its
                               // overlay touches the area.
                               if (unite(obj.GetRect(), obj.GetOverlayRect()).Intersects(pixels))
                                   InsertSorted(out, &obj);
                           });
    // Start locations are kept apart from the buckets and need their own pass; those with a
    // negative tile are skipped.
    for (const auto& start : m_startLocations)
        if (start && start->tileX >= 0 && start->GetRect().Intersects(pixels))
            InsertSorted(out, start.get());
}

void CQuorEditDoc::SetSelectionOwner(const std::vector<CVisualObj*>& selection, int owner) {
    // The first object alone decides whether the selection can have an owner. The emptiness test
    // must come first, as front() needs an element.
    if (selection.empty() || !(selection.front()->flags & (OBJFLAG_UNIT | OBJFLAG_BUILDING)))
        return;
    for (CVisualObj* obj : selection)
        if (auto* quorObj = dynamic_cast<CQuorObj*>(obj))
            quorObj->owner = static_cast<BYTE>(owner);
    SetModifiedFlag();
    m_host->UpdateAllViews(HINT_OBJECT_LIST, &selection);
}

// ---- Reference clean-up ----

void CQuorEditDoc::RemoveScenarioNode(CAEObj* node) {
    // The document counts as modified only if the scenario really removed something; the rule and
    // conversation removals below work the same way.
    if (m_scenario.RemoveNode(node))
        SetModifiedFlag();
}

void CQuorEditDoc::RemoveRule(CRule* rule) {
    if (m_scenario.RemoveRule(rule))
        SetModifiedFlag();
}

void CQuorEditDoc::RemoveCustomSound(CSoundObj* sound) {
    const auto it =
        std::find_if(m_sounds.begin(), m_sounds.end(), [sound](const auto& s) { return s.get() == sound; });
    if (it == m_sounds.end())
        return;
    m_sounds.erase(it);
    SetModifiedFlag();
}

void CQuorEditDoc::RemoveConversation(CConversation* conversation) {
    if (m_scenario.RemoveConversation(conversation))
        SetModifiedFlag();
}

void CQuorEditDoc::RenameConversation(const std::string& newName, const std::string& oldName) {
    // Actions hold the conversation by name, so after a rename they would point to nothing. The
    // match is exact, case included, and the conversation's own name is not touched here.
    for (const auto& node : m_scenario.actions)
        if (node->GetKind() == 20) {
            auto* action = static_cast<CAConversation*>(node.get());
            if (action->conversation == oldName)
                action->conversation = newName;
        }
    SetModifiedFlag();
}

void CQuorEditDoc::ForgetMediaFile(const std::string& path) {
    // The extension decides which references can exist: pictures in actions and phrases, sounds in
    // story screens, phrases and custom sounds, music in story screens and the song list.
    if (HasExtension(path, kBitmapExtension)) {
        for (const auto& node : m_scenario.actions)
            if (std::string* image = node->GetImage(); image && strcasecmp(image->c_str(), path.c_str()) == 0)
                image->clear();
        for (const auto& conversation : m_scenario.conversations)
            conversation->ClearIcon(path.c_str());
    } else if (HasExtension(path, kSoundExtension)) {
        for (const auto& node : m_scenario.actions)
            if (node->GetKind() == 14) {
                // The cast relies on kind 14 being the story screen action.
                auto* story = static_cast<CAShowStoryScreen*>(node.get());
                if (strcasecmp(story->sound.c_str(), path.c_str()) == 0)
                    story->sound.clear();
            }
        for (const auto& conversation : m_scenario.conversations)
            conversation->ClearSound(path.c_str());
        for (const auto& sound : m_sounds)
            sound->ClearFile(path.c_str());
    } else if (HasExtension(path, kMidiExtension)) {
        for (const auto& node : m_scenario.actions)
            if (node->GetKind() == 14) {
                auto* story = static_cast<CAShowStoryScreen*>(node.get());
                if (strcasecmp(story->midi.c_str(), path.c_str()) == 0)
                    story->midi.clear();
            }
        std::erase_if(m_songs, [&](const std::string& song) { return song == path; });
    } else {
        // A file of another type has no references here, so the document is not marked as
        // modified.
        return;
    }
    SetModifiedFlag();
}

// ---- Names ----

bool CQuorEditDoc::IsRuleName(const std::string& name) const {
    return m_scenario.IsRuleNameUsed(name);
}

bool CQuorEditDoc::IsActionName(const std::string& name) const {
    return m_scenario.IsActionNameUsed(name);
}

bool CQuorEditDoc::IsEventName(const std::string& name) const {
    return m_scenario.IsEventNameUsed(name);
}

bool CQuorEditDoc::IsCustomSoundName(const std::string& name) const {
    // Custom sounds belong to the document, not the scenario, so their names are searched here;
    // the comparison heeds case.
    return std::any_of(m_sounds.begin(), m_sounds.end(), [&](const auto& s) { return s->name == name; });
}

bool CQuorEditDoc::IsConversationName(const std::string& name) const {
    return m_scenario.IsConversationNameUsed(name);
}

bool CQuorEditDoc::IsValidObjectName(const std::string& name) {
    return CScenarioLists::IsValidObjectName(name);
}
