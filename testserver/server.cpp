#include "server.h"

#include "login.h"
#include "parser.h"
#include "tokens.h"
#include "wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef FONDREST_TESTSERVER_DEMO_SQL
#define FONDREST_TESTSERVER_DEMO_SQL "demo/velmora.sql"
#endif

namespace fondrest::testserver {

namespace {

constexpr const char* kServerName = "FONDREST-TEST";

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    if (out.compare(0, 3, "\xEF\xBB\xBF") == 0)
        out.erase(0, 3);
    return true;
}

// Batches of a script: the text between lines that hold only GO.
std::vector<std::string> splitGo(const std::string& text)
{
    std::vector<std::string> batches;
    std::string current;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = line;
        while (!t.empty() && (t.back() == '\r' || t.back() == ' ' || t.back() == '\t'))
            t.pop_back();
        std::size_t b = t.find_first_not_of(" \t");
        t = b == std::string::npos ? std::string() : t.substr(b);
        if (t.size() == 2 && (t[0] == 'G' || t[0] == 'g') && (t[1] == 'O' || t[1] == 'o')) {
            batches.push_back(current);
            current.clear();
            continue;
        }
        current += line;
        current += '\n';
    }
    batches.push_back(current);
    return batches;
}

// Windows-1251 bytes of VARCHAR parameters to UTF-8.
std::string cp1251ToUtf8(const std::uint8_t* p, std::size_t n)
{
    std::u16string u;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = p[i];
        if (b < 0x80)
            u += static_cast<char16_t>(b);
        else if (b >= 0xC0)
            u += static_cast<char16_t>(0x410 + (b - 0xC0));
        else if (b == 0xA8)
            u += u'\u0401';
        else if (b == 0xB8)
            u += u'\u0451';
        else
            u += u'?';
    }
    std::vector<std::uint8_t> bytes;
    for (char16_t c : u) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return tds::utf16leToUtf8(bytes.data(), bytes.size());
}

struct Unsupported {
    std::string what;
};

tsql::Value readRpcValue(tds::ByteReader& r)
{
    using tsql::Value;
    const std::uint8_t type = r.u8();
    switch (type) {
    case 0x26: // INTN
    case 0x68: // BITN
    {
        r.u8();
        const std::uint8_t len = r.u8();
        if (len == 0)
            return Value::null();
        if (len != 1 && len != 2 && len != 4 && len != 8)
            throw tds::ProtocolError("bad integer length");
        const std::uint8_t* p = r.bytes(len);
        std::uint64_t x = 0;
        for (int i = len - 1; i >= 0; --i)
            x = (x << 8) | p[i];
        std::int64_t v = static_cast<std::int64_t>(x);
        if (len < 8 && type == 0x26 && (p[len - 1] & 0x80))
            v -= static_cast<std::int64_t>(1ULL << (8 * len));
        return Value::integer(v);
    }
    case 0x30: return Value::integer(r.u8());
    case 0x34: return Value::integer(static_cast<std::int16_t>(r.u16le()));
    case 0x38: return Value::integer(static_cast<std::int32_t>(r.u32le()));
    case 0x7F: return Value::integer(static_cast<std::int64_t>(r.u64le()));
    case 0x32: return Value::integer(r.u8() ? 1 : 0);
    case 0x6A: // DECIMALN
    case 0x6C: // NUMERICN
    {
        r.u8();
        r.u8();
        const std::uint8_t scale = r.u8();
        const std::uint8_t len = r.u8();
        if (len == 0)
            return Value::null();
        if (len < 2 || len > 17)
            throw tds::ProtocolError("bad decimal length");
        const bool positive = r.u8() == 1;
        const std::uint8_t* p = r.bytes(len - 1u);
        std::uint64_t x = 0;
        for (int i = len - 2; i >= 0; --i) {
            if (i >= 8 && p[i] != 0)
                throw Unsupported{"decimal parameter too large"};
            if (i < 8)
                x = (x << 8) | p[i];
        }
        if (x > static_cast<std::uint64_t>(INT64_MAX) || scale > 18)
            throw Unsupported{"decimal parameter too large"};
        const auto v = static_cast<std::int64_t>(x);
        return Value::decimal(positive ? v : -v, scale);
    }
    case 0xE7: // NVARCHAR
    case 0xEF: // NCHAR
    case 0xA7: // VARCHAR
    case 0xAF: // CHAR
    {
        const bool wide = type == 0xE7 || type == 0xEF;
        const std::uint16_t maxLen = r.u16le();
        r.skip(5); // collation
        std::vector<std::uint8_t> bytes;
        if (maxLen == 0xFFFF) { // PLP: total length, then chunks
            const std::uint64_t total = r.u64le();
            if (total == ~0ULL)
                return Value::null();
            for (;;) {
                const std::uint32_t chunk = r.u32le();
                if (chunk == 0)
                    break;
                const std::uint8_t* p = r.bytes(chunk);
                bytes.insert(bytes.end(), p, p + chunk);
            }
        } else {
            const std::uint16_t len = r.u16le();
            if (len == 0xFFFF)
                return Value::null();
            const std::uint8_t* p = r.bytes(len);
            bytes.assign(p, p + len);
        }
        if (wide)
            return Value::str(tds::utf16leToUtf8(bytes.data(), bytes.size()));
        return Value::str(cp1251ToUtf8(bytes.data(), bytes.size()));
    }
    case 0x63: // NTEXT
    case 0x23: // TEXT
    {
        r.u32le();
        r.skip(5); // collation
        const std::uint32_t len = r.u32le();
        if (len == 0xFFFFFFFFu)
            return Value::null();
        const std::uint8_t* p = r.bytes(len);
        if (type == 0x63)
            return Value::str(tds::utf16leToUtf8(p, len));
        return Value::str(cp1251ToUtf8(p, len));
    }
    default:
        throw Unsupported{"parameter type 0x" + [&] {
            char b[8];
            std::snprintf(b, sizeof b, "%02X", type);
            return std::string(b);
        }()};
    }
}

void skipAllHeaders(tds::ByteReader& r)
{
    const std::uint32_t total = r.u32le();
    if (total < 4 || total - 4 > r.remaining())
        throw tds::ProtocolError("bad ALL_HEADERS length");
    r.skip(total - 4);
}

} // namespace

// ---------------------------------------------------------------- transcript

bool Transcript::open(const std::string& path)
{
    m_file = std::fopen(path.c_str(), "wb");
    return m_file != nullptr;
}

void Transcript::record(const char* kind, int conn, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return;
    std::fprintf(m_file, "#%s conn=%d len=%zu\n", kind, conn, text.size());
    std::fwrite(text.data(), 1, text.size(), m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
}

Transcript::~Transcript()
{
    if (m_file)
        std::fclose(m_file);
}

// ---------------------------------------------------------------- server

Server::Server(Options opts) : m_opts(std::move(opts)) {}

bool Server::runScript(const std::string& text, const std::string& what, std::string& error)
{
    tsql::SessionSettings session;
    session.database = m_catalog.first().name();
    int n = 0;
    for (const auto& batch : splitGo(text)) {
        ++n;
        if (batch.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        tds::TokenWriter out;
        tsql::Executor ex(m_catalog, session, out, [](std::int64_t) { return false; }, kServerName);
        bool failed = false;
        try {
            failed = ex.runBatch(batch);
        } catch (const tsql::Cancelled&) {
            failed = true;
        }
        if (failed) {
            error = what + ": batch " + std::to_string(n) + " failed";
            // the message text is in the ERROR token
            const auto& b = out.bytes();
            for (std::size_t i = 0; i + 9 < b.size(); ++i) {
                if (b[i] != tds::kError)
                    continue;
                tds::ByteReader r(b.data() + i + 1, b.size() - i - 1);
                try {
                    r.u16le();
                    const auto number = r.u32le();
                    r.u8();
                    r.u8();
                    error += " (" + std::to_string(number) + ": " + r.utf16(r.u16le()) + ")";
                } catch (const tds::ProtocolError&) {
                }
                break;
            }
            return false;
        }
    }
    return true;
}

bool Server::prepare(std::string& error)
{
    try {
        for (const auto& name : m_opts.databases) {
            std::string path;
            if (!m_opts.dataDir.empty()) {
                std::filesystem::create_directories(m_opts.dataDir);
                path = (std::filesystem::path(m_opts.dataDir) / (name + ".sqlite")).string();
            }
            m_catalog.add(name, path);
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (m_opts.demo && !m_catalog.first().table("sprRashWin")) {
        std::string text;
        if (!readFile(FONDREST_TESTSERVER_DEMO_SQL, text)) {
            error = std::string("cannot read the demo script ") + FONDREST_TESTSERVER_DEMO_SQL;
            return false;
        }
        if (!runScript(text, "demo script", error))
            return false;
    }
    for (const auto& file : m_opts.initFiles) {
        std::string text;
        if (!readFile(file, text)) {
            error = "cannot read " + file;
            return false;
        }
        if (!runScript(text, file, error))
            return false;
    }
    if (!m_opts.transcript.empty() && !m_transcript.open(m_opts.transcript)) {
        error = "cannot create " + m_opts.transcript;
        return false;
    }
    // Locks hold for clients only: the start-up scripts may fill such tables.
    m_catalog.lockedTables = m_opts.lockTables;
    return true;
}

int Server::listen(std::string& error)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(m_opts.port));
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 64) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

void Server::run()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
                if (errno == EMFILE || errno == ENFILE)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            return;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int id = m_nextConn++;
        std::thread([this, fd, id] {
            serve(fd, id);
            ::close(fd);
        }).detach();
    }
}

namespace {

// The connection's view of the socket while a batch runs: waits that an
// attention or a closed connection cut short.
class Waiter {
public:
    explicit Waiter(int fd) : m_fd(fd) {}

    // Waits ms milliseconds (-1: until interrupted). False when interrupted.
    bool wait(std::int64_t ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
        for (;;) {
            if (m_attention || m_closed)
                return false;
            int slice = 50;
            if (ms >= 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
                if (left <= 0)
                    return true;
                slice = static_cast<int>(std::min<std::int64_t>(left, 50));
            }
            pollfd p{m_fd, POLLIN, 0};
            const int rc = ::poll(&p, 1, slice);
            if (rc > 0) {
                tds::Message m;
                if (tds::readMessage(m_fd, m) != tds::ReadStatus::Ok)
                    m_closed = true;
                else if (m.type == tds::kAttention)
                    m_attention = true;
                else
                    m_closed = true; // a new request before the answer: out of protocol
            }
        }
    }

    bool attention() const { return m_attention; }
    bool closed() const { return m_closed; }
    void reset() { m_attention = false; }

private:
    int m_fd;
    bool m_attention = false;
    bool m_closed = false;
};

} // namespace

void Server::serve(int fd, int connId)
{
    tsql::SessionSettings session;
    std::size_t packetSize = 4096;
    bool loggedIn = false;
    int answered = 0;
    Waiter waiter(fd);

    auto send = [&](tds::TokenWriter& out) { return tds::writeMessage(fd, tds::kReply, out.bytes(), packetSize); };
    auto sendAttentionAck = [&]() {
        tds::TokenWriter out;
        out.done(tds::kDone, tds::kDoneAttention, 0, 0);
        waiter.reset();
        return send(out);
    };

    for (;;) {
        tds::Message msg;
        const auto st = tds::readMessage(fd, msg);
        if (st != tds::ReadStatus::Ok)
            return;
        if (m_opts.silent)
            continue;
        try {
            if (msg.type == tds::kAttention) {
                if (!sendAttentionAck())
                    return;
                continue;
            }
            if (m_opts.delayMs > 0 && !waiter.wait(m_opts.delayMs)) {
                if (waiter.closed() || !sendAttentionAck())
                    return;
                continue;
            }
            if (!loggedIn) {
                if (msg.type == tds::kPreLogin) {
                    tds::TokenWriter out;
                    out.bytes() = tds::preLoginReply(msg.data);
                    if (!send(out))
                        return;
                    continue;
                }
                if (msg.type != tds::kLogin7)
                    return;
                const tds::Login7 login = tds::decodeLogin7(msg.data);
                tds::TokenWriter out;
                bool ok = !m_opts.refuseLogins;
                if (ok) {
                    ok = false;
                    for (const auto& [user, password] : m_opts.logins)
                        ok = ok || (tsql::equalsNoCase(user, login.userName) && password == login.password);
                }
                if (!ok) {
                    out.message(true, 18456, 1, 14, "Login failed for user '" + login.userName + "'.", kServerName, {}, 1);
                    out.done(tds::kDone, tds::kDoneError, 0, 0);
                    send(out);
                    return;
                }
                std::string dbName = login.database.empty() ? m_catalog.first().name() : login.database;
                tsql::Database* db = m_catalog.find(dbName);
                if (!db) {
                    out.message(true, 4060, 1, 11,
                                "Cannot open database \"" + dbName + "\" requested by the login. The login failed.",
                                kServerName, {}, 1);
                    out.done(tds::kDone, tds::kDoneError, 0, 0);
                    send(out);
                    return;
                }
                session.database = db->name();
                packetSize = std::clamp<std::size_t>(login.packetSize, 512, 32767);
                out.envChange(1, db->name(), "master");
                out.message(false, 5701, 2, 0, "Changed database context to '" + db->name() + "'.", kServerName, {}, 1);
                out.envCollation();
                out.envChange(2, "us_english", "");
                out.message(false, 5703, 1, 0, "Changed language setting to us_english.", kServerName, {}, 1);
                out.loginAck("Fondrest TDS test server");
                out.envChange(4, std::to_string(packetSize), "4096");
                out.done(tds::kDone, tds::kDoneFinal, 0, 0);
                if (!send(out))
                    return;
                loggedIn = true;
                continue;
            }

            tds::TokenWriter out;
            tsql::Executor ex(m_catalog, session, out, [&](std::int64_t ms) { return waiter.wait(ms); }, kServerName);
            bool failed = false;
            if (msg.type == tds::kSqlBatch) {
                tds::ByteReader r(msg.data);
                skipAllHeaders(r);
                if (r.remaining() % 2 != 0)
                    throw tds::ProtocolError("odd batch length");
                const std::string text = r.utf16(r.remaining() / 2);
                m_transcript.record("batch", connId, text);
                bool refused = false;
                for (const auto& t : m_opts.refuseBatchesContaining)
                    refused = refused || text.find(t) != std::string::npos;
                if (refused) {
                    out.message(true, 50000, 1, 16, "Batch refused by the test server (fault injection).", kServerName, {}, 1);
                    failed = true;
                } else {
                    failed = ex.runBatch(text);
                }
                out.done(tds::kDone, failed ? tds::kDoneError : tds::kDoneFinal, 0, 0);
            } else if (msg.type == tds::kRpc) {
                tds::ByteReader r(msg.data);
                skipAllHeaders(r);
                const std::uint16_t nameLen = r.u16le();
                bool executeSql = false;
                std::string procName;
                if (nameLen == 0xFFFF) {
                    executeSql = r.u16le() == 10;
                    procName = "#" + std::to_string(executeSql ? 10 : 0);
                } else {
                    procName = r.utf16(nameLen);
                    executeSql = tsql::equalsNoCase(procName, "sp_executesql");
                }
                r.u16le(); // option flags
                std::vector<std::pair<std::string, tsql::Value>> params;
                try {
                    while (r.remaining() > 0) {
                        const std::uint8_t n = r.u8();
                        std::string name = r.utf16(n);
                        r.u8(); // status flags
                        params.emplace_back(std::move(name), readRpcValue(r));
                    }
                    if (!executeSql)
                        throw Unsupported{"remote procedure calls other than sp_executesql"};
                    if (params.empty() || params[0].second.kind != tsql::Kind::Str)
                        throw Unsupported{"sp_executesql without a statement"};
                } catch (const Unsupported& u) {
                    out.message(true, 8009, 1, 16, "The test server does not support " + u.what + ".", kServerName, procName, 1);
                    out.done(tds::kDoneProc, tds::kDoneError, 0, 0);
                    if (!send(out))
                        return;
                    if (m_opts.dropAfter > 0 && ++answered >= m_opts.dropAfter)
                        return;
                    continue;
                }
                m_transcript.record("rpc", connId, params[0].second.s);
                // Values without a name take the names of the definitions
                // ("@P1 INT,@P2 VARCHAR(20)") in order.
                std::vector<std::string> declared;
                if (params.size() > 1 && params[1].second.kind == tsql::Kind::Str && !params[1].second.s.empty()) {
                    try {
                        for (const auto& st : tsql::parseBatch("DECLARE " + params[1].second.s, true))
                            for (const auto& a : st->assigns)
                                declared.push_back(a.first);
                    } catch (const tsql::SqlError&) {
                    }
                }
                std::vector<std::pair<std::string, tsql::Value>> values;
                for (std::size_t i = 2; i < params.size(); ++i) {
                    values.push_back(params[i]);
                    if (values.back().first.empty() && i - 2 < declared.size())
                        values.back().first = declared[i - 2];
                }
                failed = ex.runExecuteSql(params[0].second.s, values);
                out.done(tds::kDone, failed ? tds::kDoneError : tds::kDoneFinal, 0, 0);
            } else {
                return; // a second login or an unknown request
            }
            if (!send(out))
                return;
            if (m_opts.dropAfter > 0 && ++answered >= m_opts.dropAfter)
                return;
        } catch (const tsql::Cancelled&) {
            if (waiter.closed() || !sendAttentionAck())
                return;
        } catch (const tds::ProtocolError&) {
            return;
        }
    }
}

} // namespace fondrest::testserver
