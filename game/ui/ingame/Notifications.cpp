/*
 * Turns game events and chat lines into short notices with sounds and keeps both in small logs
 * that the player can browse. An event enters through NotifyEvent, which merges it into a nearby
 * earlier record or pushes a new one, and Show then presents the front record. A notification's
 * text is not stored: BuildNotifyText makes it anew at each showing, so it follows the object's
 * present state, while chat lines are kept as finished text. Each log's cursor is an index and has
 * to move whenever the records shift. The taunt table stands apart, loaded and freed as one array.
 */
#include "game/ui/ingame/Notifications.h"

#include "engine/files/HashIni.h"
#include "engine/files/IniHelpers.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/VisualObject.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"
#include "game/ui/sound/SoundChannels.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/Strings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// An owned array of g_wTauntDefCount entries, null while the count is 0. Loading and freeing
// change the two together.
tagGameTauntDef* g_pTauntDef = nullptr;
std::uint16_t g_wTauntDefCount = 0;

namespace {

constexpr int kUnitReadyKind = 24;
constexpr int kBuildingReadyKind = 25;
constexpr int kTauntKind = 26;
// The definition flag of living things: they are killed, not destroyed.
constexpr WORD kDefLiving = 0x1;

TNotifyLog g_notify;
TChatLog g_chat;

// Null means that the kind has no sound; Show then stops after the text and the marker.
const char* SoundNameOf(std::uint16_t kind) {
    switch (kind) {
    case kNotifyAttack:
        return "attack";
    case kNotifyBuilt:
        return "bldgdone";
    case kNotifyProduced:
        return "unitdone";
    case kNotifyDiscovered:
        return "techdone";
    case kNotifyUpgraded:
        return "upgrdone";
    default:
        return nullptr;
    }
}

// Attacks have no key here, because BuildNotifyText chooses theirs from the state of the object.
const char* KeyOf(std::uint16_t kind) {
    switch (kind) {
    case kNotifyBuilt:
        return "built";
    case kNotifyProduced:
        return "produced";
    case kNotifyDiscovered:
        return "discovered";
    case kNotifyUpgraded:
        return "upgraded";
    default:
        return "";
    }
}

std::string NotifySoundPath(const char* name) {
    return std::string("sound\\notify\\") + name + ".wav";
}

// Inserts at the front (the oldest falls off a full log); the cursor moves
// back with its record.
template <class Log, class Record> void PushFront(Log& log, const Record& record, int capacity) {
    if (log.cursor != kNoBrowse)
        ++log.cursor;
    // Runs from the back so that no record is overwritten before it is copied. A full log of 10
    // starts at index 9 and loses its last record; a log of 3 starts at 3, the next free slot.
    for (int i = std::min<int>(log.count, capacity - 1); i > 0; --i)
        log.records[i] = log.records[i - 1];
    log.records[0] = record;
    if (log.count < capacity)
        ++log.count;
    // The browsed record itself fell off: in a full log of 10 a cursor at 9 has just become 10, so
    // it returns to the newest record.
    if (log.cursor != kNoBrowse && log.cursor >= log.count)
        log.cursor = 0;
}

// Moves record `at` to the front; the cursor follows it.
void MoveToFront(TNotifyLog& log, int at) {
    // Copied first, since the shift below overwrites slot `at`.
    const tagNotifyRecord record = log.records[at];
    for (int i = at; i > 0; --i)
        log.records[i] = log.records[i - 1];
    log.records[0] = record;
    // Only the records in front of `at` shift. With `at` = 3, a cursor on 3 becomes 0, one on 1
    // becomes 2 and one on 5 stays.
    if (log.cursor == at)
        log.cursor = 0;
    else if (log.cursor != kNoBrowse && log.cursor < at)
        ++log.cursor;
}

TShortPoint Centre() {
    return GetViewServices().GetCenterCell();
}

// The text and the marker come before the sound, so a notice still appears when there is no sound
// system.
void Show(const tagNotifyRecord& record) {
    CViewServices& view = GetViewServices();
    view.SetNoticeText(BuildNotifyText(record).c_str(), static_cast<std::int32_t>(kNotifyShowMs));
    GetInterfaceServices().AddMinimapMarker(static_cast<std::int16_t>(record.x),
                                            static_cast<std::int16_t>(record.y),
                                            GetGameSettings().localKingdom);
    CSoundSystem* sound = GetSoundSystem();
    const char* name = SoundNameOf(record.kind);
    if (!sound || !name)
        return;
    const TShortPoint centre = Centre();
    const std::string path = NotifySoundPath(name);
    if (record.kind == kNotifyAttack || record.kind == kNotifyProduced)
        sound->PlayUnitSound(path.c_str(), centre.x, centre.y, record.x, record.y, kUnitReadyKind,
                             record.handle);
    else
        sound->PlayBuildingSound(path.c_str(), centre.x, centre.y, record.x, record.y, kBuildingReadyKind,
                                 record.handle);
}

// Takes the view to a record's cell and shows its text; selects its object.
void ShowBrowsed(const tagNotifyRecord& record) {
    CViewServices& view = GetViewServices();
    // The view scrolls in units of 1/32 cell: cell 10 gives position 320.
    view.ScrollTo(record.x * 32, record.y * 32);
    view.SetNoticeText(BuildNotifyText(record).c_str(), static_cast<std::int32_t>(kNotifyShowMs));
    // An old record may outlive its object. The view then still moves and shows the text, but the
    // present selection is left alone.
    if (CWVisualObject* object = GetObjectByHandle(record.handle)) {
        view.ClearSelection();
        view.SelectObject(*object);
    }
}

// Copies at most size - 1 characters and always ends the string: size 8 and length 10 copy 7.
// `size` must be at least 1, because size - 1 is unsigned.
void CopyCut(char* out, std::size_t size, const char* text, std::size_t length) {
    const std::size_t n = std::min(length, size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

} // namespace

const TNotifyLog& GetNotifyLog() {
    return g_notify;
}

const TChatLog& GetChatLog() {
    return g_chat;
}

void ResetNotifications() {
    g_notify = TNotifyLog{};
}

void ResetChatLog() {
    g_chat = TChatLog{};
}

// Kinds outside attack to upgrade are dropped. Built, discovered and upgraded events each get a
// record of their own; attacks and productions are first compared with the log, so that a battle
// or a busy building does not fill its ten places.
void NotifyEvent(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint16_t handle,
                 std::uint16_t subject) {
    if (!GetGameSettings().gameRunning || kind < kNotifyAttack || kind > kNotifyUpgraded)
        return;
    tagNotifyRecord record;
    record.kind = kind;
    record.x = static_cast<std::uint16_t>(x);
    record.y = static_cast<std::uint16_t>(y);
    record.handle = handle;
    record.time = GetGameTime();
    // When the handle finds no object, the class and the kingdom stay 0, unless `subject` supplies
    // the class below.
    if (CWVisualObject* object = GetObjectByHandle(handle)) {
        record.classId = static_cast<std::int16_t>(kind == kNotifyDiscovered && object->definition
                                                       ? object->definition->classId
                                                       : object->GetClassId());
        record.kingdom = object->kingdom;
    }
    if (subject)
        record.classId = static_cast<std::int16_t>(subject);
    if (kind == kNotifyAttack || kind == kNotifyProduced) {
        for (int i = 0; i < g_notify.count; ++i) {
            tagNotifyRecord& old = g_notify.records[i];
            if (old.kind != kind)
                continue;
            // Productions merge only for the same class and kingdom. Attacks merge by place alone,
            // whatever was hit.
            if (kind == kNotifyProduced && (old.classId != record.classId || old.kingdom != record.kingdom))
                continue;
            // The distance is the larger of the two axes: 24 cells across and 10 down merge, 25
            // across do not. The casts to int keep the difference signed before abs.
            const int dx = std::abs(int(old.x) - int(record.x));
            const int dy = std::abs(int(old.y) - int(record.y));
            if (std::max(dx, dy) >= kNotifyMergeCells)
                continue;
            // The old time is read before the record is replaced. As each quiet attack also renews
            // the time, the quiet period counts from the latest hit: attacks at 0, 10 and 20
            // seconds announce only the first, and it takes a gap of at least 15 seconds to be
            // heard again.
            const std::uint32_t previous = old.time;
            old = record;
            if (kind == kNotifyAttack && record.time - previous < kAttackQuietMs)
                return;
            // Only an announced merge moves to the front; a quiet one is updated in its place. The
            // log is therefore in order of announcement, which can differ from the order of the
            // time fields.
            MoveToFront(g_notify, i);
            Show(g_notify.records[0]);
            return;
        }
    }
    PushFront(g_notify, record, kNotifyLogSize);
    Show(g_notify.records[0]);
}

std::string BuildNotifyText(const tagNotifyRecord& record) {
    CWVisualObject* object = GetObjectByHandle(record.handle);
    char name[kNotifyTextSize] = {};
    // The definition is found by class, not through the object, so a name is still available after
    // the object has gone. With neither, the name stays empty.
    const TObjectDef* def = FindObjectDef(static_cast<WORD>(record.classId));
    // The object's own name, unless the record names something else: a
    // research is named by its own definition, not by the building that
    // made it.
    if (object && record.kind != kNotifyDiscovered && record.classId == std::int16_t(object->GetClassId())) {
        std::snprintf(name, sizeof name, "%s", object->GetDisplayName());
    } else if (def) {
        const std::uint8_t local = GetGameSettings().localKingdom;
        // The kingdom's race counts from 1 and GetRaceDef from 0, so race 2 asks for index 1. Race
        // 0 or a race without a display name falls back to the definition's own name.
        const TKingdom* kingdom = GetKingdom(local);
        const int race = kingdom ? int(kingdom->race) : 0;
        const tagRaceDef* raceDef = race >= 1 ? GetRaceDef(def, race - 1) : nullptr;
        const char* text = raceDef && raceDef->displayName[0] ? raceDef->displayName : def->displayName;
        CopyCut(name, sizeof name, text, strnlen(text, sizeof def->displayName));
    }
    char text[kNotifyTextSize] = {};
    if (record.kind == kNotifyAttack) {
        const char* key;
        // Judged when the text is built, not when the attack happened. A record first shown as
        // under attack can read as destroyed or captured when the player browses back to it.
        if (!object || (object->GetFlags() & kObjDying) || object->health == 0)
            key = def && (def->flags & kDefLiving) ? "killed" : "destroyed";
        else if (object->kingdom == GetGameSettings().localKingdom)
            key = "under_attack";
        else
            key = "captured";
        const std::string line = std::string(name) + " " + GetString("notify", key, 0);
        CopyCut(text, sizeof text, line.c_str(), line.size());
    } else {
        // The string itself is the format, with the name as its one argument:
        // only a lone "%s" is honoured, so that a table line cannot read past
        // the one argument.
        const std::string format = GetString("notify", KeyOf(record.kind), 0);
        // Only the first "%s" is replaced. With the name "Farm", "%s is finished" becomes "Farm is
        // finished"; a line without "%s" is shown as it stands.
        const std::size_t at = format.find("%s");
        std::string line =
            at == std::string::npos ? format : format.substr(0, at) + name + format.substr(at + 2);
        CopyCut(text, sizeof text, line.c_str(), line.size());
    }
    return text;
}

// Mode 0 goes to the newest record, 1 to the next older and 2 to the next newer, both wrapping
// round. Mode 3 goes to the newest attack, 4 to the next older attack and 5 to the next newer.
// Other modes do nothing once a cursor is set.
void BrowseNotifications(int mode) {
    TNotifyLog& log = g_notify;
    if (log.count == 0)
        return;
    // kNoBrowse is no usable index, so the first browse starts at the newest record whatever mode
    // was asked for.
    if (log.cursor == kNoBrowse || log.cursor >= log.count)
        mode = 0;
    const int n = log.count;
    int cursor = log.cursor;
    switch (mode) {
    case 0:
        cursor = 0;
        break;
    case 1:
        cursor = (cursor + 1) % n;
        break;
    case 2:
        // Adding n before the subtraction keeps the value from going negative: from 0 with 4
        // records it gives 3 % 4 = 3, the oldest.
        cursor = (cursor + n - 1) % n;
        break;
    case 3: {
        cursor = -1;
        for (int i = 0; i < n && cursor < 0; ++i)
            if (log.records[i].kind == kNotifyAttack)
                cursor = i;
        if (cursor < 0)
            return;
        break;
    }
    case 4:
    case 5: {
        // A step of n - 1 is one step back modulo n: with 5 records, 1 goes to (1 + 4) % 5 = 0.
        // The search ends at the latest when it is back at the cursor.
        const int step = mode == 4 ? 1 : n - 1;
        int i = (cursor + step) % n;
        while (i != cursor && log.records[i].kind != kNotifyAttack)
            i = (i + step) % n;
        // No other attack was found, so the view and the cursor stay as they are. A log of one
        // record ends here too.
        if (i == cursor)
            return;
        cursor = i;
        break;
    }
    default:
        return;
    }
    log.cursor = static_cast<std::uint16_t>(cursor);
    ShowBrowsed(log.records[cursor]);
}

// Modes 0, 1 and 2 work as for notifications; any other mode shows the current line again.
void BrowseChat(int mode) {
    TChatLog& log = g_chat;
    if (log.count == 0)
        return;
    const int n = log.count;
    int cursor = log.cursor;
    if (mode == 0 || log.cursor == kNoBrowse || log.cursor >= log.count)
        cursor = 0;
    else if (mode == 1)
        cursor = (cursor + 1) % n;
    else if (mode == 2)
        cursor = (cursor + n - 1) % n;
    log.cursor = static_cast<std::uint16_t>(cursor);
    const tagChatLogRecord& record = log.records[cursor];
    CViewServices& view = GetViewServices();
    view.SetNoticeText(record.text, static_cast<std::int32_t>(kNotifyShowMs));
    // The coordinates stay -1 for a line without a location header, and the view then does not
    // move.
    if (record.x >= 0 && record.y >= 0)
        view.ScrollTo(record.x * 32, record.y * 32);
}

// A message may begin with a five-byte location header: a byte of value 1, then x and y as two
// low-byte-first words. After it may come a "/" with digits, which is cut from the logged text.
// Null and empty messages are ignored.
void AddChatLog(const char* message, std::uint8_t playerIndex) {
    if (!message || !*message)
        return;
    tagChatLogRecord record;
    const char* text = message;
    // Looks at no more than five bytes. A zero byte inside the header counts as its end, so such a
    // message is dropped.
    const std::size_t length = strnlen(message, 5);
    if (static_cast<unsigned char>(message[0]) == 1) {
        if (length < 5)
            return; // a location header cut short
        const auto word = [&](int at) {
            return static_cast<std::uint16_t>(static_cast<unsigned char>(message[at]) |
                                              (static_cast<unsigned char>(message[at + 1]) << 8));
        };
        // The cell is held in bits 1 to 14 of the word; the lowest and the highest bit are
        // discarded. A word of 201 gives 100, and the result cannot be negative, which keeps it
        // apart from the -1 for no location.
        record.x = static_cast<std::int16_t>((word(1) >> 1) & 0x3FFF);
        record.y = static_cast<std::int16_t>((word(3) >> 1) & 0x3FFF);
        text = message + 5;
    }
    // "/12hello" is logged as "hello". The slash goes even when no digit follows.
    if (*text == '/') {
        ++text;
        while (*text >= '0' && *text <= '9')
            ++text;
    }
    const TPlayerSetupTable& players = GetPlayerSetupTable();
    const char* name = playerIndex < kPlayerSetupCount ? players.players[playerIndex].name : "";
    std::snprintf(record.text, sizeof record.text, "%.*s: %s", int(kPlayerNameSize - 1), name, text);
    record.player = playerIndex;
    PushFront(g_chat, record, kChatLogSize);

    // The source and the listening point are both the view centre, so the sound does not depend on
    // the place named in the message.
    if (CSoundSystem* sound = GetSoundSystem()) {
        const TShortPoint centre = Centre();
        const std::string path = NotifySoundPath(record.x >= 0 ? "chat location" : "chat");
        sound->PlayObjectSound(path.c_str(), centre.x, centre.y, centre.x, centre.y, kTauntKind, nullptr,
                               kSoundObjectNoOwner, false);
    }
}

// ---- Taunts ----

void FreeTaunts() {
    // Pointers handed out by FindTaunt end here. Loading calls this first, so they do not survive
    // a reload either.
    delete[] g_pTauntDef;
    g_pTauntDef = nullptr;
    g_wTauntDefCount = 0;
}

void LoadTauntsFrom(CHashIni& ini) {
    FreeTaunts();
    const tagSection* section = ini.GetFirstSection();
    if (!section)
        return;
    std::vector<const tagKey*> keys;
    // The limit keeps the count within 16 bits, for the table's counter and for the index in
    // FindTaunt.
    for (const tagKey* key = ini.GetFirstKey(section); key && keys.size() < 0xFFFF; key = ini.GetNextKey(key))
        keys.push_back(key);
    if (keys.empty())
        return;
    // The trailing () zeroes the entries, so a sound or text that the value does not give remains
    // an empty string.
    g_pTauntDef = new tagGameTauntDef[keys.size()]();
    g_wTauntDefCount = static_cast<std::uint16_t>(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        tagGameTauntDef& def = g_pTauntDef[i];
        const char* keyName = ini.GetKeyName(keys[i]);
        // The name field holds the slash and six characters; a longer key is cut, and FindTaunt
        // compares with the cut form.
        std::snprintf(def.name, sizeof def.name, "/%s", keyName ? keyName : "");
        const char* raw = ini.GetKeyValue(keys[i]);
        char value[512] = {};
        std::snprintf(value, sizeof value, "%s", raw ? raw : "");
        // The first slash divides sound from text: "a.wav/Hello" gives both. Without a slash, a
        // value containing ".wav" is a sound alone and anything else a text alone.
        if (char* slash = std::strchr(value, '/')) {
            CopyCut(def.sound, sizeof def.sound, value, std::size_t(slash - value));
            CopyCut(def.text, sizeof def.text, slash + 1, std::strlen(slash + 1));
        } else if (std::strstr(value, ".wav")) {
            CopyCut(def.sound, sizeof def.sound, value, std::strlen(value));
        } else {
            CopyCut(def.text, sizeof def.text, value, std::strlen(value));
        }
    }
}

std::uint32_t LoadTaunts() {
    TError error = nullptr;
    CHashIni* ini = OpenIniFile("DATA\\taunts.ini", &error);
    if (!ini) {
        // A file that cannot be opened leaves an empty table, not the one loaded before.
        FreeTaunts();
        return 0;
    }
    LoadTauntsFrom(*ini);
    delete ini;
    return 0;
}

// The match is exact and includes the leading slash; of two equal names the earlier entry wins.
// The result points into the table.
const tagGameTauntDef* FindTaunt(const char* name) {
    if (!name)
        return nullptr;
    for (std::uint16_t i = 0; i < g_wTauntDefCount; ++i)
        if (std::strncmp(g_pTauntDef[i].name, name, sizeof g_pTauntDef[i].name) == 0 &&
            std::strlen(name) < sizeof g_pTauntDef[i].name)
            return &g_pTauntDef[i];
    return nullptr;
}
