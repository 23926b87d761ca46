// The listener and the per-connection protocol loop (a thread per
// connection), with the fault injection of the options.
#pragma once

#include "executor.h"
#include "options.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace fondrest::testserver {

// Records every batch as "#batch conn=N len=L\n", L bytes of UTF-8, "\n".
class Transcript {
public:
    bool open(const std::string& path);
    void record(const char* kind, int conn, const std::string& text);
    ~Transcript();

private:
    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
};

class Server {
public:
    explicit Server(Options opts);

    // Opens the databases and runs the start-up scripts; false with a message
    // on failure.
    bool prepare(std::string& error);
    // Binds 127.0.0.1; returns the port or -1.
    int listen(std::string& error);
    // Accepts connections until the process ends.
    void run();

private:
    bool runScript(const std::string& text, const std::string& what, std::string& error);
    void serve(int fd, int connId);

    Options m_opts;
    tsql::Catalog m_catalog;
    Transcript m_transcript;
    int m_listenFd = -1;
    std::atomic<int> m_nextConn{1};
};

} // namespace fondrest::testserver
