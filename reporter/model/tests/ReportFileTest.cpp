/*
 * Checks the files of report templates and generated reports against handmade "golden" bytes. The
 * Golden functions and Header write the layout directly, while FillChart, FillHeader and
 * MakeGoldenReport set up the same content through the model. The tests compare the model's output
 * with the golden bytes and then load those bytes, so writer and reader are checked separately and
 * cannot share a mistake unnoticed. The rest covers older and damaged files, failed saves, and the
 * choice of ids and file names. A change to the golden bytes needs the matching change in the
 * functions that fill the model.
 */
#include "ModelTestSupport.h"

#include "reporter/model/PgvFolders.h"
#include "reporter/model/PgvReport.h"
#include "reporter/model/PgvStream.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtNumeric>

#include <gtest/gtest.h>

namespace {

const QDateTime kFrom(QDate(2024, 2, 5), QTime(0, 0));
const QDateTime kTo(QDate(2024, 2, 6), QTime(0, 0));
// Dates are stored as days since 30 December 1899, with the time of day as the fraction, so
// 45327.5 is noon.
constexpr double kFromDays = 45327; // 5 February 2024
constexpr double kToDays = 45328;

QByteArray Mask() { return DefaultDayTimeMask(); }

// A chart template record as the file layout gives it, written by hand.
QByteArray GoldenChart(const QByteArray& description, const QByteArray& counter, const QList<double>& values)
{
    // Mirrors FillChart field by field. Values that FillChart does not set, such as the creation
    // kind 2 here, are those of a new template.
    Bytes b;
    b.str("TovikSoft Chart Template 1.06").u8(2).list({description});
    b.i32(1).i32(2).i32(3).i32(4);            // rectangle
    b.list({"a note"}).list({"ChartStyle=1"}); // description, style items
    // Parameters: text, kinds, period, numbers, ranges, 3D, mask, lines.
    b.str("").u8(0).u8(3).u8(0).u8(pkDay).u8(pmFixed).real(kFromDays).real(kToDays);
    b.u8(1).u8(1).u8(1).u8(7).u8(0).u8(23).u8(0).raw(Mask());
    b.list({"Load of $FileName"}).list({}).str("Per cent").u8(1).str("");
    // An empty counter stands for a chart without series: the count is 0 and no series record
    // follows.
    b.i32(counter.isEmpty() ? 0 : 1);
    if (!counter.isEmpty()) {
        b.str(counter).str("FS1").i32(3).i32(qint32(values.size()));
        for (double v : values)
            b.real(v);
        // Colour 255, shown, multiplier 1.0 and the first three bytes are what a new series has;
        // the 2 before the mask is vkMaximum from FillChart.
        b.i32(255).u8(1).real(1.0).u8(0).u8(1).u8(0).u8(2).raw(Mask()).str("").u8(0);
    }
    b.str("Blue.sty");                                 // style file
    // Layout 3, page break on and height 400. The title's alignment 2 is taCenter.
    b.u8(3).u8(1).u8(0).i32(400).title("Page text", 2); // page view
    b.u8(0);                                           // style source
    return b.data();
}

void FillChart(TChartTemplate& chart, const QByteArray& description, const QString& counter,
               const QList<double>& values)
{
    chart.SeriesDescriptions = {QString::fromLatin1(description)};
    chart.Rect[0] = 1, chart.Rect[1] = 2, chart.Rect[2] = 3, chart.Rect[3] = 4;
    chart.Description = {QStringLiteral("a note")};
    chart.Style = {QStringLiteral("ChartStyle=1")};
    chart.Params.PeriodKind = pkDay;
    chart.Params.PeriodMode = pmFixed;
    chart.Params.From = kFrom;
    chart.Params.To = kTo;
    chart.Params.Title = {QStringLiteral("Load of $FileName")};
    chart.Params.AxisDescription = QStringLiteral("Per cent");
    if (!counter.isEmpty()) {
        TTSerie* s = chart.AddSeries();
        s->Counter = counter;
        s->Server = QStringLiteral("FS1");
        s->ServerId = 3;
        s->Values = values;
        s->ValueKind = vkMaximum;
    }
    chart.SetStyleFile(QStringLiteral("Blue.sty"));
    chart.PageView.Layout = 3;
    chart.PageView.PageBreak = true;
    chart.PageView.ChartHeight = 400;
    chart.PageView.PageText.Text = QStringLiteral("Page text");
    chart.PageView.PageText.Alignment = taCenter;
}

QByteArray Header(const QByteArray& signature, const QByteArray& name)
{
    // The 2 is the version of the header and 101 the id; the empty text after the name is the
    // description, which version 1 lacks. Layout 4 is not set by FillHeader, so a new object must
    // have it.
    Bytes b;
    // A new object's title: centred, 16 points.
    b.str(signature).i32(2).i32(101).str(name).str("").title("Weekly load", 2, 16).u8(4).u8(1).str("Blue");
    return b.data();
}

void FillHeader(TPgvCustomReport& r, const QString& name)
{
    r.SetId(101);
    r.SetName(name);
    r.Title().Text = QStringLiteral("Weekly load");
    r.SetOrientation(1);
    r.SetDefaultStyle(QStringLiteral("Blue"));
}

QByteArray GoldenTemplate()
{
    Bytes b;
    b.raw(Header("PGV Template", "Servers"));
    // A template stores just its charts, with neither servers nor pages.
    b.i32(1).raw(GoldenChart("Server|% Utilization,clRed", "", {}));
    return b.data();
}

// Three pages, the middle one empty: c0 on page 1, c1 and c2 on page 3.
QByteArray GoldenReport()
{
    Bytes b;
    // The report date is noon, half a day past midnight. Servers are stored by name, so their ids
    // do not reach the file.
    b.raw(Header("PGV Report", "Servers")).real(kFromDays + 0.5).list({"FS1", "FS2"});
    b.i32(3);
    b.raw(GoldenChart("A", "Server|% Utilization", {1.5, 2.5}));
    b.raw(GoldenChart("B", "Server|Cache", {}));
    b.raw(GoldenChart("C", "", {}));
    b.i32(3);
    b.u8(0).u8(0).u8(0).i32(0).title("").i32(1).i32(0);
    b.u8(0).u8(0).u8(0).i32(0).title("").i32(0);
    // A page ends with the number of its charts and their indexes in the list above. Here 2 then 1
    // puts chart C before chart B.
    b.u8(1).u8(1).u8(0).i32(0).title("last").i32(2).i32(2).i32(1);
    return b.data();
}

void MakeGoldenReport(TPgvReport& r)
{
    FillHeader(r, QStringLiteral("Servers"));
    r.SetReportDate(kFrom.addSecs(12 * 3600));
    r.SetServers({{QStringLiteral("FS1"), 1}, {QStringLiteral("FS2"), 2}});
    TPgvReportPage* first = r.Pages().AddOwnedPage(nullptr);
    r.Pages().AddOwnedPage(nullptr);
    TPgvReportPage* last = r.Pages().AddOwnedPage(nullptr);
    last->View()->Layout = 1;
    last->View()->PageBreak = true;
    last->View()->PageText.Text = QStringLiteral("last");
    FillChart(r.AddChartOn(first)->Template(), "A", QStringLiteral("Server|% Utilization"), {1.5, 2.5});
    // B is given no page yet and joins the last one after C. In the file the charts therefore
    // stand as A, B, C, while page 3 lists C first.
    TPgvChart* b = r.AddChartOn(nullptr);
    FillChart(b->Template(), "B", QStringLiteral("Server|Cache"), {});
    FillChart(r.AddChartOn(last)->Template(), "C", QString(), {});
    b->SetPage(last);
}

QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Serializes into memory, so the bytes can be compared without a file.
QByteArray Written(const TPgvCustomReport& r)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    r.WriteToStream(buffer);
    return buffer.data();
}

void ExpectGoldenChart(const TChartTemplate& c, const QString& description, const QString& counter)
{
    EXPECT_EQ(c.ChartCreation(), ccSingleChart);
    EXPECT_EQ(c.SeriesDescriptions, QStringList{description});
    EXPECT_EQ(c.Rect[3], 4);
    EXPECT_EQ(c.Description, QStringList{QStringLiteral("a note")});
    // The key was stored as "ChartStyle"; asking in lower case shows that the lookup ignores case.
    EXPECT_EQ(c.StyleValue(QStringLiteral("chartstyle")), QStringLiteral("1"));
    EXPECT_EQ(c.Params.From, kFrom);
    EXPECT_EQ(c.Params.To, kTo);
    EXPECT_EQ(c.Params.Title, QStringList{QStringLiteral("Load of $FileName")});
    EXPECT_EQ(c.Params.AxisDescription, QStringLiteral("Per cent"));
    EXPECT_EQ(c.StyleFile(), QStringLiteral("Blue.sty"));
    EXPECT_EQ(c.PageView.Layout, 3);
    EXPECT_TRUE(c.PageView.PageBreak);
    EXPECT_EQ(c.PageView.ChartHeight, 400);
    EXPECT_EQ(c.PageView.PageText.Text, QStringLiteral("Page text"));
    EXPECT_EQ(c.PageView.PageText.Alignment, taCenter);
    EXPECT_EQ(c.FileVersion, kChartVersion);
    // Matches GoldenChart, which writes no series for an empty counter. The return keeps the
    // checks below from reaching for Series(0).
    if (counter.isEmpty()) {
        EXPECT_EQ(c.SeriesCount(), 0);
        return;
    }
    ASSERT_EQ(c.SeriesCount(), 1);
    EXPECT_EQ(c.Series(0)->Counter, counter);
    EXPECT_EQ(c.Series(0)->Server, QStringLiteral("FS1"));
    EXPECT_EQ(c.Series(0)->ServerId, 3);
    EXPECT_EQ(c.Series(0)->ValueKind, vkMaximum);
}

void ExpectHeader(const TPgvCustomReport& r)
{
    EXPECT_EQ(r.Id(), 101);
    EXPECT_EQ(r.Name(), QStringLiteral("Servers"));
    EXPECT_EQ(r.Description(), QString());
    EXPECT_EQ(r.Title().Text, QStringLiteral("Weekly load"));
    EXPECT_EQ(r.Title().Alignment, taCenter);
    EXPECT_EQ(r.Title().Font.name, QStringLiteral("Tahoma"));
    EXPECT_EQ(r.Title().Font.size, 16);
    EXPECT_EQ(r.Layout(), 4);
    EXPECT_EQ(r.Orientation(), 1);
    EXPECT_EQ(r.DefaultStyle(), QStringLiteral("Blue"));
}

// Gives each test a new private home, so files of one test cannot be seen by the next, and a clock
// that stands still at noon on 7 February 2024.
class ReportFiles : public ::testing::Test {
protected:
    PrivateHome home;
    TPeriodClock clock = FixedClock(QDateTime(QDate(2024, 2, 7), QTime(12, 0)));
    QString Path(const QString& name) const { return QDir(home.path()).filePath(name); }
};

TEST_F(ReportFiles, TemplateHasTheGoldenBytesAndReadsBack)
{
    TPgvReportTemplate t{clock};
    FillHeader(t, QStringLiteral("Servers"));
    // A copy takes no rectangle: the fields go in after.
    FillChart(t.AddChart(TChartTemplate(clock))->Template(), "Server|% Utilization,clRed", QString(), {});
    // Compared as hexadecimal text, so that a failure shows readable bytes.
    ASSERT_EQ(Written(t).toHex().toStdString(), GoldenTemplate().toHex().toStdString());

    TPgvReportTemplate back{clock};
    back.LoadFromFile(WriteFile(Path("template.dtp"), GoldenTemplate()));
    ExpectHeader(back);
    ASSERT_EQ(back.ChartCount(), 1);
    ExpectGoldenChart(back.Charts(0)->Template(), QStringLiteral("Server|% Utilization,clRed"), QString());
    // Every chart gets a page of its own, showing its page view.
    ASSERT_EQ(back.Pages().PageCount(), 1);
    // The page points at the chart's own page view instead of holding a copy. It must not own it,
    // or the view would be deleted twice.
    EXPECT_EQ(back.Pages().Page(0)->View(), &back.Charts(0)->Template().PageView);
    EXPECT_FALSE(back.Pages().Page(0)->OwnsView());
    EXPECT_EQ(back.Pages().Page(0)->Charts(), std::vector<TPgvCustomChart*>{back.Charts(0)});
    EXPECT_EQ(back.Charts(0)->Page(), back.Pages().Page(0));
    EXPECT_EQ(back.FileName(), Path("template.dtp"));
    // Filling the object while loading must not count as a change by the user.
    EXPECT_FALSE(back.Modified());
}

TEST_F(ReportFiles, ReportHasTheGoldenBytesAndReadsBack)
{
    TPgvReport r{clock};
    MakeGoldenReport(r);
    ASSERT_EQ(Written(r).toHex().toStdString(), GoldenReport().toHex().toStdString());

    TPgvReport back{clock};
    back.LoadFromFile(WriteFile(Path("1.pgr"), GoldenReport()));
    ExpectHeader(back);
    EXPECT_EQ(back.ReportDate(), kFrom.addSecs(12 * 3600));
    EXPECT_EQ(back.ServerNames(), (QStringList{QStringLiteral("FS1"), QStringLiteral("FS2")}));
    ASSERT_EQ(back.ChartCount(), 3);
    ExpectGoldenChart(back.Charts(0)->Template(), QStringLiteral("A"), QStringLiteral("Server|% Utilization"));
    EXPECT_EQ(back.Charts(0)->Template().Series(0)->Values, (QList<double>{1.5, 2.5}));
    ExpectGoldenChart(back.Charts(1)->Template(), QStringLiteral("B"), QStringLiteral("Server|Cache"));
    ExpectGoldenChart(back.Charts(2)->Template(), QStringLiteral("C"), QString());
    const TPgvReportPageList& pages = back.Pages();
    ASSERT_EQ(pages.PageCount(), 3);
    EXPECT_EQ(pages.Page(0)->Charts(), std::vector<TPgvCustomChart*>{back.Charts(0)});
    EXPECT_EQ(pages.Page(1)->ChartCount(), 0);
    // The order is the one of the indexes in the file, not the order of the chart list.
    EXPECT_EQ(pages.Page(2)->Charts(), (std::vector<TPgvCustomChart*>{back.Charts(2), back.Charts(1)}));
    EXPECT_TRUE(pages.Page(2)->OwnsView());
    EXPECT_EQ(pages.Page(2)->View()->Layout, 1);
    EXPECT_EQ(pages.Page(2)->View()->PageText.Text, QStringLiteral("last"));
    EXPECT_EQ(pages.Page(2)->Number(), 3);

    // Header only: the lists read only this far.
    TPgvReport header{clock};
    // With true the reading stops after the servers, so the charts in the same file are not
    // loaded.
    header.LoadFromFile(Path("1.pgr"), true);
    ExpectHeader(header);
    EXPECT_EQ(header.Servers().size(), 2);
    EXPECT_EQ(header.ChartCount(), 0);
}

TEST_F(ReportFiles, OlderHeadersForeignSignaturesAndMovedCharts)
{
    // Version 1: no description field; a signature in lower case.
    Bytes v1;
    v1.str("pgv template").i32(1).i32(7).str("Old").title("").u8(2).u8(0).str("").i32(0);
    TPgvReportTemplate t{clock};
    // Version 1 has no description to read, so the load must clear this one rather than let it
    // stand.
    t.SetDescription(QStringLiteral("stale"));
    t.LoadFromFile(WriteFile(Path("v1.dtp"), v1.data()));
    EXPECT_EQ(t.Id(), 7);
    EXPECT_EQ(t.Name(), QStringLiteral("Old"));
    EXPECT_EQ(t.Description(), QString());
    EXPECT_EQ(t.Layout(), 2);

    TPgvReport r{clock};
    try {
        // Valid as a template but with the wrong signature for a report. The id stays 0, which
        // shows that nothing of the header was taken over.
        r.LoadFromFile(Path("v1.dtp"));
        FAIL() << "a template read as a report";
    } catch (const EPgvReportException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid report file format"));
    }
    EXPECT_EQ(r.Id(), 0);

    // A repeated index moves the chart to the later page; the page it
    // left empty goes.
    Bytes moved;
    moved.raw(Header("PGV Report", "M")).real(kFromDays).list({});
    moved.i32(1).raw(GoldenChart("A", "", {}));
    moved.i32(2);
    moved.u8(0).u8(0).u8(0).i32(0).title("").i32(1).i32(0);
    // The second page names chart 0 twice, after the first page has already named it.
    moved.u8(0).u8(0).u8(0).i32(0).title("").i32(2).i32(0).i32(0);
    r.LoadFromFile(WriteFile(Path("moved.pgr"), moved.data()));
    ASSERT_EQ(r.Pages().PageCount(), 1);
    // The page that remains keeps its number 2 from the file; it is not renumbered to 1.
    EXPECT_EQ(r.Pages().Page(0)->Number(), 2);
    EXPECT_EQ(r.Pages().Page(0)->Charts(), std::vector<TPgvCustomChart*>{r.Charts(0)});
}

// Expects the load to fail with the one message for damage and the object to be empty afterwards,
// whatever it held before. ADD_FAILURE, unlike FAIL, does not return, so the checks below still
// run.
void ExpectDamaged(TPgvReport& r, const QString& path)
{
    try {
        r.LoadFromFile(path);
        ADD_FAILURE() << "read a damaged file " << path.toStdString();
    } catch (const EPgvReportException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The file is truncated or damaged")) << path.toStdString();
    }
    EXPECT_EQ(r.ChartCount(), 0);
    EXPECT_EQ(r.Pages().PageCount(), 0);
    EXPECT_TRUE(r.Name().isEmpty());
    EXPECT_TRUE(r.Servers().isEmpty());
    EXPECT_EQ(r.Id(), 0);
    EXPECT_FALSE(r.Modified());
}

TEST_F(ReportFiles, EveryCutOfTheGoldenReportFailsCleanly)
{
    const QByteArray golden = GoldenReport();
    // From the empty file to one byte short of the whole, so the cut falls inside every field
    // once.
    for (qsizetype length = 0; length < golden.size(); ++length) {
        TPgvReport r{clock};
        // Filled first, so that old contents surviving a failed load would be noticed, as well as
        // parts read before the cut.
        MakeGoldenReport(r);
        ExpectDamaged(r, WriteFile(Path("cut.pgr"), golden.left(length)));
    }
}

TEST_F(ReportFiles, HostileCountsAndIndexesAreRefused)
{
    // A valid start up to the report date, so that the count placed after it is what fails.
    const QByteArray header = Bytes().raw(Header("PGV Report", "H")).real(kFromDays).data();
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const QByteArray oneChart = Bytes().i32(1).raw(GoldenChart("A", "", {})).data();
    const QByteArray page = Bytes().u8(0).u8(0).u8(0).i32(0).title("").data();
    // Counts are followed by far fewer bytes than they promise, or by none, and must be refused
    // rather than believed. An index must lie between 0 and the chart count less one: with 3
    // charts 7 is out, and so is -1. NaN has the right 8 bytes but is no date.
    const Case cases[] = {
        {"negative server count", Bytes().raw(header).i32(-1).data()},
        {"huge server count", Bytes().raw(header).i32(0x7FFFFFFF).data()},
        {"negative chart count", Bytes().raw(header).list({}).i32(-5).data()},
        {"huge chart count", Bytes().raw(header).list({}).i32(1000000).data()},
        {"page index 7 of 3 charts",
         Bytes().raw(header).list({}).i32(3).raw(GoldenChart("A", "", {})).raw(GoldenChart("B", "", {}))
             .raw(GoldenChart("C", "", {})).i32(1).raw(page).i32(1).i32(7).data()},
        {"negative page index", Bytes().raw(header).list({}).raw(oneChart).i32(1).raw(page).i32(1).i32(-1).data()},
        {"huge page count", Bytes().raw(header).list({}).raw(oneChart).i32(50000).data()},
        {"huge index count", Bytes().raw(header).list({}).raw(oneChart).i32(1).raw(page).i32(900000).data()},
        {"a date that is no date", Bytes().raw(Header("PGV Report", "H")).real(qQNaN()).list({}).data()},
    };
    for (const Case& c : cases) {
        TPgvReport r{clock};
        ExpectDamaged(r, WriteFile(Path("hostile.pgr"), c.bytes));
    }
}

TEST_F(ReportFiles, AFailedSaveKeepsTheOldFile)
{
    TPgvReportTemplate t{clock};
    FillHeader(t, QStringLiteral("Servers"));
    const QString path = Path("keep.dtp");
    t.SaveToFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    // Closed before the next save, since an open handle can keep a file from being replaced on
    // some platforms.
    f.close();

    // A text's length is stored in 16 bits, so 65535 bytes is the most. Each "x" takes one byte,
    // which makes 70000.
    t.SetName(QString(70000, u'x'));
    try {
        t.SaveToFile(path);
        FAIL() << "a 70000-byte name was saved";
    } catch (const EPgvReportException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Text is too long to be saved (70000 bytes, at most 65535)"));
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The failure comes in the middle of writing a save, yet the file must still hold every byte
    // of the earlier one.
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // A folder that cannot be written: the error tells, nothing is left.
    t.SetName(QStringLiteral("ok"));
    EXPECT_THROW(t.SaveToFile(Path("missing/folder/x.dtp")), EPgvReportException);
    EXPECT_THROW(TPgvReportTemplate(clock).LoadFromFile(Path("missing.dtp")), EPgvReportException);
}

TEST_F(ReportFiles, TemplateIdsAndReportNames)
{
    // Without any report folders the ids start at 101.
    EXPECT_EQ(NewTemplateId(), 101);
    const QDir reports(Path("Reports"));
    for (const char* name : {"7", "abc", "250", "99999999999"})
        ASSERT_TRUE(reports.mkpath(QString::fromLatin1(name)));
    // One more than the highest usable folder number, 250. "abc" is no number and 99999999999 does
    // not fit in 32 bits, so both are passed over.
    EXPECT_EQ(NewTemplateId(), 251);

    TPgvReportTemplate t{clock};
    FillHeader(t, QStringLiteral("Named"));
    // Id 0 means not yet numbered: asking for the file name assigns the next free id, 251, as a
    // side effect.
    t.SetId(0);
    EXPECT_EQ(t.GetFileName(), reports.filePath("251/template.dtp"));
    EXPECT_EQ(t.Id(), 251);
    // The folders made above do not count; a template file has to be in one.
    EXPECT_FALSE(AnyTemplateExists());
    t.Save();
    WriteFile(reports.filePath("250/template.dtp"), "garbage");
    EXPECT_TRUE(AnyTemplateExists());
    QList<TTemplateEntry> list;
    ListTemplates(list);
    // The garbage in folder 250 is skipped without an error and does not hide the template that
    // can be read.
    EXPECT_EQ(list, (QList<TTemplateEntry>{{QStringLiteral("Named"), 251}}));

    EXPECT_FALSE(AnyReportExists());
    TPgvReport r{clock};
    r.SetId(101);
    r.SetReportDate(QDateTime(QDate(2024, 2, 5), QTime(9, 0)));
    const QString first = r.GetFileName();
    // The file is named after the day of the year: 31 days of January + 5 = 36.
    EXPECT_EQ(first, reports.filePath("101/2024/36.pgr"));
    r.SaveToFile(first);
    // Now that 36.pgr exists, a second report of the same day gets a suffix instead of overwriting
    // it.
    EXPECT_EQ(r.GetFileName(), reports.filePath("101/2024/36_1.pgr"));
    EXPECT_TRUE(ReportsExistIn(reports.filePath("101/2024")));
    EXPECT_TRUE(AnyReportExists());
}

} // namespace
