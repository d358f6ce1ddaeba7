// CWScriptTimer: the timer that a script's set-timer action starts on a
// global script variable. Once a second the variable changes by the step
// (1000, so it holds milliseconds): counting down it ends when the value is
// below 1, counting up it runs until it is stopped or the game ends.
//
// Every timer is on the one timer list (in the order they were made), from
// which the stop-timer action deletes a timer by its variable's name; a timer
// whose count-down ended stays on the list.
#pragma once

#include "game/objects/core/TimedObject.h"

#include <cstddef>
#include <cstdint>

constexpr std::uint16_t kSaveTypeScriptTimer = 24;
constexpr std::uint16_t kMsgScriptTimer = 1000;
constexpr std::uint32_t kScriptTimerStep = 1000;
constexpr std::size_t kScriptTimerNameSize = 32;

class CWScriptTimer : public CTimedObject {
public:
    // Puts the timer on the timer list.
    CWScriptTimer();
    // Takes the timer off the list (and cancels its messages).
    ~CWScriptTimer() override;

    // Copies the name (cut to 31 characters), finds the global variable of
    // that name or the first free record for it (none when the table is
    // full), keeps the step and the flag, and when a variable was found
    // posts the timer's message to arrive after one step.
    void Start(const char* name, std::uint32_t step, bool countDown);

    // Counting down: ends (0) when the value is below 1, else takes the step
    // off and answers the step. Counting up: adds the step and answers it.
    std::uint32_t OnMessage(TCmdThread* thread) override;

    // The CTimedObject fields, u32 count-down flag, u32 step, 32-byte name,
    // i16 variable index. Load points the timer at the value of that index
    // again; an index outside the table (other than -1) fails the load.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;

    const char* GetName() const { return m_name; }
    std::int16_t GetVariableIndex() const { return m_variableIndex; }
    bool IsCountingDown() const { return m_countDown != 0; }
    std::uint32_t GetStep() const { return m_step; }

private:
    std::int32_t* Value() const;

    std::uint32_t m_countDown = 0;
    std::uint32_t m_step = kScriptTimerStep;
    std::int16_t m_variableIndex = -1;
    char m_name[kScriptTimerNameSize] = {};
};

// The index of a variable in the global table (exact name), taking the first
// free record for a new name; -1 when the table is full or the name does not
// fit. Timers and the set-timer action use the global table whatever the name
// begins with.
std::int16_t FindGlobalScriptVariable(const char* name);

// The timers on the list, in its order.
std::size_t GetScriptTimerCount();
CWScriptTimer* GetScriptTimer(std::size_t index);
// Deletes the first timer whose variable name equals `name` exactly; false
// when there is none.
bool StopScriptTimer(const char* name);
// Deletes every timer (the end of a game).
void DeleteScriptTimers();
