// The rules of the map properties sheet, without any window: the values the
// sheet edits (name, author, description and the eight header options), the
// choices of the settings page's four lists and what a choice changes. The
// pages hold a copy; the document takes it back only when the sheet ends
// with OK.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CQuorEditDoc;

// The longest map name and author: the header fields are 64 bytes with their
// terminating zero.
constexpr int kMapTextFieldChars = 63;

struct TMapProperties {
    std::string name;
    std::string author;
    std::string description;
    BYTE mapOption = 0;
    BYTE gameType = 0;
    BYTE condition = 0;
    std::int16_t limit = 0;
    std::int32_t conditionValue2 = 0;
    std::int32_t conditionValue3 = 0;
    int flag78 = 0;
    int flag79 = 0;

    bool operator==(const TMapProperties&) const = default;
};

TMapProperties ReadMapProperties(const CQuorEditDoc& doc);
// Copies the values into the document and marks it modified.
void WriteMapProperties(CQuorEditDoc& doc, const TMapProperties& values);

// One entry of a settings list: its value (the item data) and its text, a
// string resource when `stringId` is set, else the string-table entry
// (`section`, `key`) when set, else `text`.
struct TOptionChoice {
    int value;
    UINT stringId;
    const char* section;
    const char* key;
    const char* text;
};

class CMapSettingsModel {
public:
    explicit CMapSettingsModel(TMapProperties& values) : m_values(values) {}

    static std::vector<TOptionChoice> MapOptionChoices();
    static std::vector<TOptionChoice> GameTypeChoices();
    // Game type 2 offers only the conditions 2, 3 and 4.
    static std::vector<TOptionChoice> ConditionChoices(int gameType);
    static std::vector<TOptionChoice> LimitChoices();
    // The index of the entry carrying `value`; -1 when none does.
    static int IndexOf(const std::vector<TOptionChoice>& choices, int value);
    // The label of the number field for a condition: 10084 for condition 2,
    // 10085 for condition 3, 0 (the field is hidden) for any other.
    static UINT NumberLabel(int condition);

    // The number a condition keeps; null for a condition without one.
    std::int32_t* NumberOf(int condition);
    // A game type was chosen: the condition goes back to 0 (to 2 for game
    // type 2).
    void GameTypeChosen(int gameType);
    // The number field lost the focus while `condition` was selected.
    void NumberEdited(int condition, std::int32_t number);
    // OK: the item data of each list's selection. A list without a selection
    // (a stored value none of its entries carries) keeps the stored value.
    void Take(std::optional<int> mapOption, std::optional<int> gameType, std::optional<int> condition,
              std::optional<int> limit);

    TMapProperties& Values() { return m_values; }

private:
    TMapProperties& m_values;
};
