// A fresh temporary folder for one test, removed with everything in it when
// the test ends. Tests run in parallel processes, so each folder gets a name
// no other process can pick, and is made only when it did not exist.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class CTempFolder {
public:
    CTempFolder() {
        static std::atomic<unsigned> counter{0};
        static const unsigned long long process =
            std::random_device{}() * 0x100000000ull + std::random_device{}();
        for (;;) {
            const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
            m_path = std::filesystem::temp_directory_path() /
                     ("quor-test-" + std::to_string(process) + "-" + std::to_string(stamp) + "-" +
                      std::to_string(counter++));
            if (std::filesystem::create_directories(m_path))
                break;
        }
    }
    ~CTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The folder's path with a trailing separator.
    std::string Dir() const { return m_path.string() + "/"; }

    // Writes a file below the folder (directories made as needed).
    void Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path p = m_path / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out << bytes;
    }
    void MakeDir(const std::string& relative) const {
        std::filesystem::create_directories(m_path / relative);
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(m_path / relative); }

private:
    std::filesystem::path m_path;
};
