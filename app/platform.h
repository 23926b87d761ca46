#pragma once

namespace fondrest::app {

// Settles what the operating system would otherwise decide for the process.
// On POSIX systems a file-size limit must make a write of the update log fail
// with an error that the window reports, not kill the process (SIGXFSZ).
void preparePlatform();

} // namespace fondrest::app
