/*
 * Supplies scripts to the compiler through a replaceable source object. GetAiScriptSource hands
 * out the installed source, or else a function-local default that reads whole files through the
 * virtual file system.
 */
#include "game/ai/AiScriptSource.h"

#include "engine/files/File.h"
#include "engine/files/Vfs.h"

#include <memory>

namespace {

// Scripts read through the virtual file system.
class CVfsScriptSource : public CAiScriptSource {
public:
    TError ReadFile(const char* path, CAiArray<char>* text) override {
        TError error = nullptr;
        std::unique_ptr<CFile> file(VfsOpen(path, FILEMODE_READONLY, &error));
        if (!file)
            return ERR_FILE_FILENOTFOUND;
        const DWORD size = file->GetSize();
        text->Free();
        // An empty file is a success with an empty array, so the resize is skipped.
        if (size == 0)
            return nullptr;
        if (!text->Resize(size))
            return ERR_ALLOCFAIL;
        DWORD done = 0;
        error = file->Read(text->Data(), size, &done);
        // A short read counts as a failure, and the half-filled buffer is freed below.
        if (!error && done != size)
            error = ERR_FILE_READFAIL;
        if (error)
            text->Free();
        return error;
    }
};

CAiScriptSource* g_source = nullptr;

} // namespace

CAiScriptSource& GetAiScriptSource() {
    static CVfsScriptSource vfs;
    return g_source ? *g_source : vfs;
}

void SetAiScriptSource(CAiScriptSource* source) {
    g_source = source;
}
