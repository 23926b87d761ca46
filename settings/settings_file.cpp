#include "settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

// ---------------------------------------------------------------------------
// Platform: the file calls and the file's fixed place. Everything that
// depends on the operating system stands in this one block; the reader
// below it is plain C++.
// ---------------------------------------------------------------------------
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace fondrest::platform {
namespace {

#ifdef _WIN32
// Opens the file for reading, or nothing when it cannot be opened. Read-only
// and shared with readers only: a file another program holds open for
// writing is refused, and nobody can open it for writing meanwhile. Only a
// regular file no bigger than a settings file can be is accepted, so a
// device is refused too.
std::optional<int> openForReading(const std::filesystem::path& path)
{
    int fd = -1;
    if (_wsopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYWR, 0) != 0)
        return std::nullopt;
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG
        || static_cast<std::uintmax_t>(st.st_size) > kSettingsFileMaxBytes) {
        _close(fd);
        return std::nullopt;
    }
    return fd;
}

bool rewind(int fd)
{
    return _lseeki64(fd, 0, SEEK_SET) == 0;
}

// Reads up to size bytes: their number, 0 at the end, or -1 after an error.
std::ptrdiff_t readSome(int fd, char* buffer, std::size_t size)
{
    return _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

// Closes the file; false when the system reports a failure (errno set).
bool closeFile(int fd)
{
    return _close(fd) == 0;
}

std::filesystem::path defaultSettingsPath()
{
    return "c:\\zorak\\zorak.dll";
}
#else
// Opens the file for reading, or nothing when it cannot be opened. Non-
// blocking so that a FIFO in the file's place cannot hang the open; only a
// regular file no bigger than a settings file can be is accepted, so a
// device such as an endless stream is refused too.
std::optional<int> openForReading(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || static_cast<std::uintmax_t>(st.st_size) > kSettingsFileMaxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

bool rewind(int fd)
{
    return ::lseek(fd, 0, SEEK_SET) >= 0;
}

// Reads up to size bytes: their number, 0 at the end, or -1 after an error.
std::ptrdiff_t readSome(int fd, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

// Closes the file; false when the system reports a failure (errno set).
bool closeFile(int fd)
{
    return ::close(fd) == 0 || errno == EINTR;
}

// Where paths have no drive letters, the drive becomes the root's first folder.
std::filesystem::path defaultSettingsPath()
{
    return "/c/zorak/zorak.dll";
}
#endif

} // namespace
} // namespace fondrest::platform
// ---------------------------------------------------------------------------

namespace fondrest {

namespace {

struct KeySpec {
    SettingKey key;
    std::string_view text;
    std::size_t position; // 1-based start of the value; 0 for no value
};

constexpr KeySpec kKeys[] = {
    {SettingKey::ServerName, "Server Name=", 13},
    {SettingKey::DatabaseName, "Database Name=", 15},
    {SettingKey::UserName, "User Name=", 11},
    {SettingKey::Password, "Password=", 10},
    {SettingKey::OEMConvert, "OEMConvert=on", 0},
};

constexpr std::size_t kValueLength = 40;
constexpr std::size_t kHeadLength = 15 - 1 + kValueLength; // the farthest a value reaches
constexpr std::size_t kTailLength = 14 - 1;                 // the longest key less one
constexpr std::size_t kPiece = 4096;
constexpr char kCtrlZ = 26;

// The value at a 1-based position of the line's head, at most 40 characters,
// codes of 32 and less trimmed at both ends. The string it is made in is
// taken over by the secret, which overwrites it.
SecretString valueAt(std::string_view head, std::size_t position)
{
    if (head.size() < position)
        return {};
    std::string_view v = head.substr(position - 1, kValueLength);
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!v.empty() && blank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && blank(v.back()))
        v.remove_suffix(1);
    return SecretString(std::string(v));
}

} // namespace

SettingsScanner::SettingsScanner(SettingSink sink)
    : m_sink(std::move(sink))
    , m_head(kHeadLength)
    , m_window(kTailLength + kPiece)
{
}

void SettingsScanner::feed(std::string_view bytes)
{
    while (!bytes.empty() && !m_ended) {
        if (m_atLineStart) {
            if (bytes.front() == kCtrlZ) {
                m_ended = true;
                return;
            }
            m_atLineStart = false;
        }
        const auto lf = bytes.find('\n');
        std::string_view segment = bytes.substr(0, lf);
        // The segment is cleaned a bounded piece at a time, right behind the
        // tail of the line's earlier text: CRs dropped, the text cut at a
        // Ctrl-Z.
        while (!segment.empty() && !m_lineCut) {
            const std::string_view piece = segment.substr(0, kPiece);
            segment.remove_prefix(piece.size());
            char* const cleaned = m_window.data() + m_tailSize;
            std::size_t n = 0;
            for (char c : piece) {
                if (c == kCtrlZ) {
                    m_lineCut = true;
                    break;
                }
                if (c != '\r')
                    cleaned[n++] = c;
            }
            addText(n);
        }
        if (lf == std::string_view::npos)
            return;
        endLine();
        bytes.remove_prefix(lf + 1);
    }
}

void SettingsScanner::finish()
{
    if (!m_atLineStart && !m_ended)
        endLine();
}

// Takes in the size characters that feed() has put behind the tail.
void SettingsScanner::addText(std::size_t size)
{
    const std::string_view text(m_window.data() + m_tailSize, size);
    const std::size_t toHead = std::min(text.size(), kHeadLength - m_headSize);
    std::copy_n(text.data(), toHead, m_head.data() + m_headSize);
    m_headSize += toHead;
    // The tail of the earlier text stands in front of this one so that a key
    // split between two pieces is found.
    const std::string_view window(m_window.data(), m_tailSize + size);
    m_windowUsed = std::max(m_windowUsed, window.size());
    for (std::size_t k = 0; k < std::size(kKeys); ++k) {
        if (!m_found[k] && window.find(kKeys[k].text) != std::string_view::npos)
            m_found[k] = true;
    }
    m_tailSize = std::min(window.size(), kTailLength);
    std::memmove(m_window.data(), window.data() + window.size() - m_tailSize, m_tailSize);
}

void SettingsScanner::endLine()
{
    const auto found = m_found;
    const std::string_view head(m_head.data(), m_headSize);
    // Whatever the sink does, nothing of the line stays behind.
    struct LineWipe {
        SettingsScanner& s;
        ~LineWipe()
        {
            s.m_head.wipe(s.m_headSize);
            s.m_window.wipe(s.m_windowUsed);
            s.m_headSize = s.m_tailSize = s.m_windowUsed = 0;
        }
    } lineWipe{*this};
    m_found = {};
    m_lineCut = false;
    m_atLineStart = true;
    for (std::size_t k = 0; k < std::size(kKeys); ++k) {
        if (found[k]) {
            const SecretString value = kKeys[k].position ? valueAt(head, kKeys[k].position) : SecretString();
            m_sink(kKeys[k].key, value.str());
        }
    }
}

SettingSink collectInto(Settings& settings)
{
    return [&settings](SettingKey key, const std::string& value) {
        switch (key) {
        case SettingKey::ServerName: settings.serverName = value; break;
        case SettingKey::DatabaseName: settings.databaseName = value; break;
        case SettingKey::UserName: settings.userName = value; break;
        case SettingKey::Password: settings.password = value; break;
        case SettingKey::OEMConvert: settings.oemConvert = true; break;
        }
    };
}

Settings parseSettings(std::string_view bytes)
{
    Settings settings;
    SettingsScanner scanner(collectInto(settings));
    scanner.feed(bytes);
    scanner.finish();
    return settings;
}

std::filesystem::path defaultSettingsPath()
{
    return platform::defaultSettingsPath();
}

std::optional<SettingsFile> SettingsFile::open(const std::filesystem::path& path)
{
    const std::optional<int> fd = platform::openForReading(path);
    if (!fd)
        return std::nullopt;
    return SettingsFile(*fd);
}

SettingsFile::SettingsFile(SettingsFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

SettingsFile::~SettingsFile()
{
    if (m_fd >= 0)
        platform::closeFile(m_fd);
}

bool SettingsFile::read(const SettingSink& sink)
{
    if (m_fd < 0 || !platform::rewind(m_fd))
        return false;
    SettingsScanner scanner(sink);
    SecretBuffer buffer(64 * 1024);
    // At most one byte more than a settings file can have is asked for, so a
    // file that grows while it is read still ends the reading in time.
    std::uintmax_t total = 0;
    while (!scanner.ended()) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uintmax_t>(buffer.size(), kSettingsFileMaxBytes + 1 - total));
        const std::ptrdiff_t n = platform::readSome(m_fd, buffer.data(), wanted);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        total += static_cast<std::uintmax_t>(n);
        if (total > kSettingsFileMaxBytes)
            return false;
        scanner.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    scanner.finish();
    return true;
}

void SettingsFile::close()
{
    if (m_fd < 0)
        return;
    if (!platform::closeFile(std::exchange(m_fd, -1)))
        throw std::system_error(errno, std::generic_category(), "cannot close the settings file");
}

std::optional<Settings> readSettingsFile(const std::filesystem::path& path)
{
    auto file = SettingsFile::open(path);
    if (!file)
        return std::nullopt;
    Settings settings;
    file->read(collectInto(settings));
    file->close();
    return settings;
}

} // namespace fondrest
