/*
 * Moves the map header values between the document and a TMapProperties, and holds the settings
 * page's lists and their dependencies. The model owns no values: it changes the TMapProperties it
 * was given by reference. Stored values that a list does not offer are preserved, because IndexOf
 * yields -1 for them, the list then has no selection, and Take skips an empty choice.
 */
#include "mapeditor/dialogs/MapPropertiesModel.h"

#include "mapeditor/model/QuorEditDoc.h"

TMapProperties ReadMapProperties(const CQuorEditDoc& doc) {
    TMapProperties v;
    v.name = doc.m_strName;
    v.author = doc.m_strAuthor;
    v.description = doc.m_strDescription;
    v.mapOption = doc.m_mapOption;
    v.gameType = doc.m_gameType;
    v.condition = doc.m_condition;
    v.limit = doc.m_limit;
    // The names are shifted by one: the number of condition 2 lives in m_value1 and that of
    // condition 3 in m_value2. WriteMapProperties has to mirror this.
    v.conditionValue2 = doc.m_value1;
    v.conditionValue3 = doc.m_value2;
    v.flag78 = doc.m_flag78;
    v.flag79 = doc.m_flag79;
    return v;
}

void WriteMapProperties(CQuorEditDoc& doc, const TMapProperties& v) {
    // Cuts at 63 bytes to leave room for the terminating zero of the 64-byte header field.
    doc.m_strName = v.name.substr(0, kMapTextFieldChars);
    doc.m_strAuthor = v.author.substr(0, kMapTextFieldChars);
    doc.m_strDescription = v.description;
    doc.m_mapOption = v.mapOption;
    doc.m_gameType = v.gameType;
    doc.m_condition = v.condition;
    doc.m_limit = v.limit;
    doc.m_value1 = v.conditionValue2;
    doc.m_value2 = v.conditionValue3;
    doc.m_flag78 = v.flag78;
    doc.m_flag79 = v.flag79;
    doc.SetModifiedFlag();
}

std::vector<TOptionChoice> CMapSettingsModel::MapOptionChoices() {
    return {{0, 10025, nullptr, nullptr, nullptr},
            {1, 10026, nullptr, nullptr, nullptr},
            {2, 10027, nullptr, nullptr, nullptr},
            {3, 10028, nullptr, nullptr, nullptr}};
}

std::vector<TOptionChoice> CMapSettingsModel::GameTypeChoices() {
    // Type 2 has no entry, yet the other methods handle it, since a map may already carry it.
    return {{0, 10078, nullptr, nullptr, nullptr},
            {1, 0, "sp_setupmap", "g_type_1", nullptr},
            {3, 10028, nullptr, nullptr, nullptr}};
}

std::vector<TOptionChoice> CMapSettingsModel::ConditionChoices(int gameType) {
    std::vector<TOptionChoice> choices;
    if (gameType != 2) {
        choices.push_back({0, 10078, nullptr, nullptr, nullptr});
        choices.push_back({1, 10083, nullptr, nullptr, nullptr});
    }
    choices.push_back({2, 10081, nullptr, nullptr, nullptr});
    choices.push_back({3, 10082, nullptr, nullptr, nullptr});
    choices.push_back({4, 10028, nullptr, nullptr, nullptr});
    return choices;
}

std::vector<TOptionChoice> CMapSettingsModel::LimitChoices() {
    // The value is the limit itself, not a position; 0 comes last. A stored 75 would select
    // nothing and stay 75.
    return {{50, 0, nullptr, nullptr, "50"},
            {100, 0, nullptr, nullptr, "100"},
            {150, 0, nullptr, nullptr, "150"},
            {200, 0, nullptr, nullptr, "200"},
            {0, 10028, nullptr, nullptr, nullptr}};
}

int CMapSettingsModel::IndexOf(const std::vector<TOptionChoice>& choices, int value) {
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == value)
            return int(i);
    return -1;
}

UINT CMapSettingsModel::NumberLabel(int condition) {
    if (condition == 2)
        return 10084;
    if (condition == 3)
        return 10085;
    return 0;
}

std::int32_t* CMapSettingsModel::NumberOf(int condition) {
    if (condition == 2)
        return &m_values.conditionValue2;
    if (condition == 3)
        return &m_values.conditionValue3;
    return nullptr;
}

void CMapSettingsModel::GameTypeChosen(int gameType) {
    m_values.gameType = BYTE(gameType);
    // The reset value has to be one that ConditionChoices offers for the type: 0 is not in the
    // list for type 2, whose first entry is 2.
    m_values.condition = gameType == 2 ? 2 : 0;
}

void CMapSettingsModel::NumberEdited(int condition, std::int32_t number) {
    if (std::int32_t* kept = NumberOf(condition))
        *kept = number;
}

void CMapSettingsModel::Take(std::optional<int> mapOption, std::optional<int> gameType,
                             std::optional<int> condition, std::optional<int> limit) {
    // The casts lose nothing for values from the lists, which run from 0 to 4 here and up to 200
    // for the limit.
    if (mapOption)
        m_values.mapOption = BYTE(*mapOption);
    if (gameType)
        m_values.gameType = BYTE(*gameType);
    if (condition)
        m_values.condition = BYTE(*condition);
    if (limit)
        m_values.limit = std::int16_t(*limit);
}
