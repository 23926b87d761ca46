#pragma once

// Helpers shared by the fault and security tests of the whole installer.
#include "workflow/workflow_fixture.h"

#include <QString>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fondrest::testing {

inline const QString kConnectFailedNotice =
    QStringLiteral("Соединение с сервером не установлено, введите пароль администратора и повторите попытку.");
inline const QString kConfirmQuestion = QStringLiteral("Установить обновление?");
inline const QString kSuccessNotice = QStringLiteral("Oбновление установлено успешно.");
inline const QString kFailureNotice =
    QStringLiteral("Oбновление не установлено! Перезагрузите компьютер. Попробуйте установить обновление заново.");
inline const QString kNoSettingsNotice = QStringLiteral("Файл c:\\zorak\\zorak.dll не найден!.");

// The update log's entry for a failed batch given as the server decodes it.
inline std::string logEntry(const std::string& utf8Batch)
{
    return "\r\nERROR\r\n" + toAnsi(fromUtf8(utf8Batch)) + "\r\n";
}

// Lowers the soft file-size limit of the process for its lifetime.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

// A small file system mounted for the lifetime of the object, when the
// process may mount one (as root); unmounted and removed afterwards.
class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& where, const char* options)
        : m_where(where)
    {
        std::filesystem::create_directories(where);
        m_mounted = ::mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_where.c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove_all(m_where, ignored);
    }
    bool mounted() const { return m_mounted; }

    // Writes a file until the file system has no room left.
    void fill()
    {
        const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(512, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    // Gives bytes of a filled file system back (whole pages of tmpfs).
    void makeRoom(std::uintmax_t bytes)
    {
        const std::uintmax_t size = std::filesystem::file_size(filler());
        std::filesystem::resize_file(filler(), size - std::min(size, bytes));
    }

private:
    std::filesystem::path filler() const { return m_where / "filler"; }

    std::filesystem::path m_where;
    bool m_mounted = false;
};

class FaultsTest : public WorkflowTest {
protected:
    // Waits until the run timer is off: the run has completed, or its
    // completion stopped at an error.
    bool waitForTimerOff(int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return !form->Timer1->isActive(); }, timeoutMs);
    }
};

} // namespace fondrest::testing
