// The debugger's output channel: diagnostic text that a player never needs to
// see (pool statistics, placement notes, traces). It reaches standard error
// only when the environment variable QUOR_DEBUG_OUTPUT is set to anything but
// "" or "0"; otherwise it is dropped.
#pragma once

// Writes `text` as it stands (no newline is added) when debug output is wanted.
void OutputDebugString(const char* text);

// True when QUOR_DEBUG_OUTPUT asks for debug output (read once per process).
bool DebugOutputWanted();
