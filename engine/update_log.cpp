#include "update_log.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace fondrest {

namespace {

[[noreturn]] void throwIo(int err, const std::string& what)
{
    if (err == 0)
        throw IoError(what + ": I/O error");
    throw IoError(what + ": " + std::strerror(err));
}

const char* const kCannotWrite = "Cannot write the update log";
const char* const kCannotClose = "Cannot close the update log";

// "Cannot create the update log: " and the path tried (the run gives the
// full path), in UTF-8 like every message the window shows.
std::string cannotCreate(const std::filesystem::path& path)
{
    const std::u8string utf8 = path.u8string();
    return "Cannot create the update log: " + std::string(utf8.begin(), utf8.end());
}

} // namespace

} // namespace fondrest

// ---------------------------------------------------------------------------
// Platform: creating the log's file, writing at a place in it, cutting it
// back and pushing it to the disk. Everything that depends on the operating
// system stands in this one block; both sides hand out a C runtime file
// descriptor, and report failures through errno.
// ---------------------------------------------------------------------------
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fondrest::platform {
namespace {

#ifdef _WIN32
// Creates the file, or empties the one there, for writing; others may read
// it meanwhile but not write. Refused rather than followed or emptied: a link
// in its place (a symbolic link or a junction), a file with more than one
// name (hard links), anything that is not a plain file.
int createForWriting(const std::filesystem::path& path)
{
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw IoError(cannotCreate(path) + ": Windows error " + std::to_string(GetLastError()));
    const auto refuse = [&](const char* why) {
        CloseHandle(h);
        throw IoError(cannotCreate(path) + ": " + why);
    };
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || GetFileType(h) != FILE_TYPE_DISK
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        refuse("Not a regular file");
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        refuse("Is a symbolic link");
    if (info.nNumberOfLinks > 1)
        refuse("Has more than one name (hard links)");
    if (!SetEndOfFile(h)) {
        const DWORD err = GetLastError();
        CloseHandle(h);
        throw IoError(cannotCreate(path) + ": Windows error " + std::to_string(err));
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        const int err = errno;
        CloseHandle(h);
        throwIo(err, cannotCreate(path));
    }
    return fd;
}

// Writes all of data at offset; false when that fails (errno set).
bool writeAt(int fd, const char* data, std::size_t size, std::uint64_t offset)
{
    if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0)
        return false;
    while (size > 0) {
        const int n = _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Cuts the file back to size bytes.
bool truncateTo(int fd, std::uint64_t size)
{
    const errno_t err = _chsize_s(fd, static_cast<__int64>(size));
    errno = err;
    return err == 0;
}

bool syncToDisk(int fd)
{
    return _commit(fd) == 0;
}

bool closeFile(int fd)
{
    return _close(fd) == 0;
}
#else
// Creates the file, or empties the one there, for writing, with the
// permissions a new file gets (0666 less the umask). Refused rather than
// followed or emptied: a symbolic link in its place (O_NOFOLLOW), a file with
// more than one name (hard links: emptying it would empty the others), and
// anything that is not a regular file (a FIFO there cannot hang the open:
// O_NONBLOCK). The checks are made on the file opened, before it is emptied.
int createForWriting(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ELOOP)
            throw IoError(cannotCreate(path) + ": Is a symbolic link");
        throwIo(errno, cannotCreate(path));
    }
    const auto refuse = [&](const char* why) {
        ::close(fd);
        throw IoError(cannotCreate(path) + ": " + why);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        refuse("Not a regular file");
    if (st.st_nlink > 1)
        refuse("Has more than one name (hard links)");
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        throwIo(err, cannotCreate(path));
    }
    return fd;
}

// Writes all of data at offset; false when that fails (errno set). One call
// writes it all unless the disk fills or a size limit is reached.
bool writeAt(int fd, const char* data, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Cuts the file back to size bytes.
bool truncateTo(int fd, std::uint64_t size)
{
    for (;;) {
        if (::ftruncate(fd, static_cast<off_t>(size)) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// File systems that cannot sync (EINVAL, EROFS) keep what was written all the same.
bool syncToDisk(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

bool closeFile(int fd)
{
    return ::close(fd) == 0 || errno == EINTR;
}
#endif

} // namespace
} // namespace fondrest::platform
// ---------------------------------------------------------------------------

namespace fondrest {

UpdateLog::~UpdateLog()
{
    if (!isOpen())
        return;
    if (m_tailLeft)
        platform::truncateTo(m_fd, m_size);
    platform::closeFile(m_fd);
}

void UpdateLog::create(const std::filesystem::path& path)
{
    if (isOpen())
        platform::closeFile(std::exchange(m_fd, -1));
    m_path = path;
    m_size = 0;
    m_tailLeft = false;
    m_fd = platform::createForWriting(path);
}

void UpdateLog::writeFailureEntry(const std::string& ansiBatchText)
{
    if (!isOpen())
        throw IoError("The update log is not open");
    // A reader of the log must never meet a cut entry, nor one run into the
    // next: what a failed write left is taken back before anything follows.
    if (m_tailLeft) {
        errno = 0;
        if (!platform::truncateTo(m_fd, m_size))
            throwIo(errno, kCannotWrite);
        m_tailLeft = false;
    }
    // The whole entry in one buffer and one write: a program killed between
    // two writes of one entry would leave it cut.
    std::string entry;
    entry.reserve(ansiBatchText.size() + 11);
    entry.append("\r\nERROR\r\n").append(ansiBatchText).append("\r\n");
    errno = 0;
    if (platform::writeAt(m_fd, entry.data(), entry.size(), m_size) && platform::syncToDisk(m_fd)) {
        m_size += entry.size();
        return;
    }
    // The disk is full, a size limit is reached, or the disk failed: what
    // reached the file of this entry is cut off again.
    const int err = errno;
    m_tailLeft = !platform::truncateTo(m_fd, m_size);
    throwIo(err, kCannotWrite);
}

void UpdateLog::close()
{
    if (!isOpen())
        throw IoError("The update log is not open");
    const int fd = std::exchange(m_fd, -1);
    errno = 0;
    bool ok = (!m_tailLeft || platform::truncateTo(fd, m_size)) && platform::syncToDisk(fd);
    int err = errno;
    m_tailLeft = false;
    errno = 0;
    if (!platform::closeFile(fd) && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        throwIo(err, kCannotClose);
}

} // namespace fondrest
