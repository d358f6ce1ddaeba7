// A fresh program folder for one test, mounted as the file system's program
// root (with the disk service and the built-in roots), and everything taken
// down again when the test ends.
#pragma once

#include "engine/files/DiskService.h"
#include "engine/files/Vfs.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

class CMountedProgramFolder {
public:
    // The program folder is `name` below a new temporary folder.
    explicit CMountedProgramFolder(const std::string& name = "Game") : m_name(name) {
        m_tmp.MakeDir(name);
        SetProgramDirectoryOverride((m_tmp.Dir() + name).c_str());
        EXPECT_EQ(InitRootTable(32), 0);
        EXPECT_EQ(InitDiskService(), nullptr);
        EXPECT_EQ(InitBuiltinRoots(), nullptr);
        EXPECT_NE(MountPackFile(GetProgramDirectory(), MOUNT_PROGRAM, 0), 0u);
    }
    ~CMountedProgramFolder() {
        UnmountPackFile(0);
        DoneBuiltinRoots();
        DoneDiskService();
        DoneRootTable();
        SetProgramDirectoryOverride(nullptr);
    }
    CMountedProgramFolder(const CMountedProgramFolder&) = delete;
    CMountedProgramFolder& operator=(const CMountedProgramFolder&) = delete;

    // The program folder's path with a trailing separator.
    std::string Dir() const { return m_tmp.Dir() + m_name + "/"; }
    // Writes a file below the program folder.
    void Write(const std::string& relative, const std::string& bytes) const {
        m_tmp.Write(m_name + "/" + relative, bytes);
    }
    void MakeDir(const std::string& relative) const { m_tmp.MakeDir(m_name + "/" + relative); }

private:
    CTempFolder m_tmp;
    std::string m_name;
};
