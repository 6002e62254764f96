// The printed disk reports against the simulator: the figures' texts, the
// "Printing" dialog's switches and report keeping, and the four reports
// laid out, written to PDF and read back with poppler's tools.
#include "console/files/reports/DiskReports.h"
#include "console/files/reports/PrnDiskDlg.h"
#include "console/files/reports/RepUsersDlg.h"
#include "netware/DirEntries.h"
#include "netware/filescore/DiskReportTexts.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "netware/NDSObjects.h"
#include "netware/Volumes.h"
#include "netware/client/VolumeEntries.h"
#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace disktest;
using namespace diskreports;

namespace {

// Waits up to 30 seconds for the tool and returns only what it wrote to standard output. The exit
// code and the error output aren't looked at, so a tool that can't start or fails early shows up
// as empty or short text in the caller's checks.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the number from pdfinfo's "Pages:" line: "Pages:   3" loses its first six characters, is
// trimmed and gives 3. Without such a line the result is -1, which can't be mistaken for a real
// page count.
int PdfPages(const QString& pdf)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// "-layout" keeps words printed side by side on one text line, so a heading can be searched for as
// one string. The final "-" sends the text to standard output, where RunTool picks it up.
QString PdfText(const QString& pdf)
{
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Takes an existing connection to the server when there is one, so tests run in the same process
// don't attach again. The attach result isn't passed on; a test that depends on the connection
// asserts that the reference isn't 0.
ConnRef attached(const QString& server, const QString& user)
{
    ConnRef ref = FindConnRefByServer(server, true);
    if (ref == 0)
        nwclient::AttachToServer(server, user, ref);
    return ref;
}

// The laid-out report written to a PDF in dir; its file name.
QString ToPdf(TReport& report, const QTemporaryDir& dir, const QString& name)
{
    const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
    QString error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. The tool output read by the caller then fails as well.
    EXPECT_TRUE(WriteReportPdf(LayOutReport(report), pdf, &error)) << error.toStdString();
    return pdf;
}

// The texts of every detail row's named fields.
std::vector<std::map<QString, QString>> Rows(const TReportDocument& doc)
{
    // Plain maps let the tests read a field with at(), which throws for a name the row doesn't
    // have. A misspelt or dropped field therefore fails the test instead of reading as an empty
    // text.
    std::vector<std::map<QString, QString>> rows;
    for (const auto& row : doc.detailRows) {
        std::map<QString, QString> r;
        for (const auto& [k, v] : row)
            r[k] = v;
        rows.push_back(r);
    }
    return rows;
}

} // namespace

// Runs one table of limits and used blocks through both text functions, as the two reports print
// the same figures differently. Limits and use are given in blocks of 4 KB and the volume's space
// in KB, so 10 used blocks become "40K".
TEST(DiskReportTexts, LimitsUseAndAvailableSpace)
{
    TVolInfo vol;
    vol.Free = 4000; // KB: 1000 blocks
    vol.Salvageable = 400; // 100 blocks
    struct Case {
        const char* what;
        std::uint32_t restriction, used;
        const char *limit, *inUse, *available; // usage report
        const char *rLimit, *rInUse, *rAvailable; // restrictions report
    };
    // Free plus salvageable space is 4400K. Without a limit the usage report offers all of it,
    // while the restrictions report prints 0x40000000 * 4 = 4294967296K, more than 32 bits hold,
    // and 4400 - 40 = 4360K. A limit of 100 blocks with 10 used leaves 400 - 40 = 360K. With 5000
    // blocks the limit would leave 16000K, so the volume decides: 4400 - 4000 = 400K. Being over
    // the limit gives "0", exhausting the volume gives "0K".
    const Case cases[] = {
        {"no limit: free plus salvageable", 0x40000000, 10, "", "40K", "4400K", "4294967296K", "40K", "4360K"},
        {"a 0-block limit", 0, 0, "", "0K", "0", "0K", "0K", "0"},
        {"over its limit", 10, 20, "40K", "80K", "0", "40K", "80K", "0"},
        {"within its limit", 100, 10, "400K", "40K", "360K", "400K", "40K", "360K"},
        {"a limit above the volume's space", 5000, 1000, "20000K", "4000K", "400K", "20000K", "4000K", "400K"},
        {"more used than the volume has left", 5000, 1200, "20000K", "4800K", "0K", "20000K", "4800K", "0K"},
    };
    for (const Case& c : cases) {
        const TSpaceTexts u = UsageTexts(c.restriction, c.used, vol);
        EXPECT_EQ(u.limit, QLatin1String(c.limit)) << c.what;
        EXPECT_EQ(u.inUse, QLatin1String(c.inUse)) << c.what;
        EXPECT_EQ(u.available, QLatin1String(c.available)) << c.what;
        const TSpaceTexts r = RestrictionTexts(true, c.restriction, c.used, vol);
        EXPECT_EQ(r.limit, QLatin1String(c.rLimit)) << c.what;
        EXPECT_EQ(r.inUse, QLatin1String(c.rInUse)) << c.what;
        EXPECT_EQ(r.available, QLatin1String(c.rAvailable)) << c.what;
    }
    // With the first argument false the limit of 100 and the use of 10 are ignored and each text
    // is a bare "0", hence "000" when joined.
    const TSpaceTexts unread = RestrictionTexts(false, 100, 10, vol);
    EXPECT_EQ(unread.limit + unread.inUse + unread.available, QStringLiteral("000"));
    // 0x11 has two bits set and yields two names. The separator follows the last name too, and no
    // bits give an empty text.
    EXPECT_EQ(NameSpacesText(0x11), QStringLiteral("DOS, LONG, "));
    EXPECT_EQ(NameSpacesText(0), QString());
    // Ties go to the even neighbour: 2.5 falls to 2 while 3.5 rises to 4. Rounding halves up would
    // give 3 for the first.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
}

// gtest builds a new fixture for each test, so every test writes its PDFs into its own folder,
// which is removed with the fixture.
class DiskReports : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

// Compares a server whose volumes have extended information with one whose volume has none. The
// first report is checked through its PDF, the second through the laid-out text, where a missing
// caption can be told reliably.
TEST_F(DiskReports, VolumeInformationPagePerVolumeAndExtendedItems)
{
    const ConnRef fs1 = refOf("FS1");
    const ConnRef legacy = attached("LEGACY", "SUPERVISOR");
    ASSERT_NE(fs1, 0);
    ASSERT_NE(legacy, 0);
    const std::optional<TVolumeList> volumes = GetVolumeList(fs1);
    // Two volumes are the least that can prove the page break, as "Page 2" is looked for below.
    ASSERT_TRUE(volumes && volumes->size() >= 2);
    QStringList names;
    for (const TVolumeItem& v : *volumes)
        names << v.Name;

    TRepVolForm all;
    all.Bind(fs1, QStringLiteral("FS1"), names);
    const QString pdf = ToPdf(all.Report(), dir, QStringLiteral("fs1"));
    // Each volume starts a new page and fits on it, so the page count has to equal the number of
    // names bound.
    EXPECT_EQ(PdfPages(pdf), names.size());
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Volume Information on FS1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("NDS Object name:")));
    EXPECT_TRUE(text.contains(QStringLiteral("Average compression ratio:")));
    EXPECT_TRUE(text.contains(QStringLiteral("DOS, NFS, LONG,"))) << text.toStdString(); // by number
    EXPECT_TRUE(text.contains(QStringLiteral("Page 2")));

    // A 3.12 volume: no extended information.
    TRepVolForm old;
    old.Bind(legacy, QStringLiteral("LEGACY"), {QStringLiteral("VOL1")});
    const TReportDocument doc = LayOutReport(old.Report());
    ASSERT_EQ(doc.PageCount(), 1);
    const QString plain = ReportToText(doc);
    for (const char* absent : {"Volume compression ratio:", "Average compression ratio:", "NDS Object name:",
                               "No compressible:", "Erased:", "Migrated:"})
        EXPECT_FALSE(plain.contains(QLatin1String(absent))) << absent;
    EXPECT_TRUE(plain.contains(QStringLiteral("DOS, LONG, "))) << plain.toStdString();
    EXPECT_TRUE(plain.contains(QStringLiteral("Volume number:")));
    // The files pie has no slices without extended information, whereas the capacity pie can still
    // be drawn from the volume's basic figures.
    EXPECT_TRUE(old.FilesPie().slices.isEmpty());
    EXPECT_FALSE(old.CapacityPie().slices.isEmpty());
    EXPECT_EQ(old.CapacityPie().slices.first().label, QStringLiteral("Free"));
    // Its first page as the screenshot of the report.
    const QString shots = QStringLiteral(KAL_SCREENSHOT_DIR);
    // The folder has to exist first, since pdftoppm doesn't create it.
    QDir().mkpath(shots);
    // "-singlefile" writes just one page and puts no page number into the name. The tool adds
    // ".png" to the given stem itself, which is why the check afterwards looks for exactly
    // volume_information.png.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                        QStringLiteral("-singlefile"), pdf, shots + QStringLiteral("/volume_information")});
    EXPECT_TRUE(QFile::exists(shots + QStringLiteral("/volume_information.png")));
}

// Sets up one user with a limit of 0 blocks and one with 250, and leaves SUPERVISOR's restriction
// as it is. NOBODY is included as a name the server doesn't know.
TEST_F(DiskReports, UsageRowsOfLimitedUnlimitedAndUnknownUsers)
{
    const ConnRef legacy = attached("LEGACY", "SUPERVISOR");
    ASSERT_NE(legacy, 0);
    // The handle serves the set-up only and is closed before the report is bound, because the
    // report is given the connection reference instead.
    ConnHandle h = 0;
    ASSERT_EQ(nwclient::OpenConnByReference(legacy, 1, 0, h), 0);
    std::uint32_t vol = 0;
    ASSERT_EQ(nwclient::GetVolumeNumber(h, QStringLiteral("VOL1"), vol), 0);
    const std::uint32_t guest = GetObjectID(h, QStringLiteral("GUEST"));
    const std::uint32_t jsmith = GetObjectID(h, QStringLiteral("JSMITH"));
    ASSERT_EQ(nwclient::SetObjectVolumeRestriction(h, vol, guest, 0), 0);
    // 250 blocks of 4 KB are the "1000K" expected in JSMITH's row.
    ASSERT_EQ(nwclient::SetObjectVolumeRestriction(h, vol, jsmith, 250), 0);
    nwclient::CloseConn(h);

    TRepVolUsageForm usage;
    // Rows come out in the order of this user list, so the row numbers below depend on it. The
    // unknown third name keeps its place as an empty row and doesn't shift SUPERVISOR up.
    usage.Bind(legacy, QStringLiteral("LEGACY"), {QStringLiteral("VOL1")},
               {QStringLiteral("GUEST"), QStringLiteral("JSMITH"), QStringLiteral("NOBODY"), QStringLiteral("SUPERVISOR")});
    const TReportDocument doc = LayOutReport(usage.Report());
    const auto rows = Rows(doc);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].at("qUser"), QStringLiteral("GUEST"));
    EXPECT_EQ(rows[0].at("qLimit"), QString()); // a 0-block user
    EXPECT_EQ(rows[0].at("qAvail"), QStringLiteral("0"));
    EXPECT_EQ(rows[1].at("qLimit"), QStringLiteral("1000K"));
    EXPECT_EQ(rows[2].at("qUser"), QString()); // unknown: an empty row
    EXPECT_EQ(rows[3].at("qUser"), QStringLiteral("SUPERVISOR"));
    EXPECT_EQ(rows[3].at("qLimit"), QString()); // no limit
    TVolInfo info;
    ASSERT_TRUE(GetVolumeInfoByRef(legacy, QStringLiteral("VOL1"), info));
    // An unlimited user may take all the blocks the volume has left, at 4 KB each. The cast comes
    // before the multiplication so that a large volume doesn't overflow 32 bits.
    EXPECT_EQ(rows[3].at("qAvail"), QString::number(std::int64_t(VolumeBlocksLeft(info)) * 4) + u'K');
    const QString csv = ReportToCsv(doc);
    EXPECT_TRUE(csv.contains(QStringLiteral("JSMITH"))) << csv.toStdString();
    // The same report object is laid out a second time here, now for the PDF.
    EXPECT_TRUE(PdfText(ToPdf(usage.Report(), dir, QStringLiteral("usage"))).contains(QStringLiteral("Space available")));
}

// Feeds the report from a scan function of its own instead of the server, so that the part size
// and the entries to be skipped are known exactly.
TEST_F(DiskReports, RestrictionRowsOverPartsAndTheEmptyVolume)
{
    const ConnRef legacy = attached("LEGACY", "SUPERVISOR");
    ConnHandle h = 0;
    ASSERT_EQ(nwclient::OpenConnByReference(legacy, 1, 0, h), 0);
    const std::uint32_t ids[] = {GetObjectID(h, QStringLiteral("SUPERVISOR")), GetObjectID(h, QStringLiteral("GUEST")),
                                 GetObjectID(h, QStringLiteral("JSMITH")), GetObjectID(h, QStringLiteral("EVERYONE"))};
    std::uint32_t vol1 = 0;
    ASSERT_EQ(nwclient::GetVolumeNumber(h, QStringLiteral("VOL1"), vol1), 0);
    nwclient::CloseConn(h);
    // 20 limited objects, handed over in parts of up to 16, with an
    // unlimited one and an unknown id among them.
    QList<TRestrictionEntry> list;
    // The four ids take turns, so entry 0 is SUPERVISOR and entry 19 (19 % 4 = 3) is EVERYONE. The
    // checks of the first and last row rest on this.
    for (int i = 0; i < 20; ++i)
        list.append({ids[i % 4], std::uint32_t(100 + i)});
    // Both extra entries land in the first part, which then holds 14 printable ones out of 16. The
    // next sequence has to be 16, the entries read; resuming at 14, the rows printed, would repeat
    // two entries and give 22 rows.
    list.insert(5, {ids[0], NoLimit});
    list.insert(9, {0x0DEAD00D, 50});
    int calls = 0;
    // The sequence is used as an index into the list of 22 entries: 0 yields 16, 16 yields the
    // last 6 and 22 yields none. Any other volume gets an empty part together with result 0, so it
    // counts as read but without restrictions. The captures are references, so the reports may use
    // the scan only within this test.
    const TRestrictionScan scan = [&](ConnHandle, std::uint32_t volume, std::uint32_t sequence,
                                      QList<TRestrictionEntry>& part) -> std::int32_t {
        ++calls;
        part = volume == vol1 ? list.mid(sequence, 16) : QList<TRestrictionEntry>();
        return 0;
    };
    TRepVolRestrForm report;
    report.Bind(legacy, QStringLiteral("LEGACY"), {QStringLiteral("VOL1")}, scan);
    TReportDocument doc = LayOutReport(report.Report());
    const auto rows = Rows(doc);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0].at("qUser"), QStringLiteral("SUPERVISOR"));
    EXPECT_EQ(rows[19].at("qUser"), QStringLiteral("EVERYONE"));
    // The two filled parts alone take two calls; the third is the one that finds nothing more.
    EXPECT_GE(calls, 3);
    // A second run starts again at the first entry.
    EXPECT_EQ(Rows(LayOutReport(report.Report())).size(), 20u);

    // SYS has no entries in this scan. The report still makes one row with an empty user, so the
    // volume and its column captions appear on paper.
    TRepVolRestrForm empty;
    empty.Bind(legacy, QStringLiteral("LEGACY"), {QStringLiteral("SYS")}, scan);
    const QString pdf = ToPdf(empty.Report(), dir, QStringLiteral("restrictions"));
    doc = LayOutReport(empty.Report());
    const auto none = Rows(doc);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].at("qUser"), QString());
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Volume Restrictions on LEGACY")));
    EXPECT_TRUE(text.contains(QStringLiteral("Space in use")));
    EXPECT_TRUE(text.contains(QStringLiteral("SYS")));
}

// Runs ClientRestrictionScan against the simulator, so here the real continuation from one part to
// the next is tested.
TEST_F(DiskReports, RestrictionsOfTheServerInOneContinuousList)
{
    // 18 objects of FS1's directory with limits on SYS: the server hands
    // them over in parts of 16.
    const ConnRef fs1 = refOf("FS1");
    ConnHandle h = 0;
    ASSERT_EQ(nwclient::OpenConnByReference(fs1, 1, 0, h), 0);
    std::uint32_t sys = 0;
    ASSERT_EQ(nwclient::GetVolumeNumber(h, QStringLiteral("SYS"), sys), 0);
    // 18 ids are two more than one part holds, which forces a second request.
    const std::uint32_t known[] = {0x01000001, 0x01000002, 0x01000003, 0x01000004, 0x01000010, 0x01000011, 0x01000012,
                                   0x01000013, 0x01000020, 0x01000021, 0x01000030, 0x01000031, 0x01000032, 0x01000040,
                                   0x01000041, 0x01000042, 0x01000050, 0x01000051};
    QStringList names;
    for (std::uint32_t id : known) {
        ASSERT_EQ(nwclient::SetObjectVolumeRestriction(h, sys, id, 1000), 0) << id;
        names << GetObjectName(h, id);
        // An object without a name couldn't be found among the printed rows, so this stops the
        // test at the set-up and names the id.
        ASSERT_FALSE(names.last().isEmpty()) << id;
    }
    nwclient::CloseConn(h);
    TRepVolRestrForm report;
    report.Bind(fs1, QStringLiteral("FS1"), {QStringLiteral("SYS")}, ClientRestrictionScan);
    const auto rows = Rows(LayOutReport(report.Report()));
    QStringList printed;
    for (const auto& r : rows) {
        printed << r.at("qUser");
        // Other objects may hold limits on SYS as well. Their rows are passed over, and only those
        // limited here must show 1000 blocks * 4 = 4000K.
        if (names.contains(r.at("qUser"))) {
            EXPECT_EQ(r.at("qLimit"), QStringLiteral("4000K"));
        }
    }
    // A count of 0 means an entry lost where two parts meet, a count of 2 one that was read twice.
    for (const QString& name : names)
        EXPECT_EQ(printed.count(name), 1) << name.toStdString();
}

// Only T52R itself gets a trustee. INNER is reported with inherited rights and has to show it;
// BARE is reported without them and must not.
TEST_F(DiskReports, DirectoryTrusteePathsFromTheRoot)
{
    const ConnRef fs1 = refOf("FS1");
    makeFolder("FS1", "DATA", "T52R/INNER");
    makeFolder("FS1", "DATA", "T52R/BARE");
    // An object of FS1's directory.
    SetTrustee(fs1, QStringLiteral("DATA:T52R"), 0x01000001, 0x1 | 0x40);
    // The name is read back from the server, so the text checks use the form in which the trustee
    // is listed rather than one assumed here.
    TTrusteeList listed;
    ListTrusteesByRef(fs1, QStringLiteral("DATA:T52R"), listed);
    ASSERT_EQ(listed.size(), 1);
    const QString trustee = listed.first().Name;

    TRepDirForm report;
    report.Bind(fs1, QStringLiteral("FS1"), {QStringLiteral("DATA:T52R\\INNER")}, true);
    TReportDocument doc = LayOutReport(report.Report());
    QStringList paths = report.TrusteePaths();
    ASSERT_FALSE(paths.isEmpty());
    EXPECT_TRUE(paths.contains(QStringLiteral("DATA:T52R")));
    // Parents before their subfolders.
    QStringList sorted = paths;
    // A path sorts ahead of any longer path that begins with it, as DATA:T52R does before
    // DATA:T52R\INNER. Being equal to the sorted copy therefore proves that parents come first.
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(paths, sorted);
    QString text = ReportToText(doc);
    EXPECT_TRUE(text.contains(QStringLiteral("Inherited trustee rights:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(trustee));
    EXPECT_TRUE(text.contains(QStringLiteral("No limits")));

    // Without inherited rights, a folder without trustees: its block, one
    // empty trustee-path line, no trustee rows.
    TRepDirForm bare;
    bare.Bind(fs1, QStringLiteral("FS1"), {QStringLiteral("DATA:T52R\\BARE")}, false);
    doc = LayOutReport(bare.Report());
    EXPECT_TRUE(bare.TrusteePaths().isEmpty());
    // The layout keeps one detail row even without trustees, and its path field is empty. Code
    // that counts rows can't take a single row as proof of a trustee.
    ASSERT_EQ(doc.detailRows.size(), 1u);
    EXPECT_EQ(Rows(doc)[0].at("STrPath"), QString());
    text = ReportToText(doc);
    EXPECT_TRUE(text.contains(QStringLiteral("Trustee rights:")));
    // The trustee still exists on the parent folder, so its name would appear here if the
    // inherited switch were ignored.
    EXPECT_FALSE(text.contains(trustee));
    const QString pdfText = PdfText(ToPdf(bare.Report(), dir, QStringLiteral("dir")));
    EXPECT_TRUE(pdfText.contains(QStringLiteral("DATA:T52R\\BARE"))) << pdfText.toStdString();
    // (pdftotext reads "fi" as its ligature.)
    EXPECT_TRUE(pdfText.contains(QStringLiteral("Inherited rights"))) << pdfText.toStdString();
    EXPECT_TRUE(pdfText.contains(QStringLiteral("Maximum space:")));
}

// Takes one dialog through its modes, printing, preview and both tabs. The steps build on each
// other: the mode loop ends on volume information, which is the report the print clicks then make.
TEST_F(DiskReports, PrintingDialogModesKeepingAndUsersWarning)
{
    const ConnRef fs1 = refOf("FS1");
    TPrnDiskDlg dlg(nullptr);
    QStringList warnings;
    // The dialog's outward calls are replaced by counters, so no message box, printer or preview
    // window is needed and each call can be counted.
    dlg.warn = [&](const QString& text) { warnings << text; };
    int setups = 0, printed = 0, previews = 0;
    dlg.setupPrinter = [&](QPrinter&, int) { return ++setups > 1; }; // the first set-up is cancelled
    dlg.printReport = [&](TReport&, QPrinter&) { ++printed; };
    dlg.preview = [&](TReport& report) {
        ++previews;
        // The report has to be complete and alive while the preview runs; the dialog gives it up
        // only afterwards.
        EXPECT_GT(LayOutReport(report).PageCount(), 0);
    };
    dlg.SetConnection(fs1);
    ASSERT_GE(dlg.VolumeList()->count(), 2);
    // The volume is given with its colon but listed without it, so the selection has to match
    // "DATA:" to "DATA".
    dlg.SelectVolume(QStringLiteral("DATA:"));
    EXPECT_EQ(dlg.VolumeList()->currentText(), QStringLiteral("DATA"));

    // "All volumes" follows the mode.
    struct Step {
        QRadioButton* button;
        bool allEnabled, allTicked, usersEnabled;
    };
    // Information comes twice, so its ticked "All volumes" has to return after the usage mode has
    // cleared it.
    for (const Step& s : {Step{dlg.RestrictionsChoice(), false, false, false}, Step{dlg.InfoChoice(), true, true, false},
                          Step{dlg.UsageChoice(), false, false, true}, Step{dlg.InfoChoice(), true, true, false}}) {
        s.button->click();
        EXPECT_EQ(dlg.AllVolumes()->isEnabled(), s.allEnabled) << s.button->text().toStdString();
        EXPECT_EQ(dlg.AllVolumes()->isChecked(), s.allTicked);
        // A ticked "All volumes" makes the single choice pointless, so the volume list is locked
        // exactly when the box is ticked.
        EXPECT_EQ(dlg.VolumeList()->isEnabled(), !s.allTicked);
        EXPECT_EQ(dlg.UsersText()->isEnabled(), s.usersEnabled);
    }

    // Print leaves the dialog open and keeps the report for the next one.
    dlg.OKBtnClick();
    EXPECT_EQ(printed, 0);
    dlg.OKBtnClick();
    EXPECT_EQ(printed, 1);
    // ASSERT, because the next lines dereference the kept report.
    ASSERT_NE(dlg.KeptReport(), nullptr);
    EXPECT_EQ(dlg.KeptReport()->ReportKind(), TDiskReport::Kind::Volume);
    EXPECT_EQ(dlg.KeptReport()->Header(), QStringLiteral("Volume Information on FS1"));
    dlg.OKBtnClick();
    // Three clicks have made a single report: the last one printed the kept one again instead of
    // building it anew.
    EXPECT_EQ(dlg.ReportsMade(), 1);
    // Preview frees it.
    dlg.btnPreviewClick();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(dlg.KeptReport(), nullptr);
    // The dialog has to accept input again once the preview has returned.
    EXPECT_TRUE(dlg.isEnabled());

    // Usage with an empty user list chosen unseen; a users list made here
    // shows its count.
    dlg.UsageChoice()->click();
    // Users() hands out the dialog's own list, so it can be replaced behind the dialog's back.
    // UpdateUsersText must follow each such change to bring the displayed count and AllUsers()
    // into line; an emptied list means all users.
    dlg.Users() = QStringList{QStringLiteral("GUEST")};
    dlg.UpdateUsersText();
    EXPECT_EQ(dlg.UsersText()->text(), QStringLiteral("Selected 1 users"));
    EXPECT_FALSE(dlg.AllUsers());
    TDiskReport* usage = dlg.BuildReport();
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->ReportKind(), TDiskReport::Kind::Usage);
    EXPECT_EQ(usage->Report().title, QStringLiteral("Volume Usage"));
    dlg.Users().clear();
    dlg.UpdateUsersText();
    EXPECT_TRUE(dlg.AllUsers());

    // The directory tab.
    dlg.Pages()->setCurrentIndex(1);
    dlg.SetDirectory(QStringLiteral("DATA:"));
    TDiskReport* dirReport = dlg.BuildReport();
    ASSERT_NE(dirReport, nullptr);
    EXPECT_EQ(dirReport->ReportKind(), TDiskReport::Kind::Directory);
    EXPECT_EQ(dirReport->Header(), QStringLiteral("FS1"));
}

// SetConnection isn't called and no users are handed in, so BuildReport has to answer null after a
// single warning.
TEST_F(DiskReports, UsageWithoutUsersWarns)
{
    // A bindery server whose unseen all-users choice finds nobody to take
    // is shown the warning; nothing is built.
    TPrnDiskDlg dlg(nullptr);
    QStringList warnings;
    dlg.warn = [&](const QString& text) { warnings << text; };
    dlg.UsageChoice()->click();
    EXPECT_EQ(dlg.BuildReport(), nullptr);
    // ASSERT guards the first() below, which needs an entry, and also shows that the warning came
    // only once.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.first(), QStringLiteral("No users selected.\rYou have to select users you want to include in report."));
}

// The users chooser on FS1's tree: unseen, every user of the default
// context; shown, the users handed in stay chosen for OK and Cancel keeps
// the list. The usage report of all users takes the unseen choice.
TEST_F(DiskReports, TheUsersChooserOnTheTree)
{
    const ConnRef fs1 = refOf("FS1");
    // One chooser serves all three runs, so choices left over from one run would show up in the
    // next.
    TRepUsersDlg chooser(nullptr);
    QStringList users;
    ASSERT_TRUE(chooser.Execute(fs1, users, 0, true));
    ASSERT_FALSE(users.isEmpty());
    // Exactly one match also rules out the same user being listed twice.
    EXPECT_TRUE(users.filter(QStringLiteral("admin"), Qt::CaseInsensitive).size() == 1) << users.join(u' ').toStdString();

    // The chooser reads its list before it shows: answer once it is shown.
    const auto answerWhenShown = [&chooser](bool ok) {
        // Execute doesn't return while the dialog is shown, so the answer has to be set up before
        // the call. The timer belongs to the chooser and looks every 20 ms whether it is visible
        // yet.
        auto* poll = new QTimer(&chooser);
        QObject::connect(poll, &QTimer::timeout, &chooser, [poll, &chooser, ok] {
            if (!chooser.isVisible())
                return;
            // Stopped before answering, so that no further tick can answer a later run. The timer
            // is inside its own signal here, so it may only be deleted later.
            poll->stop();
            poll->deleteLater();
            ok ? chooser.accept() : chooser.reject();
        });
        poll->start(20);
    };
    QStringList one{users.first()};
    answerWhenShown(true);
    // With selectAll false only the user handed in is chosen, and OK has to return that same
    // single name.
    ASSERT_TRUE(chooser.Execute(fs1, one, 1, false));
    EXPECT_EQ(one, QStringList{users.first()});
    answerWhenShown(false);
    // This name comes from the test and not from the browser, so a list refilled from the browser
    // on Cancel would be noticed.
    QStringList kept{QStringLiteral("nobody")};
    EXPECT_FALSE(chooser.Execute(fs1, kept, 1, false));
    EXPECT_EQ(kept, QStringList{QStringLiteral("nobody")});

    TPrnDiskDlg dlg(nullptr);
    QStringList warnings;
    dlg.warn = [&](const QString& text) { warnings << text; };
    dlg.SetConnection(fs1);
    dlg.UsageChoice()->click();
    // No users have been set, so the report covers all of them. Unlike the dialog without
    // SetConnection, this one can fetch them from the tree, and no warning may appear.
    EXPECT_TRUE(dlg.AllUsers());
    TDiskReport* usage = dlg.BuildReport();
    ASSERT_NE(usage, nullptr);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u' ').toStdString();
    EXPECT_EQ(usage->ReportKind(), TDiskReport::Kind::Usage);
}
