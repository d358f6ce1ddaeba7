/*
 * Turns data paths into host paths and writes files there, remembering the first failure. Text
 * goes through WriteText into WriteBytes, which asks HostPath for the place; the folder map is
 * shared by all paths, so the order of calls decides the spelling of folders.
 */
#include "tools/content/ContentTree.h"

#include <cctype>
#include <filesystem>
#include <fstream>

CContentTree::CContentTree(std::string root) : m_root(std::move(root)) {
    if (!m_root.empty() && m_root.back() != '/')
        m_root += '/';
}

// Although const, a mere query records new folder spellings. The file name itself keeps its case.
std::string CContentTree::HostPath(const std::string& dataPath) const {
    // Folder names are matched without regard to case, as the game matches
    // them: the first spelling of a folder is kept for every later path, so
    // that "IMAGES\\SCREENS\\x" and "IMAGES\\screens\\y" land in one folder.
    std::string path;
    std::string key;
    std::size_t start = 0;
    while (true) {
        std::size_t end = dataPath.find_first_of("\\/", start);
        if (end == std::string::npos) {
            path += dataPath.substr(start);
            break;
        }
        const std::string part = dataPath.substr(start, end - start);
        for (char c : part)
            key += char(std::tolower(static_cast<unsigned char>(c)));
        key += '/';
        const auto found = m_folders.find(key);
        if (found == m_folders.end()) {
            path += part + '/';
            m_folders.emplace(key, path);
        } else {
            // The map holds the whole path so far, so this replaces the parents too.
            path = found->second;
        }
        start = end + 1;
    }
    return m_root + path;
}

// Later failures keep the first message.
void CContentTree::Fail(const std::string& what) {
    if (m_ok)
        m_error = what;
    m_ok = false;
}

bool CContentTree::WriteBytes(const std::string& dataPath, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path host = HostPath(dataPath);
    std::error_code ec;
    // The error code is not read, because a missing folder shows when the file fails to open.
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
        // Text must come with bare "\n": an existing CR LF would become CR CR LF.
        if (c == '\n')
            bytes.push_back('\r');
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return WriteBytes(dataPath, bytes);
}
