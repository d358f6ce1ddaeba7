/*
 * Holds the running game's quests in one file-local list and mirrors its length into the library's
 * quest counter. Whatever adds, erases or clears quests must call CountedQuestsChanged afterwards,
 * or the formulas see a stale count. A quest given in play also tells the interface, while loading
 * one or freeing them all stays silent.
 */
#include "game/session/Quests.h"

#include "game/objects/core/ViewServices.h"
#include "game/session/InterfaceServices.h"
#include "gamedata/defs/Equations.h"

#include <list>

namespace {

// The list of the running game, in the order the quests were given.
std::list<TQuest> g_quests;

constexpr char kNewQuestKey[] = "newquest";

// The formulas' QuestCount reads the library's quest counter, which follows
// the list.
void CountedQuestsChanged() {
    GetQuestCounter() = static_cast<std::int32_t>(g_quests.size());
}

// fieldSize counts the terminator and must be at least 1, or the subtraction wraps. A
// 300-character title in a field of 256 keeps 255.
std::string Bounded(const char* text, std::size_t fieldSize) {
    if (!text)
        return std::string();
    std::string value(text);
    if (value.size() > fieldSize - 1)
        value.resize(fieldSize - 1);
    return value;
}

} // namespace

void OnNewQuest(std::uint32_t id, const char* title, const char* text) {
    g_quests.push_back(TQuest{id, Bounded(title, kQuestTitleSize), Bounded(text, kQuestTextSize)});
    CountedQuestsChanged();
    GetInterfaceServices().AddViewMessage(kNewQuestKey, nullptr);
    GetInterfaceServices().RefreshQuestButton();
    GetViewServices().UpdateOrdersPanel(0);
}

bool AddLoadedQuest(std::uint32_t id, const std::string& title, const std::string& text) {
    if (title.size() >= kQuestTitleSize || text.size() >= kQuestTextSize)
        return false;
    g_quests.push_back(TQuest{id, title, text});
    CountedQuestsChanged();
    return true;
}

bool RemoveQuest(std::uint32_t id) {
    for (auto it = g_quests.begin(); it != g_quests.end(); ++it) {
        if (it->id == id) {
            // The iterator is dead after this, so the search ends here.
            g_quests.erase(it);
            CountedQuestsChanged();
            GetViewServices().UpdateOrdersPanel(0);
            return true;
        }
    }
    return false;
}

std::uint32_t CountQuests() {
    return static_cast<std::uint32_t>(g_quests.size());
}

// Counts index down along the list. The pointer holds until that quest is erased.
const TQuest* GetQuest(std::uint32_t index) {
    for (const TQuest& quest : g_quests) {
        if (index == 0)
            return &quest;
        --index;
    }
    return nullptr;
}

void FreeQuests() {
    g_quests.clear();
    CountedQuestsChanged();
}
