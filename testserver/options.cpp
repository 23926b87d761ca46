#include "options.h"

#include <charconv>
#include <string_view>

namespace fondrest::testserver {

const char* usage()
{
    return "Usage: fondrest-testserver [options]\n"
           "\n"
           "A TEST DOUBLE of a SQL Server database server for the tests and the demo of the\n"
           "Fondrest update installer. It speaks enough of the TDS 7.4 wire protocol for the\n"
           "unixODBC + FreeTDS client and runs a small subset of T-SQL on SQLite storage.\n"
           "It listens on 127.0.0.1 only, has no encryption and no real security, and is not\n"
           "SQL Server. Never use it for real data.\n"
           "\n"
           "Options:\n"
           "  --port N                          port to listen on (0, the default: a free one);\n"
           "                                    prints 'listening on 127.0.0.1:PORT' once ready\n"
           "  --login USER:PASSWORD             a login that is accepted (repeatable; default sa\n"
           "                                    with an empty password)\n"
           "  --database NAME                   a database (repeatable; default velmora)\n"
           "  --data-dir DIR                    keep the databases as DIR/NAME.sqlite (default:\n"
           "                                    in memory)\n"
           "  --init FILE                       run a T-SQL script (batches split at lines that\n"
           "                                    hold only GO) into the first database at start\n"
           "  --demo                            load the bundled demo database first\n"
           "  --transcript FILE                 record every batch received (see README.md)\n"
           "Fault injection:\n"
           "  --refuse-batches-containing TEXT  answer such batches with error 50000 and do not\n"
           "                                    run them (repeatable)\n"
           "  --drop-after N                    close a connection after N answered batches\n"
           "  --delay-ms N                      wait N ms before every answer\n"
           "  --lock-table NAME                 statements on NAME wait for the session's\n"
           "                                    LOCK_TIMEOUT, then fail with error 1222\n"
           "                                    (repeatable)\n"
           "  --refuse-logins                   refuse every login (error 18456)\n"
           "  --silent                          accept connections but never answer\n"
           "  --help                            show this text\n";
}

static bool toInt(std::string_view s, int& out)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseOptions(int argc, char** argv, Options& o, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto number = [&](int& out, int min) {
            std::string v;
            if (!value(v))
                return false;
            if (!toInt(v, out) || out < min) {
                error = std::string(a) + ": not a valid number: " + v;
                return false;
            }
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--port") {
            if (!number(o.port, 0))
                return false;
            if (o.port > 65535) {
                error = "--port: out of range";
                return false;
            }
        } else if (a == "--login") {
            if (!value(v))
                return false;
            const auto colon = v.find(':');
            if (colon == std::string::npos || colon == 0) {
                error = "--login expects USER:PASSWORD";
                return false;
            }
            o.logins.emplace_back(v.substr(0, colon), v.substr(colon + 1));
        } else if (a == "--database") {
            if (!value(v))
                return false;
            if (v.empty()) {
                error = "--database: empty name";
                return false;
            }
            o.databases.push_back(v);
        } else if (a == "--data-dir") {
            if (!value(o.dataDir))
                return false;
        } else if (a == "--init") {
            if (!value(v))
                return false;
            o.initFiles.push_back(v);
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--transcript") {
            if (!value(o.transcript))
                return false;
        } else if (a == "--refuse-batches-containing") {
            if (!value(v))
                return false;
            o.refuseBatchesContaining.push_back(v);
        } else if (a == "--drop-after") {
            if (!number(o.dropAfter, 1))
                return false;
        } else if (a == "--delay-ms") {
            if (!number(o.delayMs, 0))
                return false;
        } else if (a == "--lock-table") {
            if (!value(v))
                return false;
            o.lockTables.push_back(v);
        } else if (a == "--refuse-logins") {
            o.refuseLogins = true;
        } else if (a == "--silent") {
            o.silent = true;
        } else {
            error = "unknown option: " + std::string(a);
            return false;
        }
    }
    if (o.logins.empty())
        o.logins.emplace_back("sa", "");
    if (o.databases.empty())
        o.databases.push_back("velmora");
    return true;
}

} // namespace fondrest::testserver
