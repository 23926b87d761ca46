#include "script_engine.h"

#include "codepage.h"

#include <chrono>
#include <exception>
#include <thread>

namespace fondrest {

namespace {

const std::u16string kUpdatingData = u"Oбновление данных...";
const std::u16string kSucceeded = u"Oбновление установлено успешно.";
const std::u16string kFailed = u"Oбновление не установлено! Перезагрузите компьютер. Попробуйте установить обновление заново.";

// The error counter's caption read back as a decimal integer. A caption that
// is not a number cannot prove success, so it counts as a failure.
int parseCount(const std::u16string& caption)
{
    const std::u16string s = trimControl(caption);
    if (s.empty())
        return 1;
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == u'-' || s[0] == u'+') {
        negative = s[0] == u'-';
        i = 1;
    }
    if (i == s.size())
        return 1;
    long long value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return 1;
        value = value * 10 + (s[i] - u'0');
        if (value > 1000000000)
            value = 1000000000;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

Sleeper threadSleeper()
{
    return [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

bool isGoMarker(const std::u16string& line)
{
    return line.find(u"GO") != std::u16string::npos;
}

bool isEndMarker(const std::u16string& line)
{
    return line.find(u"##END##") != std::u16string::npos;
}

std::u16string trimControl(const std::u16string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && s[b] <= 32)
        ++b;
    while (e > b && s[e - 1] <= 32)
        --e;
    return s.substr(b, e - b);
}

ScriptEngine::ScriptEngine(RunView& view, BatchQuery& tableQ, Pauses pauses, Sleeper sleep)
    : m_view(view)
    , m_tableQ(tableQ)
    , m_pauses(pauses)
    , m_sleep(std::move(sleep))
{
}

void ScriptEngine::loadScripts(const std::u16string& mainScript, const std::u16string& continuation)
{
    LMDMemo001.setText(mainScript);
    LMDMemo002.setText(continuation);
    LMDMemo003.clear();
    LMDMemo004.clear();
    LMDMemo2.clear();
}

void ScriptEngine::ChainBuffers()
{
    LMDMemo001.clear();
    LMDMemo001.setText(LMDMemo002.text());
    LMDMemo002.clear();
    LMDMemo002.setText(LMDMemo003.text());
    LMDMemo003.clear();
    LMDMemo003.setText(LMDMemo004.text());
    LMDMemo004.clear();
    for (LineBuffer* b : {&LMDMemo001, &LMDMemo002, &LMDMemo003, &LMDMemo004}) {
        if (b->count() < kFinishBelow)
            b->setColour(kRed);
    }
}

void ScriptEngine::FindNextBatch()
{
    BatchStartLine = 0;
    BatchEndLine = 0;
    const int n = LMDMemo001.count();
    // Up to and including n: the last iteration reads one line past the end.
    // Every test reads the line anew, since a continuation step or a nested
    // handler may have changed the buffer in between.
    for (int i = 0; i <= n; ++i) {
        if (isGoMarker(LMDMemo001.line(i)) && BatchStartLine != 0 && BatchEndLine == 0)
            BatchEndLine = i;
        if (isGoMarker(LMDMemo001.line(i)) && BatchStartLine == 0)
            BatchStartLine = i;
        if (BatchEndLine != 0)
            break;
        if (isEndMarker(LMDMemo001.line(i)) && LMDMemo002.count() > kChainAbove) {
            ChainBuffers();
            m_view.setProgressMax(LMDMemo001.count());
            m_view.setProgressPos(0);
            m_view.processMessages();
            sleep(m_pauses.afterChain);
        }
        if (isEndMarker(LMDMemo001.line(i)) && LMDMemo002.count() < kFinishBelow)
            FinishRun();
    }
}

void ScriptEngine::ExtractNextBatch()
{
    LMDMemo2.clear();
    FindNextBatch();
    if (BatchEndLine == 0 || BatchStartLine == 0)
        return;
    for (int k = BatchStartLine + 1; k <= BatchEndLine - 1; ++k) {
        std::u16string trimmed = trimControl(LMDMemo001.line(k));
        if (!trimmed.empty())
            LMDMemo2.appendLine(trimmed);
    }
    for (int k = BatchStartLine; k <= BatchEndLine - 1; ++k)
        LMDMemo001.replaceLine(k, std::u16string());
}

void ScriptEngine::Timer1Timer()
{
    // Qt's timer never re-enters its own handler; this guard keeps the same
    // promise for any other caller, so no batch runs inside another tick.
    if (m_inTick)
        return;
    struct TickScope {
        bool& flag;
        explicit TickScope(bool& f) : flag(f) { flag = true; }
        ~TickScope() { flag = false; }
    } scope(m_inTick);

    m_view.setProgressPos(BatchStartLine);
    // TableQ is busy while it holds a result and while its batch is still at
    // the server.
    if (m_tableQ.isActive() || m_executing) {
        m_view.setLabel6Colour(kRed);
    } else {
        m_view.setLineLabels(BatchStartLine, BatchEndLine);
        ExtractNextBatch();
        sleep(m_pauses.afterScan);
        m_view.setLabel6Colour(kBlack);
        if (BatchEndLine != 0 && BatchStartLine != 0)
            ExecuteBatch();
    }
    m_view.processMessages();
}

void ScriptEngine::ExecuteBatch()
{
    // The window stays alive while a batch executes; a batch asked for
    // meanwhile (the developer button "2") would overtake it on the one
    // connection, so it is not started.
    if (m_executing)
        return;
    bool failed = false;
    // What the log keeps of a failed batch is the text that was sent.
    std::string sent;
    try {
        m_tableQ.close();
        sent = toAnsi(LMDMemo2.text());
        m_tableQ.setSql(sent);
        m_executing = true;
        struct Executing {
            bool& flag;
            ~Executing() { flag = false; }
        } executing{m_executing};
        BatchQuery& query = m_tableQ;
        if (m_view.waitForServer([&query] { query.execute(); }, [&query] { query.cancel(); })
            == ServerWait::WindowClosed)
            return; // the program is ending; the batch is left to the server
    } catch (...) {
        failed = true; // the server's message is not shown or kept
    }

    if (failed) {
        // A log that cannot be written must not hide the failure: the batch
        // still counts, and the write error is raised once that is done.
        std::exception_ptr logError;
        try {
            LogFile.writeFailureEntry(sent);
        } catch (...) {
            logError = std::current_exception();
        }
        sleep(m_pauses.afterFailedBatch);
        ++ErrorCount;
        m_view.showErrorCount(ErrorCount);
        if (logError) {
            m_tableQ.close();
            std::rethrow_exception(logError);
        }
        m_view.processMessages();
    }

    m_tableQ.close();
    m_view.processMessages();
}

void ScriptEngine::FinishRun()
{
    m_view.setTimerEnabled(false);
    m_view.setProgressPos(m_view.progressMax());
    LogFile.close();
    m_view.setActionText(kUpdatingData);
    m_view.setProgressMax(100);
    m_view.processMessages();

    if (parseCount(m_view.errorCountCaption()) <= 0 && ErrorCount <= 0) {
        m_view.setProgressPos(100);
        m_view.processMessages();
        m_view.setActionText(kSucceeded);
        m_view.setProgressPos(100);
        m_view.processMessages();
        m_view.showNotice(kSucceeded);
        m_view.setProgressPos(100);
        m_view.processMessages();
    } else {
        m_view.showNotice(kFailed);
    }
    m_view.offerClose();
}

} // namespace fondrest
