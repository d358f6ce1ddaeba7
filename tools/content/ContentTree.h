// The folder the content generator writes into: text files with CR LF line
// ends, binary files, and little-endian byte helpers. Paths are given with
// backslashes as the data names them; folders are made on the way, and a
// folder named again in another case is the folder made first.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CContentTree {
public:
    explicit CContentTree(std::string root);

    const std::string& Root() const { return m_root; }
    // The host path of a data path ("DATA\\orders.ini").
    std::string HostPath(const std::string& dataPath) const;
    // Writes text, turning every "\n" into CR LF. False on failure (remembered).
    bool WriteText(const std::string& dataPath, const std::string& text);
    bool WriteBytes(const std::string& dataPath, const std::vector<std::uint8_t>& bytes);
    // Number of files written, and whether every write succeeded.
    int FilesWritten() const { return m_files; }
    bool Ok() const { return m_ok; }
    const std::string& FirstError() const { return m_error; }
    void Fail(const std::string& what);

private:
    std::string m_root;
    int m_files = 0;
    bool m_ok = true;
    std::string m_error;
    // Folder spellings by their lower-case path ("images/screens/").
    mutable std::map<std::string, std::string> m_folders;
};
