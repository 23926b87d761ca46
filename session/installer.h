#pragma once

#include "database.h"
#include "error_box.h"
#include "event_loop.h"
#include "program_database.h"
#include "run_timer.h"
#include "script_engine.h"
#include "server_waiter.h"
#include "settings_file.h"
#include "window_state.h"
#include "window_widgets.h"
#include "workflow.h"
#include "workflow_view.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace fondrest {

// What an installer takes from outside. The program always uses the defaults;
// tests shorten the pauses and the timer's interval, name their own settings
// file, and may put a clock and a sleeper of their own in place of the
// system's, so that the pauses advance that clock instead of blocking.
struct InstallerConfig {
    Pauses pauses;
    std::chrono::milliseconds timerInterval{2000};
    std::filesystem::path settingsPath = defaultSettingsPath();
    Sleeper sleep = threadSleeper();
    Clock clock = steadyClock();
};

// Stand-ins for the program's database objects, for tests. Each part not
// given is the program's own (db::ProgramDatabase).
struct DatabaseParts {
    ServerConnection* connection = nullptr;
    VersionQuery* versionQuery = nullptr;
    BatchQuery* tableQ = nullptr;
};

// One start of the installer, whatever window shows it: the database
// connection and its queries, the script engine with the payload in its
// buffers, the press of "Выполнить", and the rules by which the window's
// events drive them:
// - every handler runs inside the error-box rule (ErrorBoxGuard);
// - the run timer's ticks follow RunTimer's rules;
// - every call to the server waits in the window's event loop
//   (ServerWaiter); while one is out the buttons do nothing, as in a window
//   blocked by the call, except that the window can still be closed;
// - once the window is closing nothing more is shown, started or sent.
//
// A window implements WindowWidgets and EventLoop, creates the installer
// over them, and passes on its events: the first showing (FormShow), the
// buttons, each event of its run timer and its closing. The installer is the
// engine's and the workflow's view of the window.
class Installer : private WorkflowView {
public:
    Installer(WindowWidgets& widgets, EventLoop& loop, InstallerConfig config = {}, DatabaseParts parts = {});
    ~Installer() override;
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    // The window's first showing, before it reaches the screen: the backup
    // questions. True when both were answered Yes; otherwise the window has
    // been asked to close and the program ends.
    bool FormShow();
    void Button1Click(); // "Выполнить"
    void Button4Click(); // "Отменить" / "Закрыть"
    void Button3Click(); // developer "1"
    void Button2Click(); // developer "2"
    void Button5Click(); // developer "Стоп"
    // Each event of the toolkit's run timer.
    void timerEvent();
    // The window is closing, by any means; closing is never refused.
    void windowClosed();

    const InstallerConfig& config() const { return m_config; }
    bool isClosing() const { return m_window.closing; }
    bool timerEnabled() const { return m_timer.enabled(); }
    std::chrono::milliseconds timerInterval() const { return m_timer.interval(); }
    // True while the window waits for a call to the server.
    bool waitingForServer() const { return m_waiter.waiting(); }
    // True while a call to the server has not returned: after the window
    // closed during a call whose cancel the server has not answered, the
    // connection cannot be closed under it, and the program must end
    // without waiting (endProgram).
    bool serverCallOutstanding() const { return m_waiter.outstanding(); }

    ScriptEngine& engine() { return *m_engine; }
    // The program's database objects; only when no stand-in replaced them.
    db::ProgramDatabase& database();
    // The window as the engine and the workflow see it.
    WorkflowView& view() { return *this; }

private:
    // RunView
    void setProgressMax(int max) override;
    void setProgressPos(int pos) override;
    int progressMax() const override { return m_progressMax; }
    void setActionText(const std::u16string& text) override;
    void setLabel6Colour(Colour colour) override;
    void setLineLabels(int start, int end) override;
    void showErrorCount(int count) override;
    std::u16string errorCountCaption() const override;
    void setTimerEnabled(bool enabled) override;
    void processMessages() override;
    void showNotice(const std::u16string& text) override;
    void offerClose() override;
    ServerWait waitForServer(std::function<void()> call, std::function<void()> cancel) override;
    // WorkflowView
    bool askQuestion(const std::u16string& text) override;
    void setLabel9Text(const std::u16string& text) override;
    void showPasswordField() override;
    std::optional<SecretU16> typedPassword() const override;
    void disableRunButtons() override;
    void closeWindow() override;

    // A button's handler, unless a call to the server is out.
    void press(const std::function<void()>& handler);
    void showProgress();

    WindowWidgets& m_widgets;
    EventLoop& m_loop;
    InstallerConfig m_config;
    WindowState m_window;
    int m_progressMax = 100;
    int m_progressPos = 0;
    // Declared before everything that uses the connection: it goes last.
    std::unique_ptr<db::ProgramDatabase> m_database;
    ServerConnection& m_connection;
    VersionQuery& m_versionQuery;
    BatchQuery& m_tableQ;
    RunTimer m_timer;
    ErrorBoxGuard m_guard;
    ServerWaiter m_waiter;
    std::unique_ptr<ScriptEngine> m_engine;
    std::unique_ptr<Workflow> m_workflow;
};

// Returns `status`, unless a call to the server is still out (the window
// closed during it and the cancel was never answered): then the process ends
// here with that status, without destroying the connection under the call.
// Every entry of the update log is on disk already.
int endProgram(const Installer& installer, int status);

} // namespace fondrest
