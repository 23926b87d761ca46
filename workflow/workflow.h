#pragma once

#include "database.h"
#include "script_engine.h"
#include "workflow_view.h"

#include <filesystem>
#include <string>
#include <optional>

namespace fondrest {

class SettingsFile;

// The press of "Выполнить": reads the settings file, connects, checks the
// database's version record, asks once more and starts the run, which the
// run timer then carries on (ScriptEngine::Timer1Timer).
//
// Knows nothing of widgets or of the database driver: the window, the
// connection and the version query are reached through small interfaces, so
// that tests drive it with fakes. Errors it does not handle itself (a
// settings file that cannot be closed, a version query the server refuses,
// an update log that cannot be created) leave Button1Click for the window's
// error box; the press ends where they arose.
class Workflow {
public:
    Workflow(WorkflowView& view, ScriptEngine& engine, ServerConnection& connection, VersionQuery& versionQuery,
             std::filesystem::path settingsPath);
    Workflow(const Workflow&) = delete;
    Workflow& operator=(const Workflow&) = delete;

    void Button1Click();

    // The program's one connection and the query of the version record.
    ServerConnection& UniConnection1;
    VersionQuery& sprRashWinVerQ;

private:
    // Each step returns false when the press ends with it.
    bool connectWithSettings();
    // Nothing when the window closed while the server was asked.
    std::optional<ConnectOutcome> connectWithTypedPassword();
    std::optional<ConnectOutcome> connect();
    // False when the window closed while the server was asked.
    bool applySettings(SettingsFile& file);
    bool switchDatabase(const std::string& database);
    bool versionAdmitted();
    void startRun();

    WorkflowView& m_view;
    ScriptEngine& m_engine;
    std::filesystem::path m_settingsPath;
    bool m_pressing = false;
};

} // namespace fondrest
