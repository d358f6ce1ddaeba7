// The script timers and their list.
#include "game/session/ScriptTimer.h"

#include "game/objects/core/SaveFields.h"
#include "game/objects/core/ThreadManager.h"
#include "game/session/ScriptExpression.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::vector<CWScriptTimer*>& TimerList() {
    // Built on first use, so a timer made during static initialisation still finds a constructed
    // list.
    static std::vector<CWScriptTimer*> timers;
    return timers;
}

} // namespace

std::int16_t FindGlobalScriptVariable(const char* name) {
    TScriptVariable* table = GetGlobalVariables();
    if (!table || !name || std::strlen(name) >= kScriptNameSize)
        return -1;
    for (std::size_t i = 0; i < kScriptVariableCount; ++i) {
        TScriptVariable& variable = table[i];
        // The first free record ends the search, so used records must lie together at the front; a
        // name stored behind a gap would be missed and entered twice. A new variable starts at 0.
        if (variable.name[0] == '\0') {
            std::memset(variable.name, 0, sizeof variable.name);
            std::memcpy(variable.name, name, std::strlen(name));
            variable.value = 0;
            return static_cast<std::int16_t>(i);
        }
        if (std::strncmp(variable.name, name, kScriptNameSize) == 0)
            return static_cast<std::int16_t>(i);
    }
    return -1;
}

CWScriptTimer::CWScriptTimer() {
    SetSaveType(kSaveTypeScriptTimer);
    TimerList().push_back(this);
}

CWScriptTimer::~CWScriptTimer() {
    auto& timers = TimerList();
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    if (timers.empty())
        timers.shrink_to_fit();
}

// The address is worked out from the index on each call instead of being kept, so it follows the
// current table. Null means no table or no variable.
std::int32_t* CWScriptTimer::Value() const {
    TScriptVariable* table = GetGlobalVariables();
    if (!table || m_variableIndex < 0 || static_cast<std::size_t>(m_variableIndex) >= kScriptVariableCount)
        return nullptr;
    return &table[m_variableIndex].value;
}

void CWScriptTimer::Start(const char* name, std::uint32_t step, bool countDown) {
    std::memset(m_name, 0, sizeof m_name);
    if (name)
        std::strncpy(m_name, name, sizeof m_name - 1);
    // Looks up the shortened copy, so the timer's own name and the variable's name agree.
    m_variableIndex = FindGlobalScriptVariable(m_name);
    m_step = step;
    m_countDown = countDown ? 1 : 0;
    if (m_variableIndex >= 0)
        if (CThreadManager* manager = GetThreadManager())
            manager->PostMessage(this, m_step, kMsgScriptTimer, 0, 0);
}

std::uint32_t CWScriptTimer::OnMessage(TCmdThread*) {
    std::int32_t* value = Value();
    if (!value)
        return 0;
    // The value wraps around like every script value.
    if (m_countDown) {
        // The test comes before the subtraction, so the last step can pass zero: with a step of
        // 1000, 2500 goes to 1500, 500 and -500, and the next message ends the timer.
        if (*value < 1)
            return 0;
        *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(*value) - m_step);
        return m_step;
    }
    *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(*value) + m_step);
    return m_step;
}

std::uint32_t CWScriptTimer::Load(CSaveReader& reader) {
    if (CTimedObject::Load(reader) != 0)
        return 1;
    m_countDown = ReadSaveU32(reader);
    m_step = ReadSaveU32(reader);
    char name[kScriptTimerNameSize];
    reader.ReadSaveField(name, sizeof name);
    // The index is saved as unsigned, so -1 is stored as 65535 and the cast brings it back. Name
    // and index stay in locals until the checks have passed.
    const std::int16_t index = static_cast<std::int16_t>(ReadSaveU16(reader));
    if (reader.Failed() || index < -1 || index >= static_cast<std::int16_t>(kScriptVariableCount))
        return 1;
    // A step of 0 would deliver the message again and again at one time.
    if (m_step == 0)
        return 1;
    std::memcpy(m_name, name, sizeof m_name);
    // The saved name may fill its whole field, and StopScriptTimer compares it as a terminated
    // string.
    m_name[sizeof m_name - 1] = '\0';
    m_variableIndex = index;
    return 0;
}

std::uint32_t CWScriptTimer::Save(CSaveWriter& writer) const {
    CTimedObject::Save(writer);
    WriteSaveU32(writer, m_countDown);
    WriteSaveU32(writer, m_step);
    writer.WriteSaveField(m_name, sizeof m_name);
    WriteSaveU16(writer, static_cast<std::uint16_t>(m_variableIndex));
    return 0;
}

std::size_t GetScriptTimerCount() {
    return TimerList().size();
}

CWScriptTimer* GetScriptTimer(std::size_t index) {
    return index < TimerList().size() ? TimerList()[index] : nullptr;
}

bool StopScriptTimer(const char* name) {
    if (!name)
        return false;
    for (CWScriptTimer* timer : TimerList()) {
        // Deleting the timer changes the list this loop walks, so the function must return at
        // once. Names longer than 31 characters cannot match, as Start shortens what it keeps.
        if (std::strcmp(timer->GetName(), name) == 0) {
            delete timer;
            return true;
        }
    }
    return false;
}

void DeleteScriptTimers() {
    // The loop ends because the destructor takes each timer off the list; erasing here as well
    // would remove a second entry.
    while (!TimerList().empty())
        delete TimerList().back();
}
