// Causes of the connect notice that lie outside the server's answer: no
// SQL Server driver registered with the driver manager, and a named instance
// that the server's host does not know. Each gives the same notice as a
// refused login, and the window stays ready for another press.
#include "faults_fixture.h"

#include "connection.h"
#include "network.h"

#include <cstdlib>
#include <optional>

namespace fondrest::testing {
namespace {

// Points unixODBC at a folder of its own for the driver list (odbcinst.ini)
// for the object's lifetime, and back afterwards.
class DriverListFolder {
public:
    explicit DriverListFolder(const std::filesystem::path& folder)
    {
        if (const char* old = std::getenv("ODBCSYSINI"))
            m_old = old;
        std::filesystem::create_directories(folder);
        ::setenv("ODBCSYSINI", folder.c_str(), 1);
    }
    ~DriverListFolder()
    {
        if (m_old)
            ::setenv("ODBCSYSINI", m_old->c_str(), 1);
        else
            ::unsetenv("ODBCSYSINI");
    }
    DriverListFolder(const DriverListFolder&) = delete;
    DriverListFolder& operator=(const DriverListFolder&) = delete;

private:
    std::optional<std::string> m_old;
};

void expectConnectNoticeAndAReadyWindow(const std::vector<BoxAnswerer::Box>& boxes, TForm1& form)
{
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConnectFailedNotice);
    EXPECT_TRUE(form.Edit4->isVisible()) << "the password field appears";
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_FALSE(form.installer().database().UniConnection1.connected());
}

// A driver list with no driver in it, as on a machine where the FreeTDS
// driver was never registered: the settings are right and the server is
// there (the same settings and server connect in the other tests), but
// nothing reaches it. The driver manager reads its list once per process,
// so the list is replaced before the window's connection first asks.
TEST_F(FaultsTest, NoDriverRegisteredGivesTheConnectNotice)
{
    startServer();
    writeSettings("sa", kPassword);
    DriverListFolder emptyList(dir / "no-drivers");
    ASSERT_FALSE(db::Connection::installedDriver()) << "the driver manager lists no driver";
    showWindow();
    expectConnectNoticeAndAReadyWindow(press({QMessageBox::Ok}), *form);
    EXPECT_TRUE(server->transcript().empty()) << "nothing reached the server";
}

// A named instance that the host's Browser service does not know: the
// driver's lookup goes unanswered until it gives up. UDP port 1434 is fixed,
// so the test runs in a network of its own (root only; otherwise skipped).
TEST_F(FaultsTest, UnknownNamedInstanceGivesTheConnectNotice)
{
    PrivateNetwork network;
    if (!network.ok())
        GTEST_SKIP() << network.why();
    startServer({"--browser-instance", "FONDREST"});
    writeSettings(u"Server Name=127.0.0.1\\OTHER\r\nDatabase Name=velmora\r\nUser Name=sa\r\nPassword="
                  + fromUtf8(kPassword) + u"\r\n");
    showWindow();
    expectConnectNoticeAndAReadyWindow(press({QMessageBox::Ok}), *form);
    EXPECT_TRUE(server->transcript().empty()) << "nothing reached the server";

    // The instance it has is found through the same lookup.
    writeSettings(u"Server Name=127.0.0.1\\FONDREST\r\nDatabase Name=velmora\r\nUser Name=sa\r\nPassword="
                  + fromUtf8(kPassword) + u"\r\n");
    const std::vector<BoxAnswerer::Box> boxes = press({QMessageBox::No});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kConfirmQuestion);
}

} // namespace
} // namespace fondrest::testing
