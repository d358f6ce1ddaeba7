// The messages that the root game object takes and the program tables that
// its command handling keeps (programs waiting for their deferred start).
#pragma once

#include "game/objects/object/VisualObject.h"

#include <cstdint>

// Message ids of the root game object (the program step 16384 is
// kMsgProgramStep of the thread manager).
constexpr std::uint16_t kMsgBlink = 8200;
constexpr std::uint16_t kMsgAmbientSound = 8201;
constexpr std::uint16_t kMsgMannaRegeneration = 16400;
constexpr std::uint16_t kMsgDeferredProgram = 16404;
// 16640 + n: spell effect n (0-31) expires.
constexpr std::uint16_t kMsgSpellEffectEnd = 16640;
constexpr std::uint16_t kSpellEffectCount = 32;

// The longest delay of a program step: a command that asks for more (a
// negative result of an executor, a Delay of a corrupt program) waits this
// long, so that a step's due time never wraps round the game clock.
constexpr std::uint32_t kMaxProgramStepDelay = 0x7FFFFFFF;

// The blink message repeats every 100 ms.
constexpr std::uint32_t kBlinkPeriod = 100;
// Manna is regenerated once a second.
constexpr std::uint32_t kMannaPeriod = 1000;

struct TProgram;

// Programs handed to PostProgram wait in a table until their message comes;
// the message carries the table id. Takes the program of an id out of the
// table; null for an id that holds none (a message restored from a save,
// whose program was not saved with it).
TProgram* TakeDeferredProgram(std::uint32_t id);
// Frees the programs that are still waiting
// (at the end of a game and between tests).
void DoneDeferredPrograms();
std::uint32_t GetDeferredProgramCount();
// Frees the deferred programs and the passenger lists.
void DoneProgramTables();

// Puts a run in the object's chain for the lifetime of a call.
class CProgramRunScope {
public:
    explicit CProgramRunScope(CWVisualObject* object) : m_object(object) {
        m_run.outer = object->programRun;
        // The object holds the run only while this scope lives: the
        // destructor takes it out again.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
        object->programRun = &m_run;
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
    }
    ~CProgramRunScope() {
        if (m_run.alive)
            m_object->programRun = m_run.outer;
    }
    CProgramRunScope(const CProgramRunScope&) = delete;
    CProgramRunScope& operator=(const CProgramRunScope&) = delete;

    // False once the object has been destroyed.
    bool Alive() const {
        return m_run.alive;
    }

private:
    CWVisualObject* m_object;
    TProgramRun m_run;
};
