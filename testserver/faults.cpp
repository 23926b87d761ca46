#include "faults.h"

#include "sql_handler.h"

#include <algorithm>

namespace fondrest::testserver {

namespace {

// Every login fails with error 18456.
class RefusedLogins : public HandlerWrapper {
public:
    using HandlerWrapper::HandlerWrapper;

    Reply login(const tds::Login7& r, Connection&) override { return refuseLogin(r.userName); }
};

// A batch that contains one of the texts is answered with error 50000 and
// not run.
class RefusedBatches : public HandlerWrapper {
public:
    RefusedBatches(std::unique_ptr<RequestHandler> inner, std::vector<std::string> texts)
        : HandlerWrapper(std::move(inner)), m_texts(std::move(texts))
    {
    }

    Reply sqlBatch(const tds::SqlBatch& r, Connection& c) override
    {
        const bool refused = std::any_of(m_texts.begin(), m_texts.end(),
                                         [&](const std::string& t) { return r.text.find(t) != std::string::npos; });
        if (!refused)
            return inner().sqlBatch(r, c);
        return Reply::send(errorAnswer(50000, 16, "Batch refused by the test server (fault injection)."));
    }

private:
    std::vector<std::string> m_texts;
};

// The connection closes once this many batches or RPCs have been answered
// (cancelled ones do not count).
class DropAfter : public HandlerWrapper {
public:
    DropAfter(std::unique_ptr<RequestHandler> inner, int limit) : HandlerWrapper(std::move(inner)), m_limit(limit) {}

    Reply sqlBatch(const tds::SqlBatch& r, Connection& c) override { return counted(inner().sqlBatch(r, c)); }
    Reply rpc(const tds::RpcRequest& r, Connection& c) override { return counted(inner().rpc(r, c)); }

private:
    Reply counted(Reply reply)
    {
        if (!reply.acknowledgesAttention && !reply.close && ++m_answered >= m_limit)
            reply.close = true;
        return reply;
    }

    int m_limit;
    int m_answered = 0;
};

// Every request but an attention waits before it is passed on; an
// attention during the wait cancels it.
class Delayed : public HandlerWrapper {
public:
    Delayed(std::unique_ptr<RequestHandler> inner, int ms) : HandlerWrapper(std::move(inner)), m_ms(ms) {}

    Reply preLogin(const tds::PreLogin& r, Connection& c) override
    {
        return afterWait(c, [&] { return inner().preLogin(r, c); });
    }
    Reply login(const tds::Login7& r, Connection& c) override
    {
        return afterWait(c, [&] { return inner().login(r, c); });
    }
    Reply sqlBatch(const tds::SqlBatch& r, Connection& c) override
    {
        return afterWait(c, [&] { return inner().sqlBatch(r, c); });
    }
    Reply rpc(const tds::RpcRequest& r, Connection& c) override
    {
        return afterWait(c, [&] { return inner().rpc(r, c); });
    }
    Reply transaction(const tds::TransactionRequest& r, Connection& c) override
    {
        return afterWait(c, [&] { return inner().transaction(r, c); });
    }
    Reply ignored(Connection& c) override
    {
        return afterWait(c, [&] { return inner().ignored(c); });
    }
    Reply unexpected(Connection& c) override
    {
        return afterWait(c, [&] { return inner().unexpected(c); });
    }

private:
    template <typename Pass>
    Reply afterWait(Connection& c, Pass pass)
    {
        return c.wait(m_ms) ? pass() : Reply::cancelled(c);
    }

    int m_ms;
};

// Nothing is ever answered, and the connection stays open.
class Silent : public RequestHandler {
public:
    Reply preLogin(const tds::PreLogin&, Connection&) override { return Reply::nothing(); }
    Reply login(const tds::Login7&, Connection&) override { return Reply::nothing(); }
    Reply sqlBatch(const tds::SqlBatch&, Connection&) override { return Reply::nothing(); }
    Reply rpc(const tds::RpcRequest&, Connection&) override { return Reply::nothing(); }
    Reply transaction(const tds::TransactionRequest&, Connection&) override { return Reply::nothing(); }
    Reply attention(Connection&) override { return Reply::nothing(); }
    Reply ignored(Connection&) override { return Reply::nothing(); }
    std::vector<std::uint8_t> resetSession(bool) override { return {}; }
    Reply unexpected(Connection&) override { return Reply::nothing(); }
};

} // namespace

std::unique_ptr<RequestHandler> withAnswerFaults(std::unique_ptr<RequestHandler> handler, const Options& opts)
{
    if (!opts.refuseBatchesContaining.empty())
        handler = std::make_unique<RefusedBatches>(std::move(handler), opts.refuseBatchesContaining);
    if (opts.refuseLogins)
        handler = std::make_unique<RefusedLogins>(std::move(handler));
    if (opts.dropAfter > 0)
        handler = std::make_unique<DropAfter>(std::move(handler), opts.dropAfter);
    return handler;
}

std::unique_ptr<RequestHandler> withTimingFaults(std::unique_ptr<RequestHandler> handler, const Options& opts)
{
    if (opts.silent)
        return std::make_unique<Silent>();
    if (opts.delayMs > 0)
        handler = std::make_unique<Delayed>(std::move(handler), opts.delayMs);
    return handler;
}

} // namespace fondrest::testserver
