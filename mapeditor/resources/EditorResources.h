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
