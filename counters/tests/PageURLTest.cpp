// The page importer's URL rule.
#include "counters/HTMLPageImporter.h"

#include <gtest/gtest.h>

namespace {

// Each row goes through MakePageURL on its own: host, port, flag and path go in, and either a
// finished URL or a refusal with an error text comes out. The flag picks https or http, and port 0
// leaves the port out altogether. A base URL that has a path of its own keeps it in front of the
// page path, so /portal and /x.html?a=1 join to /portal/x.html?a=1.
TEST(PageURL, HostPortSchemeAndPathsThatStayOnTheHost)
{
    struct Case {
        const char* host;
        int port;
        bool secure;
        const char* path;
        const char* url; // nullptr: refused
    } cases[] = {
        {"host", 8009, true, "/NWHealth", "https://host:8009/NWHealth"},
        {"127.0.0.5", 8008, false, "/DebugInfo/N", "http://127.0.0.5:8008/DebugInfo/N"},
        {"host", 0, true, "/NWHealth", "https://host/NWHealth"},
        // A base URL is used as it is: port and flag ignored.
        {"https://base.example:1234", 8008, false, "/NWHealth", "https://base.example:1234/NWHealth"},
        {"http://base:81/portal", 8009, true, "/x.html?a=1", "http://base:81/portal/x.html?a=1"},
        {"host", 8009, true, "/health/x.html", "https://host:8009/health/x.html"},
        // Paths that would carry the login elsewhere.
        {"host", 8009, true, "@evil/x", nullptr},
        {"host", 8009, true, "//evil/x", nullptr},
        {"host", 8009, true, "http://evil/x", nullptr},
        {"host", 8009, true, "/\\evil/x", nullptr},
        {"host", 8009, true, "/a b", nullptr},
        {"host", 8009, true, "", nullptr},
        {"", 8009, true, "/NWHealth", nullptr},
        {"ftp://host", 21, false, "/NWHealth", nullptr},
        {"host@evil", 8009, true, "/NWHealth", nullptr},
        {"https://user@evil:8009", 0, false, "/NWHealth", nullptr},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that an error text left by an earlier row cannot satisfy the
        // check for a refused one.
        QString url, error;
        const bool ok = THTMLPageImporter::MakePageURL(QString::fromUtf8(c.host), c.port, c.secure,
                                                       QString::fromUtf8(c.path), url, error);
        // The URL is printed too, so a row that was accepted against expectation shows what was
        // built.
        EXPECT_EQ(ok, c.url != nullptr) << c.host << " " << c.path << ": " << url.toStdString();
        if (c.url)
            EXPECT_EQ(url, QString::fromUtf8(c.url)) << c.host << " " << c.path;
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
