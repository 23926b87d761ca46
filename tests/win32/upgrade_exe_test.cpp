// Upgrade.exe, the Windows program, under Wine and Xvfb against the native
// test server, driven as an administrator would drive it: the start-up
// questions, "Выполнить", "Установить обновление?", the run with its real
// pauses, the result and "Закрыть"; and the window closed in the middle of a
// run, also while the server has stopped answering. The window's own tests
// (win32_tests.exe) run here first, in the same prefix.
//
// Everything on the Windows side is read and pressed by
// fondrest-window-driver.exe through window messages, run under the same
// prefix (an X tool sees Wine's top-level windows but not their controls);
// screenshots are taken from the X display.
//
// The programs come from the Windows build, which runs this program as its
// test with FONDREST_UPGRADE_EXE, FONDREST_WINDOW_DRIVER, FONDREST_WIN32_TESTS
// and FONDREST_WINE_WORK (a folder of the build tree) in the environment.
//
// The Wine prefix is made anew for each run of this program in that folder,
// by scripts/wine-prefix.sh (Russian boxes, Wine's fonts, Wine's own frames,
// one wineserver kept for the run with its output away from the test
// runner's pipes); the wineserver is ended at the end. Every Wine program
// started here has its output in a file, never in the runner's pipe.
//
// Bounds on time only catch a hang; how long a run takes is a figure for
// bench/windows_figures.sh.
#include "designed_batches.h"
#include "file_bytes.h"
#include "test_server.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fondrest::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kQuestionCaption = "Внимание!";
const char* const kWindowCaption = "Установка обновления ПК \"Фондрест\"";
const char* const kNoticeCaption = "Upgrade";
const std::string kFirstQuestion = "Перед установкой обновления ОБЯЗАТЕЛЬНО:\r\n"
                                   "1. СОЗДАТЬ РЕЗЕРВНУЮ КОПИЮ БАЗЫ ДАННЫХ! (см. Руководство пользователя).\r\n"
                                   "2. Перезагрузить компьютер.\r\n"
                                   " \r\n"
                                   "Продолжить установку обновления?";
const std::string kSecondQuestion = "Если не создана РЕЗЕРВНАЯ КОПИЯ БАЗЫ ДАННЫХ\r\n"
                                    "с случае неудачной установки обновления возможна ПОТЕРЯ ДАННЫХ!!!\r\n"
                                    " \r\n"
                                    "Продолжить установку обновления?";
const std::string kInstallQuestion = "Установить обновление?";
const std::string kFirstEntry = "\r\nERROR\r\nIF OBJECT_ID(N'dbo.aDimGbDP', 'P') IS NOT NULL\r\n"
                                "EXEC sp_executesql N'DROP PROCEDURE dbo.aDimGbDP'\r\n";

std::string required(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        throw std::runtime_error(std::string(name) + " is not set: run this program as the Windows build's test");
    return value;
}

// A child process, its output in a file, its input empty, killed if it is
// still running when the object goes.
class Process {
public:
    Process(const std::vector<std::string>& argv, const fs::path& directory, const fs::path& output)
    {
        m_pid = fork();
        if (m_pid == 0) {
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || chdir(directory.c_str()) != 0)
                _exit(126);
            dup2(in, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Process()
    {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The exit code once it has ended within `limit`; nothing while it runs.
    std::optional<int> wait(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!m_status) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else if (std::chrono::steady_clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for(20ms);
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Runs a command to its end; its exit code (or -1 after `limit`).
int runToEnd(const std::vector<std::string>& argv, const fs::path& output,
             std::chrono::milliseconds limit = std::chrono::minutes(3))
{
    Process p(argv, fs::current_path(), output);
    return p.wait(limit).value_or(-1);
}

// The Wine prefix and the X display that the whole program shares.
class WineDisplay : public ::testing::Environment {
public:
    static WineDisplay* instance;

    void SetUp() override
    {
        work = required("FONDREST_WINE_WORK");
        upgradeExe = required("FONDREST_UPGRADE_EXE");
        driverExe = required("FONDREST_WINDOW_DRIVER");
        windowTestsExe = required("FONDREST_WIN32_TESTS");
        fs::remove_all(work / "runs");
        fs::create_directories(work / "runs");
        fs::create_directories(work / "shots");

        xvfb = std::make_unique<Xvfb>();
        setenv("DISPLAY", xvfb->display().c_str(), 1);
        // Set before the prefix is made, so that the end reaches its
        // wineserver whatever happened meanwhile.
        setenv("WINEPREFIX", (work / "prefix").c_str(), 1);
        const fs::path prepared = work / "prefix.env";
        if (runToEnd({"bash", FONDREST_SOURCE_DIR "/scripts/wine-prefix.sh", work.string()}, prepared) != 0)
            throw std::runtime_error("cannot make the Wine prefix: " + readBytes(prepared));
        wineserverStarted = true;
        std::istringstream lines(readBytes(prepared));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t equals = line.find('=');
            if (equals != std::string::npos && line.find(' ') > equals)
                setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
        }
        unsetenv("LC_ALL");
        unsetenv("LANGUAGE");
        instance = this;
    }

    void TearDown() override
    {
        if (wineserverStarted)
            runToEnd({"wineserver", "-k"}, work / "wineserver-k.out", std::chrono::seconds(30));
        xvfb.reset();
    }

    fs::path work;
    std::string upgradeExe;
    std::string driverExe;
    std::string windowTestsExe;
    std::unique_ptr<Xvfb> xvfb;
    bool wineserverStarted = false;
};

WineDisplay* WineDisplay::instance = nullptr;
::testing::Environment* const wineDisplay = ::testing::AddGlobalTestEnvironment(new WineDisplay);

WineDisplay& env()
{
    if (!WineDisplay::instance)
        throw std::runtime_error("the Wine prefix was not set up");
    return *WineDisplay::instance;
}

std::string unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

// What the driver printed, line by line, as "key: value".
std::vector<std::pair<std::string, std::string>> fields(const std::string& output)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos)
            out.emplace_back(line.substr(0, colon), line.substr(colon + 2));
        else if (!line.empty() && line.back() == ':')
            out.emplace_back(line.substr(0, line.size() - 1), "");
    }
    return out;
}

struct MessageBox {
    std::string caption;
    std::string text;
    bool icon = false;
    std::vector<std::string> buttons;
    std::string defaultButton;
};

struct Control {
    bool visible = false;
    bool enabled = false;
    int left = 0, top = 0, width = 0, height = 0;
    std::string text;
};

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

struct WindowView {
    Rect frame;
    Rect client;
    std::map<std::string, Control> controls;
};

Rect rectFrom(const std::string& text)
{
    Rect r;
    std::istringstream(text) >> r.left >> r.top >> r.width >> r.height;
    return r;
}

class UpgradeExeTest : public ::testing::Test {
protected:
    static constexpr const char* kPassword = "wine-Pass";

    void SetUp() override
    {
        dir = env().work / "runs" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
    }

    // The test server, and the settings file in the prefix that points the
    // installer at it.
    void prepare(std::vector<std::string> serverOptions = {})
    {
        serverOptions.insert(serverOptions.begin(), {"--demo", "--login", std::string("sa:") + kPassword});
        server = std::make_unique<TestServer>(serverOptions);
        const fs::path settings = fs::path(std::getenv("WINEPREFIX")) / "drive_c" / "zorak" / "zorak.dll";
        fs::create_directories(settings.parent_path());
        std::ofstream(settings, std::ios::binary | std::ios::trunc)
            << "Server Name=127.0.0.1," << server->port() << "\r\nDatabase Name=velmora\r\nUser Name=sa\r\nPassword="
            << kPassword << "\r\n";
    }

    // Upgrade.exe, started in the test's folder, where its log goes.
    void start() { upgrade = std::make_unique<Process>(std::vector<std::string>{"wine", env().upgradeExe}, dir, dir / "upgrade.out"); }

    // Runs the window driver; its output, or nothing when it failed (the
    // window or the box was not there in time).
    std::optional<std::string> driver(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{"wine", env().driverExe};
        argv.insert(argv.end(), args.begin(), args.end());
        const fs::path out = dir / "driver.out";
        if (runToEnd(argv, out) != 0)
            return std::nullopt;
        return readBytes(out);
    }

    std::optional<MessageBox> waitBox(const std::string& caption, int seconds = 30)
    {
        const std::optional<std::string> out = driver({"box", caption, std::to_string(seconds)});
        if (!out)
            return std::nullopt;
        MessageBox box;
        for (const auto& [key, value] : fields(*out)) {
            if (key == "caption")
                box.caption = unescaped(value);
            else if (key == "text")
                box.text = unescaped(value);
            else if (key == "icon")
                box.icon = value == "yes";
            else if (key == "button")
                box.buttons.push_back(unescaped(value));
            else if (key == "default")
                box.defaultButton = unescaped(value);
        }
        return box;
    }

    void answer(const std::string& caption, const std::string& button)
    {
        ASSERT_TRUE(driver({"answer", caption, button})) << "could not press " << button << " in " << caption;
    }

    // A question box as the system shows it, answered.
    void expectQuestion(const std::string& text, const std::string& reply)
    {
        const std::optional<MessageBox> box = waitBox(kQuestionCaption);
        ASSERT_TRUE(box) << "no question \"" << text << "\"";
        EXPECT_EQ(box->caption, kQuestionCaption);
        EXPECT_EQ(box->text, text);
        EXPECT_TRUE(box->icon);
        EXPECT_EQ(box->buttons, (std::vector<std::string>{"&Да", "&Нет"}));
        EXPECT_EQ(box->defaultButton, "&Нет");
        answer(kQuestionCaption, reply);
    }

    std::optional<WindowView> readWindow(int seconds = 15)
    {
        const std::optional<std::string> out = driver({"window", kWindowCaption, std::to_string(seconds)});
        if (!out)
            return std::nullopt;
        WindowView view;
        for (const auto& [key, value] : fields(*out)) {
            if (key == "frame") {
                view.frame = rectFrom(value);
            } else if (key == "client") {
                view.client = rectFrom(value);
            } else if (key == "control") {
                std::istringstream in(value);
                std::string name;
                Control c;
                in >> name >> c.visible >> c.enabled >> c.left >> c.top >> c.width >> c.height;
                std::string rest;
                std::getline(in, rest);
                c.text = unescaped(rest.empty() ? rest : rest.substr(1));
                view.controls[name] = c;
            }
        }
        return view;
    }

    void press(const std::string& button)
    {
        ASSERT_TRUE(driver({"press", kWindowCaption, button})) << "could not press " << button;
    }

    // The window's place on the screen as a person sees it, boxes over it
    // included.
    void screenshot(const WindowView& view, const std::string& name)
    {
        std::this_thread::sleep_for(400ms); // the last repaint
        const fs::path shot = env().work / "shots" / name;
        const std::string geometry = std::to_string(view.frame.width) + "x" + std::to_string(view.frame.height) + "+"
            + std::to_string(view.frame.left) + "+" + std::to_string(view.frame.top);
        EXPECT_EQ(runToEnd({"import", "-window", "root", "-crop", geometry, "+repage", shot.string()},
                           dir / "import.out"),
                  0);
        EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u) << name;
    }

    // Pixels of a control's place that are drawn in red.
    int redPixels(const WindowView& view, const Control& c)
    {
        const std::string geometry = std::to_string(c.width) + "x" + std::to_string(c.height) + "+"
            + std::to_string(view.client.left + c.left) + "+" + std::to_string(view.client.top + c.top);
        const fs::path out = dir / "red.out";
        runToEnd({"sh", "-c",
                  "import -window root -crop " + geometry
                      + " +repage png:- | /usr/bin/convert png:- -fx '(r>0.7 && g<0.4 && b<0.4) ? 1 : 0' "
                        "-format '%[fx:round(mean*w*h)]' info:"},
                 out);
        return std::atoi(readBytes(out).c_str());
    }

    std::vector<std::string> received() const
    {
        std::vector<std::string> out;
        for (const TranscriptEntry& e : server->transcript())
            out.push_back(e.text);
        return out;
    }

    void waitReceived(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (received().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
        ASSERT_GE(received().size(), count);
    }

    // Yes to both backup questions, "Выполнить", Yes to "Установить
    // обновление?": the run has started.
    void startRun()
    {
        start();
        expectQuestion(kFirstQuestion, "&Да");
        expectQuestion(kSecondQuestion, "&Да");
        ASSERT_TRUE(readWindow());
        press("Button1");
        expectQuestion(kInstallQuestion, "&Да");
    }

    void expectEnds(std::chrono::seconds limit = 30s)
    {
        ASSERT_TRUE(upgrade) << "not started";
        const std::optional<int> status = upgrade->wait(limit);
        ASSERT_TRUE(status) << "Upgrade.exe still runs " << limit.count() << " s on";
        EXPECT_EQ(*status, 0) << readBytes(dir / "upgrade.out");
    }

    fs::path dir;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<Process> upgrade;
};

TEST(Win32UnderWine, WindowTestsPass)
{
    const fs::path out = env().work / "win32_tests.out";
    EXPECT_EQ(runToEnd({"wine", env().windowTestsExe}, out), 0) << readBytes(out);
}

TEST_F(UpgradeExeTest, AnythingButYesToABackupQuestionEndsBeforeTheWindowAppears)
{
    prepare();
    struct Row {
        const char* name;
        std::vector<std::string> answers;
    };
    const Row rows[] = {
        {"No to the first", {"&Нет"}},
        {"Yes to the first, No to the second", {"&Да", "&Нет"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        const std::string* texts[] = {&kFirstQuestion, &kSecondQuestion};
        for (std::size_t i = 0; i < row.answers.size(); ++i)
            expectQuestion(*texts[i], row.answers[i]);
        expectEnds();
        EXPECT_FALSE(readWindow(0)) << "the window never appeared";
        EXPECT_FALSE(fs::exists(dir / "upgrade.log"));
        EXPECT_TRUE(received().empty()) << "nothing was sent";
    }
}

// An error the installer does not expect is shown in the error box: a
// folder where the log would be created keeps the run from starting.
TEST_F(UpgradeExeTest, ALogThatCannotBeCreatedIsShownInTheErrorBoxAndTheWindowStaysReady)
{
    prepare();
    fs::create_directories(dir / "upgrade.log");
    start();
    expectQuestion(kFirstQuestion, "&Да");
    expectQuestion(kSecondQuestion, "&Да");
    ASSERT_TRUE(readWindow());
    press("Button1");
    expectQuestion(kInstallQuestion, "&Да");
    const std::optional<MessageBox> error = waitBox(kNoticeCaption);
    ASSERT_TRUE(error) << "no error box";
    EXPECT_EQ(error->text.rfind("Cannot create the update log", 0), 0u) << error->text;
    EXPECT_EQ(error->text.back(), '.');
    EXPECT_TRUE(error->icon) << "the stop icon";
    EXPECT_EQ(error->buttons, std::vector<std::string>{"ОК"});
    answer(kNoticeCaption, "ОК");
    const std::optional<WindowView> ready = readWindow();
    ASSERT_TRUE(ready);
    EXPECT_TRUE(ready->controls.at("Button1").enabled) << "the run did not start";
    EXPECT_EQ(ready->controls.at("Button4").text, "Отменить");
    press("Button4");
    expectEnds();
    EXPECT_EQ(received().size(), 2u) << "the lock timeout and the version query; no batch";
}

TEST_F(UpgradeExeTest, WholeRunSendsTheDesignedBatchesAndReportsSuccess)
{
    prepare();
    start();
    expectQuestion(kFirstQuestion, "&Да");
    expectQuestion(kSecondQuestion, "&Да");
    std::optional<WindowView> ready = readWindow();
    ASSERT_TRUE(ready) << "the window did not appear";
    EXPECT_EQ(ready->client.width, 482);
    EXPECT_EQ(ready->client.height, 373);
    EXPECT_EQ(ready->controls.at("Label3").text, "");
    EXPECT_FALSE(ready->controls.at("Label13").visible);
    EXPECT_FALSE(ready->controls.at("Edit4").visible);
    EXPECT_TRUE(ready->controls.at("Button1").enabled);
    screenshot(*ready, "windows-ready.png");

    press("Button1");
    expectQuestion(kInstallQuestion, "&Да");
    const std::optional<WindowView> running = readWindow();
    ASSERT_TRUE(running);
    EXPECT_EQ(running->controls.at("Label3").text, "Обновление таблиц...");
    EXPECT_FALSE(running->controls.at("Button1").enabled);
    EXPECT_FALSE(running->controls.at("Button4").enabled);

    const std::optional<MessageBox> notice = waitBox(kNoticeCaption, 240);
    ASSERT_TRUE(notice) << "no result notice";
    EXPECT_EQ(notice->text, "Oбновление установлено успешно.");
    EXPECT_FALSE(notice->icon);
    EXPECT_EQ(notice->buttons, std::vector<std::string>{"ОК"}); // the system's word, in Cyrillic
    EXPECT_EQ(fs::file_size(dir / "upgrade.log"), 0u) << "the log is complete before the notice";
    answer(kNoticeCaption, "ОК");

    const std::optional<WindowView> finished = readWindow();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->controls.at("Label3").text, "Oбновление установлено успешно.");
    EXPECT_FALSE(finished->controls.at("Label13").visible) << "no batch failed";
    EXPECT_EQ(finished->controls.at("Button4").text, "Закрыть");
    EXPECT_TRUE(finished->controls.at("Button4").enabled);
    EXPECT_FALSE(finished->controls.at("Button1").enabled);
    screenshot(*finished, "windows-finished.png");
    press("Button4");
    expectEnds();

    EXPECT_EQ(readBytes(dir / "upgrade.log"), "");
    std::vector<std::string> expected{"SET LOCK_TIMEOUT 2000", "select * from sprRashWin where metka='ver'"};
    const std::vector<std::string> batches = designedBatches();
    expected.insert(expected.end(), batches.begin(), batches.end());
    EXPECT_EQ(received(), expected);
}

TEST_F(UpgradeExeTest, RefusedBatchesAreLoggedAndTheRunReportsFailure)
{
    const std::vector<std::string> refused = designedBatches();
    ASSERT_GT(refused.size(), 20u);
    prepare({"--refuse-batches-containing", "DROP PROCEDURE dbo.aDimGbDP", "--refuse-batches-containing",
             "DROP PROCEDURE dbo.aNpGbDP"});
    start();
    expectQuestion(kFirstQuestion, "&Да");
    expectQuestion(kSecondQuestion, "&Да");
    ASSERT_TRUE(readWindow());
    // "Нет" to the last question: no log, and the window is ready again.
    press("Button1");
    expectQuestion(kInstallQuestion, "&Нет");
    const std::optional<WindowView> declined = readWindow();
    ASSERT_TRUE(declined);
    EXPECT_TRUE(declined->controls.at("Button1").enabled);
    EXPECT_FALSE(fs::exists(dir / "upgrade.log"));

    // Pressed again, it says the connection is open still, and keeps it.
    press("Button1");
    const std::optional<MessageBox> open = waitBox(kNoticeCaption);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text, "Dm.UniConnection1.Connected = true");
    answer(kNoticeCaption, "ОК");
    expectQuestion(kInstallQuestion, "&Да");
    // The second refused batch is the run's third.
    std::optional<WindowView> running;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    do {
        running = readWindow();
        ASSERT_TRUE(running);
    } while (running->controls.at("LabelerrorCount").text != "2" && std::chrono::steady_clock::now() < deadline);
    EXPECT_TRUE(running->controls.at("Label13").visible);
    EXPECT_EQ(running->controls.at("Label13").text, "Ошибки:");
    EXPECT_EQ(running->controls.at("LabelerrorCount").text, "2");
    screenshot(*running, "windows-running-errors.png");

    const std::optional<MessageBox> notice = waitBox(kNoticeCaption, 240);
    ASSERT_TRUE(notice) << "no result notice";
    EXPECT_EQ(notice->text,
              "Oбновление не установлено! Перезагрузите компьютер. Попробуйте установить обновление заново.");
    EXPECT_FALSE(notice->icon);
    answer(kNoticeCaption, "ОК");
    const std::optional<WindowView> finished = readWindow();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->controls.at("Label3").text, "Oбновление данных...");
    EXPECT_EQ(finished->controls.at("Button4").text, "Закрыть");
    press("Button4");
    expectEnds();

    const std::string second = "\r\nERROR\r\nIF OBJECT_ID(N'dbo.aNpGbDP', 'P') IS NOT NULL\r\n"
                               "EXEC sp_executesql N'DROP PROCEDURE dbo.aNpGbDP'\r\n";
    EXPECT_EQ(readBytes(dir / "upgrade.log"), kFirstEntry + second);
    EXPECT_EQ(received().size(), 2 + refused.size()) << "the run went on after each refusal";
}

TEST_F(UpgradeExeTest, ClosingTheWindowMidRunEndsAtOnceAndReportsNothing)
{
    // The first batch is refused, so the log has an entry when the window closes.
    prepare({"--refuse-batches-containing", "DROP PROCEDURE dbo.aDimGbDP"});
    startRun();
    waitReceived(6);
    ASSERT_TRUE(driver({"close", kWindowCaption})) << "could not close the window";
    expectEnds();
    const std::size_t sent = received().size();
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(received().size(), sent) << "nothing is sent after the close";
    EXPECT_LT(sent, 39u) << "the run did not complete";
    EXPECT_FALSE(waitBox(kNoticeCaption, 0)) << "no result is shown";
    EXPECT_EQ(readBytes(dir / "upgrade.log"), kFirstEntry) << "the entry written before the close is on disk";
}

// A server that stops answering in the middle of a batch: the window shows
// the batch still executing ("Ход выполнения установки:" in red), and
// closing it ends the program at once, while the server is still stopped.
TEST_F(UpgradeExeTest, ClosingTheWindowWhileTheServerIsStoppedEndsTheProgram)
{
    prepare({"--refuse-batches-containing", "DROP PROCEDURE dbo.aDimGbDP"});
    startRun();
    waitReceived(6);
    server->suspend();
    const std::optional<WindowView> view = readWindow();
    ASSERT_TRUE(view);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int red = 0;
    while ((red = redPixels(*view, view->controls.at("Label6"))) < 10 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(500ms);
    EXPECT_GE(red, 10) << "\"Ход выполнения установки:\" turned red";
    screenshot(*view, "windows-server-stopped.png");
    ASSERT_TRUE(driver({"close", kWindowCaption})) << "could not close the window";
    expectEnds();
    EXPECT_EQ(readBytes(dir / "upgrade.log"), kFirstEntry);
    server->resume();
}

} // namespace
} // namespace fondrest::testing
