// Event notifications for the local player (an object attacked, a building
// finished, a unit produced, a research discovered, an upgrade done): a line
// in the main view's notice line for five seconds, a marker on the minimap
// and a notification sound. The last ten notifications and the last ten chat
// lines are kept so that the player can step back through them with keys.
// Also the taunts: numbered chat phrases with a sound, from DATA\taunts.ini.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CHashIni;

enum TNotifyKind : std::uint16_t {
    kNotifyAttack = 1,
    kNotifyBuilt = 2,
    kNotifyProduced = 3,
    kNotifyDiscovered = 4,
    kNotifyUpgraded = 5,
};

constexpr int kNotifyLogSize = 10;
constexpr int kChatLogSize = 10;
constexpr std::uint16_t kNoBrowse = 0xFFFF;
constexpr std::uint32_t kNotifyShowMs = 5000;
constexpr std::uint32_t kAttackQuietMs = 15000;
constexpr int kNotifyMergeCells = 25;
constexpr std::size_t kNotifyTextSize = 128;

struct tagNotifyRecord {
    std::uint16_t kind = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint32_t time = 0;
    std::int16_t classId = 0;
    std::uint16_t handle = 0;
    std::uint8_t kingdom = 0;
};

struct tagChatLogRecord {
    std::int16_t x = -1;
    std::int16_t y = -1;
    char text[256] = {};
    std::uint8_t player = 0;
};

constexpr std::size_t kTauntNameSize = 8;
constexpr std::size_t kTauntSoundSize = 32;
constexpr std::size_t kTauntTextSize = 255;
// The game program's taunts (the data library keeps a table of names of its
// own under the name tagTauntDef).
struct tagGameTauntDef {
    char name[kTauntNameSize];   // "/" and the key
    char sound[kTauntSoundSize]; // file name under SOUND\Taunts
    char text[kTauntTextSize];
};

// The logs, newest first.
struct TNotifyLog {
    tagNotifyRecord records[kNotifyLogSize];
    std::uint16_t count = 0;
    std::uint16_t cursor = kNoBrowse;
};
struct TChatLog {
    tagChatLogRecord records[kChatLogSize];
    std::uint16_t count = 0;
    std::uint16_t cursor = kNoBrowse;
};
const TNotifyLog& GetNotifyLog();
const TChatLog& GetChatLog();

void ResetNotifications();
// Events of the local kingdom, from units and buildings; nothing unless a
// game runs. `subject`, when not 0, is the class the notice names instead of
// the object's (what a building has just researched).
void NotifyEvent(std::uint16_t kind, std::int16_t x, std::int16_t y, std::uint16_t handle,
                 std::uint16_t subject = 0);
// The text of a record (at most 127 characters).
std::string BuildNotifyText(const tagNotifyRecord& record);
void BrowseNotifications(int mode);
void BrowseChat(int mode);
// Logs a chat line shown in the view; the player index names the sender in
// the player setup table.
void AddChatLog(const char* message, std::uint8_t playerIndex);
void ResetChatLog();

// The taunt table.
extern tagGameTauntDef* g_pTauntDef;
extern std::uint16_t g_wTauntDefCount;
// Loads DATA\taunts.ini; returns 0.
std::uint32_t LoadTaunts();
// The same from an ini already read (its first section).
void LoadTauntsFrom(CHashIni& ini);
void FreeTaunts();
// The taunt named by `name` ("/" and digits), null when there is none.
const tagGameTauntDef* FindTaunt(const char* name);
