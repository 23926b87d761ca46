#include "real_run.h"

#include "codepage.h"
#include "connection.h"
#include "payload.h"
#include "query.h"
#include "script_engine.h"

#include <stdexcept>

#include "../engine/fake_view.h"

#include <fstream>
#include <sstream>

namespace fondrest::testing {

RunOutcome runInstaller(const TestServer& server, const std::filesystem::path& logDir)
{
    RunOutcome outcome;
    db::Connection UniConnection1;
    UniConnection1.setServer("127.0.0.1," + std::to_string(server.port()));
    UniConnection1.setDatabase("velmora");
    UniConnection1.setUserName("sa");
    UniConnection1.setPassword("");
    UniConnection1.connect();

    db::Query sprRashWinVerQ("sprRashWinVerQ", UniConnection1);
    sprRashWinVerQ.setSql("select * from sprRashWin where metka='ver'");
    sprRashWinVerQ.open();
    outcome.version = sprRashWinVerQ.fieldAsText(u"EditName1");
    sprRashWinVerQ.close();

    db::Query TableQ("TableQ", UniConnection1);
    FakeView view;
    ScriptEngine engine(view, TableQ, Pauses{0, 0, 0, 0}, [](int) {});
    engine.loadScripts(fromUtf8(payload::mainScriptUtf8()), fromUtf8(payload::continuationUtf8()));

    const std::filesystem::path logPath = logDir / "upgrade.log";
    engine.LogFile.create(logPath);
    view.setProgressMax(engine.LMDMemo001.count());
    view.setTimerEnabled(true);
    view.setProgressPos(100);

    constexpr int kTickLimit = 100;
    while (view.timerEnabled && outcome.ticks < kTickLimit) {
        engine.Timer1Timer();
        ++outcome.ticks;
    }
    outcome.completed = !view.timerEnabled;
    outcome.errorCount = engine.ErrorCount;
    outcome.closeOffered = view.closeOffered;
    outcome.notices = view.notices;
    if (engine.LogFile.isOpen())
        engine.LogFile.close();

    std::ifstream in(logPath, std::ios::binary);
    if (!in)
        throw std::runtime_error("no update log at " + logPath.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    outcome.log = bytes.str();
    return outcome;
}

namespace {

std::string trimControl(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return std::string(s.substr(b, e - b));
}

} // namespace

std::vector<std::string> payloadBatches(std::string_view text)
{
    std::vector<std::string> batches;
    bool open = false;
    std::string current;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t eol = text.find("\r\n", pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        const std::string line = trimControl(text.substr(pos, eol - pos));
        pos = eol + 2;
        if (line == "##END##")
            break;
        if (line == "GO") {
            if (open)
                batches.push_back(current);
            open = true;
            current.clear();
        } else if (open && !line.empty()) {
            current += (current.empty() ? "" : "\r\n") + line;
        }
    }
    return batches;
}

} // namespace fondrest::testing
