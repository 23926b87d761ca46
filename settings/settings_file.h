#pragma once

// The connection settings file: a small single-byte text file written
// outside this system that names the server, the database and the login.
//
// Every line is tested, with exact case and anywhere in the line, for the
// keys "Server Name=", "Database Name=", "User Name=", "Password=" and
// "OEMConvert=on", in that order and independently, so one line can set
// several. A key's value is not what follows the key but the line's
// characters from a fixed position (13, 15, 11 and 10, the first character
// being 1), at most 40 of them, with every code of 32 or less removed at
// both ends. Lines end at LF or CR LF; any other CR is dropped. A Ctrl-Z
// (26) where a line would begin ends the text; inside a line it ends that
// line's text. Values are the file's bytes, Windows-1251, unconverted.
//
// The file names a password, so its text is only ever held in buffers that
// are overwritten once they are done with (SecretBuffer), and each value
// handed on is overwritten after the sink has taken it.

#include "secret.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fondrest {

enum class SettingKey { ServerName, DatabaseName, UserName, Password, OEMConvert };

// Receives each key a line holds, in file order and, within a line, in the
// order above; the value is empty for OEMConvert. A sink may throw to stop
// the reading: the exception leaves the reader, and the rest is not read.
using SettingSink = std::function<void(SettingKey key, const std::string& value)>;

// Reads the text in pieces of any size and hands the keys of every complete
// line to the sink. Memory stays bounded whatever the length of a line or of
// the text: a line keeps only the characters its values can be taken from
// and enough of its end to find a key that spans two pieces. What it keeps of
// a line is overwritten when the line has been applied, and the value handed
// to the sink when the sink returns: the sink copies what it keeps.
class SettingsScanner {
public:
    explicit SettingsScanner(SettingSink sink);
    SettingsScanner(const SettingsScanner&) = delete;
    SettingsScanner& operator=(const SettingsScanner&) = delete;

    void feed(std::string_view bytes);
    // Applies a last line that has no line end.
    void finish();
    // A Ctrl-Z at the start of a line has ended the text; later bytes are ignored.
    bool ended() const { return m_ended; }

private:
    void addText(std::size_t size);
    void endLine();

    SettingSink m_sink;
    bool m_atLineStart = true;
    bool m_lineCut = false;
    bool m_ended = false;
    // The line's first characters, as many as a value can reach.
    SecretBuffer m_head;
    std::size_t m_headSize = 0;
    // The line's last characters (one fewer than the longest key), followed
    // by the piece of the line being searched.
    SecretBuffer m_window;
    std::size_t m_tailSize = 0;
    std::size_t m_windowUsed = 0; // the most of m_window this line has filled
    std::array<bool, 5> m_found{};
};

// What a whole settings text sets. A key that no line names stays empty
// (the connection keeps its value); otherwise the last line wins.
struct Settings {
    std::optional<std::string> serverName;
    std::optional<std::string> databaseName;
    std::optional<std::string> userName;
    std::optional<std::string> password;
    bool oemConvert = false;
};

// A sink that records each key it receives into settings; a later value of
// a key replaces an earlier one.
SettingSink collectInto(Settings& settings);

Settings parseSettings(std::string_view bytes);

// The fixed place of the settings file: "c:\zorak\zorak.dll", or
// "/c/zorak/zorak.dll" where paths have no drive letters.
std::filesystem::path defaultSettingsPath();

// The most bytes a settings file can have. A real one has a few hundred; a
// bigger file is no settings file, and reading it would hold up the window.
inline constexpr std::uintmax_t kSettingsFileMaxBytes = 1024 * 1024;

// The settings file, open for reading.
class SettingsFile {
public:
    // Nothing when the file cannot be opened, whatever the cause: absent, a
    // missing folder, a directory or anything but a regular file, no access,
    // held open for writing by another program (where the system tracks
    // that: Windows), bigger than kSettingsFileMaxBytes. While it is open
    // others may read it but not write it.
    static std::optional<SettingsFile> open(const std::filesystem::path& path);

    SettingsFile(SettingsFile&& other) noexcept;
    SettingsFile& operator=(SettingsFile&&) = delete;
    SettingsFile(const SettingsFile&) = delete;
    ~SettingsFile();

    // Reads from the start to the end of the text, handing every key to the
    // sink. Returns false when a read error stopped it, or the file grew past
    // kSettingsFileMaxBytes while it was read: the whole lines before that
    // have been applied. An exception of the sink propagates.
    bool read(const SettingSink& sink);

    // Releases the file; throws std::system_error when the system reports a
    // failure.
    void close();

private:
    explicit SettingsFile(int fd) : m_fd(fd) {}
    int m_fd = -1; // the descriptor of the platform block in settings_file.cpp
};

// Opens and reads the whole file: nothing when it cannot be opened; a read
// error keeps what the lines before it set.
std::optional<Settings> readSettingsFile(const std::filesystem::path& path);

} // namespace fondrest
