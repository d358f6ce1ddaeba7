// The campaign editor's document: one open campaign file (.wcm), the ordered
// list of its missions and the campaign's description. The editor copies
// whole map files into and out of the campaign; it reads from each map only
// the header fields and the description it shows about a mission.
//
// Every change to the set of maps is written into the open campaign file at
// once; the mission list (MAPS\maps.ini) and the description are written by
// Save. A campaign never saved lives in a temporary file until Save As gives
// it a name.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/Errors.h"
#include "compat/mfc/AfxObject.h"
#include "compat/mfc/AfxString.h"

#include <list>
#include <vector>

struct _CampaignFile;
struct tagMapHandle;

using mfc::CString;

// A mission: a map held in the campaign, with what the editor shows of it.
struct CMission {
    CString m_strPath; // MAPS\ + the map file's base name and extension
    BOOL m_bChecked = 0;
    CString m_strName;
    CString m_strAuthor;
    CString m_strDescription;
    WORD m_nSize = 0;
    BYTE m_nValue77 = 0;
    WORD m_nValue296 = 0;
    BYTE m_nValue80 = 0;
    BOOL m_bFlag78 = 0;
    BOOL m_bFlag79 = 0;
    CString m_strTerrainSet;
    // The mission is listed in the campaign but its map did not open: it is
    // kept (and saved again) under its key name, and shown as such.
    BOOL m_bUnreadable = 0;

    // Copies the shown header fields and the description section of an open
    // map. Returns the error of opening or reading the description (the
    // description is then left as it was); the header fields are copied in
    // any case.
    TError ReadFromMap(tagMapHandle* map);
};

// What the campaign needs of the window that shows it: the title text, which
// the modified mark is kept in.
class ICampaignTitle {
public:
    virtual ~ICampaignTitle() = default;
    virtual CString GetTitle() const = 0;
    virtual void SetTitle(const char* title) = 0;
};

// The title "app - [name.wcm]" with the modified mark: one '*' before the
// last character when marked, none at all when not.
CString MarkTitle(const CString& title, bool modified);

class CCampaign : public mfc::CObject {
    DECLARE_DYNCREATE(CCampaign)
public:
    CCampaign() = default;
    // Closes an open file as Close does, then frees the missions.
    ~CCampaign() override;
    CCampaign(const CCampaign&) = delete;
    CCampaign& operator=(const CCampaign&) = delete;

    virtual void Serialize() {}

    // The window whose title carries the name and modified mark (null: none).
    void SetTitleWindow(ICampaignTitle* title) { m_title = title; }
    // Sets the title "app - [name.wcm]" with the current modified mark.
    void SetTitle(const CString& appTitle, const CString& name);

    void SetModified(BOOL modified);
    BOOL IsModified() const { return m_bModified; }
    BOOL IsOpen() const { return m_pFile != nullptr; }
    BOOL IsTemporary() const { return m_bTemporary; }
    const CString& GetFileName() const { return m_strFileName; }
    const std::list<CMission*>& GetMissions() const { return m_missions; }
    const CString& GetDescription() const { return m_strDescription; }
    void SetDescription(const CString& text) { m_strDescription = text; }

    // A new campaign in a fresh temporary file in the system's temporary
    // folder (a name no other file has). False when it cannot be made: no
    // file is open then.
    BOOL CreateNew();
    // Copies the map file at `path` into the campaign and appends its
    // mission. With `replace`, a mission of the same file name (case
    // ignored) is replaced and its name given in `replacedName`; without it,
    // a map of a file name already in the campaign is refused. The map is
    // read whole before anything in the campaign changes, and a replaced
    // mission leaves the list only once the new copy is written: a refused
    // map or a failed copy leaves the campaign as it was. A file name that
    // the mission list could not keep as its key ('=', a leading ';', '#' or
    // '[', blanks at either end) is refused. Null on failure.
    CMission* AddMission(const char* path, BOOL replace, CString* replacedName = nullptr);
    // Deletes the mission's map from the campaign file and takes the record
    // out of the list (the caller frees it). False when the record is not in
    // the list or its map could not be deleted (nothing changes then).
    BOOL RemoveMission(CMission* mission);
    // True when a mission of the campaign has this path (case ignored).
    BOOL HasMission(const CString& path) const { return FindMission(path) != nullptr; }
    // Copies the mission's map out of the campaign to `path`: written beside
    // it and renamed over it once complete, so a failed copy leaves a file
    // already there as it was. False when it failed.
    BOOL ExportMission(const CMission& mission, const char* path);
    // Writes the campaign file's pending changes; false when none is open.
    BOOL Flush();
    // Writes the mission list and the description into the campaign file and
    // flushes it. False when any write fails: the modified mark stays then.
    BOOL Save();
    // Moves the campaign to `path` and saves it there. The file is copied
    // beside the target and renamed over it, and the old file (a temporary
    // one is deleted then) is let go only once the new one has opened; on
    // any failure the campaign stays open on its old file, unchanged. A path
    // naming the open file itself saves in place.
    BOOL SaveAs(const char* path);
    // Opens a campaign file and reads its missions and description. Listed
    // maps that do not open are kept as unreadable missions (their names in
    // GetUnreadable()); a missing mission list is an empty one. False (and
    // nothing opened) when the file is no campaign file.
    BOOL Open(const char* path);
    // Flushes and closes the open file (a temporary one is deleted) and
    // empties the campaign; the modified mark stays as it is.
    void Close();

    // The key names of the missions whose maps did not open at the last Open,
    // and the names refused as unsafe (they are not kept).
    const std::vector<CString>& GetUnreadable() const { return m_unreadable; }
    const std::vector<CString>& GetRefused() const { return m_refused; }

private:
    void FreeMissions();
    CMission* FindMission(const CString& path) const;
    // Reopens `m_strFileName` after a failed move; false when it does not.
    BOOL Reopen();

    CString m_strFileName;
    std::list<CMission*> m_missions;
    BOOL m_bTemporary = 0;
    CString m_strDescription;
    _CampaignFile* m_pFile = nullptr;
    BOOL m_bModified = 0;

    ICampaignTitle* m_title = nullptr;
    std::vector<CString> m_unreadable;
    std::vector<CString> m_refused;
};

// Splits a path at its last folder separator ('\\' or '/') and its last
// point: the folder (with its separator), the base name and the extension
// (with its point).
void SplitMapPath(const char* path, CString& folder, CString& base, CString& extension);
