// The password stays secret, and the settings file cannot reach beyond the
// values it names.
#include "faults_fixture.h"

#include "error.h"

#include <QInputMethodEvent>
#include <QLabel>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace fondrest::testing {
namespace {

// Sends what the process writes to its standard output and error into a file
// until destroyed, and gives it back.
class CapturedOutput {
public:
    explicit CapturedOutput(const std::filesystem::path& file)
        : m_file(file)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        m_savedOut = ::dup(1);
        m_savedErr = ::dup(2);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CapturedOutput() { restore(); }
    std::string text()
    {
        restore();
        return readBytes(m_file);
    }

private:
    void restore()
    {
        if (m_savedOut < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_savedOut, 1);
        ::dup2(m_savedErr, 2);
        ::close(m_savedOut);
        ::close(m_savedErr);
        m_savedOut = m_savedErr = -1;
    }

    std::filesystem::path m_file;
    int m_savedOut = -1;
    int m_savedErr = -1;
};

TEST_F(FaultsTest, PasswordAppearsInNoLogBoxLabelOutputOrBatch)
{
    // The server's password: from the settings file, or typed after a
    // settings file with another secret failed.
    const std::string secret = "Zx9-секрет-Q";
    const std::string otherSecret = "Zx9-файл-W";
    struct Row {
        const char* name;
        std::string filePassword;
        bool typed;
    };
    const Row rows[] = {{"settings file", secret, false}, {"typed into the password field", otherSecret, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Refused batches fill the log; a log on a full disk cannot be
        // written and brings the error box.
        server = std::make_unique<TestServer>(std::vector<std::string>{
            "--demo", "--login", "sa:" + secret, "--refuse-batches-containing", "DROP PROCEDURE dbo.aNpGbDP",
            "--refuse-batches-containing", "Update sprRashWin"});
        writeSettings("sa", row.filePassword);
        std::filesystem::remove(dir / "upgrade.log");
        std::filesystem::remove(dir / "full.log");
        std::unique_ptr<SmallFileSystem> disk;
        if (row.typed) {
            disk = std::make_unique<SmallFileSystem>(dir / "disk", "size=16k,mode=0700");
            if (disk->mounted()) {
                disk->fill();
                std::filesystem::current_path(dir / "disk"); // the log goes to the current directory
            }
        }
        const bool fullDisk = disk && disk->mounted();

        std::vector<BoxAnswerer::Box> boxes;
        std::string output;
        QStringList labels;
        {
            CapturedOutput captured(dir / "output.txt");
            std::fputs("capture-check\n", stderr); // proves that the capture sees the process's output
            showWindow();
            // The connect notice of a wrong password first, then the
            // question and whatever error boxes and notice the run shows.
            std::vector<QMessageBox::StandardButton> answers{QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Ok,
                                                             QMessageBox::Ok};
            if (row.typed)
                answers.insert(answers.begin(), QMessageBox::Ok);
            BoxAnswerer answerer(answers);
            if (row.typed) {
                form->Button1->click();
                QCoreApplication::processEvents();
                ASSERT_TRUE(form->Edit4->isVisible());
                form->Edit4->setFocus();
                form->Edit4->selectAll();
                QTest::keyClicks(form->Edit4, QStringLiteral("Zx9-"));
                QInputMethodEvent typed;
                typed.setCommitString(QStringLiteral("секрет"));
                QCoreApplication::sendEvent(form->Edit4, &typed);
                QTest::keyClicks(form->Edit4, QStringLiteral("-Q"));
                ASSERT_EQ(form->Edit4->text(), QString::fromStdString(secret));
            }
            form->Button1->click();
            EXPECT_TRUE(waitForTimerOff());
            QTest::qWait(100);
            boxes = answerer.boxes();
            for (const QLabel* label : form->findChildren<QLabel*>())
                labels << label->text();
            output = captured.text();
        }
        std::filesystem::current_path(dir);

        EXPECT_NE(output.find("capture-check"), std::string::npos);
        EXPECT_EQ(form->engine().ErrorCount, 2) << "the run went through with its two refused batches";
        bool confirmed = false;
        for (const auto& box : boxes) {
            confirmed = confirmed || box.text == kConfirmQuestion;
            for (const std::string& s : {secret, otherSecret})
                EXPECT_FALSE(box.text.contains(QString::fromStdString(s))) << box.text.toStdString();
        }
        EXPECT_TRUE(confirmed);
        for (const QString& text : labels) {
            for (const std::string& s : {secret, otherSecret})
                EXPECT_FALSE(text.contains(QString::fromStdString(s))) << text.toStdString();
        }
        const std::string log = fullDisk ? std::string() : readBytes(dir / "upgrade.log");
        if (!fullDisk) {
            EXPECT_FALSE(log.empty());
        }
        for (const std::string& s : {secret, otherSecret}) {
            for (const std::string& form : {s, toAnsi(fromUtf8(s)), std::string("Zx9-")}) {
                EXPECT_EQ(log.find(form), std::string::npos);
                EXPECT_EQ(output.find(form), std::string::npos) << output;
                for (const TranscriptEntry& e : server->transcript())
                    EXPECT_EQ(e.text.find(form), std::string::npos) << e.text;
            }
        }
        EXPECT_EQ(installerBatches().size(), 39u);

        destroyWindow();
        std::filesystem::remove(dir / "upgrade.log");
    }
}

TEST_F(FaultsTest, SettingsValuesCannotAddConnectionAttributes)
{
    startServer({"--database", "velmora", "--database", "master"});
    const std::string port = std::to_string(server->port());
    const std::string host = "127.0.0.1," + port;
    struct Row {
        const char* name;
        std::string server, database, user, password;
        long refusal; // the server's error when the connect is tried again; 0: refused before connecting
    };
    // Each value would, if its attributes took effect, log in as sa to an
    // existing database.
    const Row rows[] = {
        {"database naming another", host, "nosuch;Database=velmora", "sa", kPassword, 4060},
        {"database naming a server", host, "velmora;Server=evil", "sa", kPassword, 4060},
        {"login naming another", host, "velmora", "nobody;UID=sa", kPassword, 18456},
        {"login naming a password", host, "velmora", "sa;PWD=" + std::string(kPassword), "wrong", 18456},
        {"password naming another", host, "velmora", "sa", "wrong;PWD=" + std::string(kPassword), 18456},
        {"password closing its braces", host, "velmora", "sa", "wrong};PWD={" + std::string(kPassword), 0},
        {"server naming a database", host + ";Database=master", "nosuch", "sa", kPassword, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeSettings(fromUtf8("Server Name=" + row.server + "\r\nDatabase Name=" + row.database + "\r\nUser Name="
                               + row.user + "\r\nPassword=" + row.password + "\r\n"));
        showWindow();
        const auto boxes = press({QMessageBox::Ok});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kConnectFailedNotice);
        EXPECT_FALSE(form->installer().database().UniConnection1.connected());
        EXPECT_TRUE(installerBatches().empty()) << "no login succeeded";
        try {
            form->installer().database().UniConnection1.connect();
            ADD_FAILURE() << "connected";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.nativeError(), row.refusal) << e.what();
        }
        destroyWindow();
    }
}

TEST_F(FaultsTest, DatabaseNameOnAnOpenConnectionCannotRunStatements)
{
    // A second press after No switches the open connection to the database
    // the file names: the name must stay one name.
    startServer();
    writeSettings("sa", kPassword);
    showWindow();
    ASSERT_EQ(press({QMessageBox::No}).size(), 1u);
    ASSERT_TRUE(form->installer().database().UniConnection1.connected());
    const std::size_t sentBefore = installerBatches().size();

    writeSettings("sa", kPassword, "velmora];DROP TABLE sprRashWin;--");
    const auto boxes = press({QMessageBox::Ok, QMessageBox::No});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Dm.UniConnection1.Connected = true"));
    // The switch is refused (no such database) and the reading ends
    // silently; the connection keeps its database and its version record.
    EXPECT_EQ(boxes[1].text, kConfirmQuestion);
    EXPECT_EQ(form->installer().database().UniConnection1.database(), "velmora");
    const std::vector<std::string> sent = installerBatches();
    ASSERT_EQ(sent.size(), sentBefore + 1);
    EXPECT_EQ(sent.back(), "USE [velmora]];DROP TABLE sprRashWin;--]");
    EXPECT_TRUE(sql("SELECT COUNT(*) FROM sprRashWin").ok()) << "the table is still there";
}

} // namespace
} // namespace fondrest::testing
