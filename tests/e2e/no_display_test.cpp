// The built installer started where no display can be reached: it says so on
// standard error and ends with status 1, rather than being aborted by the
// window toolkit's start (SIGABRT and a core dump).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fondrest::testing {
namespace {

namespace fs = std::filesystem;

// An X display number that nothing serves: neither a socket file nor an
// abstract socket of that name.
std::string displayNobodyServes()
{
    std::ifstream in("/proc/net/unix");
    const std::string sockets{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (int n = 700; n < 800; ++n) {
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
        if (!fs::exists(name) && sockets.find("@" + name + "\n") == std::string::npos)
            return ":" + std::to_string(n);
    }
    return {};
}

TEST(NoDisplay, TheProgramSaysSoAndEndsWithStatusOne)
{
    const std::string display = displayNobodyServes();
    ASSERT_FALSE(display.empty());
    const fs::path errors = fs::temp_directory_path() / ("fondrest-no-display-" + std::to_string(getpid()) + ".txt");

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("WAYLAND_DISPLAY");
        execl(FONDREST_INSTALLER, FONDREST_INSTALLER, static_cast<char*>(nullptr));
        _exit(127);
    }
    // A guard against a hang only: the program ends at once.
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1200 && ended == 0; ++i) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end";
    }
    std::ifstream in(errors, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(errors);

    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << text;
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    EXPECT_NE(text.find("The installer's window cannot be shown: no display can be reached."), std::string::npos)
        << text;
}

} // namespace
} // namespace fondrest::testing
