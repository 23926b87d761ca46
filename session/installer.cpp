#include "installer.h"

#include "codepage.h"
#include "payload.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace fondrest {

namespace {

// The backup questions: lines joined by CR LF, the blank line holding one
// space, no break after the last line.
const std::u16string kFirstBackupQuestion =
    u"Перед установкой обновления ОБЯЗАТЕЛЬНО:\r\n"
    u"1. СОЗДАТЬ РЕЗЕРВНУЮ КОПИЮ БАЗЫ ДАННЫХ! (см. Руководство пользователя).\r\n"
    u"2. Перезагрузить компьютер.\r\n"
    u" \r\n"
    u"Продолжить установку обновления?";
const std::u16string kSecondBackupQuestion =
    u"Если не создана РЕЗЕРВНАЯ КОПИЯ БАЗЫ ДАННЫХ\r\n"
    u"с случае неудачной установки обновления возможна ПОТЕРЯ ДАННЫХ!!!\r\n"
    u" \r\n"
    u"Продолжить установку обновления?";

std::unique_ptr<db::ProgramDatabase> ownDatabaseFor(const DatabaseParts& parts)
{
    if (parts.connection && parts.versionQuery && parts.tableQ)
        return nullptr;
    return std::make_unique<db::ProgramDatabase>();
}

} // namespace

Installer::Installer(WindowWidgets& widgets, EventLoop& loop, InstallerConfig config, DatabaseParts parts)
    : m_widgets(widgets)
    , m_loop(loop)
    , m_config(std::move(config))
    , m_database(ownDatabaseFor(parts))
    , m_connection(parts.connection ? *parts.connection : m_database->UniConnection1)
    , m_versionQuery(parts.versionQuery ? *parts.versionQuery : m_database->sprRashWinVerQ)
    , m_tableQ(parts.tableQ ? *parts.tableQ : m_database->TableQ)
    , m_timer(loop, m_window, m_config.timerInterval, m_config.clock,
              [this] { m_guard.run([this] { m_engine->Timer1Timer(); }); })
    , m_guard(widgets, m_window, m_timer)
    // A batch that outlasts a whole interval of the run timer shows the sign
    // a tick shows when it finds TableQ busy.
    , m_waiter(loop, m_window, m_config.clock, m_config.timerInterval,
               [this] {
                   if (m_timer.enabled())
                       m_widgets.setLabel6Colour(kRed);
               })
    , m_engine(std::make_unique<ScriptEngine>(view(), m_tableQ, m_config.pauses, m_config.sleep))
    , m_workflow(std::make_unique<Workflow>(view(), *m_engine, m_connection, m_versionQuery, m_config.settingsPath))
{
    // The update texts travel inside the program; they are in the buffers
    // before the window is first shown.
    m_engine->loadScripts(fromUtf8(payload::mainScriptUtf8()), fromUtf8(payload::continuationUtf8()));
}

Installer::~Installer() = default;

db::ProgramDatabase& Installer::database()
{
    if (!m_database)
        throw std::logic_error("the installer runs on stand-ins for its database");
    return *m_database;
}

bool Installer::FormShow()
{
    if (!askQuestion(kFirstBackupQuestion) || !askQuestion(kSecondBackupQuestion)) {
        closeWindow();
        return false;
    }
    setActionText(std::u16string());
    return true;
}

void Installer::press(const std::function<void()>& handler)
{
    // While the server has a call of the window's, a press does nothing, as
    // in a window that the call blocks: a second batch or press would
    // overtake the one at the server on the one connection.
    if (m_window.closing || m_waiter.waiting() || m_waiter.outstanding())
        return;
    m_guard.run(handler);
}

void Installer::Button1Click()
{
    press([this] { m_workflow->Button1Click(); });
}

void Installer::Button4Click()
{
    // Closing is never held back, not even by a call to the server.
    m_guard.run([this] { closeWindow(); });
}

void Installer::Button3Click()
{
    press([this] { m_engine->Button3Click(); });
}

void Installer::Button2Click()
{
    press([this] { m_engine->Button2Click(); });
}

void Installer::Button5Click()
{
    press([this] { m_engine->Button5Click(); });
}

void Installer::timerEvent()
{
    m_timer.timerEvent();
}

void Installer::windowClosed()
{
    // The run ends here: no further tick comes, and a call the server is
    // still working on is cancelled and not waited for.
    m_window.closing = true;
    m_timer.setEnabled(false);
    m_loop.wake();
}

// RunView ------------------------------------------------------------------

void Installer::showProgress()
{
    // The bar never gets the range 0 to 0, which toolkits show as a busy
    // indicator or refuse.
    m_widgets.setProgress(m_progressPos, std::max(m_progressMax, 1));
}

void Installer::setProgressMax(int max)
{
    // A maximum that drops below the position leaves the bar full.
    m_progressMax = std::max(max, 0);
    m_progressPos = std::clamp(m_progressPos, 0, m_progressMax);
    showProgress();
}

void Installer::setProgressPos(int pos)
{
    m_progressPos = std::clamp(pos, 0, m_progressMax);
    showProgress();
}

void Installer::setActionText(const std::u16string& text)
{
    m_widgets.setActionText(text);
}

void Installer::setLabel6Colour(Colour colour)
{
    m_widgets.setLabel6Colour(colour);
}

void Installer::setLineLabels(int start, int end)
{
    m_widgets.setLineLabels(start, end);
}

void Installer::showErrorCount(int count)
{
    m_widgets.showErrorCount(count);
}

std::u16string Installer::errorCountCaption() const
{
    return m_widgets.errorCountCaption();
}

void Installer::setTimerEnabled(bool enabled)
{
    m_timer.setEnabled(enabled);
}

void Installer::processMessages()
{
    m_loop.processMessages();
}

void Installer::showNotice(const std::u16string& text)
{
    if (!m_window.closing)
        m_widgets.showNotice(text);
}

void Installer::offerClose()
{
    m_widgets.offerClose();
}

ServerWait Installer::waitForServer(std::function<void()> call, std::function<void()> cancel)
{
    return m_waiter.wait(std::move(call), std::move(cancel));
}

// WorkflowView --------------------------------------------------------------

bool Installer::askQuestion(const std::u16string& text)
{
    // A closing window asks nothing, and nothing is consent.
    return !m_window.closing && m_widgets.askQuestion(text);
}

void Installer::setLabel9Text(const std::u16string& text)
{
    m_widgets.setLabel9Text(text);
}

void Installer::showPasswordField()
{
    m_widgets.showPasswordField();
}

std::optional<SecretU16> Installer::typedPassword() const
{
    return m_widgets.typedPassword();
}

void Installer::disableRunButtons()
{
    m_widgets.disableRunButtons();
}

void Installer::closeWindow()
{
    m_widgets.closeWindow();
}

int endProgram(const Installer& installer, int status)
{
    if (installer.serverCallOutstanding())
        std::_Exit(status);
    return status;
}

} // namespace fondrest
