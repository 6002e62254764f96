// The web portal: its pages, the login and what it answers to bad
// requests, over raw HTTP to a simulator of its own.
#include "nwsim/PortalPages.h"
#include "nwsim/SimState.h"
#include "netware/client/SimProcess.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs one simulator process for the whole suite and judges the portal by the start of its status
// line and by pieces of the reply. The tests send their bytes through exchange(), mostly by way of
// get(), which builds a GET with an optional Basic login. Modes set through /testcontrol/portal
// outlive the request that set them, so a test that changes them puts them back at its end, or the
// next test would meet them. The last test needs no process: it hands scenario JSON to
// SimState::fromScenario and renders the health pages directly.
class NwsimPortal : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        sim = new nwclient::SimProcess;
        ASSERT_TRUE(sim->start(QStringLiteral(KAL_NWSIM_PATH), QStringLiteral(KAL_NWSIM_SCENARIO),
                               dir->filePath("data"), {"--reset", "--portal"}))
            << sim->errorText().toStdString();
    }
    static void TearDownTestSuite()
    {
        // The simulator goes before the folder, because its data path lies inside that folder and
        // QTemporaryDir removes it on destruction.
        delete sim;
        delete dir;
    }

    // Sends raw bytes to FS1's portal and gives what came back until the
    // portal closed the link or went quiet.
    static QByteArray exchange(const QByteArray& request)
    {
        // Each call has its own link, so a refused request cannot disturb the next one. The
        // function never returns to an event loop; the blocking waits are what moves the bytes.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), sim->portalPort("FS1", false));
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write(request);
        socket.waitForBytesWritten(5000);
        QByteArray reply;
        // The wait fails when the link closes or after 1.5 s without new bytes. A link the portal
        // keeps open therefore costs that pause, and a reply that stalls for longer would be cut
        // short.
        while (socket.waitForReadyRead(1500))
            reply += socket.readAll();
        // Takes what may still be buffered when the last wait fails.
        reply += socket.readAll();
        return reply;
    }
    // The login is plain "name:password" and must not be null, since its first character is read;
    // without characters, no Authorization header is sent. "Connection: close" lets exchange() end
    // with the link instead of waiting out the silence.
    static QByteArray get(const char* path, const char* login)
    {
        QByteArray r = QByteArray("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (*login)
            r += "Authorization: Basic " + QByteArray(login).toBase64() + "\r\n";
        return exchange(r + "\r\n");
    }

    // Static, because SetUpTestSuite runs before any fixture object exists.
    static QTemporaryDir* dir;
    static nwclient::SimProcess* sim;
};

QTemporaryDir* NwsimPortal::dir = nullptr;
nwclient::SimProcess* NwsimPortal::sim = nullptr;

TEST_F(NwsimPortal, PagesForDirectoryUsersOnly)
{
    EXPECT_NE(sim->portalPort("OES1", false), 0);
    EXPECT_EQ(sim->portalPort("FS1", true), 0); // no certificate given: HTTP only
    EXPECT_EQ(sim->portalPort("LEGACY", false), 0); // no portal in the scenario
    // The rows also pin down matching: "/nwhealth" and "KL7CSE.TXT" are found whatever their
    // letter case, and a login name may start with a dot, while the password is compared exactly.
    struct Case {
        const char* path;
        const char* login;
        const char* status;
        const char* body; // a part of it
    } cases[] = {
        {"/NWHealth", "admin.corp:Kalmora-Admin1", "HTTP/1.1 200", "javascript:newWindow('health/memory.html')"},
        {"/nwhealth", ".admin.corp:Kalmora-Admin1", "HTTP/1.1 200", "<FONT COLOR=\"RED\">"},
        {"/health/memory.html", "jsmith.sales.corp:Sales2024", "HTTP/1.1 200", "State: red"},
        {"/health/nothing.html", "admin.corp:Kalmora-Admin1", "HTTP/1.1 404", ""},
        {"/DebugInfo/N", "admin.corp:Kalmora-Admin1", "HTTP/1.1 200", "<TH>Module</TH>"},
        {"/other", "admin.corp:Kalmora-Admin1", "HTTP/1.1 404", ""},
        {"/NWHealth", "", "HTTP/1.1 401", ""},
        {"/NWHealth", "admin.corp:kalmora-admin1", "HTTP/1.1 401", ""}, // case counts
        {"/NWHealth", "SUPERVISOR:", "HTTP/1.1 401", ""}, // a bindery user is no directory user
        {"/NWHealth", "Admins.it.corp:", "HTTP/1.1 401", ""}, // a group
        {"/NWHealth", "nobody.corp:x", "HTTP/1.1 401", ""},
        // The demo's update file is a public download.
        {"/kalmora/updates/kl7cse.txt", "", "HTTP/1.1 200", "kl7cse\r\n7.0\r\n"},
        {"/kalmora/updates/KL7CSE.TXT", "", "HTTP/1.1 200", "kl7cse"},
        {"/kalmora/updates/other.txt", "", "HTTP/1.1 404", ""},
    };
    for (const Case& c : cases) {
        const QByteArray reply = get(c.path, c.login);
        EXPECT_TRUE(reply.startsWith(c.status)) << c.path << " " << c.login << ": " << reply.left(80).constData();
        EXPECT_TRUE(reply.contains(c.body)) << c.path << " " << c.login;
        // Chosen by the reply and not by the table, so any 401, even an unexpected one, must name
        // the server in its challenge.
        if (reply.startsWith("HTTP/1.1 401"))
            EXPECT_TRUE(reply.contains("WWW-Authenticate: Basic realm=\"FS1\"")) << c.login;
    }
}

TEST_F(NwsimPortal, KeepAliveAndBadRequests)
{
    // Written out by hand because get() always asks for the link to be closed. Both requests leave
    // in one write, the second without waiting for the first answer, and only the second asks for
    // the close.
    const QByteArray login = "Authorization: Basic " + QByteArray("admin.corp:Kalmora-Admin1").toBase64() + "\r\n";
    // Two requests on one link, both answered.
    const QByteArray two = exchange("GET /NWHealth HTTP/1.1\r\n" + login + "\r\nGET /DebugInfo/N HTTP/1.1\r\n" +
                                    login + "Connection: close\r\n\r\n");
    // exchange() collects everything from the link, so both status lines stand in the same byte
    // array.
    EXPECT_EQ(two.count("HTTP/1.1 200 OK"), 2);
    EXPECT_TRUE(two.contains("Connection: keep-alive"));

    // The malformed and oversized rows carry no login, yet expect 400 or 431 and not 401: these
    // checks come before the login. The last row never sends the blank line that ends a header, so
    // the portal has to answer on size alone.
    struct Case {
        QByteArray request;
        const char* status;
    } cases[] = {
        {"BROKEN\r\n\r\n", "HTTP/1.1 400"},
        {"GET /NWHealth FTP/1.0\r\n\r\n", "HTTP/1.1 400"},
        {"POST /NWHealth HTTP/1.1\r\nContent-Length: 0\r\n" + login + "\r\n", "HTTP/1.1 405"},
        {"GET /" + QByteArray(20000, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 431"},
        {"GET /NWHealth HTTP/1.1\r\nX: " + QByteArray(20000, 'b'), "HTTP/1.1 431"}, // no end in sight
    };
    for (const Case& c : cases) {
        const QByteArray reply = exchange(c.request);
        EXPECT_TRUE(reply.startsWith(c.status)) << c.request.left(40).constData() << ": "
                                                << reply.left(60).constData();
    }
}

TEST_F(NwsimPortal, TestControlChangesPageAndFault)
{
    // Each row sets a mode and then loads the health page on a new link. The fourth row's control
    // request must get 200 while the third row's fault 500 is still set, so the control path is
    // exempt from the fault; otherwise no fault could be switched off again.
    struct Case {
        const char* control;
        const char* status;
        const char* body;
    } cases[] = {
        {"/testcontrol/portal?page=checkbox", "HTTP/1.1 200", "TYPE=\"CHECKBOX\""},
        {"/testcontrol/portal?page=services&fault=none", "HTTP/1.1 200", "<H2>Services</H2>"},
        {"/testcontrol/portal?page=standard&fault=500", "HTTP/1.1 500", "500 Internal Server Error"},
        {"/testcontrol/portal?fault=empty", "HTTP/1.1 200", "Content-Length: 0\r\n"},
        {"/testcontrol/portal?fault=notable", "HTTP/1.1 200", "not available"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(get(c.control, "").startsWith("HTTP/1.1 200")) << c.control;
        const QByteArray reply = get("/NWHealth", "admin.corp:Kalmora-Admin1");
        EXPECT_TRUE(reply.startsWith(c.status)) << c.control << ": " << reply.left(60).constData();
        EXPECT_TRUE(reply.contains(c.body)) << c.control;
    }
    // An unknown page or fault name is refused, not ignored.
    EXPECT_TRUE(get("/testcontrol/portal?page=wide", "").startsWith("HTTP/1.1 400"));
    EXPECT_TRUE(get("/testcontrol/portal?fault=sometimes", "").startsWith("HTTP/1.1 400"));
    // Ends the "notable" fault of the last row, which would otherwise stay set for later tests.
    EXPECT_TRUE(get("/testcontrol/portal?page=standard&fault=none", "").startsWith("HTTP/1.1 200"));
}

TEST_F(NwsimPortal, LockPagesListHoldersAndReleasesCloseTheirFiles)
{
    // get() encodes this login itself; the ready header below is only for the POST, which get()
    // cannot send.
    const char* admin = "admin.corp:Kalmora-Admin1";
    const QByteArray login = "Authorization: Basic " + QByteArray(admin).toBase64() + "\r\n";
    auto lockPage = [&](const char* path) { return get((QByteArray(path) + "?LOCK").constData(), admin); };
    // Links carrying both forms, one per holder; the login is needed.
    QByteArray page = lockPage("/SYS/PUBLIC/NWADMIN.EXE");
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200")) << page.left(60).constData();
    EXPECT_TRUE(page.contains("<A HREF=\"/SYS/PUBLIC/NWADMIN.EXE?LOCKCLEAR=1,1?C_1\">"));
    EXPECT_TRUE(page.contains("<A HREF=\"/SYS/PUBLIC/NWADMIN.EXE?LOCKCLEAR=2,1?C_2\">"));
    EXPECT_TRUE(get("/SYS/PUBLIC/NWADMIN.EXE?LOCK", "").startsWith("HTTP/1.1 401"));
    // Following one closes that connection's file only.
    EXPECT_TRUE(get("/SYS/PUBLIC/NWADMIN.EXE?LOCKCLEAR=2,1?C_2", admin).startsWith("HTTP/1.1 200"));
    // The page is loaded again because the release's own 200 does not prove that the holder is
    // gone; the "keep" mode below answers 200 too.
    page = lockPage("/SYS/PUBLIC/NWADMIN.EXE");
    EXPECT_TRUE(page.contains("?C_1\"") && !page.contains("?C_2\""));

    // The form: check boxes posted as lines, a name with blanks.
    EXPECT_TRUE(get("/testcontrol/portal?lock=form", "").startsWith("HTTP/1.1 200"));
    // The blanks stay encoded as %20 in the check box value and in the posted line alike.
    const QByteArray report = "/DATA/SALES/Quarterly%20Report%202024.xlsx";
    page = lockPage(report.constData());
    EXPECT_TRUE(page.contains("<INPUT TYPE=CHECKBOX NAME=\"SENTRY_NUMBER\" VALUE=\"" + report + "?C_1\">"))
        << page.constData();
    // One ticked box makes one line ending in CRLF, here 14 + 42 + 4 + 2 = 62 bytes, which is the
    // Content-Length sent below.
    const QByteArray body = "SENTRY_NUMBER=" + report + "?C_1\r\n";
    const QByteArray posted = exchange("POST /pzClearFileTag HTTP/1.1\r\n" + login + "Content-Type: text/plain\r\n" +
                                       "Content-Length: " + QByteArray::number(body.size()) +
                                       "\r\nConnection: close\r\n\r\n" + body);
    EXPECT_TRUE(posted.startsWith("HTTP/1.1 200")) << posted.left(60).constData();
    EXPECT_FALSE(lockPage(report.constData()).contains("?C_1"));

    // The test modes: links to another listener, a release that keeps the
    // file, a lock page that refuses every login.
    struct Case {
        const char* control;
        const char* request;
        const char* status;
        const char* body;
    } cases[] = {
        {"lock=links&lockfault=foreign:4433", "/SYS/PUBLIC/NWADMIN.EXE?LOCK", "HTTP/1.1 200",
         "HREF=\"https://127.0.0.1:4433/SYS/PUBLIC/NWADMIN.EXE?LOCKCLEAR=1,1?C_1\""},
        {"lockfault=keep", "/SYS/PUBLIC/NWADMIN.EXE?LOCKCLEAR=1,1?C_1", "HTTP/1.1 200", "File closed"},
        {"lockfault=keep", "/SYS/PUBLIC/NWADMIN.EXE?LOCK", "HTTP/1.1 200", "?LOCKCLEAR=1,1?C_1"},
        {"lockfault=401", "/SYS/PUBLIC/NWADMIN.EXE?LOCK", "HTTP/1.1 401", ""},
        {"lockfault=none", "/SYS/PUBLIC/NWADMIN.EXE?LOCKCLEAR=x", "HTTP/1.1 400", ""},
    };
    for (const Case& c : cases) {
        // Stops the test at once, since a row proves nothing unless its mode was accepted.
        ASSERT_TRUE(get((QByteArray("/testcontrol/portal?") + c.control).constData(), "").startsWith("HTTP/1.1 200"));
        const QByteArray reply = get(c.request, admin);
        EXPECT_TRUE(reply.startsWith(c.status)) << c.control << ": " << reply.left(60).constData();
        EXPECT_TRUE(reply.contains(c.body)) << c.control;
    }
    // Port 0 is refused for "foreign", while 4433 was accepted above.
    for (const char* bad : {"lock=menu", "lockfault=foreign:0", "lockfault=often"})
        EXPECT_TRUE(get((QByteArray("/testcontrol/portal?") + bad).constData(), "").startsWith("HTTP/1.1 400")) << bad;
    // Only the modes are put back; nothing here reopens the files released above.
    EXPECT_TRUE(get("/testcontrol/portal?lock=links&lockfault=none", "").startsWith("HTTP/1.1 200"));
}

// A plain TEST without the fixture: the settings are checked in this process, and no simulator is
// asked.
TEST(NwsimPortalScenario, PortalSettingsAreChecked)
{
    struct Case {
        const char* portal;
        const char* reason; // nullptr: accepted
    } cases[] = {
        {R"({"http":8008,"https":8009,"page":"nomax"})", nullptr},
        {R"({})", nullptr},
        {R"("on")", "\"portal\" must be an object"},
        {R"({"http":70000})", "a port is 0 to 65535"},
        {R"({"https":-1})", "a port is 0 to 65535"},
        {R"({"page":"wide"})", "\"page\" is standard, nomax, checkbox or services"},
        {R"({"lockPage":"form"})", nullptr},
        {R"({"lockPage":"menu"})", "\"lockPage\" is links or form"},
        {R"({"updates":{"kl7cse":"7.1"}})", nullptr},
        {R"({"updates":"7.1"})", "\"updates\" must be an object"},
        {R"({"updates":{"../x":"7.1"}})", "an update is an edition tag"},
        {R"({"updates":{"kl7cse":7}})", "an update is an edition tag"},
    };
    for (const Case& c : cases) {
        // The row's text becomes the value of "portal" as it stands, so "on" arrives as a JSON
        // string where an object is due. It must be valid JSON itself: fromJson gives a null
        // document for broken text, and the row would then test an empty scenario.
        const QByteArray json = QByteArray(R"({"servers":[{"name":"X","version":"6.50","portal":)") + c.portal + "}]}";
        try {
            nwsim::SimState s = nwsim::SimState::fromScenario(QJsonDocument::fromJson(json).object());
            EXPECT_EQ(c.reason, nullptr) << "accepted: " << json.constData();
            // Having a "portal" object is enough to enable it, even the empty {}.
            EXPECT_TRUE(s.servers().value(0).portal.enabled);
        } catch (const nwsim::ScenarioError& e) {
            // Must be fatal: strstr below may not be given a null reason.
            ASSERT_NE(c.reason, nullptr) << e.what();
            EXPECT_NE(std::strstr(e.what(), c.reason), nullptr) << e.what();
        }
    }
    // The pages themselves: every variant has its six checks and a footer.
    for (auto layout : {nwsim::HealthLayout::Standard, nwsim::HealthLayout::NoMax, nwsim::HealthLayout::CheckBox,
                        nwsim::HealthLayout::Services}) {
        // A new layout has to be added to the list above by hand. The number of links counted and
        // the number stated in the footer must agree.
        const QByteArray page = nwsim::healthPage("FS1", layout, 1000);
        EXPECT_EQ(page.count("newWindow('health/"), 6) << nwsim::healthLayoutName(layout).toStdString();
        EXPECT_TRUE(page.contains("6 checks</TD>"));
    }
}

} // namespace
