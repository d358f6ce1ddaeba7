// The game's debug log: statistics and trace lines of the game-side engine
// layer (pool statistics, CD-audio failures, timings). Lines go to a sink; the
// default sink hands them to the debug output channel (compat/DebugOutput.h,
// standard error when QUOR_DEBUG_OUTPUT asks for it), and a test can install
// its own.
#pragma once

#include <string>

using TDebugLogSink = void (*)(const char* text, void* context);

// Formats a printf-style text and hands it to the sink in one call.
void DebugLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs a sink; null restores the default one.
void SetDebugLogSink(TDebugLogSink sink, void* context);
TDebugLogSink GetDebugLogSink();

// A sink that collects every text in memory while it is installed, for tests
// and for callers that want to read what some code reported.
class CDebugLogCapture {
public:
    CDebugLogCapture();
    ~CDebugLogCapture();
    CDebugLogCapture(const CDebugLogCapture&) = delete;
    CDebugLogCapture& operator=(const CDebugLogCapture&) = delete;

    const std::string& GetText() const { return m_text; }
    void Clear() { m_text.clear(); }

private:
    static void Collect(const char* text, void* context);

    std::string m_text;
    TDebugLogSink m_previousSink;
    void* m_previousContext;
};
