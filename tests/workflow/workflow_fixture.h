#pragma once

#include "box_answerer.h"
#include "codepage.h"
#include "designed_batches.h"
#include "fake_view.h"
#include "file_bytes.h"
#include "form1.h"
#include "odbc_client.h"
#include "test_server.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace fondrest::testing {

// The installer window against the test server on a free port, with the
// settings file and the current directory in a folder of the test's own, no
// pauses and a fast timer.
class WorkflowTest : public ::testing::Test {
protected:
    static constexpr const char* kPassword = "Adm1n-пароль";

    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path()
            / ("fondrest-workflow-" + std::to_string(::getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }

    void TearDown() override
    {
        destroyWindow();
        QCoreApplication::processEvents();
        server.reset();
        std::filesystem::current_path(previousDir);
        std::filesystem::remove_all(dir);
    }

    void startServer(std::vector<std::string> extra = {})
    {
        std::vector<std::string> options{"--demo", "--login", std::string("sa:") + kPassword};
        options.insert(options.end(), extra.begin(), extra.end());
        server = std::make_unique<TestServer>(options);
    }

    std::string serverName() const { return "127.0.0.1," + std::to_string(server->port()); }

    // Writes the settings file in Windows-1251 with CR LF line ends.
    void writeSettings(const std::u16string& text)
    {
        std::ofstream out(settingsPath(), std::ios::binary | std::ios::trunc);
        out << toAnsi(text);
    }
    void writeSettings(const std::string& user, const std::string& password, const std::string& database = "velmora")
    {
        writeSettings(fromUtf8("Server Name=" + serverName() + "\r\nDatabase Name=" + database + "\r\nUser Name=" + user
                               + "\r\nPassword=" + password + "\r\n"));
    }
    std::filesystem::path settingsPath() const { return dir / "zorak.dll"; }

    // The window shown after Yes to both backup questions. Its timer is fast;
    // a test that inspects the state between the start of the run and the
    // first tick gives an interval no machine can reach and then speeds the
    // timer up itself.
    void showWindow(int timerIntervalMs = 10)
    {
        InstallerConfig config;
        config.pauses = Pauses{0, 0, 0, 0};
        config.timerInterval = std::chrono::milliseconds(timerIntervalMs);
        config.settingsPath = settingsPath();
        form = std::make_unique<TForm1>(config);
        Form1 = form.get();
        BoxAnswerer answers({QMessageBox::Yes, QMessageBox::Yes});
        ASSERT_TRUE(form->showAtStart());
    }

    // Destroys the window, clearing the global that names it first, so that
    // the next row of a table can show a fresh one.
    void destroyWindow()
    {
        Form1 = nullptr;
        form.reset();
    }

    // Presses "Выполнить", answering the boxes it opens with the given
    // buttons; returns what was shown.
    std::vector<BoxAnswerer::Box> press(std::vector<QMessageBox::StandardButton> answers)
    {
        BoxAnswerer answerer(std::move(answers));
        form->Button1->click();
        QCoreApplication::processEvents();
        return answerer.boxes();
    }

    // Whether the run has ended: "Закрыть" is offered.
    bool runEnded() const { return form->Button4->text() == QStringLiteral("Закрыть"); }

    // Waits until the run has ended, answering the result notice. The bound
    // only catches a hang.
    std::vector<BoxAnswerer::Box> waitForCompletion(int hangGuardMs = 60000)
    {
        BoxAnswerer answerer({QMessageBox::Ok});
        const bool done = QTest::qWaitFor([&] { return runEnded(); }, hangGuardMs);
        EXPECT_TRUE(done) << "the run did not complete";
        return answerer.boxes();
    }

    // The batches of the installer's (last) connection, in order: the one
    // that began with the lock timeout.
    std::vector<std::string> installerBatches() const
    {
        const std::vector<TranscriptEntry> all = server->transcript();
        int connection = -1;
        for (std::size_t i = 0; i < all.size(); ++i) {
            bool first = true;
            for (std::size_t j = 0; j < i; ++j)
                first = first && all[j].connection != all[i].connection;
            if (first && all[i].text == "SET LOCK_TIMEOUT 2000")
                connection = all[i].connection;
        }
        std::vector<std::string> out;
        for (const TranscriptEntry& e : all) {
            if (e.connection == connection)
                out.push_back(e.text);
        }
        return out;
    }

    OdbcBatchResult sql(const std::string& text)
    {
        OdbcClient client;
        OdbcConnectOptions options;
        options.port = server->port();
        options.password = kPassword;
        EXPECT_TRUE(client.connect(options));
        return client.execute(text);
    }

    std::filesystem::path dir;
    std::filesystem::path previousDir;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<TForm1> form;
};

} // namespace fondrest::testing
