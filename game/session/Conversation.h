// The conversations of a map script: named trees of phrases spoken by objects
// on the map. A conversation is read from a record of the map's "conv"
// section into the script registry's conversation table, started by the
// script's conversation action and shown as speech balloons (TSayBalloon,
// handed to the view) from which the player picks the next phrase.
//
// While a conversation runs the game is paused (reasons 20), the game
// screen's control panels are out of use, every sound stops and the view
// counts one more dialog over it; End gives all of that back.
//
// Record layout (the "conv" section and the saved chunk of type 32 alike;
// u16 little-endian; texts NUL-terminated, leading blanks skipped and
// trailing blanks stripped on reading):
//   name; u16 phrase count N; N phrases of:
//   u16 id; u16 speaker; u8 start flag; short text; condition; action;
//   text; text; phrase text; u16 follow-up count; that many u16 follow-ups.
// A conversation saved while it shows balloons has them after its record,
// to the end of its chunk:
//   u16 balloon count B (1..N); B balloons of:
//   u16 speaker; u8 single flag; u16 phrase count P (1..64); P u16 phrases.
// A chunk that ends with the record is a conversation not running.
#pragma once

#include "engine/core/ItemList.h"
#include "game/objects/core/ObjectGeometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CSaveReader;
class CSaveWriter;

// Field sizes with their terminator, and the most follow-ups of a phrase.
constexpr std::size_t kConvNameSize = 64;
constexpr std::size_t kConvShortTextSize = 32;
constexpr std::size_t kConvExpressionSize = 128;
constexpr std::size_t kConvTextSize = 64;
constexpr std::size_t kConvPhraseTextSize = 1024;
constexpr std::uint16_t kConvMaxFollowUps = 64;

// HandleEntry's kinds.
constexpr std::uint16_t kConvEntryChosen = 1;
constexpr std::uint16_t kConvEntryShowSpeaker = 2;

// The pause reasons of a running conversation.
constexpr std::uint32_t kConvPauseReasons = 20;
// The pixels of a map cell's side.
constexpr std::int32_t kConvCellPixels = 32;

// One phrase of a conversation. Its id is its own number in the table.
struct TConvPhrase {
    std::uint16_t id = 0;
    std::uint16_t speaker = 0; // the speaking object's handle
    std::uint8_t start = 0;    // offered when the conversation starts
    char shortText[kConvShortTextSize] = {};
    char condition[kConvExpressionSize] = {}; // offered only while it holds (empty: always)
    char action[kConvExpressionSize] = {};    // evaluated when the phrase is chosen
    char text1[kConvTextSize] = {};           // two texts for the balloon screen; the
    char text2[kConvTextSize] = {};           // second also restarts the sound mixer
    char text[kConvPhraseTextSize] = {};
    std::uint16_t followUpCount = 0;
    std::uint16_t followUps[kConvMaxFollowUps] = {};
};

// Where a record is read from: a map section's bytes or a saved chunk.
class CConvCursor {
public:
    virtual ~CConvCursor() = default;
    // Copies `length` bytes and moves on; false (with the cursor failed for
    // good) when fewer are left.
    virtual bool ReadBytes(void* destination, std::size_t length) = 0;
};

class Conversation {
public:
    Conversation();
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;
    // Takes its balloons off the screen.
    virtual ~Conversation();

    // Reads one record into this conversation. A record that is cut short,
    // holds a text longer than its field, a phrase id outside 1..N, more than
    // 64 follow-ups or a follow-up outside 1..N is refused whole: false, and
    // the conversation is left as it was.
    virtual bool Read(CConvCursor& cursor);
    // Writes the record in the same layout. Always true.
    virtual bool Save(CSaveWriter& writer) const;

    // Reads a record from `size` bytes at `record`; *used (when given) gets
    // the bytes it took.
    bool ReadRecord(const std::uint8_t* record, std::size_t size, std::size_t* used);
    // The record's bytes, appended to `out`.
    void WriteRecord(std::vector<std::uint8_t>& out) const;
    // Reads the record of a saved chunk and the balloons that were on screen
    // when it was saved (kept until ResumeRestored shows them). Balloons
    // that do not hold together (a count of 0 or above N, a phrase outside
    // 1..N, more than 64 phrases, bytes left over) refuse the chunk.
    bool Load(CSaveReader& reader);
    // The balloons of a loaded chunk: enters the conversation's mode as
    // Start does and shows them again. False (nothing done) when the chunk
    // had none.
    bool ResumeRestored();
    bool HasRestoredBalloons() const { return !m_restored.empty(); }
    void DiscardRestored() { m_restored.clear(); }

    // Offers the start phrases (by their ids); nothing without any.
    void Start();
    // From the balloon screen: kConvEntryChosen runs the phrase's action and
    // offers its follow-ups (or ends the conversation when it has none); the
    // line of an answer chosen from a balloon's rows goes to the view's
    // message lines. kConvEntryShowSpeaker brings its speaker into view. Other kinds and
    // phrase numbers outside 1..N do nothing.
    void HandleEntry(std::uint16_t kind, std::uint16_t phrase);
    // Offers a set of phrases: those whose condition holds, one balloon per
    // speaker (in ascending speaker order); ends the conversation when none
    // holds. `first` is the phrase whose speaker is brought into view when
    // no balloon can be made (0: none).
    void ShowChoices(std::uint16_t count, const std::uint16_t* phrases, std::uint16_t first);
    // Scrolls the view to the speaker of a phrase (or the object holding it)
    // and places the balloons again; nothing when the speaker does not
    // exist. A speaker that the fog keeps from the local player is not
    // brought into view (the balloons are placed again all the same).
    void FocusSpeaker(std::uint16_t phrase);
    // Takes the balloons off the screen and gives back the game, the panels,
    // the sound mixer and the view; a view that a speaker moved goes back to
    // where it stood when the conversation began.
    void End();

    const char* GetName() const { return m_name; }
    std::uint16_t GetPhraseCount() const { return m_phraseCount; }
    // Phrase n of 1..N; null for another number.
    const TConvPhrase* GetPhrase(std::uint16_t number) const;
    // The balloons on screen (items TSayBalloon*, owned).
    const CItemList& GetBalloons() const { return m_balloons; }

private:
    // One balloon as it was saved.
    struct TSavedBalloon {
        std::uint16_t speaker = 0;
        std::uint8_t single = 0;
        std::vector<std::uint16_t> phrases;
    };

    void RemoveBalloons();
    // Whether a balloon of its own shows the phrase's line now.
    bool IsLineShown(std::uint16_t phrase) const;
    // Enters conversation mode: the game paused, the panels out of use, the
    // sounds stopped, one dialog more over the view.
    void EnterMode();
    // Shows the balloons of m_balloons and places them.
    void ShowBalloons();

    char m_name[kConvNameSize] = {};
    std::uint16_t m_phraseCount = 0;
    std::vector<TConvPhrase> m_phrases; // N + 1 records, record 0 unused and zeroed
    CItemList m_balloons;
    // The view's centre cell when the conversation began, and whether a
    // speaker has moved the view since: the end brings it back.
    TShortPoint m_viewCell{};
    bool m_viewMoved = false;
    std::vector<TSavedBalloon> m_restored;
};

// After a saved game is loaded: the conversation that showed its balloons
// when the game was saved shows them again (the first one that did).
void ResumeRestoredConversations();

// Installs the conversation module: the registry's services that make
// conversations from "conv" records, the script's start function and save
// type 32. RemoveConversations takes them away again.
void InstallConversations();
void RemoveConversations();
// Starts the first conversation of the script whose name equals `name`
// without regard to case (trailing blanks of `name` ignored); nothing when
// none does.
void StartConversationByName(const char* name);
