// The press of "Выполнить" alone, without a window or a server: the settings
// file in a folder of the test's own, the window, the connection and the
// version query replaced by fakes.
#include "codepage.h"
#include "fake_database.h"
#include "fake_view.h"
#include "file_bytes.h"
#include "script_engine.h"
#include "workflow.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace fondrest::testing {
namespace {

namespace fs = std::filesystem;

// Calls Workflow::Button1Click directly and checks what it says, asks, connects and writes. Each
// test scripts the fakes, writes zorak.dll in its own folder, presses, and reads back what the
// view, connection and version query recorded. The fakes keep their records from one press to the
// next, so the tests with two presses share the fixture's installer and count totals, while the
// table tests build a fresh one for each row. No timer tick runs here, so a press that starts the
// run ends with the timer on and the log open.
const std::u16string kConnecting = u"Установка соединения...";
const std::u16string kConnected = u"Соединение установлено.";
const std::u16string kUpdatingTables = u"Обновление таблиц...";
// The notice names this fixed path whatever path the workflow was given; here the file looked for
// is settingsPath().
const std::u16string kNoSettingsFile = u"Файл c:\\zorak\\zorak.dll не найден!.";
const std::u16string kAlreadyConnected = u"Dm.UniConnection1.Connected = true";
const std::u16string kConnectFailed =
    u"Соединение с сервером не установлено, введите пароль администратора и повторите попытку.";
const std::u16string kConfirm = u"Установить обновление?";

const std::string kSettings = "Server Name=srv,1433\r\nDatabase Name=velmora\r\nUser Name=sa\r\nPassword=pw\r\n";

// The workflow over fakes, with the program's pauses handed to a sleeper
// that only notes them among the view's events.
struct Installer {
    // The workflow is handed the other members, so it is declared last: members are built in the
    // order of declaration, and moving it up would hand over objects not yet constructed.
    explicit Installer(const fs::path& settingsPath)
        : workflow(view, engine, connection, versionQuery, settingsPath)
    {
        // Five lines counting the end mark, which is where "progress max 5" in the step order test
        // comes from. Changing this script changes that expectation.
        engine.loadScripts(u"-- one\r\nGO\r\nselect 1\r\nGO\r\n##END##", u"");
        // Starts from off, so a timer found on after a press was turned on by that press.
        view.timerEnabled = false;
    }
    ~Installer()
    {
        // Only a press that starts the run opens the log, and nothing here runs the script to its
        // end, so the open log is closed at teardown; after other presses there is nothing to
        // close.
        if (engine.LogFile.isOpen())
            engine.LogFile.close();
    }

    FakeView view;
    FakeQuery tableQ;
    // The sleeper captures this, so an Installer has to stay where it was built; a copied or moved
    // one would note its pauses in the old object's view. Sharing the event list puts pauses in
    // sequence with the view's own events.
    ScriptEngine engine{view, tableQ, Pauses{}, [this](int ms) { view.events.push_back("sleep " + std::to_string(ms)); }};
    FakeConnection connection;
    FakeVersionQuery versionQuery;
    Workflow workflow;
};

// An installer over fakes in a fresh current directory, which receives the
// log; the settings file lies there too.
class Button1ClickTest : public ::testing::Test {
protected:
    // The members, installer included, are already built when this body runs, so the workflow
    // exists before its folder does. That works because the settings file is written later, by the
    // test itself.
    Button1ClickTest()
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        previousDir = fs::current_path();
        fs::current_path(dir);
    }
    ~Button1ClickTest() override
    {
        // Leaves the folder before deleting it, so the process is not left in a directory that no
        // longer exists. The installer is destroyed after this body, so a log still open loses its
        // name first and is closed afterwards, which POSIX allows.
        fs::current_path(previousDir);
        fs::remove_all(dir);
    }

    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the press reads it. Binary mode keeps CR LF and the ANSI bytes as given, and a second call
    // replaces the whole file.
    void writeSettings(const std::string& ansiBytes) { std::ofstream(settingsPath(), std::ios::binary) << ansiBytes; }
    fs::path settingsPath() const { return dir / "zorak.dll"; }

    // The process id and the test name keep tests running in parallel out of each other's folders.
    // Must stay above installer, whose initializer calls settingsPath() and so reads dir.
    const fs::path dir = fs::temp_directory_path()
        / ("fondrest-button1-" + std::to_string(::getpid()) + "-"
           + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path previousDir;
    Installer installer{settingsPath()};
    FakeView& view = installer.view;
    ScriptEngine& engine = installer.engine;
    FakeConnection& connection = installer.connection;
    FakeVersionQuery& versionQuery = installer.versionQuery;
    Workflow& workflow = installer.workflow;
};

// Every way a press can end: where it stops, what it says, and that the
// error counter is back at 0 whatever the outcome.
TEST_F(Button1ClickTest, EveryPressResetsTheErrorCountAndEndsWhereItShould)
{
    // The defaults describe a press that goes all the way to a started run; a row names only what
    // it changes.
    struct Setup {
        bool settingsFile = true;
        ConnectOutcome connect = ConnectOutcome::Connected;
        std::u16string version = u"Версия 8.234.400";
        std::optional<std::string> versionQueryError = std::nullopt;
        bool answerYes = true;
        bool logBlocked = false; // a folder stands where the log should go
        bool windowClosesWhileWaiting = false;
    };
    // The defaults describe a press that connected once and then stopped without a word, so a row
    // lists only its differences from that.
    struct Outcome {
        bool throws = false;
        std::vector<std::u16string> notices = {};
        std::vector<std::u16string> questions = {};
        std::u16string actionText = kConnected;
        bool passwordFieldShown = false;
        bool windowClosed = false;
        int connectAttempts = 1;
        bool versionQueryOpen = false;
        bool runStarted = false;
    };
    struct Row {
        const char* name;
        Setup setup;
        Outcome expected;
    };
    const std::u16string wrongVersion = u"Невозможно установить обновление на используемую версию : ";
    // The refused version ends in a blank where the accepted one has its last 0, so both have the
    // same length and only an exact comparison tells them apart. In the log row the action text is
    // still the connected one: the log is created before the text changes to the table update.
    const Row rows[] = {
        {"no settings file", {.settingsFile = false},
         {.notices = {kNoSettingsFile}, .actionText = kConnecting, .windowClosed = true, .connectAttempts = 0}},
        {"window closed while connecting", {.windowClosesWhileWaiting = true}, {.actionText = kConnecting}},
        {"connect fails", {.connect = ConnectOutcome::Failed},
         {.notices = {kConnectFailed}, .actionText = kConnecting, .passwordFieldShown = true}},
        {"login refused", {.connect = ConnectOutcome::LoginRefused},
         {.notices = {kConnectFailed}, .actionText = kConnecting, .passwordFieldShown = true}},
        {"another version", {.version = u"Версия 8.234.40 "},
         {.notices = {wrongVersion + u"\"Версия 8.234.40 \""}, .windowClosed = true}},
        {"no version record", {.version = u""}, {.notices = {wrongVersion + u"\"\""}, .windowClosed = true}},
        {"version query refused", {.versionQueryError = "Invalid object name 'sprRashWin'."}, {.throws = true}},
        {"No to the question", {.answerYes = false}, {.questions = {kConfirm}, .versionQueryOpen = true}},
        {"log not creatable", {.logBlocked = true},
         {.throws = true, .questions = {kConfirm}, .versionQueryOpen = true}},
        {"Yes to the question", {},
         {.questions = {kConfirm}, .actionText = kUpdatingTables, .versionQueryOpen = true, .runStarted = true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(settingsPath());
        // The blocked row leaves a folder under this name, and remove_all takes away a file or a
        // folder alike. Without it the following Yes row could not create its log.
        fs::remove_all(dir / "upgrade.log");
        if (row.setup.settingsFile)
            writeSettings(kSettings);
        if (row.setup.logBlocked)
            fs::create_directory(dir / "upgrade.log");
        Installer fresh(settingsPath());
        // Starts above 0, so the check below proves a reset and not merely an untouched counter.
        fresh.engine.ErrorCount = 5; // left by an earlier run
        fresh.connection.outcomes = {row.setup.connect};
        fresh.versionQuery.version = row.setup.version;
        fresh.versionQuery.openError = row.setup.versionQueryError;
        fresh.view.answers = {row.setup.answerYes};
        fresh.view.windowClosesWhileWaiting = row.setup.windowClosesWhileWaiting;

        if (row.expected.throws)
            EXPECT_ANY_THROW(fresh.workflow.Button1Click());
        else
            EXPECT_NO_THROW(fresh.workflow.Button1Click());

        const Outcome& e = row.expected;
        // Checked after the throwing rows too: the reset may not depend on the press returning
        // normally.
        EXPECT_EQ(fresh.engine.ErrorCount, 0);
        EXPECT_EQ(fresh.view.notices, e.notices);
        EXPECT_EQ(fresh.view.questions, e.questions);
        EXPECT_EQ(fresh.view.actionText, e.actionText);
        EXPECT_EQ(fresh.view.passwordFieldShown, e.passwordFieldShown);
        EXPECT_EQ(fresh.view.windowClosed, e.windowClosed);
        EXPECT_EQ(fresh.connection.attempts, e.connectAttempts);
        EXPECT_EQ(fresh.versionQuery.active, e.versionQueryOpen);
        EXPECT_EQ(fresh.view.timerEnabled, e.runStarted);
        EXPECT_EQ(fresh.view.runButtonsDisabled, e.runStarted);
        EXPECT_EQ(fresh.engine.LogFile.isOpen(), e.runStarted);
        // Asks for a regular file, not mere existence, because in the blocked row a folder of that
        // name does exist.
        EXPECT_EQ(fs::is_regular_file(dir / "upgrade.log"), e.runStarted) << "the log exists once the run starts";
    }
}

TEST_F(Button1ClickTest, PressThatStartsTheRunTakesItsStepsInOrder)
{
    writeSettings(kSettings);
    // Old content, so that the empty log checked below shows the file was emptied and not appended
    // to.
    std::ofstream(dir / "upgrade.log", std::ios::binary) << "left by an earlier start";
    view.answers = {true};
    workflow.Button1Click();

    // The whole list is compared, so an extra, missing or swapped step fails. The buttons go off
    // before the timer goes on. The log is no view event and is checked separately.
    const std::vector<std::string> expected = {
        "action Установка соединения...",
        "messages",
        "sleep 1000",
        "wait for the server", // the connect
        "action Соединение установлено.",
        "wait for the server", // the version query
        "question Установить обновление?",
        "action Обновление таблиц...",
        "buttons off",
        "progress max 5", // the line count of the live buffer
        "timer on",
        "progress pos 100",
        "messages",
    };
    EXPECT_EQ(view.events, expected);
    EXPECT_TRUE(engine.LogFile.isOpen());
    EXPECT_EQ(engine.LogFile.path(), dir / "upgrade.log");
    EXPECT_EQ(readBytes(dir / "upgrade.log"), "") << "created anew";
    EXPECT_TRUE(versionQuery.active) << "the version query stays open";
}

TEST_F(Button1ClickTest, SettingsValuesReachTheConnectionUntilOneIsRefused)
{
    // The server value keeps its comma and port, the database name arrives as the same ANSI bytes,
    // and OEMConvert is recognised although other text precedes it on its line.
    writeSettings("Server Name=srv,1433\r\nDatabase Name=" + toAnsi(u"база") + "\r\nUser Name=admin\r\nPassword=pw\r\n"
                  "xx OEMConvert=on\r\n");
    view.answers = {false};
    workflow.Button1Click();
    EXPECT_EQ(connection.server, "srv,1433");
    EXPECT_EQ(connection.database, toAnsi(u"база"));
    EXPECT_EQ(connection.userName, "admin");
    EXPECT_EQ(connection.passwordAtConnect, "pw");
    EXPECT_EQ(view.label9Text, u"ON");

    // A database the open connection cannot switch to ends the reading
    // without a word: the lines after it are not applied, the connect still
    // comes, and the press goes on.
    connection.refuseDatabase = [](const std::string& name) { return name == "nosuchdb"; };
    // The first user name is applied, the database is refused, and the second user name is never
    // reached: the login ends as "first" and the database stays the one from the earlier press.
    writeSettings("User Name=first\r\nDatabase Name=nosuchdb\r\nUser Name=second\r\n");
    view.answers = {false};
    workflow.Button1Click();
    EXPECT_EQ(connection.userName, "first");
    EXPECT_EQ(connection.database, toAnsi(u"база"));
    EXPECT_EQ(view.questions.size(), 2u);
}

TEST_F(Button1ClickTest, SecondPressOnTheOpenConnectionSaysSoFirst)
{
    writeSettings(kSettings);
    view.answers = {false, false};
    workflow.Button1Click();
    ASSERT_TRUE(connection.isConnected);
    EXPECT_TRUE(view.notices.empty());

    workflow.Button1Click();
    EXPECT_EQ(view.notices, std::vector<std::u16string>{kAlreadyConnected});
    // The second press reads the same file again; equal values must not close the connection, so
    // the count stays at the first press's single attempt.
    EXPECT_EQ(connection.attempts, 1) << "unchanged values keep the connection";
    EXPECT_EQ(versionQuery.opens, 1) << "the version query is still open";
    EXPECT_EQ(view.questions.size(), 2u);
    EXPECT_EQ(view.actionText, kConnected);
}

TEST_F(Button1ClickTest, FailedConnectThenCorrectedFileConnects)
{
    writeSettings(kSettings);
    // One refusal is scripted and nothing is typed, so the first press fails without a second try,
    // and the next press connects.
    connection.outcomes = {ConnectOutcome::LoginRefused};
    workflow.Button1Click();
    ASSERT_TRUE(view.passwordFieldShown);
    EXPECT_FALSE(connection.isConnected);

    writeSettings("Password=right\r\n");
    view.answers = {false};
    workflow.Button1Click();
    EXPECT_TRUE(connection.isConnected);
    EXPECT_EQ(connection.passwordAtConnect, "right");
    // Notices add up over both presses, so a single entry means the second one added none.
    EXPECT_EQ(view.notices, std::vector<std::u16string>{kConnectFailed}) << "no notice for the open connection";
    EXPECT_EQ(view.questions, std::vector<std::u16string>{kConfirm});
}

// The file's values connect first; what the user typed into the password
// field is tried once more, with the file's login, only when the server
// refused that login.
TEST_F(Button1ClickTest, TypedPasswordIsTriedOnceWhenTheServerRefusedTheFilesLogin)
{
    const std::string typed = toAnsi(u"пароль");
    struct Row {
        const char* name;
        std::deque<ConnectOutcome> outcomes;
        // No value means the field was never typed into, an empty string that it was emptied;
        // neither leads to a second try.
        std::optional<std::u16string> typed;
        std::vector<std::string> passwordsTried;
        bool connects;
    };
    // A server that was not reached gets no second try even with a password typed, and two
    // refusals end the press without a third.
    const Row rows[] = {
        {"the file's login connects", {ConnectOutcome::Connected}, u"пароль", {"pw"}, true},
        {"refused, the typed password connects", {ConnectOutcome::LoginRefused, ConnectOutcome::Connected}, u"пароль",
         {"pw", typed}, true},
        {"refused twice", {ConnectOutcome::LoginRefused, ConnectOutcome::LoginRefused}, u"пароль", {"pw", typed}, false},
        {"refused, nothing typed", {ConnectOutcome::LoginRefused}, std::nullopt, {"pw"}, false},
        {"refused, the field emptied", {ConnectOutcome::LoginRefused}, u"", {"pw"}, false},
        {"server not reached", {ConnectOutcome::Failed}, u"пароль", {"pw"}, false},
    };
    writeSettings(kSettings);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Installer fresh(settingsPath());
        fresh.connection.outcomes = row.outcomes;
        fresh.view.typed = row.typed;
        fresh.workflow.Button1Click();
        EXPECT_EQ(fresh.connection.passwordsTried, row.passwordsTried);
        EXPECT_EQ(fresh.connection.isConnected, row.connects);
        EXPECT_EQ(fresh.connection.userName, "sa") << "the login name is the file's";
        // Two refusals within one press still give one notice, shown after the last try.
        EXPECT_EQ(fresh.view.notices, row.connects ? std::vector<std::u16string>{} : std::vector{kConnectFailed});
        EXPECT_EQ(fresh.view.questions, row.connects ? std::vector{kConfirm} : std::vector<std::u16string>{});
    }
}

TEST_F(Button1ClickTest, BrokenConnectionIsOpenedAnewWithoutTheNotice)
{
    writeSettings(kSettings);
    view.answers = {false};
    workflow.Button1Click();
    ASSERT_TRUE(connection.isConnected);

    // isConnected stays true, so only the broken flag tells the workflow that this connection
    // cannot be kept.
    connection.isBroken = true; // the server dropped it meanwhile
    view.answers = {false};
    workflow.Button1Click();
    EXPECT_TRUE(view.notices.empty()) << "no word of an open connection";
    // One attempt from each press: the second reconnects although the settings have not changed.
    EXPECT_EQ(connection.attempts, 2);
    EXPECT_TRUE(connection.isConnected);
    EXPECT_FALSE(connection.broken());
    EXPECT_EQ(view.questions, (std::vector<std::u16string>{kConfirm, kConfirm}));
}

} // namespace
} // namespace fondrest::testing
