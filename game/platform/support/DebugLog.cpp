/*
 * Formats log lines into a stack buffer and passes them to one process-wide sink, which
 * CDebugLogCapture replaces for its lifetime.
 */
#include "game/platform/support/DebugLog.h"

#include "compat/DebugOutput.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Without a sink of its own the log goes to the debug output channel, which a
// player sees only when asking for it.
void WriteToDebugOutput(const char* text, void*) {
    OutputDebugString(text);
}

struct TDebugLogState {
    TDebugLogSink sink = WriteToDebugOutput;
    void* context = nullptr;
};

// Built on first use, so code running during static initialisation can already log.
TDebugLogState& State() {
    static TDebugLogState state;
    return state;
}

} // namespace

void DebugLogPrintf(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters and stays terminated.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    State().sink(buffer, State().context);
}

void SetDebugLogSink(TDebugLogSink sink, void* context) {
    State().sink = sink ? sink : WriteToDebugOutput;
    State().context = sink ? context : nullptr;
}

TDebugLogSink GetDebugLogSink() {
    return State().sink;
}

CDebugLogCapture::CDebugLogCapture() : m_previousSink(State().sink), m_previousContext(State().context) {
    SetDebugLogSink(Collect, this);
}

CDebugLogCapture::~CDebugLogCapture() {
    // Puts back the sink found at construction, so nested captures must end in reverse order of
    // their creation.
    State().sink = m_previousSink;
    State().context = m_previousContext;
}

void CDebugLogCapture::Collect(const char* text, void* context) {
    static_cast<CDebugLogCapture*>(context)->m_text += text;
}
