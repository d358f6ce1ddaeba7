#include "game/session/Conversation.h"

#include "compat/DataPath.h"
#include "engine/core/ByteOrder.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/SaveFields.h"
#include "game/objects/core/SaveTypes.h"
#include "game/objects/core/ViewServices.h"
#include "game/objects/object/LocalSight.h"
#include "game/objects/object/VisualObject.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/SavedGame.h"
#include "game/session/ScenarioRules.h"
#include "game/session/ScriptExpression.h"
#include "game/session/ScriptNodes.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

// A cursor over the bytes of a map section.
class CSpanCursor : public CConvCursor {
public:
    CSpanCursor(const std::uint8_t* data, std::size_t size) : m_reader(data, size) {}
    bool ReadBytes(void* destination, std::size_t length) override {
        return m_reader.Bytes(destination, length);
    }
    std::size_t Pos() const { return m_reader.Pos(); }

private:
    ByteReader m_reader;
};

// A cursor over a saved chunk.
class CSaveCursor : public CConvCursor {
public:
    explicit CSaveCursor(CSaveReader& reader) : m_reader(reader) {}
    bool ReadBytes(void* destination, std::size_t length) override {
        return m_reader.ReadSaveField(destination, length);
    }

private:
    CSaveReader& m_reader;
};

// The bytes of a saved chunk not read yet: a saved game's chunk and a chunk
// held in memory tell them; a reader that cannot has none to give after the
// record.
std::size_t ChunkBytesLeft(const CSaveReader& reader) {
    if (const auto* saved = dynamic_cast<const CSavedGameCursor*>(&reader))
        return saved->Remaining();
    if (const auto* bytes = dynamic_cast<const CByteSaveReader*>(&reader))
        return bytes->Remaining();
    return 0;
}

bool ReadU8(CConvCursor& in, std::uint8_t& value) {
    return in.ReadBytes(&value, 1);
}

bool ReadU16(CConvCursor& in, std::uint16_t& value) {
    std::uint8_t bytes[2];
    if (!in.ReadBytes(bytes, 2))
        return false;
    value = LoadLE16(bytes);
    return true;
}

// Reads a NUL-terminated text into a field of `size` bytes: leading blanks
// are skipped, trailing blanks dropped. A text that does not fit (after the
// blanks are gone) or does not end is refused.
bool ReadText(CConvCursor& in, char* field, std::size_t size) {
    std::size_t length = 0;
    std::size_t blanks = 0; // blanks read after the last other character
    bool leading = true;
    for (;;) {
        std::uint8_t c = 0;
        if (!ReadU8(in, c))
            return false;
        if (c == 0)
            break;
        if (c == ' ') {
            if (!leading)
                ++blanks;
            continue;
        }
        leading = false;
        if (length + blanks + 1 >= size)
            return false;
        std::memset(field + length, ' ', blanks);
        length += blanks;
        blanks = 0;
        field[length++] = static_cast<char>(c);
    }
    field[length] = '\0';
    return true;
}

void WriteText(std::vector<std::uint8_t>& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text) + 1);
}

// The object that speaks a phrase for the view: the speaking object, or the
// holder while it sits inside another object. Null when neither exists.
CWVisualObject* FindSpeakerObject(std::uint16_t handle) {
    if (handle == 0)
        return nullptr;
    CWVisualObject* object = GetObjectByHandle(handle);
    if (!object)
        return nullptr;
    if (object->holderHandle != 0)
        if (CWVisualObject* holder = GetObjectByHandle(object->holderHandle))
            object = holder;
    return object;
}

// The rectangle of a phrase's speaker for the view. False when it does not
// exist.
bool FindSpeaker(std::uint16_t handle, TShortRect& rect) {
    CWVisualObject* object = FindSpeakerObject(handle);
    if (!object)
        return false;
    object->GetRect(rect);
    return true;
}

// ---- The module's services ----

Conversation* CreateConversation(const std::uint8_t* record, std::size_t size, std::size_t* used) {
    auto* conversation = new (std::nothrow) Conversation();
    if (!conversation)
        return nullptr;
    bool ok = false;
    try {
        ok = conversation->ReadRecord(record, size, used);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        delete conversation;
        return nullptr;
    }
    return conversation;
}

void DestroyConversation(Conversation* conversation) {
    delete conversation;
}

const TConversationServices kServices = {CreateConversation, DestroyConversation};

const TSaveTypeOps& ConversationOps() {
    static const TSaveTypeOps ops = [] {
        TSaveTypeOps made{};
        made.timed = false;
        made.unique = false;
        made.make = []() -> void* { return new (std::nothrow) Conversation(); };
        made.load = [](void* object, CSaveReader& reader) {
            try {
                return static_cast<Conversation*>(object)->Load(reader);
            } catch (const std::bad_alloc&) {
                return false;
            }
        };
        made.save = [](const void* object, CSaveWriter& writer) {
            return static_cast<const Conversation*>(object)->Save(writer);
        };
        made.discard = [](void* object) { delete static_cast<Conversation*>(object); };
        made.makeByKind = nullptr;
        return made;
    }();
    return ops;
}

} // namespace

// ---- Reading and writing ----

Conversation::Conversation() : m_phrases(1) {}

Conversation::~Conversation() {
    RemoveBalloons();
}

bool Conversation::Read(CConvCursor& in) {
    char name[kConvNameSize];
    std::uint16_t count = 0;
    if (!ReadText(in, name, sizeof name) || !ReadU16(in, count))
        return false;
    // The table grows as records arrive, so that a count larger than the
    // bytes behind it costs no more than those bytes.
    std::vector<TConvPhrase> phrases(1);
    for (std::uint32_t n = 1; n <= count; ++n) {
        TConvPhrase& p = phrases.emplace_back();
        if (!ReadU16(in, p.id) || !ReadU16(in, p.speaker) || !ReadU8(in, p.start) ||
            !ReadText(in, p.shortText, sizeof p.shortText) ||
            !ReadText(in, p.condition, sizeof p.condition) || !ReadText(in, p.action, sizeof p.action) ||
            !ReadText(in, p.text1, sizeof p.text1) || !ReadText(in, p.text2, sizeof p.text2) ||
            !ReadText(in, p.text, sizeof p.text) || !ReadU16(in, p.followUpCount))
            return false;
        if (p.id == 0 || p.id > count || p.followUpCount > kConvMaxFollowUps)
            return false;
        for (std::uint16_t i = 0; i < p.followUpCount; ++i)
            if (!ReadU16(in, p.followUps[i]) || p.followUps[i] == 0 || p.followUps[i] > count)
                return false;
    }
    RemoveBalloons();
    std::memcpy(m_name, name, sizeof m_name);
    m_phraseCount = count;
    m_phrases = std::move(phrases);
    return true;
}

bool Conversation::ReadRecord(const std::uint8_t* record, std::size_t size, std::size_t* used) {
    CSpanCursor cursor(record, record ? size : 0);
    if (!Read(cursor))
        return false;
    if (used)
        *used = cursor.Pos();
    return true;
}

bool Conversation::Load(CSaveReader& reader) {
    CSaveCursor cursor(reader);
    if (!Read(cursor))
        return false;
    m_restored.clear();
    if (ChunkBytesLeft(reader) == 0)
        return true;
    // The balloons that were on screen.
    std::uint16_t count = 0;
    if (!ReadU16(cursor, count) || count == 0 || count > m_phraseCount)
        return false;
    std::vector<TSavedBalloon> balloons(count);
    for (TSavedBalloon& balloon : balloons) {
        std::uint16_t phrases = 0;
        if (!ReadU16(cursor, balloon.speaker) || !ReadU8(cursor, balloon.single) ||
            !ReadU16(cursor, phrases) || phrases == 0 || phrases > kConvMaxFollowUps)
            return false;
        balloon.phrases.resize(phrases);
        for (std::uint16_t& phrase : balloon.phrases)
            if (!ReadU16(cursor, phrase) || phrase == 0 || phrase > m_phraseCount)
                return false;
    }
    if (ChunkBytesLeft(reader) != 0)
        return false;
    m_restored = std::move(balloons);
    return true;
}

void Conversation::WriteRecord(std::vector<std::uint8_t>& out) const {
    ByteWriter w(out);
    WriteText(out, m_name);
    w.U16(m_phraseCount);
    for (std::uint16_t n = 1; n <= m_phraseCount; ++n) {
        const TConvPhrase& p = m_phrases[n];
        w.U16(p.id);
        w.U16(p.speaker);
        w.U8(p.start);
        for (const char* text : {p.shortText, p.condition, p.action, p.text1, p.text2, p.text})
            WriteText(out, text);
        w.U16(p.followUpCount);
        for (std::uint16_t i = 0; i < p.followUpCount; ++i)
            w.U16(p.followUps[i]);
    }
}

bool Conversation::Save(CSaveWriter& writer) const {
    std::vector<std::uint8_t> bytes;
    WriteRecord(bytes);
    // A running conversation keeps the balloons it shows.
    if (m_balloons.GetCount() != 0) {
        ByteWriter w(bytes);
        w.U16(static_cast<std::uint16_t>(m_balloons.GetCount()));
        for (const CItemList::TNode* node = m_balloons.GetHeadNode(); node; node = node->next) {
            const auto* balloon = static_cast<const TSayBalloon*>(node->item);
            w.U16(balloon->speaker);
            w.U8(balloon->single);
            w.U16(static_cast<std::uint16_t>(balloon->phrases.size()));
            for (std::uint16_t phrase : balloon->phrases)
                w.U16(phrase);
        }
    }
    writer.WriteSaveField(bytes.data(), bytes.size());
    return true;
}

const TConvPhrase* Conversation::GetPhrase(std::uint16_t number) const {
    return number >= 1 && number <= m_phraseCount ? &m_phrases[number] : nullptr;
}

// ---- Running ----

void Conversation::Start() {
    std::vector<std::uint16_t> starts;
    for (std::uint16_t n = 1; n <= m_phraseCount; ++n)
        if (m_phrases[n].start)
            starts.push_back(m_phrases[n].id);
    if (starts.empty())
        return;

    EnterMode();
    ShowChoices(static_cast<std::uint16_t>(starts.size()), starts.data(), 0);
    FocusSpeaker(1);
}

void Conversation::EnterMode() {
    bool restartsMixer = false;
    for (std::uint16_t n = 1; n <= m_phraseCount; ++n)
        if (m_phrases[n].text2[0] != '\0')
            restartsMixer = true;
    PauseGame(kConvPauseReasons, 0);
    // Where the player's view stands: the end of the conversation brings it
    // back there when a speaker took it away.
    m_viewMoved = false;
    m_viewCell = GetViewServices().GetCenterCell();
    CInterfaceServices& ui = GetInterfaceServices();
    ui.EnableGamePanels(false);
    ui.StopAllSounds();
    if (restartsMixer) {
        ui.StopSoundMixing();
        ui.InitSoundMixer();
    }
    GetViewServices().ChangeDialogCount(0, 1);
}

bool Conversation::ResumeRestored() {
    if (m_restored.empty())
        return false;
    std::vector<TSavedBalloon> restored = std::move(m_restored);
    m_restored.clear();
    EnterMode();
    RemoveBalloons();
    for (TSavedBalloon& saved : restored) {
        auto* balloon = new (std::nothrow) TSayBalloon();
        if (!balloon)
            break;
        balloon->conversation = this;
        balloon->speaker = saved.speaker;
        balloon->single = saved.single;
        balloon->phrases = std::move(saved.phrases);
        if (!m_balloons.AddTail(balloon)) {
            delete balloon;
            break;
        }
    }
    if (m_balloons.GetCount() == 0) {
        // Nothing could be shown: the game goes on as after the talk.
        End();
        return true;
    }
    ShowBalloons();
    return true;
}

void Conversation::ShowBalloons() {
    CViewServices& view = GetViewServices();
    for (CItemList::TNode* node = m_balloons.GetHeadNode(); node; node = node->next)
        view.ShowSayBalloon(*static_cast<TSayBalloon*>(node->item));
    view.PlaceSayBalloons(m_balloons);
}

void Conversation::HandleEntry(std::uint16_t kind, std::uint16_t phrase) {
    const TConvPhrase* p = GetPhrase(phrase);
    if (!p)
        return;
    if (kind == kConvEntryChosen) {
        // The action may change the variables the conditions read; the
        // follow-ups are offered afterwards. The phrase is copied first:
        // nothing the action does may pull its record away.
        const std::uint16_t count = p->followUpCount;
        std::uint16_t followUps[kConvMaxFollowUps];
        std::copy(p->followUps, p->followUps + count, followUps);
        // An answer picked from a balloon's rows has been said nowhere but
        // in that balloon, which goes now: its line stays in the view's
        // message lines.
        if (p->text[0] != '\0' && !IsLineShown(phrase))
            GetViewServices().AddMessage(p->text, kViewMessageColour);
        if (p->action[0] != '\0')
            EvaluateExpression(p->action, nullptr);
        if (count != 0)
            ShowChoices(count, followUps, 0);
        else
            End();
    } else if (kind == kConvEntryShowSpeaker) {
        FocusSpeaker(phrase);
    }
}

void Conversation::ShowChoices(std::uint16_t count, const std::uint16_t* phrases, std::uint16_t first) {
    RemoveBalloons();
    std::vector<const TConvPhrase*> kept;
    for (std::uint16_t i = 0; phrases && i < count; ++i) {
        const TConvPhrase* p = GetPhrase(phrases[i]);
        if (p && (p->condition[0] == '\0' || EvaluateExpression(p->condition, nullptr) != 0))
            kept.push_back(p);
    }
    if (kept.empty()) {
        End();
        return;
    }
    // Phrases of one speaker share a balloon; a stable sort keeps them in the
    // order they were offered.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const TConvPhrase* a, const TConvPhrase* b) { return a->speaker < b->speaker; });
    CViewServices& view = GetViewServices();
    for (std::size_t i = 0; i < kept.size();) {
        auto* balloon = new (std::nothrow) TSayBalloon();
        if (!balloon)
            break;
        balloon->conversation = this;
        balloon->speaker = kept[i]->speaker;
        for (; i < kept.size() && kept[i]->speaker == balloon->speaker; ++i)
            balloon->phrases.push_back(kept[i]->id);
        balloon->single = balloon->phrases.size() == 1 ? 1 : 0;
        if (!m_balloons.AddTail(balloon)) {
            delete balloon;
            break;
        }
    }
    if (m_balloons.GetCount() == 0) {
        FocusSpeaker(first);
        return;
    }
    ShowBalloons();
}

bool Conversation::IsLineShown(std::uint16_t phrase) const {
    for (CItemList::TNode* node = m_balloons.GetHeadNode(); node; node = node->next) {
        const auto* balloon = static_cast<const TSayBalloon*>(node->item);
        if (balloon && balloon->single && !balloon->phrases.empty() && balloon->phrases.front() == phrase)
            return true;
    }
    return false;
}

void Conversation::FocusSpeaker(std::uint16_t phrase) {
    const TConvPhrase* p = GetPhrase(phrase);
    CWVisualObject* speaker = p ? FindSpeakerObject(p->speaker) : nullptr;
    if (!speaker)
        return;
    CViewServices& view = GetViewServices();
    // A speaker that the fog keeps from the player is not brought into
    // view: the view would show the player black ground, or a camp it has
    // not found. Its balloon speaks from its place all the same.
    if (!IsOutOfLocalSight(*speaker)) {
        TShortRect rect;
        speaker->GetRect(rect);
        const TShortPoint before = view.GetCenterCell();
        view.ForceScrollTo(rect.left + (rect.right - rect.left + 1) / 2,
                           rect.top + (rect.bottom - rect.top + 1) / 2);
        const TShortPoint after = view.GetCenterCell();
        if (after.x != before.x || after.y != before.y)
            m_viewMoved = true;
    }
    view.RedrawMainView();
    // A balloon whose speaker is out of view loses its place; the placement
    // pass puts it anew.
    for (CItemList::TNode* node = m_balloons.GetHeadNode(); node; node = node->next) {
        auto* balloon = static_cast<TSayBalloon*>(node->item);
        TShortRect speakerRect;
        if (!FindSpeaker(balloon->speaker, speakerRect) || !view.IsRectVisible(speakerRect)) {
            balloon->hasRect = false;
            balloon->rect = TShortRect{};
        }
    }
    view.PlaceSayBalloons(m_balloons);
}

void Conversation::End() {
    RemoveBalloons();
    // The view goes back to where the player had it before a speaker took
    // it away (at a game's start: the player's own camp).
    if (m_viewMoved) {
        m_viewMoved = false;
        GetViewServices().ForceScrollTo(m_viewCell.x * kConvCellPixels + kConvCellPixels / 2,
                                        m_viewCell.y * kConvCellPixels + kConvCellPixels / 2);
    }
    CInterfaceServices& ui = GetInterfaceServices();
    if (ui.HasSoundMixer()) {
        ui.DoneSoundMixer();
        ui.StartSoundMixing();
    }
    ResumeGame();
    ui.EnableGamePanels(true);
    GetViewServices().ChangeDialogCount(1, 1);
}

void Conversation::RemoveBalloons() {
    CViewServices& view = GetViewServices();
    while (m_balloons.GetCount() != 0) {
        auto* balloon = static_cast<TSayBalloon*>(m_balloons.RemoveHead());
        if (!balloon)
            continue;
        view.RemoveSayBalloon(*balloon);
        delete balloon;
    }
}

// ---- The module ----

void InstallConversations() {
    SetConversationServices(&kServices);
    SetStartConversation(StartConversationByName);
    RegisterSaveType(kSaveTypeConversation, &ConversationOps());
}

void RemoveConversations() {
    SetConversationServices(nullptr);
    SetStartConversation(nullptr);
    RegisterSaveType(kSaveTypeConversation, nullptr);
}

void ResumeRestoredConversations() {
    const std::uint16_t count = GetConversationCount();
    bool resumed = false;
    for (std::uint16_t i = 0; i < count; ++i) {
        Conversation* conversation = GetConversation(i);
        if (!conversation || !conversation->HasRestoredBalloons())
            continue;
        // One conversation runs at a time; any other is let go.
        if (resumed)
            conversation->DiscardRestored();
        else
            resumed = conversation->ResumeRestored();
    }
}

void StartConversationByName(const char* name) {
    if (!name)
        return;
    std::size_t length = std::strlen(name);
    while (length > 0 && name[length - 1] == ' ')
        --length;
    const std::string_view wanted(name, length);
    const std::uint16_t count = GetConversationCount();
    for (std::uint16_t i = 0; i < count; ++i) {
        Conversation* conversation = GetConversation(i);
        if (conversation && EqualNoCase(conversation->GetName(), wanted)) {
            conversation->Start();
            return;
        }
    }
}
