/*
 * Builds the message of a fatal error once, at construction, and routes a missing data file either
 * to the installed handler or into a throw.
 */
#include "engine/core/FatalError.h"

CFatalError::CFatalError(DWORD code, std::string argument) : m_code(code), m_argument(std::move(argument)) {
    // Code 0x666001 with "a.dat" gives "File not found: a.dat". The member is read here because
    // the parameter has been moved from.
    m_what = GetText();
    if (!m_argument.empty())
        m_what += ": " + m_argument;
}

const char* CFatalError::GetText() const {
    switch (m_code) {
    case kErrorFileNotFound:
        return "File not found";
    case kErrorBadAiScript:
        return "Bad AI Script";
    case kErrorCreatingGame:
        return "Error creating game";
    default:
        return "Error";
    }
}

// The pointer stays valid only as long as this exception object lives.
const char* CFatalError::what() const noexcept {
    return m_what.c_str();
}

namespace {
MissingFileHandler g_missingFileHandler = nullptr;
}

void SetMissingFileHandler(MissingFileHandler handler) {
    g_missingFileHandler = handler;
}

void RaiseMissingFileError(const char* fileName) {
    if (g_missingFileHandler) {
        // A null name becomes an empty string, so the handler gets a real pointer, and std::string
        // below is not built from null.
        g_missingFileHandler(fileName ? fileName : "");
        return;
    }
    throw CFatalError(kErrorFileNotFound, fileName ? fileName : "");
}
