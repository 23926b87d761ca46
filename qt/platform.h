#pragma once

namespace fondrest::qt {

// Settles what the operating system would otherwise decide for the process;
// called before the application object exists.
// - On POSIX systems a file-size limit must make a write of the update log
//   fail with an error that the window reports, not kill the process
//   (SIGXFSZ).
// - On systems with D-Bus, a session without a bus must not have one started
//   for the program.
void preparePlatform();

// While on: a window system that cannot be started (no display can be
// reached, no platform plugin loads) ends the program with a message on
// standard error and status 1, where the toolkit would abort it. On from
// just before the application object is made until it exists.
void reportFailedWindowSystemStart(bool on);

} // namespace fondrest::qt
