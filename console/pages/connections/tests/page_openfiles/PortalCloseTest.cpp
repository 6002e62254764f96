// Closing a file through the portal: the address forms, the matching of
// links and check boxes, the posted body, and the real simulator's HTTPS
// portal releasing files -- or refusing, failing and keeping them, each
// with its reason.
#include "OpenFilesSupport.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace openfilestest;

// Checks closing a file through the portal, from the text helpers up to complete requests over
// HTTPS. The first three tests call the helpers for addresses, matching and the posted body
// without any server. The other three choose the form and fault of FS1's lock pages with
// SetLockPages, run PortalCloseFile, and ask the server through Holders whether the file was
// released. That setting stays in the simulator, so it has to be made before a request and taken
// back after a fault.
TEST(PortalClose, PortalPathsAndBase)
{
    const struct {
        const char* path;
        const char* portal;
    } paths[] = {
        {"SYS:DATA\\X.DBF", "/SYS/DATA/X.DBF"},
        {"SYS:X.DBF", "/SYS/X.DBF"},
        {"DATA:SALES\\Quarterly Report #2.xlsx", "/DATA/SALES/Quarterly%20Report%20%232.xlsx"},
        {"/SYS/A?B.TXT", "/SYS/A%3FB.TXT"},
    };
    // The volume becomes the first part of the path and backslashes become slashes. "#" and "?"
    // must be escaped, or the rest of the name would be read as a fragment or a query.
    for (const auto& c : paths)
        EXPECT_EQ(PortalFilePath(c.path), c.portal) << c.path;
    EXPECT_EQ(PortalBase("https://fs1:8009/"), "https://fs1:8009");
    EXPECT_EQ(PortalBase("https://fs1:8009"), "https://fs1:8009");
    // Only one slash is taken off the end, so "portal//" keeps one.
    EXPECT_EQ(PortalBase("https://fs1:8009/portal//"), "https://fs1:8009/portal/");
}

TEST(PortalClose, MatchingOfLinksAndBoxes)
{
    // Numbers match whole: 12 is not found in C_123, yet a letter after it, as in c_12x, does no
    // harm. LOCKCLEAR= counts for links only, C_ in either case for both. The last row shows that
    // the search goes on after a first C_ that does not match.
    const struct {
        const char* text;
        bool link, box;
    } cases[] = {
        {"/X?LOCKCLEAR=12,3", true, false},
        {"/X?c_12x", true, true},
        {"/X?C_12", true, true},
        {"/X?C_123", false, false},
        {"/X?LOCKCLEAR=123,1", false, false},
        {"/X?C_123?C_12&", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortalTextMatches(c.text, {12}, true), c.link) << c.text;
        EXPECT_EQ(PortalTextMatches(c.text, {12}, false), c.box) << c.text;
        EXPECT_TRUE(PortalTextMatches(c.text, {}, false)) << c.text; // no list: everything
    }
    // One number of the list is enough for a match.
    EXPECT_TRUE(PortalTextMatches("/X?C_7", {12, 7}, false));
}

TEST(PortalClose, CheckBoxBodyIsOneLinePerValue)
{
    // The values go in as they are, with "/" and "?" unescaped, and each line ends in CR LF.
    EXPECT_EQ(PortalCheckBoxBody("SENTRY_NUMBER", {"/SYS/A?C_1", "/SYS/A?C_2"}),
              QByteArray("SENTRY_NUMBER=/SYS/A?C_1\r\nSENTRY_NUMBER=/SYS/A?C_2\r\n"));
    // A line break would add a field of the page's choosing.
    EXPECT_TRUE(PortalCheckBoxBody("SENTRY_NUMBER", {"/SYS/A?C_1\r\nCLOSEFILE=/SYS/B?C_2"}).isEmpty());
    // The field name is checked like the values, and a lone line feed is enough to give an empty
    // body.
    EXPECT_TRUE(PortalCheckBoxBody("SENTRY\nNUMBER", {"/SYS/A?C_1"}).isEmpty());
}

TEST(PortalClose, FailuresGiveFalseWithTheirReason)
{
    const QString held = QStringLiteral("SYS:DATA\\HELD.DBF");
    const int self = OpenOwn(held);
    // A null password or caFile keeps the valid one from Request. Connection 999 does not hold the
    // file, and an empty list means every holder.
    const struct {
        const char* form;
        const char* lockFault;
        const char* fault;
        const char* file;
        QList<int> connections;
        const char* password;
        const char* caFile;
        const char* reason;
    } cases[] = {
        {"links", "none", "none", "SYS:DATA\\NOTOPEN.DBF", {}, nullptr, nullptr, "lists none of the connections"},
        {"links", "none", "none", "SYS:DATA\\HELD.DBF", {999}, nullptr, nullptr, "lists none of the connections"},
        {"form", "none", "none", "SYS:DATA\\HELD.DBF", {999}, nullptr, nullptr, "lists none of the connections"},
        {"links", "none", "empty", "SYS:DATA\\HELD.DBF", {}, nullptr, nullptr, "The lock page is empty"},
        {"links", "401", "none", "SYS:DATA\\HELD.DBF", {}, nullptr, nullptr, "returned error: 401"},
        {"links", "none", "none", "SYS:DATA\\HELD.DBF", {}, "wrong", nullptr, "returned error: 401"},
        {"links", "none", "none", "SYS:DATA\\HELD.DBF", {}, nullptr, "other-ca.pem", "SSL certificate problem"},
        {"links", "keep", "none", "SYS:DATA\\HELD.DBF", {self}, nullptr, nullptr, "still lists the file as open"},
        {"form", "keep", "none", "SYS:DATA\\HELD.DBF", {}, nullptr, nullptr, "still lists the file as open"},
        {"links", "none", "slow", "SYS:DATA\\HELD.DBF", {}, nullptr, nullptr, "timed out"},
    };
    for (const auto& c : cases) {
        SetLockPages("FS1", c.form, c.lockFault, c.fault);
        // Checked again for each row, so that a file released by an earlier case cannot make a
        // later one fail for the wrong reason.
        ASSERT_EQ(Holders("FS1", held), QList<int>{self});
        TPortalCloseRequest request = Request(c.file, c.connections);
        if (c.password)
            request.password = c.password;
        if (c.caFile)
            request.caFile = portaltest::env().file(c.caFile);
        // One second instead of the usual five, so the "slow" portal runs into the timeout
        // quickly.
        request.timeoutSeconds = 1;
        QString reason;
        EXPECT_FALSE(PortalCloseFile(request, &reason)) << c.reason;
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        // A false result must also mean that the connection still has the file.
        EXPECT_EQ(Holders("FS1", held), QList<int>{self}) << c.reason;
    }
    SetLockPages("FS1", "links", "none");
    TPortalCloseRequest plain = Request(held, {});
    // Login and file are valid here, so the plain HTTP address alone causes the refusal.
    plain.portalURL.replace("https:", "http:");
    QString reason;
    EXPECT_FALSE(PortalCloseFile(plain, &reason));
    EXPECT_TRUE(reason.startsWith("The portal address is not an HTTPS address")) << reason.toStdString();
}

TEST(PortalClose, ALinkToAnotherServerIsNeverFollowed)
{
    const QString held = QStringLiteral("SYS:DATA\\LINKED.DBF");
    const int self = OpenOwn(held);
    // Plays the other server, on a free local port that the lock page is then told to link to.
    QTcpServer recorder;
    ASSERT_TRUE(recorder.listen(QHostAddress::LocalHost));
    SetLockPages("FS1", "links", QStringLiteral("foreign:%1").arg(recorder.serverPort()));
    QString reason;
    EXPECT_FALSE(PortalCloseFile(Request(held, {self}), &reason));
    EXPECT_TRUE(reason.startsWith("The lock page links to another server")) << reason.toStdString();
    // Nothing reached the other listener, so no login either.
    EXPECT_FALSE(recorder.waitForNewConnection(300));
    EXPECT_EQ(Holders("FS1", held), QList<int>{self});
    SetLockPages("FS1", "links", "none");
}

TEST(PortalClose, LinksAndFormReleaseTheFileInTheServer)
{
    const QString own = QStringLiteral("SYS:DATA\\Budget #3.DBF");
    const int self = OpenOwn(own);
    // The starting point for the steps below, which release these holders one after the other.
    ASSERT_EQ(Holders("FS1", Report), QList<int>{1});
    ASSERT_EQ(Holders("FS1", Admin), (QList<int>{1, 2}));
    // Links, for one connection, of names with blanks and "#".
    SetLockPages("FS1", "links", "none");
    QString reason;
    EXPECT_TRUE(PortalCloseFile(Request(own, {self}), &reason)) << reason.toStdString();
    EXPECT_TRUE(Holders("FS1", own).isEmpty());
    EXPECT_TRUE(PortalCloseFile(Request(Report, {1}), &reason)) << reason.toStdString();
    EXPECT_TRUE(Holders("FS1", Report).isEmpty());
    // The form, for connection 2 of two holders.
    SetLockPages("FS1", "form", "none");
    EXPECT_TRUE(PortalCloseFile(Request(Admin, {2}), &reason)) << reason.toStdString();
    // Connection 1 must survive: the form may post only the boxes of the connections asked for.
    EXPECT_EQ(Holders("FS1", Admin), QList<int>{1});
    // No list: every holder.
    SetLockPages("FS1", "links", "none");
    // Connection 2 is already gone, so the empty list has to find connection 1 by itself.
    EXPECT_TRUE(PortalCloseFile(Request(Admin, {}), &reason)) << reason.toStdString();
    EXPECT_TRUE(Holders("FS1", Admin).isEmpty());
}
