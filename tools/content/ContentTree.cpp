#include "tools/content/ContentTree.h"

#include <filesystem>
#include <fstream>

CContentTree::CContentTree(std::string root) : m_root(std::move(root)) {
    if (!m_root.empty() && m_root.back() != '/')
        m_root += '/';
}

std::string CContentTree::HostPath(const std::string& dataPath) const {
    std::string path = dataPath;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return m_root + path;
}

void CContentTree::Fail(const std::string& what) {
    if (m_ok)
        m_error = what;
    m_ok = false;
}

bool CContentTree::WriteBytes(const std::string& dataPath, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path host = HostPath(dataPath);
    std::error_code ec;
    std::filesystem::create_directories(host.parent_path(), ec);
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        Fail("cannot write " + host.string());
        return false;
    }
    ++m_files;
    return true;
}

bool CContentTree::WriteText(const std::string& dataPath, const std::string& text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            bytes.push_back('\r');
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return WriteBytes(dataPath, bytes);
}
