// The fatal errors of the engine and the game. They travel as a C++ exception
// carrying the code; the crash handler turns them into a message box. A missing
// data file is continuable: it goes through a handler that may return, and only
// the default handler throws.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

#include <exception>
#include <string>

constexpr DWORD kErrorFileNotFound = 0x666001;
constexpr DWORD kErrorBadAiScript = 0x666002;
constexpr DWORD kErrorCreatingGame = 0x666003;

class QUOR_API CFatalError : public std::exception {
public:
    CFatalError(DWORD code, std::string argument = {});

    DWORD GetCode() const { return m_code; }
    // The one argument: the file name of a missing file, the script of a bad one.
    const std::string& GetArgument() const { return m_argument; }
    // "File not found", "Bad AI Script", "Error creating game", or "Error".
    const char* GetText() const;
    const char* what() const noexcept override;

private:
    DWORD m_code;
    std::string m_argument;
    std::string m_what;
};

// Reports a missing data file. The handler may return, and then the caller goes
// on as if the file were empty; without a handler the error is thrown.
using MissingFileHandler = void (*)(const char* fileName);
QUOR_API void SetMissingFileHandler(MissingFileHandler handler);
QUOR_API void RaiseMissingFileError(const char* fileName);
