// The whole installer against a server, a disk and a settings file that
// misbehave: a dropped connection, a locked table, a server that never
// answers or is not there, a log that cannot be written, the window closed
// in the middle of a run, and settings files that are not what they seem.
#include "faults_fixture.h"

#include "message_boxes.h"
#include "platform.h"
#include "settings_file.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <sys/stat.h>

#include <atomic>
#include <iostream>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                          void (*freeHook)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace fondrest::testing {
namespace {

// The most memory the process held at once while a step ran, in kilobytes
// above what it held before. Without the address sanitizer: the growth of the
// peak resident size. With it, whose quarantine keeps freed memory resident,
// the peak of the bytes allocated and not yet freed, through its hooks.
#if defined(__SANITIZE_ADDRESS__)
std::atomic<long long> g_liveBytes{0};
std::atomic<long long> g_peakBytes{0};

template <class F>
long long peakGrowthKb(F&& step)
{
    static const bool installed = [] {
        return __sanitizer_install_malloc_and_free_hooks(
                   [](const volatile void*, std::size_t size) {
                       const long long now = g_liveBytes += static_cast<long long>(size);
                       long long peak = g_peakBytes.load();
                       while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now)) {
                       }
                   },
                   [](const volatile void* p) {
                       if (p)
                           g_liveBytes -= static_cast<long long>(__sanitizer_get_allocated_size(p));
                   })
            != 0;
    }();
    EXPECT_TRUE(installed);
    const long long start = g_liveBytes.load();
    g_peakBytes = start;
    step();
    return (g_peakBytes.load() - start) / 1024;
}
#else
template <class F>
long long peakGrowthKb(F&& step)
{
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    step();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    return after.ru_maxrss - before.ru_maxrss;
}
#endif

std::string entriesOf(const std::vector<std::string>& batches)
{
    std::string out;
    for (const std::string& b : batches)
        out += logEntry(b);
    return out;
}

TEST_F(FaultsTest, DroppedConnectionFailsEveryLaterBatchAndLogsEachOne)
{
    // The installer's connection sends the lock timeout and the version query
    // first, so eight batches of the update get through.
    startServer({"--drop-after", "10"});
    writeSettings("sa", kPassword);
    showWindow();
    ASSERT_EQ(press({QMessageBox::Yes}).size(), 1u);
    const auto result = waitForCompletion();
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].text, kFailureNotice);

    const std::vector<std::string> batches = designedBatches();
    ASSERT_EQ(batches.size(), 37u);
    EXPECT_EQ(installerBatches().size(), 10u) << "nothing reaches the server after the drop";
    const std::vector<std::string> failed(batches.begin() + 8, batches.end());
    EXPECT_EQ(form->engine().ErrorCount, static_cast<int>(failed.size()));
    EXPECT_EQ(form->LabelerrorCount->text(), QString::number(failed.size()));
    EXPECT_TRUE(form->Label13->isVisible());
    EXPECT_EQ(readBytes(dir / "upgrade.log"), entriesOf(failed));
    EXPECT_EQ(form->Button4->text(), QStringLiteral("Закрыть"));
}

TEST_F(FaultsTest, LockedTableFailsItsRowBatchesAfterTheLockTimeoutAndTheRunGoesOn)
{
    startServer({"--lock-table", "sprField"});
    writeSettings("sa", kPassword);
    showWindow();
    ASSERT_EQ(press({QMessageBox::Yes}).size(), 1u);
    const auto result = waitForCompletion();
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].text, kFailureNotice);

    const std::vector<std::string> batches = designedBatches();
    std::vector<std::string> failed;
    for (const std::string& b : batches) {
        if (b.find("sprField") != std::string::npos)
            failed.push_back(b);
    }
    ASSERT_EQ(failed.size(), 6u) << "the row batches of the field table";
    EXPECT_EQ(form->engine().ErrorCount, 6);
    EXPECT_EQ(readBytes(dir / "upgrade.log"), entriesOf(failed));
    EXPECT_EQ(installerBatches().size(), 39u) << "every batch is still sent, the last one after the locked ones";
    // The lock wait ended the batches, not a broken connection: the server
    // still answers on the installer's connection.
    EXPECT_TRUE(form->installer().database().UniConnection1.connected());
}

// The login timeout itself is the database layer's (tests/db); here the
// window after a connect that timed out.
TEST_F(FaultsTest, SilentServerFailsTheConnectAndTheWindowStaysUsable)
{
    startServer({"--silent"});
    writeSettings("sa", kPassword);
    showWindow();
    std::vector<BoxAnswerer::Box> boxes = press({QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConnectFailedNotice);
    EXPECT_TRUE(form->Label11->isVisible());
    EXPECT_TRUE(form->Edit4->isVisible());
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_FALSE(form->installer().database().UniConnection1.connected());

    // A good server named in the corrected settings file.
    startServer();
    writeSettings("sa", kPassword);
    boxes = press({QMessageBox::No});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConfirmQuestion);
    EXPECT_TRUE(form->installer().database().UniConnection1.connected());
}

TEST_F(FaultsTest, NoServerListeningFailsTheConnect)
{
    startServer();
    const std::string name = serverName();
    server->stop(); // the port is free again and nothing listens on it
    writeSettings(fromUtf8("Server Name=" + name + "\r\nDatabase Name=velmora\r\nUser Name=sa\r\nPassword=x\r\n"));
    showWindow();
    const std::vector<BoxAnswerer::Box> boxes = press({QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConnectFailedNotice);
    EXPECT_TRUE(form->Label11->isVisible());
    EXPECT_TRUE(form->Edit4->isVisible());
}

TEST_F(FaultsTest, LogThatCannotBeWrittenStillCountsTheFailureAndNeverReportsSuccess)
{
    // As in the program's main: past the limit a write fails with EFBIG
    // instead of the process being killed.
    qt::preparePlatform();
    // Three batches are refused: the drop of aNpGbDP, the CREATE PROCEDURE of
    // saNpGbDP (some 20 KB) and a PRINT.
    const char* const refused[] = {"DROP PROCEDURE dbo.aNpGbDP", "CREATE PROCEDURE dbo.saNpGbDP",
                                   "[dbo].[aNpGbDP]')"};
    std::vector<std::string> entries;
    for (const std::string& b : designedBatches()) {
        for (const char* r : refused) {
            if (b.find(r) != std::string::npos)
                entries.push_back(logEntry(b));
        }
    }
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_GT(entries[0].size(), 40u);
    ASSERT_GT(entries[1].size(), 13000u);
    ASSERT_GT(entries[2].size(), 20u);

    enum class Fault { SizeLimit, FullFileSystem };
    struct Row {
        const char* name;
        Fault fault;
        rlim_t sizeLimit;       // for Fault::SizeLimit
        std::uintmax_t room;    // for Fault::FullFileSystem: bytes left free
        bool roomBackAtTheBox;  // the disk is emptied while the first error box waits
        int errorBoxes;         // entries that could not be written
        std::string onDisk;     // what the log holds afterwards: whole entries only
    };
    const Row rows[] = {
        {"size limit below the first entry", Fault::SizeLimit, 40, 0, false, 3, ""},
        {"size limit inside the second entry", Fault::SizeLimit, entries[0].size() + 20, 0, false, 2, entries[0]},
        {"full file system", Fault::FullFileSystem, 0, 0, false, 3, ""},
        {"file system full inside the second entry, room back after its error box", Fault::FullFileSystem, 0, 8192,
         true, 1, entries[0] + entries[2]},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        startServer({"--refuse-batches-containing", refused[0], "--refuse-batches-containing", refused[1],
                     "--refuse-batches-containing", refused[2]});
        writeSettings("sa", kPassword);
        std::filesystem::remove(dir / "upgrade.log");
        std::filesystem::path logDir = dir;
        std::unique_ptr<SmallFileSystem> disk;
        if (row.fault == Fault::FullFileSystem) {
            logDir = dir / "disk";
            disk = std::make_unique<SmallFileSystem>(logDir, "size=64k,mode=0700");
            if (!disk->mounted()) {
                std::cout << "[ NOTE     ] " << row.name << ": no tmpfs can be mounted here; row left out\n";
                continue;
            }
            disk->fill();
            disk->makeRoom(row.room);
            std::filesystem::current_path(logDir); // the log goes to the current directory
        }
        showWindow();

        std::vector<BoxAnswerer::Box> boxes;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (row.fault == Fault::SizeLimit) {
                limit = std::make_unique<FileSizeLimit>(row.sizeLimit);
                ASSERT_TRUE(limit->ok());
            }
            BoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
            answerer.beforeEachAnswer([&](const BoxAnswerer::Box& box) {
                if (row.roomBackAtTheBox && box.objectName == QString::fromLatin1(qt::kErrorBoxName))
                    disk->makeRoom(64 * 1024);
            });
            form->Button1->click();
            EXPECT_TRUE(waitForTimerOff()) << "the run comes to its end";
            QTest::qWait(100); // a box shown by the completion is answered
            boxes = answerer.boxes();
        }
        const std::string onDisk = readBytes(logDir / "upgrade.log");
        std::filesystem::current_path(dir);

        // An error box for each entry that could not be written, and the
        // failure notice at the end: the counted failures rule out success.
        ASSERT_EQ(boxes.size(), static_cast<std::size_t>(row.errorBoxes) + 2)
            << "first box: " << boxes.front().text.toStdString() << "; last: " << boxes.back().text.toStdString()
            << "; failed batches " << form->engine().ErrorCount << ", sent " << installerBatches().size();
        EXPECT_EQ(boxes.front().text, kConfirmQuestion);
        for (int i = 1; i <= row.errorBoxes; ++i) {
            EXPECT_EQ(boxes[i].objectName, QString::fromLatin1(qt::kErrorBoxName));
            EXPECT_EQ(boxes[i].icon, QMessageBox::Critical);
            EXPECT_TRUE(boxes[i].text.startsWith(QStringLiteral("Cannot write the update log")))
                << boxes[i].text.toStdString();
        }
        EXPECT_EQ(boxes.back().text, kFailureNotice);
        EXPECT_EQ(form->Button4->text(), QStringLiteral("Закрыть"));
        EXPECT_EQ(form->engine().ErrorCount, 3) << "every refused batch counts";
        EXPECT_TRUE(form->Label13->isVisible());
        EXPECT_TRUE(form->LabelerrorCount->isVisible());
        EXPECT_EQ(form->LabelerrorCount->text(), QStringLiteral("3"));
        EXPECT_EQ(form->Label3->text(), QStringLiteral("Oбновление данных..."));
        EXPECT_EQ(installerBatches().size(), 39u) << "the run goes on past the write errors";
        EXPECT_EQ(onDisk, row.onDisk) << "whole entries only: a cut one is taken back, and the next follows the last "
                                         "whole one";

        destroyWindow();
        std::filesystem::remove(dir / "upgrade.log");
    }
}

// Each tick here takes longer than the timer's interval, so every tick after
// the first begins as the catch-up that keeps the run's pace, not as an
// event of the timer: the way boxes once stacked up.
TEST_F(FaultsTest, ErrorBoxDuringTheRunHoldsTheRunUntilItsOk)
{
    qt::preparePlatform();
    startServer({"--delay-ms", "30", "--refuse-batches-containing", "DROP PROCEDURE dbo.aNpGbDP",
                 "--refuse-batches-containing", "[dbo].[saNpGbDP]')"});
    writeSettings("sa", kPassword);
    showWindow();

    struct Seen {
        QString text;
        std::size_t sentWhenShown = 0;
        std::size_t sentWhenAnswered = 0;
        int failedWhenShown = 0;
        int failedWhenAnswered = 0;
    };
    std::vector<Seen> seen;
    int mostBoxesOpen = 0;
    int heldFor = 0;
    QMessageBox* held = nullptr;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, &answerer, [&] {
        int open = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            open += qobject_cast<QMessageBox*>(w) && w->isVisible() ? 1 : 0;
        mostBoxesOpen = std::max(mostBoxesOpen, open);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box != held) {
            held = box;
            heldFor = 0;
            seen.push_back({box->text(), installerBatches().size(), 0, form->engine().ErrorCount, 0});
        }
        // An error box stays open for some twenty intervals of the run timer.
        const bool errorBox = box->objectName() == QString::fromLatin1(qt::kErrorBoxName);
        if (errorBox && ++heldFor < 100)
            return;
        seen.back().sentWhenAnswered = installerBatches().size();
        seen.back().failedWhenAnswered = form->engine().ErrorCount;
        held = nullptr;
        QAbstractButton* press = box->button(box->standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
        QTimer::singleShot(0, box, [press] { press->click(); });
    });
    answerer.start(2);
    {
        // The first entry of the log does not fit: two error boxes in the run.
        FileSizeLimit limit(40);
        ASSERT_TRUE(limit.ok());
        form->Button1->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return runEnded(); }, 120000));
    }
    answerer.stop();

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].text, kConfirmQuestion);
    for (std::size_t i : {1u, 2u}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(seen[i].text.startsWith(QStringLiteral("Cannot write the update log")));
        EXPECT_EQ(seen[i].sentWhenAnswered, seen[i].sentWhenShown) << "no batch under the box";
        EXPECT_EQ(seen[i].failedWhenAnswered, seen[i].failedWhenShown);
    }
    EXPECT_EQ(seen[3].text, kFailureNotice);
    EXPECT_EQ(mostBoxesOpen, 1) << "boxes never stack";
    EXPECT_EQ(form->engine().ErrorCount, 2);
    EXPECT_EQ(installerBatches().size(), 39u) << "the run went on after each OK";
}

TEST_F(FaultsTest, WindowClosedDuringTheRunKeepsTheLogAndSendsNothingMore)
{
    // The seven drop batches at the start are refused.
    startServer({"--refuse-batches-containing", "DROP PROCEDURE"});
    writeSettings("sa", kPassword);
    showWindow();
    BoxAnswerer answerer({QMessageBox::Yes});

    std::size_t sentAtClose = 0;
    int failedAtClose = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
        if (form->engine().ErrorCount >= 3 && !form->installer().isClosing()) {
            failedAtClose = form->engine().ErrorCount;
            form->close();
            sentAtClose = installerBatches().size();
            closer.stop();
        }
    });
    closer.start(1);
    form->Button1->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->installer().isClosing(); }, 30000));
    QTest::qWait(500); // fifty timer intervals

    ASSERT_GE(failedAtClose, 3);
    EXPECT_LT(sentAtClose, 39u) << "closed before the run's end";
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(installerBatches().size(), sentAtClose) << "no batch after the window closed";
    EXPECT_EQ(form->engine().ErrorCount, failedAtClose);
    ASSERT_EQ(answerer.boxes().size(), 1u) << "no result notice after the confirmation";

    const std::vector<std::string> batches = designedBatches();
    std::vector<std::string> failed;
    for (std::size_t i = 0; i < batches.size() && static_cast<int>(failed.size()) < failedAtClose; ++i) {
        if (batches[i].find("DROP PROCEDURE") != std::string::npos)
            failed.push_back(batches[i]);
    }
    EXPECT_EQ(readBytes(dir / "upgrade.log"), entriesOf(failed)) << "every entry so far is on disk";
}

TEST_F(FaultsTest, SettingsFileThatIsNoOrdinaryTextFile)
{
    startServer();
    const std::string keys = "\r\nServer Name=" + serverName()
        + "\r\nDatabase Name=velmora\r\nUser Name=sa\r\nPassword="
        + toAnsi(fromUtf8(kPassword)) + "\r\n";
    // Random bytes but Ctrl-Z, which would end the text at a line start.
    const auto randomBytes = [](std::size_t n) {
        std::mt19937 gen(20261216);
        std::string out;
        while (out.size() < n) {
            const char c = static_cast<char>(gen() & 0xFF);
            if (c != 26)
                out += c;
        }
        return out;
    };
    enum class Outcome { NotFound, Connects, Presets };
    struct Row {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        Outcome outcome;
    };
    const auto write = [](const std::filesystem::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    };
    const Row rows[] = {
        {"a directory", [](const auto& p) { std::filesystem::create_directory(p); }, Outcome::NotFound},
        {"a FIFO with no writer", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, Outcome::NotFound},
        {"2 GB (a hole), the keys at the end: no settings file",
         [&](const auto& p) {
             { std::ofstream(p, std::ios::binary); }
             std::filesystem::resize_file(p, std::uintmax_t{2} << 30);
             std::ofstream(p, std::ios::binary | std::ios::app) << keys;
         },
         Outcome::NotFound},
        {"as big as a settings file can be, the keys at the end",
         [&](const auto& p) {
             // Many lines with other values, then the right ones: the last
             // line wins.
             const std::string other = "\r\nUser Name=nobody\r\nPassword=wrong";
             std::string text;
             while (text.size() + other.size() + keys.size() <= kSettingsFileMaxBytes)
                 text += other;
             write(p, text + keys);
         },
         Outcome::Connects},
        {"binary with NULs, the keys at the end", [&](const auto& p) { write(p, randomBytes(256 * 1024) + keys); },
         Outcome::Connects},
        {"binary with NULs, only the server named",
         [&](const auto& p) { write(p, randomBytes(256 * 1024) + "\r\nServer Name=" + serverName() + "\r\n"); },
         Outcome::Presets},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(settingsPath());
        row.make(settingsPath());
        showWindow();
        const std::size_t sentBefore = server->transcript().size();
        std::vector<BoxAnswerer::Box> boxes;
        const long long growthKb = peakGrowthKb(
            [&] { boxes = press({row.outcome == Outcome::Connects ? QMessageBox::No : QMessageBox::Ok}); });
        ASSERT_EQ(boxes.size(), 1u);
        switch (row.outcome) {
        case Outcome::NotFound:
            EXPECT_EQ(boxes[0].text, kNoSettingsNotice);
            EXPECT_FALSE(form->isVisible()) << "the program ends";
            EXPECT_EQ(server->transcript().size(), sentBefore) << "nothing is connected";
            break;
        case Outcome::Connects:
            EXPECT_EQ(boxes[0].text, kConfirmQuestion);
            EXPECT_EQ(form->installer().database().UniConnection1.userName(), "sa");
            EXPECT_LT(growthKb, 64 * 1024) << "kilobytes: the file is not held in memory";
            break;
        case Outcome::Presets:
            // The preset empty password is refused by this server.
            EXPECT_EQ(boxes[0].text, kConnectFailedNotice);
            EXPECT_EQ(form->installer().database().UniConnection1.server(), serverName());
            EXPECT_EQ(form->installer().database().UniConnection1.database(), "velmora");
            EXPECT_EQ(form->installer().database().UniConnection1.userName(), "sa");
            EXPECT_EQ(server->transcript().size(), sentBefore);
            break;
        }
        destroyWindow();
    }
}

TEST_F(FaultsTest, SettingsFileThatFailsToReadKeepsTheValuesAlreadyHeld)
{
    startServer();
    writeSettings("sa", kPassword);
    showWindow();
    ASSERT_EQ(press({QMessageBox::No}).size(), 1u);
    ASSERT_TRUE(form->installer().database().UniConnection1.connected());

    // Opens as a regular file, and every read fails (EIO).
    std::filesystem::remove(settingsPath());
    std::filesystem::create_symlink("/proc/self/mem", settingsPath());
    const auto boxes = press({QMessageBox::Ok, QMessageBox::No});
    ASSERT_EQ(boxes.size(), 2u) << "the read error is not reported";
    EXPECT_EQ(boxes[0].text, QStringLiteral("Dm.UniConnection1.Connected = true"));
    EXPECT_EQ(boxes[1].text, kConfirmQuestion);
    EXPECT_EQ(form->installer().database().UniConnection1.server(), serverName());
    EXPECT_EQ(form->installer().database().UniConnection1.database(), "velmora");
    EXPECT_TRUE(form->installer().database().UniConnection1.connected());
}

} // namespace
} // namespace fondrest::testing
