// The base of the action and event property pages. A page edits the node
// that the window owning its sheet has selected (the rules dialog): it loads
// the node's fields into its controls each time it becomes active and writes
// every changed control straight back into the node; there is no OK or
// Apply step.
#pragma once

#include "compat/mfc/PropertySheet.h"

#include <optional>
#include <vector>

class CAEObj;
class CQuorEditDoc;

// What a page asks of the window that owns its sheet: the node being edited
// and the document it belongs to. The rules dialog implements it.
class CAENodeOwner {
public:
    virtual ~CAENodeOwner() = default;
    // The node selected for editing; null when there is none.
    virtual CAEObj* GetCurrentNode() = 0;
    // The document whose node it is; null when there is none.
    virtual CQuorEditDoc* GetNodeDocument() = 0;
};

// The process-wide page-removal flag: set only while the sheet removes a
// page, so that pages activated in passing do not load a node.
bool IsAEPageRemoval();
void SetAEPageRemoval(bool removing);

class CAEPropertyPage : public mfc::CPropertyPage {
    DECLARE_DYNAMIC(CAEPropertyPage)
public:
    // A page on the template `templateId`; the template's title is the tab.
    explicit CAEPropertyPage(UINT templateId);

    // Refills the kingdom lists of the pages that have them.
    virtual void RefreshKingdomNames() {}
    // Node fields into controls; the base shows the members.
    virtual void LoadData();
    // Controls into node fields; the base takes the members.
    virtual void SaveData();
    // Enables the play, stop and clear buttons of the media pages.
    virtual void UpdateButtons() {}

    // The node being edited: the current node of the window that owns the
    // page's sheet; null when there is none.
    CAEObj* GetAEObj() const;
    // The document of that node; null when there is none.
    CQuorEditDoc* GetAEDocument() const;

    // During a page removal: FALSE and nothing else. Otherwise the base's
    // activation, then the node is loaded.
    BOOL OnSetActive() override;
    // Leaving the page takes what its controls show into the node first, so
    // an edit left by a click on another tab is kept.
    BOOL OnKillActive() override;
    // A control changed: the page saves, and the document is marked
    // modified when the node's stored fields changed.
    void OnControlChange();

    // A page in a sheet neither ends nor hides on Enter or Escape.
    void OnOK() override {}
    void OnCancel() override {}

protected:
    // Routes the notification `code` of control `id` to OnControlChange.
    void SaveOn(UINT code, UINT id);
    void SaveOnClick(UINT id);

private:
    CAENodeOwner* Owner() const;
};

// The stored fields of a node as packed for the map file, what the pages
// compare to tell whether an edit changed the node; nothing when the fields
// do not fit a record (and so cannot be compared).
std::optional<std::vector<BYTE>> AENodeSnapshot(const CAEObj& node);
