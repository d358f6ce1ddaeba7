/*
 * Appends printf-style text to the session's in-memory report. The cursor is advanced through a
 * reference to the session's own buffer, so successive calls continue one another.
 */
#include "game/platform/gamedata/ReportLine.h"

#include "game/platform/gamedata/SessionServices.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

void LogPrintf(const char* format, ...) {
    TReportBuffer& report = GetGameDataSessionServices().GetReportBuffer();
    if (!report.cursor || !report.end || report.cursor >= report.end || !format)
        return;
    const std::size_t room = static_cast<std::size_t>(report.end - report.cursor);
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(report.cursor, room, format, args);
    va_end(args);
    if (length < 0) {
        *report.cursor = '\0';
        return;
    }
    // vsnprintf returns the length the whole text needs: with room for 10 bytes and a length of
    // 25, 9 characters were stored and the cursor moves by 9.
    const std::size_t written =
        static_cast<std::size_t>(length) < room ? static_cast<std::size_t>(length) : room - 1;
    report.cursor += written;
}
