// The view's selection set: the selected placed objects, and the candidates
// that a click or rubber band found, in three groups: units (group A),
// resources (group B) and everything else (group C). Resolving the
// candidates gives the click behaviour: a click takes every group-A object
// under it, else every group-B object, else one other object; additive
// clicks toggle group members or step through overlapping single objects.
// A dragged band takes every group-C object of the first one's kind (all the
// buildings in it, say), so that several of them can be edited at once.
#pragma once

#include <vector>

class CQuorEditDoc;
class CVisualObj;

class CSelection {
public:
    enum EMode : int {
        MODE_NONE = 0,
        MODE_GROUP_A = 1,
        MODE_GROUP_B = 2,
        MODE_ONE_OF_C = 3,
        MODE_GROUP_C = 4,
    };

    // Files a candidate by its flags; the candidates need resolving again.
    void AddCandidate(CVisualObj* obj);
    void AddCandidates(const std::vector<CVisualObj*>& objects);
    // Turns the candidates into a selection and empties them; returns the
    // mode. Does nothing more once resolved, until a candidate is added.
    int Resolve();
    // Deselects every selected object.
    void Clear();
    // Clear, and the candidates go too.
    void ClearAll();
    // Removes every selected object from the document and deletes it.
    void DeleteSelected(CQuorEditDoc& doc);
    // Forgets an object that leaves the map (it is not deleted here).
    void Forget(CVisualObj* obj);

    bool IsEmpty() const { return selected.empty(); }

    std::vector<CVisualObj*> selected;
    int mode = MODE_NONE;
    std::vector<CVisualObj*> candidatesA;
    std::vector<CVisualObj*> candidatesB;
    std::vector<CVisualObj*> candidatesC;
    bool resolved = false;
    // Set for a dragged band before resolving: group C is taken as a group
    // of one kind. Resolving clears it.
    bool wholeGroupC = false;

private:
    void Toggle(std::vector<CVisualObj*>& group);
    // The group-C candidates of the first one's kind.
    std::vector<CVisualObj*> GroupOfC() const;
};
