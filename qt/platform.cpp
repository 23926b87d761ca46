#include "platform.h"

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

} // namespace fondrest::qt
