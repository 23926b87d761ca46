#include "platform.h"

#if defined(__unix__) || defined(__APPLE__)
#include <csignal>
#endif

namespace fondrest::app {

void preparePlatform()
{
#if defined(__unix__) || defined(__APPLE__)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace fondrest::app
