#include "platform.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

#if defined(__unix__) || defined(__APPLE__)
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#endif

namespace fondrest::qt {

void preparePlatform()
{
#if defined(__unix__) || defined(__APPLE__)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#if defined(__unix__) && !defined(__APPLE__)
    // A session without a bus (none named, no user bus in the runtime
    // directory) would get one from libdbus the first time Qt asks for it:
    // dbus-launch starts a daemon that outlives the program and writes under
    // the home directory. The program needs no bus of its own, so an address
    // that nothing can be reached at keeps that from happening.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
        struct stat st {};
        const bool userBus = runtimeDir && *runtimeDir
            && ::stat((std::string(runtimeDir) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
        if (!userBus)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    }
#endif
}

namespace {

QtMessageHandler g_toolkitHandler = nullptr;

// The toolkit's start reports a window system it cannot reach as a fatal
// message and then aborts; every other message goes on as before.
void endOnFailedStart(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        g_toolkitHandler(type, context, message);
        return;
    }
    std::fputs("The installer's window cannot be shown: no display can be reached. Start the installer in a "
               "desktop session, or set DISPLAY to a display this user may use.\n",
               stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void reportFailedWindowSystemStart(bool on)
{
    if (on)
        g_toolkitHandler = qInstallMessageHandler(endOnFailedStart);
    else
        qInstallMessageHandler(g_toolkitHandler);
}

} // namespace fondrest::qt
