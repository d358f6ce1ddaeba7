// Loading the editors' resources at start-up: the bundle file beside the
// program and the icons and cursors that the program draws itself.
#pragma once

#include <string>

// The bundle's file name in the program folder.
constexpr const char* kEditorResourceFile = "editors.res";

// Loads the bundle from `programFolder` and registers the drawn icons and
// cursors. False with a message naming the file and the fault when the
// bundle is missing or damaged; the editors do not start then.
bool LoadEditorResources(const std::string& programFolder, std::string& error);

// What starting an editor's engine side found: whether the engine's file
// system started (and must be stopped again), the program's folder without
// its last separator, and the engine's message when it did not start.
struct TEditorEngineStart {
    bool fileSystemStarted = false;
    std::string programFolder;
    std::string engineError;
};

// Starts the engine's file system, which knows the program's folder, and
// loads the resource bundle that lies there. A file system that does not
// start leaves its message in `start` (the editor says it once its texts
// are loaded); a bundle that does not load is reported on standard error
// under `programName`, and the answer is false: the editor does not start.
bool StartEditorEngine(const char* programName, TEditorEngineStart& start);
