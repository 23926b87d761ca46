// Writes the update's T-SQL as the installer sends it, for the package's
// documentation: the payload walked through the script engine as on a server
// that accepts every batch, each batch exactly as the engine hands it to the
// server, in the order of the run, each followed by a line "GO". UTF-8, every
// line ending in CR LF. An administrator reads it to review the update, or
// runs it against a restored copy of the database with a command-line client
// that splits batches at GO lines.
//
// Usage: fondrest-update-sql OUTPUT
#include "codepage.h"
#include "payload.h"
#include "script_engine.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Takes every batch and accepts it.
class AcceptingQuery final : public fondrest::BatchQuery {
public:
    void close() override {}
    void setSql(const std::string& ansiText) override { m_sql = ansiText; }
    void execute() override { sent.push_back(m_sql); }
    void cancel() override {}
    bool isActive() const override { return false; }

    std::vector<std::string> sent; // in the single-byte code page, as handed over

private:
    std::string m_sql;
};

// A window nobody sees: it keeps only what tells how the run ended.
class UnseenView final : public fondrest::RunView {
public:
    void setProgressMax(int max) override { m_progressMax = max; }
    void setProgressPos(int) override {}
    int progressMax() const override { return m_progressMax; }
    void setActionText(const std::u16string&) override {}
    void setLabel6Colour(fondrest::Colour) override {}
    void setLineLabels(int, int) override {}
    void showErrorCount(int count) override { m_errorCaption = fondrest::fromUtf8(std::to_string(count)); }
    std::u16string errorCountCaption() const override { return m_errorCaption; }
    void setTimerEnabled(bool enabled) override { timerEnabled = enabled; }
    void processMessages() override {}
    void showNotice(const std::u16string& text) override { notices.push_back(text); }
    void offerClose() override {}
    fondrest::ServerWait waitForServer(std::function<void()> call, std::function<void()>) override
    {
        call();
        return fondrest::ServerWait::Answered;
    }

    bool timerEnabled = true;
    std::vector<std::u16string> notices;

private:
    int m_progressMax = 0;
    std::u16string m_errorCaption = u"0";
};

int fail(const std::string& why)
{
    std::fprintf(stderr, "fondrest-update-sql: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return fail("usage: fondrest-update-sql OUTPUT");
    const std::filesystem::path output = argv[1];
    const std::filesystem::path log = output.string() + ".log";
    try {
        UnseenView view;
        AcceptingQuery query;
        fondrest::ScriptEngine engine(view, query, fondrest::Pauses{0, 0, 0, 0}, [](int) {});
        engine.loadScripts(fondrest::fromUtf8(fondrest::payload::mainScriptUtf8()),
                           fondrest::fromUtf8(fondrest::payload::continuationUtf8()));
        engine.LogFile.create(log);
        // The run completes in 39 ticks; the bound only stops a payload that
        // never reaches its end.
        for (int tick = 0; view.timerEnabled && tick < 10000; ++tick)
            engine.Timer1Timer();
        std::filesystem::remove(log);
        if (view.timerEnabled)
            return fail("the payload's run never completed");
        if (engine.ErrorCount != 0 || view.notices.size() != 1 || view.notices[0] != u"Oбновление установлено успешно.")
            return fail("the payload's run did not end in success");

        std::string text;
        for (const std::string& batch : query.sent)
            text += fondrest::toUtf8(fondrest::fromAnsi(batch)) + "\r\nGO\r\n";
        const std::filesystem::path temporary = output.string() + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text;
            out.close();
            if (!out)
                return fail("cannot write " + temporary.string());
        }
        std::filesystem::rename(temporary, output);
    } catch (const std::exception& e) {
        std::error_code ignored;
        std::filesystem::remove(log, ignored);
        return fail(e.what());
    }
    return 0;
}
