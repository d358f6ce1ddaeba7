// Lines of the report that the crash handler and the system log build in
// memory (the session's report buffer).
#pragma once

// Formats the text (printf conventions) at the report's cursor and moves the
// cursor to the terminating zero after it. Text that does not fit the buffer
// is cut at its end; without a report buffer nothing is written.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
