#include "workflow.h"

#include "codepage.h"
#include "secret.h"
#include "settings_file.h"

#include <memory>
#include <optional>
#include <utility>

namespace fondrest {

namespace {

const std::u16string kConnecting = u"Установка соединения...";
const std::u16string kConnected = u"Соединение установлено.";
const std::u16string kUpdatingTables = u"Обновление таблиц...";
const std::u16string kNoSettingsFile = u"Файл c:\\zorak\\zorak.dll не найден!.";
const std::u16string kAlreadyConnected = u"Dm.UniConnection1.Connected = true";
const std::u16string kConnectFailed =
    u"Соединение с сервером не установлено, введите пароль администратора и повторите попытку.";
const std::u16string kRequiredVersion = u"Версия 8.234.400";
const std::u16string kWrongVersion = u"Невозможно установить обновление на используемую версию : ";
const std::u16string kConfirmRun = u"Установить обновление?";

} // namespace

Workflow::Workflow(WorkflowView& view, ScriptEngine& engine, ServerConnection& connection,
                   VersionQuery& versionQuery, std::filesystem::path settingsPath)
    : UniConnection1(connection)
    , sprRashWinVerQ(versionQuery)
    , m_view(view)
    , m_engine(engine)
    , m_settingsPath(std::move(settingsPath))
{
}

void Workflow::Button1Click()
{
    // The window stays alive while the server is asked: a second press
    // meanwhile is not a second click.
    if (m_pressing)
        return;
    m_pressing = true;
    struct Pressing {
        bool& flag;
        ~Pressing() { flag = false; }
    } pressing{m_pressing};

    if (!connectWithSettings() || !versionAdmitted())
        return;
    if (!m_view.askQuestion(kConfirmRun))
        return;
    startRun();
}

bool Workflow::connectWithSettings()
{
    m_engine.ErrorCount = 0;
    m_view.setActionText(kConnecting);
    m_view.processMessages();
    m_engine.sleep(m_engine.pauses().beforeConnect);

    std::optional<SettingsFile> file = SettingsFile::open(m_settingsPath);
    if (!file) {
        m_view.showNotice(kNoSettingsFile);
        m_view.closeWindow();
        return false;
    }
    // A connection the server has dropped is opened anew, like a closed one.
    if (UniConnection1.broken())
        UniConnection1.close();
    if (UniConnection1.connected())
        m_view.showNotice(kAlreadyConnected);
    if (!applySettings(*file))
        return false; // the window closed meanwhile
    file->close();

    const std::optional<ConnectOutcome> outcome = connectWithTypedPassword();
    if (!outcome)
        return false; // the window closed meanwhile
    if (*outcome != ConnectOutcome::Connected) {
        // The cause is not shown; the user corrects the settings and retries.
        m_view.showPasswordField();
        m_view.showNotice(kConnectFailed);
        return false;
    }
    m_view.setActionText(kConnected);
    return true;
}

std::optional<ConnectOutcome> Workflow::connectWithTypedPassword()
{
    // The file's values first: a corrected file always connects. The notice
    // after a failed connect asks for the administrator password, so when
    // the server refused that login and the user has typed a password, the
    // same login is tried once more with it. An empty field overrides nothing.
    const std::optional<ConnectOutcome> outcome = connect();
    if (outcome != ConnectOutcome::LoginRefused)
        return outcome;
    const std::optional<SecretU16> typed = m_view.typedPassword();
    if (!typed || typed->empty())
        return outcome;
    UniConnection1.setPassword(toAnsi(typed->view()));
    return connect();
}

std::optional<ConnectOutcome> Workflow::connect()
{
    // The outcome outlives this call when the window closes first.
    const auto outcome = std::make_shared<ConnectOutcome>(ConnectOutcome::Failed);
    ServerConnection& connection = UniConnection1;
    if (m_view.waitForServer([outcome, &connection] { *outcome = connection.tryConnect(); },
                             [&connection] { connection.cancel(); })
        == ServerWait::WindowClosed)
        return std::nullopt;
    return *outcome;
}

bool Workflow::applySettings(SettingsFile& file)
{
    // Thrown out of the reading when the window closes while the server
    // switches the database.
    struct WindowClosed {};
    try {
        file.read([this](SettingKey key, const std::string& value) {
            switch (key) {
            case SettingKey::ServerName:
                UniConnection1.setServer(value);
                break;
            case SettingKey::DatabaseName:
                if (!switchDatabase(value))
                    throw WindowClosed{};
                break;
            case SettingKey::UserName:
                UniConnection1.setUserName(value);
                break;
            case SettingKey::Password:
                UniConnection1.setPassword(value);
                break;
            case SettingKey::OEMConvert:
                m_view.setLabel9Text(u"ON");
                break;
            }
        });
    } catch (const WindowClosed&) {
        return false;
    } catch (...) {
        // A value the connection refuses (an empty database name while
        // connected, a database it cannot switch to) ends the reading; the
        // lines before it stay applied. A read error ends it the same way.
    }
    return true;
}

bool Workflow::switchDatabase(const std::string& database)
{
    if (!UniConnection1.connected()) {
        UniConnection1.setDatabase(database);
        return true;
    }
    // An open connection asks the server; the window waits as for every
    // call. The name is the call's own copy: a call left behind when the
    // window closes may outlive the reading.
    ServerConnection& connection = UniConnection1;
    return m_view.waitForServer([&connection, database] { connection.setDatabase(database); },
                                [&connection] { connection.cancel(); })
        == ServerWait::Answered;
}

bool Workflow::versionAdmitted()
{
    VersionQuery& query = sprRashWinVerQ;
    if (m_view.waitForServer([&query] { query.open(); }, [&query] { query.cancel(); }) == ServerWait::WindowClosed)
        return false;
    const std::u16string version = sprRashWinVerQ.fieldAsText(u"EditName1");
    if (version == kRequiredVersion)
        return true;
    m_view.showNotice(kWrongVersion + u"\"" + version + u"\"");
    sprRashWinVerQ.close();
    m_view.closeWindow();
    return false;
}

void Workflow::startRun()
{
    // The log goes to the process's current directory, always with a forward
    // slash before its name.
    const std::filesystem::path logPath = std::filesystem::current_path().string() + "/upgrade.log";
    m_engine.LogFile.create(logPath);
    m_view.setActionText(kUpdatingTables);
    m_view.disableRunButtons();
    m_view.setProgressMax(m_engine.LMDMemo001.count());
    m_view.setTimerEnabled(true);
    m_view.setProgressPos(100);
    m_view.processMessages();
}

} // namespace fondrest
