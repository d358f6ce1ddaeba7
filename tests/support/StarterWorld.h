// The starter content that the build writes, for the programs that run the
// game on it (tests and benchmarks): its definitions loaded once per program,
// and its file system mounted for a scope.
#pragma once

// Loads the starter content's definitions once for the program (the
// tables stay loaded until it ends; the fixture puts the definitions'
// counters back to 0 before every test, and a test that changes anything else
// of a definition puts it back). False when the content is missing.
bool LoadStarterDefinitions();

// The starter content's file system, mounted for the lifetime of the scope,
// for a test or a game that reads the data files again (the definitions stay loaded
// between tests, their file system does not).
class CStarterFileSystemScope {
public:
    CStarterFileSystemScope();
    ~CStarterFileSystemScope();
    CStarterFileSystemScope(const CStarterFileSystemScope&) = delete;
    CStarterFileSystemScope& operator=(const CStarterFileSystemScope&) = delete;

    bool IsMounted() const { return m_mounted; }

private:
    bool m_mounted = false;
};
