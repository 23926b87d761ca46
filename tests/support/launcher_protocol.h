// What a Windows test program under Wine and fondrest-test-launcher, the
// Linux program it runs under, say to each other. Wine runs a Linux program
// that a Windows program starts, but gives it no process handle and no pipes
// to it, so the test cannot start, read or stop a test server itself: it
// asks the launcher over a loopback TCP connection, one connection for each
// object it needs, and the object lives as long as the connection.
//
// The launcher listens on 127.0.0.1 and passes its port to the program it
// runs in the environment variable FONDREST_TEST_LAUNCHER.
//
// A connection opens with a request: the kind of object, the number of its
// arguments and the arguments, each on a line of its own (no argument holds
// a line end). The answer is "ok" and the object's values, each on a line,
// or "error" and a line saying why, after which the launcher closes the
// connection. Then commands follow, one on a line, each with its answer:
//
//   server OPTIONS...   values: port, pid, temporary directory
//     transcript        what the server received, in its transcript's format
//                       (parseTranscript), a blob
//     suspend, resume, stop   "ok"
//   certificate         values: the test server's options that use it
//   relay SERVER_PORT   values: port
//     connections       their number, then for each what came from the
//                       client and what came from the server, two blobs
//
// A blob is its length in bytes on a line, then the bytes.
#pragma once

namespace fondrest::testing::launcher {

constexpr const char* kPortVariable = "FONDREST_TEST_LAUNCHER";

} // namespace fondrest::testing::launcher
