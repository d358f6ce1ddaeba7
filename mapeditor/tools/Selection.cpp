/*
 * Turns the objects found under a click or band into the current selection. Candidates are filed
 * by flag into three lists, and Resolve runs a small state machine over them: with nothing
 * selected it takes the first non-empty list in the order A, B, C, otherwise it toggles members or
 * steps to another object. An object's own selected mark and its place in the selected list are
 * changed together by Resolve and Clear. The lists hold plain pointers, so an object that leaves
 * the map by another way must go through Forget.
 */
#include "mapeditor/tools/Selection.h"

#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"

#include <algorithm>

namespace {

void Erase(std::vector<CVisualObj*>& list, CVisualObj* obj) {
    list.erase(std::remove(list.begin(), list.end(), obj), list.end());
}

} // namespace

void CSelection::AddCandidate(CVisualObj* obj) {
    if (obj == nullptr)
        return;
    // The unit test comes first, so an object with both flags is filed as a unit only.
    if (obj->flags & OBJFLAG_UNIT)
        candidatesA.push_back(obj);
    else if (obj->flags & OBJFLAG_RESOURCE)
        candidatesB.push_back(obj);
    else
        candidatesC.push_back(obj);
    resolved = false;
}

void CSelection::AddCandidates(const std::vector<CVisualObj*>& objects) {
    for (CVisualObj* obj : objects)
        AddCandidate(obj);
}

// Goes by each object's own mark, so a mixed group flips member by member: with one of two
// selected, the other ends up selected alone.
void CSelection::Toggle(std::vector<CVisualObj*>& group) {
    for (CVisualObj* obj : group) {
        if (obj->IsSelected()) {
            obj->Deselect();
            Erase(selected, obj);
        } else {
            obj->Select();
            selected.push_back(obj);
        }
    }
}

std::vector<CVisualObj*> CSelection::GroupOfC() const {
    std::vector<CVisualObj*> group;
    if (candidatesC.empty())
        return group;
    if (!wholeGroupC) {
        group.push_back(candidatesC.front());
        return group;
    }
    // The selected bit is masked out so that an object already selected still matches the others
    // of its kind; all remaining flag bits must be equal.
    const unsigned kind = candidatesC.front()->flags & ~unsigned(OBJFLAG_SELECTED);
    for (CVisualObj* obj : candidatesC)
        if ((obj->flags & ~unsigned(OBJFLAG_SELECTED)) == kind)
            group.push_back(obj);
    return group;
}

int CSelection::Resolve() {
    if (resolved)
        return mode;
    // Each pass either settles the mode or drops back to nothing selected by
    // a click; dropping back always empties a group or takes an object out
    // of C, so the passes end.
    for (;;) {
        if (mode == MODE_NONE) {
            if (!candidatesA.empty()) {
                for (CVisualObj* obj : candidatesA) {
                    if (!obj->IsSelected()) {
                        obj->Select();
                        selected.push_back(obj);
                    }
                }
                mode = MODE_GROUP_A;
            } else if (!candidatesB.empty()) {
                for (CVisualObj* obj : candidatesB) {
                    if (!obj->IsSelected()) {
                        obj->Select();
                        selected.push_back(obj);
                    }
                }
                mode = MODE_GROUP_B;
            } else if (!candidatesC.empty() && wholeGroupC) {
                for (CVisualObj* obj : GroupOfC()) {
                    if (!obj->IsSelected()) {
                        obj->Select();
                        selected.push_back(obj);
                    }
                }
                mode = MODE_GROUP_C;
            } else if (!candidatesC.empty()) {
                CVisualObj* obj = candidatesC.front();
                if (!obj->IsSelected()) {
                    obj->Select();
                    selected.insert(selected.begin(), obj);
                }
                mode = MODE_ONE_OF_C;
            }
            break;
        }
        // Only candidates of the standing group count here. With units selected, a click that
        // finds only resources toggles nothing and leaves the selection as it was.
        if (mode == MODE_GROUP_A || mode == MODE_GROUP_B) {
            std::vector<CVisualObj*>& group = mode == MODE_GROUP_A ? candidatesA : candidatesB;
            Toggle(group);
            if (!selected.empty())
                break;
            // Emptied before the next pass, which would otherwise select again what was just
            // toggled off.
            group.clear();
            mode = MODE_NONE;
            continue;
        }
        if (mode == MODE_GROUP_C) {
            std::vector<CVisualObj*> group = GroupOfC();
            Toggle(group);
            if (!selected.empty())
                break;
            candidatesC.clear();
            mode = MODE_NONE;
            continue;
        }
        // One object of C: put it back and take the next one under the click.
        if (!selected.empty()) {
            // Example: P is selected and a click finds P and Q. P is deselected and dropped from
            // C, and the next pass picks Q; had P been alone, nothing would stay selected.
            CVisualObj* first = selected.front();
            const auto it = std::find(candidatesC.begin(), candidatesC.end(), first);
            if (it != candidatesC.end())
                candidatesC.erase(it);
            first->Deselect();
            selected.erase(selected.begin());
        }
        mode = MODE_NONE;
    }
    candidatesA.clear();
    candidatesB.clear();
    candidatesC.clear();
    wholeGroupC = false;
    resolved = true;
    return mode;
}

void CSelection::Clear() {
    for (CVisualObj* obj : selected)
        obj->Deselect();
    selected.clear();
    mode = MODE_NONE;
}

void CSelection::ClearAll() {
    Clear();
    candidatesA.clear();
    candidatesB.clear();
    candidatesC.clear();
}

void CSelection::DeleteSelected(CQuorEditDoc& doc) {
    // The copy lets the lists be emptied first, so none of them holds a removed object and the
    // loop does not depend on the list.
    const std::vector<CVisualObj*> doomed = selected;
    selected.clear();
    candidatesA.clear();
    candidatesB.clear();
    candidatesC.clear();
    mode = MODE_NONE;
    for (CVisualObj* obj : doomed)
        doc.RemoveObject(obj);
}

void CSelection::Forget(CVisualObj* obj) {
    Erase(selected, obj);
    Erase(candidatesA, obj);
    Erase(candidatesB, obj);
    Erase(candidatesC, obj);
    // An empty selection must have no mode, or the next Resolve would toggle or step instead of
    // selecting afresh.
    if (selected.empty())
        mode = MODE_NONE;
}
