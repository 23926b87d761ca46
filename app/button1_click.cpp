// The press of "Выполнить": read the settings file, connect, check the
// version record, ask once more and start the run.
#include "form1.h"

#include "codepage.h"
#include "message_boxes.h"
#include "settings_file.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

namespace {

const QString kConnecting = QStringLiteral("Установка соединения...");
const QString kConnected = QStringLiteral("Соединение установлено.");
const QString kUpdatingTables = QStringLiteral("Обновление таблиц...");
const std::u16string kNoSettingsFile = u"Файл c:\\zorak\\zorak.dll не найден!.";
const std::u16string kAlreadyConnected = u"Dm.UniConnection1.Connected = true";
const std::u16string kConnectFailed =
    u"Соединение с сервером не установлено, введите пароль администратора и повторите попытку.";
const std::u16string kRequiredVersion = u"Версия 8.234.400";
const std::u16string kWrongVersion = u"Невозможно установить обновление на используемую версию : ";
const QString kConfirmRun = QStringLiteral("Установить обновление?");

} // namespace

void TForm1::Button1Click()
{
    fondrest::ScriptEngine& engine = *m_engine;

    // Connection.
    engine.ErrorCount = 0;
    Label3->setText(kConnecting);
    Label3->adjustSize();
    QCoreApplication::processEvents();
    engine.sleep(m_config.pauses.beforeConnect);

    std::optional<fondrest::SettingsFile> file = fondrest::SettingsFile::open(m_config.settingsPath);
    if (!file) {
        showNotice(kNoSettingsFile);
        close();
        return;
    }
    if (UniConnection1.connected())
        showNotice(kAlreadyConnected);

    try {
        file->read([this](fondrest::SettingKey key, const std::string& value) {
            switch (key) {
            case fondrest::SettingKey::ServerName:
                UniConnection1.setServer(value);
                break;
            case fondrest::SettingKey::DatabaseName:
                UniConnection1.setDatabase(value);
                break;
            case fondrest::SettingKey::UserName:
                UniConnection1.setUserName(value);
                break;
            case fondrest::SettingKey::Password:
                UniConnection1.setPassword(value);
                break;
            case fondrest::SettingKey::OEMConvert:
                Label9->setText(QStringLiteral("ON"));
                Label9->adjustSize();
                break;
            }
        });
    } catch (...) {
        // A value the connection refuses (an empty database name while
        // connected, a database it cannot switch to) ends the reading; the
        // lines before it stay applied.
    }
    file->close();

    // The notice after a failed connect asks for the administrator password:
    // what the user typed into the password field is the retry's password.
    if (Edit4->isVisible() && Edit4->isModified())
        UniConnection1.setPassword(fondrest::toAnsi(Edit4->text().toStdU16String()));

    try {
        UniConnection1.connect();
    } catch (...) {
        // The cause is not shown; the user corrects the settings and retries.
        Label11->show();
        Edit4->show();
        showNotice(kConnectFailed);
        return;
    }
    Label3->setText(kConnected);
    Label3->adjustSize();

    // Version gate.
    sprRashWinVerQ.open();
    const std::u16string version = sprRashWinVerQ.fieldAsText(u"EditName1");
    if (version != kRequiredVersion) {
        showNotice(kWrongVersion + u"\"" + version + u"\"");
        sprRashWinVerQ.close();
        close();
        return;
    }
    if (!fondrest::app::askQuestion(kConfirmRun))
        return;

    // Start of the run. The log goes to the process's current directory,
    // always with a forward slash before its name.
    const std::filesystem::path logPath = std::filesystem::current_path().string() + "/upgrade.log";
    engine.LogFile.create(logPath);
    Label3->setText(kUpdatingTables);
    Label3->adjustSize();
    Button1->setEnabled(false);
    Button4->setEnabled(false);
    setProgressMax(engine.LMDMemo001.count());
    setTimerEnabled(true);
    setProgressPos(100);
    QCoreApplication::processEvents();
}
