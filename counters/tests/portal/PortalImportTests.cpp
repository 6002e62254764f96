// The page importer and the health import against the simulator's portal.
#include "PortalFixture.h"

#include "counters/NWPortalExecutedNLMPageData.h"
#include "counters/NWPortalHealthMonitorPageData.h"
#include "counters/PageBusyHook.h"
#include "counters/PortalNlmPageReader.h"
#include "netware/NDSAttributes.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>

#include <thread>
#include <vector>

using namespace portaltest;

namespace {

// Counts the pages asked of the real importer.
class CountingSource : public IHTMLPageSource {
public:
    explicit CountingSource(std::shared_ptr<IHTMLPageSource> inner) : inner_(std::move(inner)) {}
    bool GetPage(const QString& path) override
    {
        // Noted before the request is passed on, so failed fetches are counted as well as good
        // ones.
        paths << path;
        return inner_->GetPage(path);
    }
    QString GetPageText() const override { return inner_->GetPageText(); }
    QString GetLastError() const override { return inner_->GetLastError(); }
    void SetLastError(const QString& text) override { inner_->SetLastError(text); }
    void SetHost(const QString& host) override { inner_->SetHost(host); }
    QString GetHost() const override { return inner_->GetHost(); }
    void SetTimeout(int seconds) override { inner_->SetTimeout(seconds); }
    int GetTimeout() const override { return inner_->GetTimeout(); }
    void SetCredentials(const QString& user, const QString& password) override
    {
        inner_->SetCredentials(user, password);
    }
    void Abort() override { inner_->Abort(); }

    QStringList paths;

private:
    std::shared_ptr<IHTMLPageSource> inner_;
};

class PortalImport : public ::testing::Test {
protected:
    // The simulator outlives each test, so FS1 is put back to its normal state here; this runs
    // even when an ASSERT has ended the test body early.
    void TearDown() override { setPortal("FS1", "standard", "none"); }
};

struct HealthRow {
    int status;
    const char* description;
    const char* max;
};
// The simulator's checks: two green, one blue, one red, one lost, one
// of no known state, then a footer row that is not counted.
const HealthRow expectedRows[] = {
    {0, "Work To Do Response Time", "100"}, {0, "Connection Usage", "250"}, {1, "Available Cache Buffers", "100"},
    {2, "Available Memory", "100"},         {3, "Backup Agent", "0"},        {4, "License Check", "1"},
};

// An ASSERT leaves only the function it stands in, so a wrong row count skips the cell checks here
// but lets the caller go on. The text in what names the case, such as "checkbox https".
void expectHealthRows(const TNWPortalHealthMonitorPageData& page, const std::string& what)
{
    ASSERT_EQ(page.RowCount(), 6) << what;
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(page.GetStatus(row), expectedRows[row].status) << what << " row " << row;
        EXPECT_EQ(page.GetDescription(row), QLatin1String(expectedRows[row].description)) << what;
        EXPECT_EQ(page.GetMax(row), QLatin1String(expectedRows[row].max)) << what;
    }
    // Four of the six rows are not green, yet only three count as problems.
    EXPECT_EQ(page.ProblemCount(), 3) << what;
    EXPECT_EQ(page.GetPeak(3), "6") << what;
    // Checked as a range and not as a fixed value; toInt gives 0 for text that is no number, which
    // fails the lower bound.
    EXPECT_TRUE(page.GetCurrent(0).toInt() >= 1 && page.GetCurrent(0).toInt() <= 20) << what;
    // A check-box column, where present, takes index 0 and moves the cell with the link to column
    // 1.
    EXPECT_EQ(page.GetCellLink(0, page.GetCellKind(0, 0) == CellKind::CheckBox ? 1 : 0), "/health/workToDo.html")
        << what;
}

TEST_F(PortalImport, HealthOverHttpAndHttpsInEveryLayout)
{
    // The standard page is read by its headers (Max before Peak); the
    // others have no "Max" header and are read by fixed positions, after
    // the check-box column where there is one; the services page has a
    // second table that must not be read.
    for (bool secure : {false, true})
        for (const char* layout : {"standard", "nomax", "checkbox", "services"}) {
            setPortal("FS1", layout, "none");
            TNWPortalHealthMonitorPageData page(importerFor("FS1", secure));
            const std::string what = std::string(layout) + (secure ? " https" : " http");
            ASSERT_TRUE(page.Import()) << what << ": " << page.GetPageSource()->GetLastError().toStdString();
            expectHealthRows(page, what);
            EXPECT_EQ(page.GetCellKind(0, 0) == CellKind::CheckBox, QLatin1String(layout) == "checkbox") << what;
        }
}

TEST_F(PortalImport, DirectoryPointsAtThePortal)
{
    // The server's "portal" addresses in the tree name the ports taken; the
    // importer given the address as a base URL reads the health page.
    for (bool secure : {false, true}) {
        const QString url = GetPortalURL("DEMO_TREE", "FS1.corp", secure);
        EXPECT_EQ(url, QStringLiteral("%1://127.0.0.1:%2")
                           .arg(secure ? "https" : "http")
                           .arg(env().sim.portalPort("FS1", secure)));
        auto importer = importerFor("FS1", secure);
        importer->SetHost(url);
        // Port 1 is not the portal's, so a good import shows that the port in the URL is the one
        // used.
        importer->SetPort(1); // ignored for a base URL
        TNWPortalHealthMonitorPageData page(importer);
        EXPECT_TRUE(page.Import()) << importer->GetLastError().toStdString();
        EXPECT_EQ(page.ProblemCount(), 3);
    }
    // A server whose registered portal address stands for its own address
    // ("0.0.0.0") is pointed at its portal's port too.
    EXPECT_EQ(GetPortalURL("DEMO_TREE", "APPS.it.corp", false),
              QStringLiteral("http://127.0.0.1:%1").arg(env().sim.portalPort("APPS", false)));
}

TEST_F(PortalImport, DetailPageFetchedOncePerLinkAndStatus)
{
    auto source = std::make_shared<CountingSource>(importerFor("FS1", true));
    TNWPortalHealthMonitorPageData page(source);
    ASSERT_TRUE(page.Import());
    const QString memory = page.GetRowInfo(3);
    EXPECT_TRUE(memory.startsWith("Available Memory\r\n")) << memory.toStdString();
    EXPECT_TRUE(memory.contains("Server: FS1\r\n")) << memory.toStdString();
    EXPECT_TRUE(memory.contains("State: red\r\n")) << memory.toStdString();
    EXPECT_EQ(page.GetRowInfo(3), memory);
    EXPECT_FALSE(page.GetRowInfo(0).isEmpty());
    // One page for the import and one for each of the two rows asked, in the order of the calls,
    // although GetRowInfo ran three times: the second request for row 3 was answered from the
    // cache.
    EXPECT_EQ(source->paths, QStringList({"/NWHealth", "/health/memory.html", "/health/workToDo.html"}));
    // A reload keeps the cache: the same links and states fetch nothing.
    ASSERT_TRUE(page.Import());
    EXPECT_EQ(page.GetRowInfo(3), memory);
    // Three paths before plus one for the reloaded health page make four; a lost cache would add
    // memory.html as a fifth.
    EXPECT_EQ(source->paths.size(), 4);
}

TEST_F(PortalImport, ExecutedModulesWithOneDecimal)
{
    TNWPortalExecutedNLMPageData nlms(importerFor("FS1", false));
    ASSERT_TRUE(nlms.Import()) << nlms.GetPageSource()->GetLastError().toStdString();
    ASSERT_GE(nlms.RowCount(), 4);
    int module = -1, load = -1;
    ASSERT_TRUE(nlms.FindColumn("module", module));
    ASSERT_TRUE(nlms.FindColumn("LOAD", load));
    // One or two digits, a point and exactly one digit: "7.5" and "12.0" pass, "100.0" and "7.25"
    // do not.
    const QRegularExpression share(QStringLiteral("^\\d{1,2}\\.\\d$"));
    for (int row = 0; row < nlms.RowCount(); ++row) {
        EXPECT_TRUE(nlms.GetCell(row, module).contains('.')) << nlms.GetCell(row, module).toStdString();
        EXPECT_TRUE(share.match(nlms.GetCell(row, load)).hasMatch()) << nlms.GetCell(row, load).toStdString();
    }
}

TEST_F(PortalImport, FaultsAndRefusalsEndWithTheirTexts)
{
    struct Case {
        const char* fault;
        const char* error;
    } cases[] = {
        {"500", "The requested URL returned error: 500"},
        {"empty", "There is no data available"},
        {"notable", "Unknown data format"},
    };
    // Each fault gets a fresh page object, so zero rows means that the failed import itself left
    // none behind. The 500 text is curl's own for an HTTP error status; the other two speak of the
    // content.
    for (const Case& c : cases) {
        setPortal("FS1", "standard", c.fault);
        TNWPortalHealthMonitorPageData page(importerFor("FS1", true));
        EXPECT_FALSE(page.Import()) << c.fault;
        EXPECT_EQ(page.GetPageSource()->GetLastError(), QLatin1String(c.error)) << c.fault;
        EXPECT_EQ(page.RowCount(), 0) << c.fault;
    }
    // Ends the last fault, so that the failure below comes from the login alone.
    setPortal("FS1", "standard", "none");

    auto wrong = importerFor("FS1", true);
    wrong->SetCredentials(AdminUser, "not-the-password");
    EXPECT_FALSE(wrong->GetPage("/NWHealth"));
    EXPECT_EQ(wrong->GetLastError(), "The requested URL returned error: 401");
    // A successful page leaves the last error as it was.
    wrong->SetCredentials(AdminUser, AdminPassword);
    EXPECT_TRUE(wrong->GetPage("/NWHealth"));
    // A caller therefore has to judge by what GetPage returns; the error text may belong to an
    // earlier request.
    EXPECT_EQ(wrong->GetLastError(), "The requested URL returned error: 401");
}

TEST_F(PortalImport, CertificatesAreCheckedAndPinned)
{
    struct Case {
        const char* caFile; // in the test folder; "" none
        const char* pin; // a public key file; "" none
        bool ok;
        const char* error;
    } cases[] = {
        {"test-ca.pem", "", true, ""},
        {"other-ca.pem", "", false, "SSL certificate problem"},
        {"", "", false, "SSL certificate problem"}, // the system store does not know the test CA
        {"test-ca.pem", "server.pub", true, ""},
        {"test-ca.pem", "other.pub", false, "public key does not match pinned public key"},
    };
    for (const Case& c : cases) {
        auto importer = importerFor("FS1", true);
        // importerFor has already set the test CA, so it is overwritten in every case; the empty
        // string takes it away again.
        importer->SetCAFile(*c.caFile ? env().file(c.caFile) : QString());
        // The pin comes on top of the CA check: with other.pub the certificate chain is good and
        // the request still fails.
        if (*c.pin)
            importer->SetPinnedPublicKey(env().file(c.pin));
        EXPECT_EQ(importer->GetPage("/NWHealth"), c.ok) << c.caFile << " " << c.pin;
        if (!c.ok)
            EXPECT_TRUE(importer->GetLastError().contains(QLatin1String(c.error)))
                << importer->GetLastError().toStdString();
        EXPECT_EQ(importer->GetPageText().contains("Available Memory"), c.ok);
    }
}

TEST_F(PortalImport, PlainHttpLoginOnlyWhereAllowed)
{
    auto importer = importerFor("FS1", false);
    importer->SetAllowPlainLogin(false);
    EXPECT_FALSE(importer->GetPage("/NWHealth"));
    EXPECT_EQ(importer->GetLastError(), "Plain HTTP login is not allowed for 127.0.0.1");
    // The same refusal for a base URL that names http.
    importer->SetHost(QStringLiteral("http://127.0.0.1:%1").arg(env().sim.portalPort("FS1", false)));
    EXPECT_FALSE(importer->GetPage("/NWHealth"));
    // The message repeats the host as it was set, here the whole URL. The port is known only at
    // run time, so just the start is compared.
    EXPECT_TRUE(importer->GetLastError().startsWith("Plain HTTP login is not allowed for http://127.0.0.1:"));
    importer->SetAllowPlainLogin(true);
    EXPECT_TRUE(importer->GetPage("/NWHealth")) << importer->GetLastError().toStdString();
}

TEST_F(PortalImport, RedirectsOnlyWithinTheScheme)
{
    const QString https = QStringLiteral("https://127.0.0.1:%1/NWHealth").arg(env().sim.portalPort("FS1", true));
    const QString http = QStringLiteral("http://127.0.0.1:%1/NWHealth").arg(env().sim.portalPort("FS1", false));
    auto redirect = [](const QString& to) {
        return QStringLiteral("/testcontrol/redirect?to=") + QString::fromUtf8(QUrl::toPercentEncoding(to));
    };
    auto secure = importerFor("FS1", true);
    EXPECT_TRUE(secure->GetPage(redirect(https))) << secure->GetLastError().toStdString();
    EXPECT_TRUE(secure->GetPageText().contains("Available Memory"));
    // From https down to http: refused, the login stays on the secure link.
    EXPECT_FALSE(secure->GetPage(redirect(http)));
    EXPECT_FALSE(secure->GetLastError().isEmpty());
    // The page read before must not linger: text left from the first redirect would look like the
    // answer to this one.
    EXPECT_TRUE(secure->GetPageText().isEmpty());
    auto plain = importerFor("FS1", false);
    // Going up from http to https is refused as well, so the rule is the same scheme and not
    // merely no step down.
    EXPECT_FALSE(plain->GetPage(redirect(https)));
    EXPECT_TRUE(plain->GetPage(redirect(http))) << plain->GetLastError().toStdString();
}

TEST_F(PortalImport, TwoBusyCallsPerPageOnSuccessAndFailure)
{
    std::vector<int> calls;
    // The hook holds a reference to the local vector, so it must be cleared before the test
    // returns. The checks up to that point are EXPECTs and not ASSERTs, so the clearing is reached
    // even when one of them fails.
    SetPageBusyHook([&calls](int delta) { calls.push_back(delta); });
    auto importer = importerFor("FS1", true);
    EXPECT_TRUE(importer->GetPage("/NWHealth"));
    EXPECT_FALSE(importer->GetPage("/no-such-page"));
    // Put straight behind host and port, this path would by URL syntax turn them into a login and
    // make "evil" the host; even its refusal has to give the pair of 1 and -1.
    EXPECT_FALSE(importer->GetPage("@evil/x"));
    SetPageBusyHook({});
    EXPECT_EQ(calls, std::vector<int>({1, -1, 1, -1, 1, -1}));
}

TEST_F(PortalImport, AbortEndsASlowRequestAtOnce)
{
    setPortal("FS1", "standard", "slow");
    auto importer = importerFor("FS1", true);
    bool ok = true;
    QElapsedTimer timer;
    timer.start();
    // The worker alone writes ok, and the main thread reads it only after join, so no lock is
    // needed. It starts as true, so a false can only be the worker's result.
    std::thread worker([&] { ok = importer->GetPage("/NWHealth"); });
    // Gives the request time to get under way, so that Abort meets a running transfer.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    importer->Abort();
    worker.join();
    EXPECT_FALSE(ok);
    // The portal holds its answer for 30 s; the request ended long before.
    EXPECT_LT(timer.elapsed(), 10000);
    // curl's text, from the progress callback or from the wait it woke.
    const QString error = importer->GetLastError();
    EXPECT_TRUE(error == "Callback aborted" || error == curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK))
        << error.toStdString();
}

} // namespace

TEST_F(PortalImport, TheNlmProfilerReadsSharesFromThePortal)
{
    auto reader = std::make_unique<TPortalNlmPageReader>();
    // Taken before the move: the profiler owns the reader from then on, and this pointer is good
    // only as long as the reader lives.
    TPortalNlmPageReader* portal = reader.get();
    portal->Importer().SetCAFile(env().file("test-ca.pem"));
    TNlmProfiler profiler(std::move(reader));
    profiler.SetURL(QStringLiteral("https://127.0.0.1:%1").arg(env().sim.portalPort("FS1", true)));
    profiler.SetCredentials(AdminUser, AdminPassword);
    ASSERT_TRUE(profiler.Refresh()) << portal->LastError().toStdString();
    ASSERT_GE(profiler.GetCount(), 4);
    for (int i = 0; i < profiler.GetCount(); ++i) {
        EXPECT_FALSE(profiler.GetName(i).isEmpty());
        EXPECT_GE(profiler.GetValue(i), 0) << profiler.GetName(i).toStdString();
        // The lookup by name has to agree with the one by index; this holds only while modules of
        // the same name have the same value.
        EXPECT_EQ(profiler.GetValueByName(profiler.GetName(i)), profiler.GetValue(i));
    }

    // Over plain HTTP the login is refused until the user allows it.
    auto plainReader = std::make_unique<TPortalNlmPageReader>();
    TPortalNlmPageReader* plain = plainReader.get();
    TNlmProfiler plainProfiler(std::move(plainReader));
    plainProfiler.SetURL(QStringLiteral("http://127.0.0.1:%1").arg(env().sim.portalPort("FS1", false)));
    plainProfiler.SetCredentials(AdminUser, AdminPassword);
    // Nothing here has allowed plain login on this reader, so the refusal shows its default.
    EXPECT_FALSE(plainProfiler.Refresh());
    EXPECT_TRUE(plain->LastError().startsWith("Plain HTTP login is not allowed")) << plain->LastError().toStdString();
}
