// The quests of the running game: records of an id, a title and a text in
// the order they were given. A new quest is announced in the view's message
// lines and refreshes the quest button and the orders panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kQuestTitleSize = 256; // 255 characters and the terminator
constexpr std::size_t kQuestTextSize = 4096; // 4095 characters and the terminator

struct TQuest {
    std::uint32_t id = 0;
    std::string title; // at most kQuestTitleSize - 1 characters
    std::string text;  // at most kQuestTextSize - 1 characters
};

// Appends a quest; null texts are empty, longer texts are cut to their
// fields. Shows "newquest" (section "viewmsg") and refreshes the quest button
// and the orders panel.
void OnNewQuest(std::uint32_t id, const char* title, const char* text);
// Appends a quest read from a save, without any notice. False (nothing
// added) when a text does not fit its field.
bool AddLoadedQuest(std::uint32_t id, const std::string& title, const std::string& text);
// Unlinks and frees the first quest with the id and refreshes the orders
// panel; false when there is none.
bool RemoveQuest(std::uint32_t id);
std::uint32_t CountQuests();
// The quest at a 0-based index in the list's order; null past the end.
const TQuest* GetQuest(std::uint32_t index);
// Frees every quest.
void FreeQuests();
