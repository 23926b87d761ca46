// A real run of the installer's engine against the TDS test server: the
// connection and TableQ made as the window makes them, the payload loaded
// into the script buffers, and Timer1Timer called until the run completes.
#pragma once

#include "test_server.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fondrest::testing {

struct RunOutcome {
    // EditName1 of the version record as the version gate reads it before
    // the run starts.
    std::u16string version;
    int ticks = 0;
    int errorCount = 0;
    bool completed = false;      // the timer was switched off by the run itself
    bool closeOffered = false;
    std::vector<std::u16string> notices;
    std::string log;             // upgrade.log, byte for byte
};

// Connects to the server as the installer does (server "127.0.0.1,PORT",
// database velmora, user sa), creates the log in logDir and runs the whole
// payload with no pauses. A run that does not complete within 100 ticks is
// reported with completed == false.
RunOutcome runInstaller(const TestServer& server, const std::filesystem::path& logDir);

} // namespace fondrest::testing
