// Where the AI script compiler reads script files from. The game reads them
// through the virtual file system; tests hand in scripts from memory.
#pragma once

#include "engine/core/Errors.h"
#include "game/ai/AiArray.h"

class CAiScriptSource {
public:
    CAiScriptSource() = default;
    CAiScriptSource(const CAiScriptSource&) = delete;
    CAiScriptSource& operator=(const CAiScriptSource&) = delete;
    virtual ~CAiScriptSource() = default;

    // Reads the whole file at `path` into `text` (which it resizes to exactly
    // the file's size). FILE_FILENOTFOUND when the file cannot be opened,
    // ALLOCFAIL when the buffer cannot be had, or the error of the read.
    virtual TError ReadFile(const char* path, CAiArray<char>* text) = 0;
};

// The source the compiler uses: the one set last, or the virtual file system.
CAiScriptSource& GetAiScriptSource();
// Replaces the source (null puts the file system back). The caller keeps
// ownership and must reset it before the source goes away.
void SetAiScriptSource(CAiScriptSource* source);
