// What the map document asks of the program around it: the new-map dialog,
// the file dialog, the tool windows and the current tool, the views, the
// message boxes and the editor's strings. The map editor's application
// installs its implementation at start; a document without one (the model's
// tests) runs with this base, which asks nothing and shows nothing.
#pragma once

#include <string>
#include <vector>

class CQuorEditDoc;
class CVisualObj;
struct TNewMapSettings;

class CDocumentHost {
public:
    virtual ~CDocumentHost() = default;
    // The new-map dialog over `settings`; false when the user cancels.
    virtual bool AskNewMapSettings(TNewMapSettings& settings) {
        (void)settings;
        return true;
    }
    // The file dialog for saving (`open` false) or opening a map, starting
    // from `path`; false when the user cancels.
    virtual bool PromptMapFileName(std::string& path, unsigned titleId, bool open) {
        (void)path;
        (void)titleId;
        (void)open;
        return false;
    }
    // The tool windows let go of the map before it is replaced.
    virtual void ReleaseMap() {}
    // The document shows in the frame after New and Open; the select tool
    // becomes the current tool.
    virtual void AttachDocument(CQuorEditDoc& doc) { (void)doc; }
    // The current tool stops before the map's contents go.
    virtual void DeactivateTool() {}
    // The object tool window follows the map's objects.
    virtual void OnObjectAdded(CVisualObj* obj) { (void)obj; }
    virtual void OnObjectRemoved(CVisualObj* obj) { (void)obj; }
    virtual void RefreshObjectList() {}
    // The object properties sheet over the selected objects.
    virtual void EditObjectProperties(const std::vector<CVisualObj*>& selection) { (void)selection; }
    // Every view of the document is told of a change (hints of ObjectDocument.h).
    virtual void UpdateAllViews(int hint, const void* what) {
        (void)hint;
        (void)what;
    }
    virtual void ShowMessage(const std::string& text) { (void)text; }
    // Asks for a new map once the current event is done.
    virtual void PostNewMap() {}
    virtual void BeginWait() {}
    virtual void EndWait() {}
    // A string of the editor's resources; empty when it has none.
    virtual std::string String(unsigned id) {
        (void)id;
        return {};
    }
    // A settings folder changes: the folder of the last map file chosen.
    virtual void SetLastMapFolder(const std::string& folder) { (void)folder; }
    // A map file opened or saved under a new name joins the recent files.
    virtual void AddToRecentFiles(const std::string& path) { (void)path; }
};
