// A program folder made for one test: files written below a temporary folder,
// the folder set as the program directory, and the library's file system
// started on it (and stopped again at the end).
#pragma once

#include "engine/files/DiskService.h"
#include "gamedata/Startup.h"
#include "tests/support/TempFolder.h"

#include <string>

class CProgramFolder {
public:
    CProgramFolder() { SetProgramDirectoryOverride(m_tmp.Dir().c_str()); }
    ~CProgramFolder() {
        if (m_started)
            QuorDoneFileSystem();
        SetProgramDirectoryOverride(nullptr);
    }
    CProgramFolder(const CProgramFolder&) = delete;
    CProgramFolder& operator=(const CProgramFolder&) = delete;

    // Writes a file given by a relative path with either slash.
    void Write(const std::string& relative, const std::string& bytes) const {
        std::string path = relative;
        for (char& c : path) {
            if (c == '\\')
                c = '/';
        }
        m_tmp.Write(path, bytes);
    }
    TError Start() {
        m_started = true;
        return QuorInitFileSystem();
    }
    std::string Dir() const { return m_tmp.Dir(); }

private:
    CTempFolder m_tmp;
    bool m_started = false;
};
