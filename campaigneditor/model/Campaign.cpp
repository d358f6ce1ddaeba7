/*
 * Keeps an open campaign file and the mission records that describe the maps in it. Open builds
 * the records from the mission list and the map headers. AddMission and RemoveMission change the
 * stored maps at once, while check marks and the description stay in memory until Save writes
 * them. The campaign owns the records in m_missions, and RemoveMission hands its record over to
 * the caller. Files written outside the campaign are built under a temporary name and then renamed
 * over the target, so a failed copy leaves the target as it was.
 */
#include "campaigneditor/model/Campaign.h"

#include "engine/files/HashIni.h"
#include "gamedata/ExportedFiles.h"
#include "gamedata/mapfile/CampaignFile.h"
#include "gamedata/mapfile/MapFile.h"
#include "mapeditor/app/FileConstants.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

IMPLEMENT_DYNCREATE(CCampaign, mfc::CObject)

namespace {

// ZykvOpenIni's open flags: read, others may read.
constexpr DWORD kIniReadFlags = 65;
// Bounds on what is read whole into memory from outside.
constexpr DWORD kMaxDescriptionBytes = 1u << 20;
constexpr DWORD kMaxMapFileBytes = 256u << 20;
// Save writes and Open reads this section, so both must use the same name.
constexpr const char kMapsSection[] = "maps";

// While it lives, the built-in roots see only the open campaign file.
class CFirstLevelFiles {
public:
    CFirstLevelFiles() { QuorEnableFirstLevelFileOperations(1); }
    // Passes 0 whatever the setting was before, so an instance inside the lifetime of another
    // could end the outer one's restriction early.
    ~CFirstLevelFiles() { QuorEnableFirstLevelFileOperations(0); }
    CFirstLevelFiles(const CFirstLevelFiles&) = delete;
    CFirstLevelFiles& operator=(const CFirstLevelFiles&) = delete;
};

CString FixedText(const char* field, std::size_t size) {
    // A full field has no terminating zero, so the length is bounded by the field. In a 4-byte
    // field, "ab" followed by a zero gives 2 characters and "abcd" gives 4.
    return CString(std::string(field, strnlen(field, size)));
}

// A whole file through the library's file calls; false when it cannot be
// read or is larger than `limit`.
bool ReadWhole(const char* path, DWORD limit, std::string& bytes) {
    const DWORD size = ZykvGetFileSize(path);
    // 0xFFFFFFFF is the size call's sign of failure. An empty file is a success with empty bytes,
    // and a read that delivers fewer bytes than announced is a failure.
    if (size == 0xFFFFFFFFu || size > limit)
        return false;
    bytes.assign(size, '\0');
    DWORD read = 0;
    if (size == 0)
        return true;
    return ZykvReadFromFile(path, bytes.data(), size, read) == nullptr && read == size;
}

// A mission list key names a map inside the campaign's MAPS folder: no folder
// parts, no drive, nothing that climbs out of the folder.
bool IsSafeMapKey(const char* key) {
    // Two points in a row are refused anywhere in the key, so "a..b" fails while "v1.2" passes.
    if (key == nullptr || *key == '\0' || std::strcmp(key, ".") == 0 || std::strstr(key, "..") != nullptr)
        return false;
    for (const char* c = key; *c; ++c)
        if (*c == '\\' || *c == '/' || *c == ':')
            return false;
    return true;
}

// A map's base name is its key in the mission list: it must read back as the
// same key, so nothing the ini reader takes apart or trims is allowed.
bool IsStorableMapName(const CString& base) {
    const std::string& name = base.Str();
    // IsSafeMapKey has to stay first: it refuses an empty name, for which front() and back() would
    // be undefined.
    if (!IsSafeMapKey(name.c_str()) || name.front() == ';' || name.front() == '#' || name.front() == '[' ||
        name.front() == ' ' || name.back() == ' ' || name.front() == '\t' || name.back() == '\t')
        return false;
    return name.find_first_of("=\r\n") == std::string::npos;
}

// Outside Windows, std::filesystem does not take a backslash for a separator, so paths are
// converted before they reach it. Null becomes an empty path.
std::string HostPath(const char* path) {
    std::string host = path != nullptr ? path : "";
    std::replace(host.begin(), host.end(), '\\', '/');
    return host;
}

// The cast keeps 32 bits, so the value wraps after about 49.7 days. It serves only as a starting
// number for file names, whose users check for names already taken.
DWORD Milliseconds() {
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
}

// A name beside `path` that no file has yet, for a copy that is renamed over
// `path` once complete.
CString StagedName(const char* path) {
    std::error_code ec;
    CString staged;
    DWORD number = Milliseconds();
    // For "out.wmp" and the number 81234 this tries "out.wmp.81234.tmp", then "out.wmp.81235.tmp".
    // Staying in the target's folder keeps the later rename within one file system. The name is
    // only found free here, not reserved.
    do
        staged.Format("%s.%u.tmp", path, number++);
    while (std::filesystem::exists(HostPath(staged), ec));
    return staged;
}

// The same file, whatever alias names it: equal canonical paths, or the same
// file on disk once both exist.
bool SameFile(const char* a, const char* b) {
    std::error_code ec;
    const std::filesystem::path pa(HostPath(a)), pb(HostPath(b));
    if (std::filesystem::exists(pa, ec) && std::filesystem::exists(pb, ec) &&
        std::filesystem::equivalent(pa, pb, ec))
        return true;
    // Reached when one of the files does not exist yet, as with a new save target:
    // weakly_canonical resolves the part that exists and tidies the rest. If that fails too, the
    // plain strings decide.
    const auto ca = std::filesystem::weakly_canonical(pa, ec);
    if (ec)
        return std::strcmp(a, b) == 0;
    const auto cb = std::filesystem::weakly_canonical(pb, ec);
    if (ec)
        return std::strcmp(a, b) == 0;
    return ca == cb;
}

} // namespace

// Cuts after the last separator and at the last point of the name, so the three parts joined give
// the path again. "C:\maps\v1.2.wmp" gives "C:\maps\", "v1.2" and ".wmp". A point in a folder name
// does not count, and a name without a point has an empty extension.
void SplitMapPath(const char* path, CString& folder, CString& base, CString& extension) {
    const std::string p = path != nullptr ? path : "";
    const std::size_t slash = p.find_last_of("\\/");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = p.substr(nameStart);
    const std::size_t point = name.rfind('.');
    folder = CString(p.substr(0, nameStart));
    base = CString(point == std::string::npos ? name : name.substr(0, point));
    extension = CString(point == std::string::npos ? std::string() : name.substr(point));
}

// The star goes before the last character, which is the closing bracket in titles built by
// SetTitle: "[a]" becomes "[a*]". Unmarking removes every star in the title, including one that
// belongs to a name.
CString MarkTitle(const CString& title, bool modified) {
    std::string text = title.Str();
    if (modified) {
        if (!text.empty())
            text.insert(text.size() - 1, 1, '*');
        return CString(text);
    }
    text.erase(std::remove(text.begin(), text.end(), '*'), text.end());
    return CString(text);
}

// ---- Missions ----

TError CMission::ReadFromMap(tagMapHandle* map) {
    if (map == nullptr)
        return ERR_BADPARAMS;
    // The header fields are taken before the description is opened, so a failure there still
    // leaves a usable record without a description. The callers in this file rely on that and
    // ignore the result.
    m_strName = FixedText(map->title, sizeof map->title);
    m_strAuthor = FixedText(map->author, sizeof map->author);
    m_nSize = static_cast<WORD>(map->mapSize);
    m_nValue77 = map->playerCount;
    m_nValue80 = map->mapOption;
    m_nValue296 = static_cast<WORD>(map->limit);
    m_bFlag78 = map->flag78 != 0;
    m_bFlag79 = map->flag79 != 0;
    m_strTerrainSet = FixedText(map->terrainSet, sizeof map->terrainSet);
    if (TError err = OpenTmpFile(map, "description", 0))
        return err;
    // The header's stated length is trusted no further than the section.
    const DWORD length = std::min({map->descriptionSize, GetTmpFileSize(), kMaxDescriptionBytes});
    std::string text(length, '\0');
    TError err = length > 0 ? ReadTmpFile(map, text.data(), length) : nullptr;
    if (err == nullptr)
        m_strDescription = CString(std::string(text.c_str()));
    // Closes the section after a failed read as well. The read error is reported in preference to
    // one from closing.
    TError closed = CloseTmpFile(map);
    return err != nullptr ? err : closed;
}

// ---- The campaign ----

CCampaign::~CCampaign() {
    // Close returns at once when no file is open, so the records need their own release. After a
    // full Close the list is already empty and the second call does nothing.
    Close();
    FreeMissions();
}

void CCampaign::FreeMissions() {
    for (CMission* mission : m_missions)
        delete mission;
    m_missions.clear();
}

CMission* CCampaign::FindMission(const CString& path) const {
    // Case is ignored, so "Foo.wmp" and "foo.wmp" count as the same mission when AddMission looks
    // for one to replace.
    for (CMission* mission : m_missions)
        if (mission->m_strPath.CompareNoCase(path) == 0)
            return mission;
    return nullptr;
}

void CCampaign::SetModified(BOOL modified) {
    modified = modified ? 1 : 0;
    // MarkTitle would insert a second star if called again for a modified campaign, so the title
    // is touched only when the state changes.
    if (modified == m_bModified)
        return;
    m_bModified = modified;
    if (m_title != nullptr)
        m_title->SetTitle(MarkTitle(m_title->GetTitle(), modified != 0));
}

void CCampaign::SetTitle(const CString& appTitle, const CString& name) {
    if (m_title == nullptr)
        return;
    CString title;
    title.Format("%s - [%s%s]", appTitle.GetString(), name.GetString(), kCampaignExtension);
    m_title->SetTitle(MarkTitle(title, m_bModified != 0));
}

BOOL CCampaign::CreateNew() {
    if (m_pFile != nullptr)
        Close();
    std::error_code ec;
    std::string folder = std::filesystem::temp_directory_path(ec).string();
    if (ec || folder.empty())
        return FALSE;
    if (folder.back() != '/')
        folder += '/';
    // The milliseconds since start-up name the file; a name already taken (another editor's
    // campaign) is never reused.
    DWORD tick = Milliseconds();
    CString name;
    for (int attempt = 0; attempt < 1000; ++attempt, ++tick) {
        name.Format("%s%u%s", folder.c_str(), tick, kCampaignExtension);
        if (!std::filesystem::exists(name.GetString(), ec))
            break;
    }
    m_strFileName = name;
    // Tells the two ways out of the loop apart: a free name was found, or 1000 names in a row were
    // taken.
    if (std::filesystem::exists(name.GetString(), ec))
        return FALSE;
    m_pFile = CreateCampaignFile(m_strFileName);
    if (m_pFile == nullptr)
        return FALSE;
    m_bModified = 0;
    // While this is set, Close deletes the file and SaveAs removes it after moving to the new
    // name.
    m_bTemporary = 1;
    m_unreadable.clear();
    m_refused.clear();
    return TRUE;
}

CMission* CCampaign::AddMission(const char* path, BOOL replace, CString* replacedName) {
    if (m_pFile == nullptr || path == nullptr)
        return nullptr;
    tagMapHandle* map = OpenMapFile(path);
    if (map == nullptr)
        return nullptr;
    CString folder, base, extension;
    SplitMapPath(path, folder, base, extension);
    auto* mission = new CMission;
    mission->ReadFromMap(map);
    CloseMapFile(map);
    mission->m_strPath = CString(kMapsFolder) + base + extension;

    // The map is read whole first: nothing in the campaign changes for a map
    // that cannot be read.
    std::string bytes;
    if (!IsStorableMapName(base) || !ReadWhole(path, kMaxMapFileBytes, bytes)) {
        delete mission;
        return nullptr;
    }
    // Starts only now because the map at `path` had to be opened and read without the restriction.
    // From here on, lookups concern the campaign's own maps.
    CFirstLevelFiles firstLevel;
    CMission* old = FindMission(mission->m_strPath);
    const bool inCampaign = ZykvGetFileSize(mission->m_strPath) != 0xFFFFFFFFu;
    // A stored map without a record, or a record without a stored map, needs consent to replace
    // just as a complete mission does.
    if ((old != nullptr || inCampaign) && !replace) {
        delete mission;
        return nullptr;
    }
    // The member being replaced is kept in memory until the new copy is in.
    std::string previous;
    const bool hadPrevious = inCampaign && ReadWhole(mission->m_strPath, kMaxMapFileBytes, previous);
    if (ZykvWriteToFile(mission->m_strPath, bytes.data(), DWORD(bytes.size())) != nullptr) {
        // After a failed write, a previous map held in memory is written back, and a map that is
        // new to the campaign has its partial copy deleted.
        if (hadPrevious)
            ZykvWriteToFile(mission->m_strPath, previous.data(), DWORD(previous.size()));
        else if (!inCampaign)
            QuorDeleteFile(mission->m_strPath);
        delete mission;
        return nullptr;
    }
    if (old != nullptr) {
        // The name must be copied before the old record is freed. Pointers to that record held
        // elsewhere are invalid from then on, which is why the missions page drops the entry.
        if (replacedName != nullptr)
            *replacedName = old->m_strName;
        m_missions.remove(old);
        delete old;
    }
    m_missions.push_back(mission);
    SetModified(TRUE);
    return mission;
}

BOOL CCampaign::RemoveMission(CMission* mission) {
    // The search compares addresses only, so a pointer that is not in the list is refused without
    // being followed.
    if (m_pFile == nullptr || std::find(m_missions.begin(), m_missions.end(), mission) == m_missions.end())
        return FALSE;
    {
        CFirstLevelFiles firstLevel;
        // A map that is gone already (an unreadable mission) is no obstacle;
        // one that stays after the delete keeps its mission.
        if (QuorDeleteFile(mission->m_strPath) != nullptr &&
            ZykvGetFileSize(mission->m_strPath) != 0xFFFFFFFFu)
            return FALSE;
    }
    FlushCmpFile(m_pFile);
    m_missions.remove(mission);
    SetModified(TRUE);
    return TRUE;
}

BOOL CCampaign::ExportMission(const CMission& mission, const char* path) {
    if (m_pFile == nullptr || path == nullptr || *path == '\0')
        return FALSE;
    FlushCmpFile(m_pFile);
    const CString staged = StagedName(path);
    std::error_code ec;
    CFirstLevelFiles firstLevel;
    // A failed copy skips the rename. The comma expression runs the rename and then tests ec, so
    // either failure leads to removing the staged file.
    if (QuorCopyFile(staged, mission.m_strPath) != nullptr ||
        (std::filesystem::rename(HostPath(staged), HostPath(path), ec), ec)) {
        std::filesystem::remove(HostPath(staged), ec);
        return FALSE;
    }
    return TRUE;
}

BOOL CCampaign::Flush() {
    return m_pFile != nullptr && FlushCmpFile(m_pFile) == 1;
}

BOOL CCampaign::Save() {
    if (m_pFile == nullptr)
        return FALSE;
    CHashIni* ini = ZykvCreateIni();
    if (ini == nullptr)
        return FALSE;
    bool ok = true;
    // Unreadable missions are written back too, since the key comes from the stored path. Keys
    // that Open refused have no record and so do not return to the list.
    for (const CMission* mission : m_missions) {
        CString folder, base, extension;
        SplitMapPath(mission->m_strPath, folder, base, extension);
        // After the first failure no more is written, but the ini is still closed and the campaign
        // file still flushed below. The modified mark then stays.
        ok = ok &&
             ini->Add(kMapsSection, base, mission->m_bChecked ? "yes" : "no", nullptr, nullptr) == nullptr;
    }
    ok = ok && ini->Save(kCampaignMapsFile) == nullptr;
    ZykvCloseIni(ini);
    // The length includes the terminating zero, so "abc" is stored as 4 bytes; Open cuts the text
    // at the first zero.
    ok = ok && ZykvWriteToFile(kCampaignDescriptionFile, m_strDescription.GetString(),
                               DWORD(m_strDescription.GetLength() + 1)) == nullptr;
    ok = FlushCmpFile(m_pFile) == 1 && ok;
    if (!ok)
        return FALSE;
    SetModified(FALSE);
    return TRUE;
}

BOOL CCampaign::Reopen() {
    // Used by SaveAs to return to the old file, whose name is still in m_strFileName. If this
    // fails, m_pFile is null and methods that need an open campaign refuse to work.
    m_pFile = OpenCampaignFile(m_strFileName);
    return m_pFile != nullptr;
}

BOOL CCampaign::SaveAs(const char* path) {
    if (m_pFile == nullptr || path == nullptr || *path == '\0')
        return FALSE;
    CString folder, base, extension;
    SplitMapPath(path, folder, base, extension);
    if (SameFile(path, m_strFileName)) {
        // Saving onto the open file itself: a temporary campaign keeps its
        // file under the name it now has.
        m_bTemporary = 0;
        return Save();
    }
    // Pending changes are flushed and the file closed before copying, so that the copy is taken
    // from a finished file.
    FlushCmpFile(m_pFile);
    if (CloseCampaignFile(m_pFile) != 0)
        return FALSE;
    // The copy goes beside the target and replaces it only when complete.
    const CString staged = StagedName(path);
    std::error_code ec;
    const bool copied = QuorCopyFile(staged, m_strFileName) == nullptr;
    if (!copied || (std::filesystem::rename(HostPath(staged), HostPath(path), ec), ec)) {
        std::filesystem::remove(HostPath(staged), ec);
        Reopen();
        return FALSE;
    }
    // The new file is opened before the temporary one is deleted, so that a failure here can still
    // go back to the old campaign.
    _CampaignFile* moved = OpenCampaignFile(path);
    if (moved == nullptr) {
        Reopen();
        return FALSE;
    }
    if (m_bTemporary) {
        QuorDeleteFile(m_strFileName);
        m_bTemporary = 0;
    }
    m_pFile = moved;
    m_strFileName = path;
    // The copy holds the maps, but marks and description changed since the last save exist only in
    // memory, so they are written now.
    return Save();
}

BOOL CCampaign::Open(const char* path) {
    if (path == nullptr)
        return FALSE;
    // Opened before the current campaign is closed, so a path that cannot be opened leaves the
    // current one untouched.
    _CampaignFile* file = OpenCampaignFile(path);
    if (file == nullptr)
        return FALSE;
    if (m_pFile != nullptr)
        Close();
    m_pFile = file;
    FreeMissions();
    m_unreadable.clear();
    m_refused.clear();
    CFirstLevelFiles firstLevel;
    // A campaign without a mission list has no missions.
    if (CHashIni* ini = ZykvOpenIni(kCampaignMapsFile, kIniReadFlags)) {
        for (tagKey* key = ini->GetFirstKey(kMapsSection); key != nullptr; key = ini->GetNextKey(key)) {
            const char* name = ini->GetKeyName(key);
            const char* value = ini->GetKeyValue(key);
            if (!IsSafeMapKey(name)) {
                m_refused.emplace_back(name != nullptr ? name : "");
                continue;
            }
            auto* mission = new CMission;
            mission->m_strPath.Format("%s%s%s", kMapsFolder, name, kMapExtension);
            if (tagMapHandle* map = OpenMapFile(mission->m_strPath)) {
                mission->ReadFromMap(map);
                CloseMapFile(map);
            } else {
                // The mission stays in the list under its key, as there is no title to read, and
                // the user can still see and remove it.
                mission->m_bUnreadable = 1;
                mission->m_strName = name;
                m_unreadable.emplace_back(name);
            }
            // Only the exact text "yes", as Save writes it, sets the mark; "Yes", "no" or a
            // missing value leaves it clear.
            mission->m_bChecked = value != nullptr && std::strcmp(value, "yes") == 0;
            m_missions.push_back(mission);
        }
        ZykvCloseIni(ini);
    }
    std::string description;
    if (ReadWhole(kCampaignDescriptionFile, kMaxDescriptionBytes, description))
        m_strDescription = CString(std::string(description.c_str()));
    m_strFileName = path;
    SetModified(FALSE);
    return TRUE;
}

void CCampaign::Close() {
    if (m_pFile == nullptr)
        return;
    // Flushing does not write the mission list or the description, so marks and text changed since
    // the last Save are lost here. Callers that want them must save first.
    FlushCmpFile(m_pFile);
    CloseCampaignFile(m_pFile);
    // Deleted only after the file is closed, and before its name is emptied.
    if (m_bTemporary)
        QuorDeleteFile(m_strFileName);
    m_strFileName.Empty();
    m_strDescription.Empty();
    FreeMissions();
    m_bTemporary = 0;
}
