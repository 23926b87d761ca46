#pragma once

// The installer reads its settings from a fixed path, which tests of the
// built program and of the README's recipe must write. This keeps what was
// there for the lifetime of the object: a file that was there is put back
// with its bytes and its mode; one that was not is removed again, with the
// folders made for it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace fondrest::testing {

class SettingsFileGuard {
public:
    SettingsFileGuard()
        : m_path("/c/zorak/zorak.dll")
    {
        namespace fs = std::filesystem;
        m_createdDir = !fs::exists(m_path.parent_path());
        fs::create_directories(m_path.parent_path());
        if (fs::exists(m_path)) {
            std::ifstream in(m_path, std::ios::binary);
            m_old = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            m_oldMode = fs::status(m_path).permissions();
        }
    }
    explicit SettingsFileGuard(const std::string& bytes)
        : SettingsFileGuard()
    {
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << bytes;
    }
    ~SettingsFileGuard()
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (m_old) {
            fs::remove(m_path, ec);
            std::ofstream(m_path, std::ios::binary | std::ios::trunc) << *m_old;
            fs::permissions(m_path, m_oldMode, ec);
        } else {
            fs::remove(m_path, ec);
            if (m_createdDir) {
                fs::remove(m_path.parent_path(), ec);
                fs::remove(m_path.parent_path().parent_path(), ec);
            }
        }
    }
    SettingsFileGuard(const SettingsFileGuard&) = delete;
    SettingsFileGuard& operator=(const SettingsFileGuard&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::optional<std::string> m_old;
    std::filesystem::perms m_oldMode = std::filesystem::perms::none;
    bool m_createdDir = false;
};

} // namespace fondrest::testing
