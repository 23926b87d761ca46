// "Выполнить" against the test server: the settings file, the connection,
// the version gate and a whole run, driven through the window.
#include "workflow_fixture.h"

#include "message_boxes.h"
#include "network.h"

#include <QInputMethodEvent>

#include <functional>

#include <sys/stat.h>

namespace fondrest::testing {
namespace {

const QString kConnectFailed =
    QStringLiteral("Соединение с сервером не установлено, введите пароль администратора и повторите попытку.");
const QString kConfirm = QStringLiteral("Установить обновление?");
const QString kSuccess = QStringLiteral("Oбновление установлено успешно.");
const QString kFailure =
    QStringLiteral("Oбновление не установлено! Перезагрузите компьютер. Попробуйте установить обновление заново.");

// An interval that no test waits out: the state right after the start of the
// run is checked before any tick can have run.
constexpr int kNoTickBeforeChecked = 3'600'000;

TEST_F(WorkflowTest, WholeRunSendsEveryBatchOnceAndReportsSuccess)
{
    startServer();
    writeSettings("sa", kPassword);
    showWindow(kNoTickBeforeChecked);

    const auto boxes = press({QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConfirm);
    EXPECT_EQ(form->Label3->text(), QStringLiteral("Обновление таблиц..."));
    EXPECT_FALSE(form->Button1->isEnabled());
    EXPECT_FALSE(form->Button4->isEnabled());
    EXPECT_EQ(form->ProgressBar1->maximum(), 4027);
    EXPECT_EQ(form->ProgressBar1->value(), 100);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(std::filesystem::exists(dir / "upgrade.log")) << "the log exists before the first batch";

    form->Timer1->start(10);
    const auto result = waitForCompletion();
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].text, kSuccess);
    EXPECT_EQ(result[0].caption, qt::applicationTitle());

    std::vector<std::string> expected{"SET LOCK_TIMEOUT 2000", "select * from sprRashWin where metka='ver'"};
    const std::vector<std::string> batches = designedBatches();
    ASSERT_EQ(batches.size(), 37u);
    expected.insert(expected.end(), batches.begin(), batches.end());
    EXPECT_EQ(installerBatches(), expected);

    EXPECT_EQ(readBytes(dir / "upgrade.log"), "");
    EXPECT_EQ(form->Label3->text(), kSuccess);
    EXPECT_EQ(form->ProgressBar1->maximum(), 100);
    EXPECT_EQ(form->ProgressBar1->value(), 100);
    EXPECT_FALSE(form->Label13->isVisible());
    EXPECT_FALSE(form->LabelerrorCount->isVisible());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(form->Button1->isEnabled());
    EXPECT_TRUE(form->Button4->isEnabled());
    EXPECT_EQ(form->engine().ErrorCount, 0);
}

TEST_F(WorkflowTest, RefusedBatchesAreLoggedAndTheRunReportsFailure)
{
    startServer({"--refuse-batches-containing", "DROP PROCEDURE dbo.aNpGbDP", "--refuse-batches-containing",
                 "[dbo].[saNpGbDP]')"});
    writeSettings("sa", kPassword);
    showWindow();
    press({QMessageBox::Yes});
    const auto result = waitForCompletion();
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].text, kFailure);

    const std::string expected =
        "\r\nERROR\r\nIF OBJECT_ID(N'dbo.aNpGbDP', 'P') IS NOT NULL\r\nEXEC sp_executesql N'DROP PROCEDURE dbo.aNpGbDP'\r\n"
        "\r\nERROR\r\nPRINT (N'" + toAnsi(u"Создать процедуру") + " [dbo].[saNpGbDP]')\r\n";
    EXPECT_EQ(readBytes(dir / "upgrade.log"), expected);
    EXPECT_EQ(form->engine().ErrorCount, 2);
    EXPECT_TRUE(form->Label13->isVisible());
    EXPECT_TRUE(form->LabelerrorCount->isVisible());
    EXPECT_EQ(form->Label13->text(), QStringLiteral("Ошибки:"));
    EXPECT_EQ(form->LabelerrorCount->text(), QStringLiteral("2"));
    EXPECT_EQ(form->Label3->text(), QStringLiteral("Oбновление данных..."));
    EXPECT_EQ(form->ProgressBar1->maximum(), 100);
    EXPECT_EQ(form->ProgressBar1->value(), 14);
    EXPECT_EQ(form->Button4->text(), QStringLiteral("Закрыть"));
    EXPECT_EQ(installerBatches().size(), 39u) << "a refusal does not stop the run";
}

TEST_F(WorkflowTest, FailedConnectAsksForThePasswordAndARetryConnects)
{
    struct Row {
        const char* name;
        std::string password;
        std::string database;
    };
    const Row rows[] = {{"wrong password", "wrong", "velmora"}, {"missing database", kPassword, "nosuchdb"}};
    startServer();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeSettings("sa", row.password, row.database);
        showWindow();
        auto boxes = press({QMessageBox::Ok});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kConnectFailed);
        EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(boxes[0].caption, qt::applicationTitle());
        EXPECT_TRUE(form->Label11->isVisible());
        EXPECT_TRUE(form->Edit4->isVisible());
        EXPECT_EQ(form->Label3->text(), QStringLiteral("Установка соединения..."));
        EXPECT_FALSE(form->installer().database().UniConnection1.connected());
        EXPECT_TRUE(form->Button1->isEnabled());

        writeSettings("sa", kPassword);
        boxes = press({QMessageBox::No});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kConfirm);
        EXPECT_EQ(form->Label3->text(), QStringLiteral("Соединение установлено."));
        EXPECT_TRUE(form->Label11->isVisible()) << "stays visible after a later success";
        EXPECT_FALSE(std::filesystem::exists(dir / "upgrade.log"));
    }
}

TEST_F(WorkflowTest, TypedAdministratorPasswordIsUsedForTheRetry)
{
    startServer();
    writeSettings("sa", "wrong");
    showWindow();
    ASSERT_EQ(press({QMessageBox::Ok}).size(), 1u);
    // Typed as a person would: Latin letters as keys, the Cyrillic ones
    // through the input method.
    form->Edit4->setFocus();
    form->Edit4->selectAll();
    QTest::keyClicks(form->Edit4, QStringLiteral("Adm1n-"));
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("пароль"));
    QCoreApplication::sendEvent(form->Edit4, &typed);
    ASSERT_EQ(form->Edit4->text(), QString::fromUtf8(kPassword));
    const auto boxes = press({QMessageBox::No});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConfirm);
    EXPECT_TRUE(form->installer().database().UniConnection1.connected());
}

TEST_F(WorkflowTest, CorrectedFileConnectsWhateverWasTypedIntoThePasswordField)
{
    startServer();
    writeSettings("sa", "wrong");
    showWindow();
    ASSERT_EQ(press({QMessageBox::Ok}).size(), 1u);
    form->Edit4->setFocus();
    form->Edit4->selectAll();
    QTest::keyClicks(form->Edit4, QStringLiteral("also-wrong"));
    auto boxes = press({QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConnectFailed) << "the file's login and then the typed password were refused";

    writeSettings("sa", kPassword);
    boxes = press({QMessageBox::No});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConfirm);
    EXPECT_TRUE(form->installer().database().UniConnection1.connected());
}

TEST_F(WorkflowTest, ConnectionDroppedAtTheVersionQueryIsOpenedAnewByTheNextPress)
{
    // The server answers the lock timeout and then drops the connection.
    startServer({"--drop-after", "1"});
    const int port = server->port();
    writeSettings("sa", kPassword);
    showWindow();
    auto boxes = press({QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].objectName, QString::fromLatin1(qt::kErrorBoxName)) << boxes[0].text.toStdString();

    // The same server again, on the same port: the settings file is unchanged.
    server.reset();
    startServer({"--port", std::to_string(port)});
    boxes = press({QMessageBox::No});
    ASSERT_EQ(boxes.size(), 1u) << "no notice of an open connection";
    EXPECT_EQ(boxes[0].text, kConfirm);
    EXPECT_EQ(installerBatches().size(), 2u) << "a new connection: the lock timeout, then the version query";
}

TEST_F(WorkflowTest, MessageWithALoneSurrogateDoesNotFailTheBatch)
{
    // The server's PRINT holds a UTF-16 surrogate without its pair, which
    // the client's code page cannot carry.
    startServer();
    writeSettings("sa", kPassword);
    showWindow();
    ASSERT_EQ(press({QMessageBox::No}).size(), 1u);
    ScriptEngine& engine = form->engine();
    engine.LogFile.create(dir / "upgrade.log");
    engine.LMDMemo2.setText(u"PRINT N'a' + NCHAR(55296) + N'b'");
    form->Button2->click(); // the developer button "2": the batch buffer as a batch
    EXPECT_EQ(installerBatches().back(), "PRINT N'a' + NCHAR(55296) + N'b'");
    EXPECT_EQ(engine.ErrorCount, 0);
    EXPECT_FALSE(form->Label13->isVisible());
    engine.LogFile.close();
    EXPECT_EQ(readBytes(dir / "upgrade.log"), "");
}

TEST_F(WorkflowTest, SecondPressAfterNoReportsTheOpenConnectionAndKeepsIt)
{
    startServer();
    writeSettings("sa", kPassword);
    showWindow();
    ASSERT_EQ(press({QMessageBox::No}).size(), 1u);
    const auto boxes = press({QMessageBox::Ok, QMessageBox::No});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Dm.UniConnection1.Connected = true"));
    EXPECT_EQ(boxes[1].text, kConfirm);
    EXPECT_EQ(installerBatches().size(), 2u) << "the same connection, the version query still open";
    EXPECT_EQ(form->engine().ErrorCount, 0);
}

TEST_F(WorkflowTest, PasswordWithSemicolonAndBraceLogsInAsItself)
{
    const std::string password = "p;w}d=x;Database=master";
    server = std::make_unique<TestServer>(std::vector<std::string>{"--demo", "--login", "sa:" + password});
    writeSettings("sa", password);
    showWindow();
    const auto boxes = press({QMessageBox::No});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConfirm);
}

TEST_F(WorkflowTest, MissingSettingsFileEndsTheProgram)
{
    startServer();
    showWindow();
    const auto boxes = press({QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Файл c:\\zorak\\zorak.dll не найден!."));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(server->transcript().empty()) << "nothing is connected";
}

TEST_F(WorkflowTest, VersionGateRefusesEveryOtherVersionText)
{
    struct Row {
        const char* name;
        std::string update; // applied before the press
        QString shown;      // between the quotation marks of the notice
    };
    const Row rows[] = {
        {"other case", "UPDATE sprRashWin SET EditName1 = N'версия 8.234.400' WHERE metka = 'ver'", "версия 8.234.400"},
        {"last digit missing", "UPDATE sprRashWin SET EditName1 = N'Версия 8.234.40' WHERE metka = 'ver'", "Версия 8.234.40"},
        {"trailing blank", "UPDATE sprRashWin SET EditName1 = N'Версия 8.234.400 ' WHERE metka = 'ver'", "Версия 8.234.400 "},
        {"null", "UPDATE sprRashWin SET EditName1 = NULL WHERE metka = 'ver'", ""},
        {"no record", "DELETE FROM sprRashWin WHERE metka = 'ver'", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        startServer();
        ASSERT_TRUE(sql(row.update).ok());
        writeSettings("sa", kPassword);
        showWindow();
        const auto boxes = press({QMessageBox::Ok});
        ASSERT_EQ(boxes.size(), 1u) << "no question follows the notice";
        EXPECT_EQ(boxes[0].text,
                  QStringLiteral("Невозможно установить обновление на используемую версию : \"") + row.shown + "\"");
        EXPECT_FALSE(form->isVisible()) << "the program ends";
        EXPECT_FALSE(std::filesystem::exists(dir / "upgrade.log"));
        destroyWindow();
    }
}

TEST_F(WorkflowTest, LogThatCannotBeCreatedStopsTheStartWithAnError)
{
    // Something other than a file of its own where the log should go. A link
    // is refused rather than followed or emptied: the file it points to, or
    // shares its contents with, stays as it was.
    const std::filesystem::path target = dir / "elsewhere.txt";
    const std::filesystem::path log = dir / "upgrade.log";
    struct Row {
        const char* name;
        std::function<void()> plant;
        const char* reason;
    };
    const Row rows[] = {
        {"a folder", [&] { std::filesystem::create_directory(log); }, "Is a directory"},
        {"a symbolic link to a file", [&] { std::filesystem::create_symlink(target, log); }, "Is a symbolic link"},
        {"a symbolic link to no file", [&] { std::filesystem::create_symlink(dir / "nothing-here", log); },
         "Is a symbolic link"},
        {"a second name of another file (a hard link)", [&] { std::filesystem::create_hard_link(target, log); },
         "Has more than one name (hard links)"},
        {"a FIFO without a reader", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }, "No such device or address"},
    };
    startServer();
    writeSettings("sa", kPassword);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(log);
        std::ofstream(target, std::ios::binary) << "not the installer's";
        row.plant();
        showWindow();
        const auto boxes = press({QMessageBox::Yes, QMessageBox::Ok});
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].objectName, QString::fromLatin1(qt::kErrorBoxName));
        EXPECT_EQ(boxes[1].icon, QMessageBox::Critical);
        // The box names the path tried: the log goes to the current directory.
        const std::string tried = std::filesystem::current_path().string() + "/upgrade.log";
        EXPECT_EQ(boxes[1].text,
                  QString::fromStdU16String(
                      errorBoxText(fromUtf8("Cannot create the update log: " + tried + ": " + row.reason))));
        EXPECT_EQ(form->Label3->text(), QStringLiteral("Соединение установлено."));
        EXPECT_TRUE(form->Button1->isEnabled());
        EXPECT_TRUE(form->Button4->isEnabled());
        EXPECT_FALSE(form->Timer1->isActive());
        EXPECT_EQ(readBytes(target), "not the installer's");
        EXPECT_FALSE(std::filesystem::exists(dir / "nothing-here"));
        destroyWindow();
    }
}

TEST_F(WorkflowTest, SettingsValuesOverrideOnlyTheKeysTheyName)
{
    startServer();
    // Only the server is named: database, user and password keep the presets
    // (velmora, sa, empty), and this server wants a password.
    writeSettings(u"Server Name=" + fromUtf8(serverName()) + u"\r\nOEMConvert=on\r\n");
    showWindow();
    auto boxes = press({QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConnectFailed);
    EXPECT_EQ(form->Label9->text(), QStringLiteral("ON"));
    EXPECT_EQ(form->installer().database().UniConnection1.database(), "velmora");
    EXPECT_EQ(form->installer().database().UniConnection1.userName(), "sa");
}

// A Cyrillic database name and password, written in Windows-1251 as the
// installer reads them, reach the server through the real driver: the login
// to that database succeeds and its version record is read.
TEST_F(WorkflowTest, CyrillicDatabaseNameAndPasswordReachTheServer)
{
    const std::string database = "Учёт_ОС №2";
    const std::string password = "Скидка50%off";
    server = std::make_unique<TestServer>(
        std::vector<std::string>{"--demo", "--database", database, "--login", "sa:" + password});
    writeSettings("sa", password, database);
    showWindow();
    const auto boxes = press({QMessageBox::No});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConfirm) << "connected to that database, and its version admitted";
    EXPECT_TRUE(form->installer().database().UniConnection1.connected());
    EXPECT_EQ(form->installer().database().UniConnection1.database(), toAnsi(fromUtf8(database)));
    EXPECT_EQ(installerBatches().back(), "select * from sprRashWin where metka='ver'");
}

// A settings file that names no server and no login: the installer asks the
// default instance on this computer (port 1433) with the login "sa", an
// empty password and the database "velmora"; so do the server names ".",
// "(local)" and the empty one, and a host without a port is asked on 1433.
// Port 1433 is fixed, so the test runs in a network of its own (root only;
// otherwise skipped).
TEST_F(WorkflowTest, WithoutTheKeysTheLocalDefaultInstanceIsAskedAsSa)
{
    PrivateNetwork network;
    if (!network.ok())
        GTEST_SKIP() << network.why();
    // The login sa with an empty password and the one database velmora.
    server = std::make_unique<TestServer>(std::vector<std::string>{"--demo", "--port", "1433"});
    struct Row {
        const char* name;
        std::u16string settings;
    };
    const Row rows[] = {
        {"an empty file", u""},
        {"no key", u"[zorak]\r\n"},
        {"server \".\"", u"Server Name=.\r\n"},
        {"server \"(local)\"", u"Server Name=(local)\r\n"},
        {"an empty server name", u"Server Name=\r\n"},
        {"a host without a port", u"Server Name=127.0.0.1\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeSettings(row.settings);
        showWindow();
        const auto boxes = press({QMessageBox::No});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kConfirm) << "connected, and the version admitted";
        EXPECT_TRUE(form->installer().database().UniConnection1.connected());
        EXPECT_EQ(form->installer().database().UniConnection1.database(), "velmora");
        EXPECT_EQ(form->installer().database().UniConnection1.userName(), "sa");
        destroyWindow();
    }
}

} // namespace
} // namespace fondrest::testing
