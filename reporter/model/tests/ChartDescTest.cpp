/*
 * Checks reading, writing and building of chart definitions and chart templates against records
 * put together byte by byte. Params and Serie append the parts both kinds of record share,
 * Definition and TemplateRecord wrap them for a given version, and the tests load the result,
 * compare fields and send the object through Saved and a second load. Further tests cover the
 * lookup of style files, comma-separated series descriptions, colours, text variables and the
 * building of series from server lists. Two tests change the process-wide default locale and set
 * it back to C at their end.
 */
#include "ModelTestSupport.h"

#include "reporter/model/ChartTemplate.h"
#include "foundation/ColorNames.h"
#include "reporter/model/SeriesDescription.h"
#include "reporter/model/StyleFiles.h"
#include "reporter/ReporterState.h"
#include "platform/Paths.h"
#include "foundation/ChartPalette.h"

#include <QBuffer>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Replaces whatever the path held, since WriteOnly truncates, and returns the path so that the
// call can stand inside LoadFromFile(...). The file is flushed and closed when f goes out of
// scope, before the caller reads it.
QString Save(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The parameters record of a version (hundredths), by hand.
void Params(Bytes& b, int version)
{
    // The three bytes after the text differ, so a mixed-up order shows: the tests expect the 2
    // back as Granularity and the 3 as ChartStyle. The two reals are day numbers, 5 and 6 February
    // 2024.
    b.str("kept").u8(1).u8(2).u8(3).u8(pkDay).u8(pmFixed).real(45327).real(45328);
    // The 17 is read back as RangeBLast and the 1 after it as View3D. The mask goes in raw with no
    // length in front, so its size is part of the layout.
    b.u8(1).u8(1).u8(2).u8(5).u8(8).u8(17).u8(1).raw(DefaultDayTimeMask());
    b.list({"Title"}).list({"Footer"});
    // A reader that looked for these later fields in an older record would eat into the series
    // count that follows the parameters.
    if (version >= 103)
        b.str("Axis").u8(2);
    if (version >= 104)
        b.str("Arial,10");
}

void Serie(Bytes& b, int version)
{
    // Counter, server name and server id 4, then the value count 2 followed by exactly that many
    // reals. Behind the colour, the 0 makes the series hidden and 2.5 is its multiplier.
    b.str("Server|% Utilization").str("FS1").i32(4).i32(2).real(1).real(2).i32(0xFF0000).u8(0).real(2.5);
    // Of these four bytes the 3 is read back as PenWidth and the closing 1 as ValueKind.
    b.u8(1).u8(3).u8(2).u8(1);
    // The mask is 91 raw bytes and differs from the default one, so the test can tell a mask that
    // was read from one that was filled in.
    if (version >= 102)
        b.raw(QByteArray(91, '\x0F')).str("series text");
    if (version >= 103)
        b.u8(9);
}

// Builds a complete definition with one series. Passing false for withPlainLine gives the record
// as it looks after a load and a save, when the line without "=" has gone; the byte comparison
// needs that form.
QByteArray Definition(int version, bool withPlainLine = true)
{
    Bytes b;
    // The version is counted in hundredths: 103 / 100.0 with two decimals ends the signature as
    // "1.03".
    b.str("TovikSoft Chart Definition " + QByteArray::number(version / 100.0, 'f', 2));
    if (version >= 101)
        b.i32(10).i32(20).i32(30).i32(40);
    b.list({"about"});
    if (withPlainLine) // a style line without "=" is dropped on reading
        b.list({"ChartStyle=4", "no equals sign", "Legend.Visible=False"});
    else
        b.list({"ChartStyle=4", "Legend.Visible=False"});
    Params(b, version);
    b.i32(1);
    Serie(b, version);
    return b.data();
}

// The rectangle goes in whatever the version, unlike in Definition, and the test that uses this
// starts at 101. The template's own fields surround the shared ones: creation kind and series
// descriptions in front, style file, page view and style source behind.
QByteArray TemplateRecord(int version)
{
    Bytes b;
    b.str("TovikSoft Chart Template " + QByteArray::number(version / 100.0, 'f', 2)).u8(1).list({"X,clRed"});
    b.i32(10).i32(20).i32(30).i32(40);
    b.list({"about"}).list({"ChartStyle=4"});
    Params(b, version);
    b.i32(1);
    Serie(b, version);
    if (version >= 102)
        b.str("Missing.sty");
    // The page view: the first byte is the Layout 2 and the 50 is the ChartHeight that the test
    // looks for.
    if (version >= 105)
        b.u8(2).u8(1).u8(0).i32(50).title("pv");
    if (version >= 106)
        b.u8(2);
    return b.data();
}

// Takes the base type but is handed templates too. Save must dispatch on the real type, or a
// template would be written with a definition's header and without its own fields.
QByteArray Saved(const TChartDesc& chart)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    chart.Save(buffer);
    return buffer.data();
}

TEST(ChartFiles, EveryDefinitionVersionReadsAndWritesBackAs106)
{
    PrivateHome home;
    for (int version : {100, 101, 102, 103, 104, 105, 106}) {
        SCOPED_TRACE(version);
        TChartDesc chart;
        chart.LoadFromFile(Save(QDir(home.path()).filePath("c.ctm"), Definition(version)));
        // Loading lifts FileVersion to the current version whatever the file said, so the next
        // save writes the current layout.
        EXPECT_EQ(chart.FileVersion, kChartVersion);
        // Version 1.00 stores no rectangle, and its corners are expected to be 0.
        EXPECT_EQ(chart.Rect[0], version >= 101 ? 10 : 0);
        EXPECT_EQ(chart.Rect[3], version >= 101 ? 40 : 0);
        EXPECT_EQ(chart.Description, QStringList{"about"});
        EXPECT_EQ(chart.Style, (QStringList{"ChartStyle=4", "Legend.Visible=False"}));
        EXPECT_EQ(chart.Params.Text, QStringLiteral("kept"));
        EXPECT_EQ(chart.Params.Granularity, 2);
        EXPECT_EQ(chart.Params.RangeBLast, 17);
        EXPECT_TRUE(chart.Params.View3D);
        EXPECT_EQ(chart.Params.Footer, QStringList{"Footer"});
        EXPECT_EQ(chart.Params.AxisDescription, version >= 103 ? QStringLiteral("Axis") : QString());
        // The default for records before 1.03 is 1, not 0.
        EXPECT_EQ(chart.Params.MultiBar, version >= 103 ? 2 : 1);
        EXPECT_EQ(chart.Params.AxisFont, version >= 104 ? QStringLiteral("Arial,10") : QString());
        ASSERT_EQ(chart.SeriesCount(), 1);
        const TTSerie& s = *chart.Series(0);
        EXPECT_EQ(s.Counter, QStringLiteral("Server|% Utilization"));
        EXPECT_EQ(s.ServerId, 4);
        EXPECT_EQ(s.Values, (QList<double>{1, 2}));
        EXPECT_FALSE(s.Shown);
        EXPECT_EQ(s.Multiplier, 2.5);
        EXPECT_EQ(s.PenWidth, 3);
        EXPECT_EQ(s.ValueKind, 1);
        // A series without a mask of its own must get the default mask rather than an empty one,
        // because the mask is written back without a length.
        EXPECT_EQ(s.Mask, version >= 102 ? QByteArray(91, '\x0F') : DefaultDayTimeMask());
        EXPECT_EQ(s.Flag, version >= 103 ? 9 : 0);
        // Written back: the current version with every field.
        TChartDesc copy;
        QByteArray bytes = Saved(chart);
        QBuffer reread(&bytes);
        reread.open(QIODevice::ReadOnly);
        copy.Load(reread);
        EXPECT_EQ(copy.FileVersion, kChartVersion);
        // Reading has to end exactly at the last byte; a remainder would mean that writer and
        // reader disagree about a field.
        EXPECT_EQ(reread.bytesAvailable(), 0);
        EXPECT_EQ(*copy.Series(0), s);
        EXPECT_EQ(copy.Params, chart.Params);
        // For the current version the saved bytes must equal the handmade record, not merely read
        // back alike. Definition is asked for the form without the plain line, as the load has
        // dropped it.
        if (version == 106) {
            EXPECT_EQ(bytes.toHex(), Definition(106, false).toHex());
        }
    }
}

TEST(ChartFiles, EveryTemplateVersionReadsAndWritesBackAs106)
{
    for (int version : {101, 102, 103, 104, 105, 106}) {
        SCOPED_TRACE(version);
        QByteArray bytes = TemplateRecord(version);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        TChartTemplate t;
        // A stale value: versions before 1.05 store no page view, so Load itself must bring the
        // height back to 0. Without this line a reader that leaves the field alone would pass.
        t.PageView.ChartHeight = 77;
        t.Load(in);
        EXPECT_EQ(in.bytesAvailable(), 0);
        EXPECT_EQ(t.ChartCreation(), ccPerServer);
        EXPECT_EQ(t.SeriesDescriptions, QStringList{"X,clRed"});
        EXPECT_EQ(t.StyleFile(), version >= 102 ? QStringLiteral("Missing.sty") : QString());
        EXPECT_EQ(t.PageView.ChartHeight, version >= 105 ? 50 : 0);
        EXPECT_EQ(t.PageView.Layout, version >= 105 ? 2 : 0);
        EXPECT_EQ(t.StyleSource(), version >= 106 ? 2 : 0);
        // The style file is missing: the template reads without it.
        EXPECT_EQ(t.StyleValue(QStringLiteral("ChartStyle")), QStringLiteral("4"));
        // The parameter keeps the 3 from the record although the style line says 4; the two are
        // held apart.
        EXPECT_EQ(t.Params.ChartStyle, 3);

        QByteArray written = Saved(t);
        // The record opens with a 16-bit little-endian length: the signature has 29 characters,
        // 0x1d, so 2 + 29 = 31 bytes are compared. The size is passed explicitly because the zero
        // byte would otherwise end the literal.
        EXPECT_TRUE(written.startsWith(QByteArray("\x1d\x00TovikSoft Chart Template 1.06", 31)));
        QBuffer again(&written);
        again.open(QIODevice::ReadOnly);
        TChartTemplate back;
        back.Load(again);
        EXPECT_EQ(again.bytesAvailable(), 0);
        EXPECT_EQ(back.StyleFile(), t.StyleFile());
        EXPECT_EQ(back.PageView, t.PageView);
        EXPECT_EQ(back.StyleSource(), t.StyleSource());
    }
}

TEST(ChartFiles, ForeignHeadersAreRecognised)
{
    PrivateHome home;
    const QString path = Save(QDir(home.path()).filePath("odd.ctm"), Bytes().str("Something else 1.06").data());
    TChartDesc chart;
    // Marks the object so that the check after the refused load can tell that nothing was
    // overwritten.
    chart.Description = {QStringLiteral("kept")};
    try {
        chart.LoadFromFile(path);
        // FAIL records the failure and returns from the test; it is reached when the load throws
        // nothing.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't recognize file odd.ctm as chart definition"));
    }
    EXPECT_EQ(chart.Description, QStringList{"kept"});

    TChartTemplate t;
    try {
        t.LoadFromFile(path);
        FAIL();
    } catch (const ETemplateException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't recognize file odd.ctm as template"));
    }
    // Here the signature is right but "one" is no version number. The refusal must also leave
    // FileVersion at the current version.
    Save(path, Bytes().str("TovikSoft Chart Definition one").data());
    EXPECT_THROW(chart.LoadFromFile(path), EPgvReportException);
    EXPECT_EQ(chart.FileVersion, kChartVersion);
    // Cut anywhere, a definition fails with a clear error.
    const QByteArray full = Definition(106);
    // Runs from the empty file up to one byte short of the full record. The whole record is left
    // out because it loads.
    for (qsizetype n = 0; n < full.size(); ++n) {
        TChartDesc cut;
        EXPECT_THROW(cut.LoadFromFile(Save(path, full.left(n))), EPgvReportException) << n;
    }
}

TEST(ChartFiles, StyleFilesOfTheUserHideShippedOnes)
{
    PrivateHome home;
    // The user's folder lies where KALMORA_HOME decides, while the shipped one is the real program
    // data folder shared with other tests.
    const QDir user(reporter::StylesFolder());
    const QDir shipped(QDir(platform::paths::programDataFolder()).filePath("Styles"));
    ASSERT_TRUE(user.mkpath("."));
    ASSERT_TRUE(shipped.mkpath("."));
    // The build ships styles of its own there (Default.sty); they stay.
    QStringList alreadyShipped;
    ListStyleFiles(alreadyShipped);
    // A precondition: if the build shipped styles with these names, the test would overwrite them
    // and remove them at its end.
    ASSERT_FALSE(alreadyShipped.contains("Blue", Qt::CaseInsensitive) || alreadyShipped.contains("apple"));
    Save(user.filePath("Blue.sty"), "ChartStyle=5\r\nView3D=true\r\nLegend.Visible=True\r\n");
    Save(shipped.filePath("Blue.sty"), "ChartStyle=1\r\n");
    Save(shipped.filePath("apple.sty"), "ChartStyle=x\r\n");
    // Lies outside both style folders. Its 6 must not turn up in a result below, even though a
    // stored name points at "../outside.sty".
    Save(QDir(home.path()).filePath("outside.sty"), "ChartStyle=6\r\n");

    QStringList names;
    ListStyleFiles(names);
    // "Blue" is expected once although both folders hold it. Names come without the extension,
    // sorted without regard to case, so "apple" stands before "Blue".
    QStringList expected = alreadyShipped + QStringList{"apple", "Blue"};
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, expected);
    // The user's copy wins over the shipped one, a style that is only shipped is found there, and
    // a name found in neither folder gives the path for a new file in the user's folder.
    EXPECT_EQ(StyleFileName("Blue"), user.filePath("Blue.sty"));
    EXPECT_EQ(StyleFileName("apple"), shipped.filePath("apple.sty"));
    EXPECT_EQ(StyleFileName("New"), user.filePath("New.sty"));
    // Names with a separator, ".." and the empty name give an empty path, so a style name cannot
    // lead out of the style folders.
    for (const char* bad : {"../outside", "a/b", "..", ""})
        EXPECT_EQ(StyleFileName(QString::fromLatin1(bad)), QString()) << bad;

    struct Case {
        const char* stored;
        int chartStyle;
        bool view3D;
    };
    // The user's Blue.sty gives 5 rather than the shipped 1. The "x" in apple.sty is no number and
    // reads as 0. The refused path leaves the stored 3 in place.
    const Case cases[] = {{"Blue.sty", 5, true}, {"apple.sty", 0, false}, {"../outside.sty", 3, false}};
    for (const Case& c : cases) {
        TChartTemplate t;
        t.SetStyleFile(QString::fromLatin1(c.stored));
        t.SetStyleSource(ssStyleFile);
        // Saved with the template, and different from the values of all the style files, so 3
        // after the load means that no file was applied.
        t.Params.ChartStyle = 3;
        QByteArray bytes = Saved(t);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        TChartTemplate back;
        back.Load(in);
        EXPECT_EQ(back.Params.ChartStyle, c.chartStyle) << c.stored;
        EXPECT_EQ(back.Params.View3D, c.view3D) << c.stored;
    }
    // Only what the test wrote goes: the program data folder holds what the
    // build ships for every other test.
    QFile::remove(shipped.filePath("Blue.sty"));
    QFile::remove(shipped.filePath("apple.sty"));
}

TEST(SeriesDescriptions, FieldsAndDefaults)
{
    // The columns after the text follow the order of the fields in a description: path, colour,
    // multiplier, value kind, bar style, pen style, pen width.
    struct Case {
        const char* text;
        const char* path;
        qint32 color;
        double multiplier;
        int kind, bar, penStyle, penWidth;
    };
    const QByteArray longWord(300, 'w');
    // 77 is the default colour handed to Parse. A run of commas counts as one separator: in
    // "Server|Cache,,clBlue" the colour is still found, and in "P,clRed,,,1" the 1 is the
    // multiplier, so the bar style stays 0. Fields that cannot be read, like "notacolour" and "x",
    // take their defaults, which are 1 for multiplier and pen width and 0 for the rest.
    const Case cases[] = {
        {"Server|% Utilization", "Server|% Utilization", 77, 1, 0, 0, 0, 1},
        {"Server|Cache,,clBlue", "Server|Cache", clBlue, 1, 0, 0, 0, 1},
        {"P,$000000FF,2.5,2,3,4,5", "P", 255, 2.5, 2, 3, 4, 5},
        {"P,clRed,,,1", "P", 255, 1, 0, 0, 0, 1},
        {"P,notacolour,x", "P", 77, 1, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const TSeriesDescription d = TSeriesDescription::Parse(QString::fromLatin1(c.text), 77);
        EXPECT_EQ(d.Path, QString::fromLatin1(c.path)) << c.text;
        EXPECT_EQ(d.Color, c.color) << c.text;
        EXPECT_EQ(d.Multiplier, c.multiplier) << c.text;
        EXPECT_EQ(d.ValueKind, c.kind) << c.text;
        EXPECT_EQ(d.BarStyle, c.bar) << c.text;
        EXPECT_EQ(d.PenStyle, c.penStyle) << c.text;
        EXPECT_EQ(d.PenWidth, c.penWidth) << c.text;
    }
    // The path is cut to 256 characters, but the text after the comma is still parsed, so the
    // colour survives a 300-character path.
    const TSeriesDescription cut = TSeriesDescription::Parse(QString::fromLatin1(longWord + ",clRed"), 0);
    EXPECT_EQ(cut.Path, QString(256, u'w'));
    EXPECT_EQ(cut.Color, clRed);

    // German writes a decimal comma, which would split the multiplier into two fields. The
    // descriptions must keep the point whatever the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Setting one field writes out all seven, the missing ones with their defaults. In the next
    // line the kind 2 that was already there stays.
    EXPECT_EQ(SetSeriesDescriptionField("P,clRed", sfMultiplier, "0.5"), QStringLiteral("P,clRed,0.5,0,0,0,1"));
    EXPECT_EQ(SetSeriesDescriptionField("P,clRed,0.5,2", sfColor, "clBlue"), QStringLiteral("P,clBlue,0.5,2,0,0,1"));
    // The default locale belongs to the process, so later tests would inherit the German one.
    QLocale::setDefault(QLocale::c());

    // Names are matched in any case; an unknown one such as "Median" falls back to 0.
    EXPECT_EQ(ValueKindOf("maximum"), 2);
    EXPECT_EQ(ValueKindOf("AVAILABILITY"), 3);
    EXPECT_EQ(ValueKindOf("Median"), 0);
    EXPECT_EQ(ValueKindName(1), QStringLiteral("Minimum"));
}

// The series descriptions read and write colours in the suite's one form:
// every name (in any case), "$" hexadecimal and decimal numbers.
TEST(SeriesDescriptions, ColoursReadAndWrittenInTheSuitesForm)
{
    QStringList names = ColorNames();
    EXPECT_EQ(names.size(), 54);
    // removeDuplicates returns the number of entries it removed, so 0 means that the names are
    // distinct.
    EXPECT_EQ(names.removeDuplicates(), 0);
    for (const QString& name : names) {
        TColor color = 0;
        ASSERT_TRUE(StringToColor(name, color)) << name.toStdString();
        // The name goes in as lower case to show that the lookup ignores case.
        const TSeriesDescription d = TSeriesDescription::Parse(QStringLiteral("P,") + name.toLower(), 77);
        EXPECT_EQ(d.Color, color) << name.toStdString();
        // Shared values (clSilver, clLtGray) are written by their first name.
        TColor back = 0;
        // Section 1 is the colour field of the written text. It is compared by value, because a
        // shared colour may come back under another name.
        ASSERT_TRUE(StringToColor(d.ToText().section(QLatin1Char(','), 1, 1), back)) << name.toStdString();
        EXPECT_EQ(back, color) << name.toStdString();
        EXPECT_TRUE(TSeriesDescription::HasColor(QStringLiteral("P,") + name));
    }
    struct Case {
        const char* text;
        qint32 color;
        const char* written;
    };
    // A value with a name is written by that name, so 255 becomes clRed. The others become "$" and
    // eight upper-case digits; -5 is written as its 32-bit two's complement, $FFFFFFFB.
    const Case cases[] = {
        {"clBtnFace", clBtnFace, "clBtnFace"},
        {"CLRED", clRed, "clRed"},
        {"$00123456", 0x123456, "$00123456"},
        {"$00ff8000", 0x00FF8000, "$00FF8000"},
        {"-5", -5, "$FFFFFFFB"},
        {"255", clRed, "clRed"},
        {"$1FFFFFFF", clNone, "clNone"},
    };
    for (const Case& c : cases) {
        const TSeriesDescription d = TSeriesDescription::Parse(QStringLiteral("P,%1").arg(c.text), 77);
        EXPECT_EQ(d.Color, c.color) << c.text;
        EXPECT_EQ(d.ToText().section(QLatin1Char(','), 1, 1), QString::fromLatin1(c.written)) << c.text;
    }
    // Ten hexadecimal digits overflow 32 bits, "$" has no digits and "12x" has a rest after the
    // number. HasColor denies them all, and Parse falls back to the default 77.
    for (const char* bad : {"$1FFFFFFFFF", "clNotAColour", "$", "12x"}) {
        EXPECT_FALSE(TSeriesDescription::HasColor(QStringLiteral("P,%1").arg(bad))) << bad;
        EXPECT_EQ(TSeriesDescription::Parse(QStringLiteral("P,%1").arg(bad), 77).Color, 77) << bad;
    }
}

class FakeCounters : public ICounterSource {
public:
    // Notes the question as "server/pattern" and answers with three fixed names under that server,
    // whatever the pattern. Two servers therefore give six series.
    QStringList ListMatchingCounters(const QString& server, const QString& pattern) override
    {
        asked.append(server + u'/' + pattern);
        return {server + "|a", server + "|b", server + "|c"};
    }
    QStringList asked;
};

TEST(BuildSeries, SixSeriesFromOnePatternAvoidTheOtherDescriptionsColours)
{
    TChartTemplate t;
    // The second description's red is the palette's first colour.
    t.SeriesDescriptions = {QStringLiteral("Disk|*,clBlue,2,1"), QStringLiteral("Server|% Utilization,clRed")};
    FakeCounters counters;
    t.BuildSeries({{QStringLiteral("FS1"), 1}, {QStringLiteral("FS2"), 2}}, &counters);
    // The source is asked once per server for the pattern, and not at all for the description
    // without "*".
    EXPECT_EQ(counters.asked, (QStringList{"FS1/Disk|*", "FS2/Disk|*"}));
    // 2 servers x 3 counters make 6 series, and the second description adds one for each server.
    ASSERT_EQ(t.SeriesCount(), 8);
    const QStringList counterNames{"FS1|a", "FS1|b", "FS1|c", "FS2|a", "FS2|b", "FS2|c"};
    // Palette: red, green, blue, fuchsia, teal, navy, ...; red and blue are
    // the descriptions' own.
    const qint32 expected[] = {clBlue, ChartPaletteColor(1), ChartPaletteColor(3),
                               ChartPaletteColor(4), ChartPaletteColor(5), ChartPaletteColor(6)};
    for (int i = 0; i < 6; ++i) {
        const TTSerie& s = *t.Series(i);
        EXPECT_EQ(s.Counter, counterNames[i]);
        EXPECT_EQ(s.Server, i < 3 ? QStringLiteral("FS1") : QStringLiteral("FS2"));
        EXPECT_EQ(s.ServerId, i < 3 ? 1 : 2);
        EXPECT_EQ(s.Color, expected[i]) << i;
        EXPECT_EQ(s.Multiplier, 2);
        EXPECT_EQ(s.ValueKind, 1);
    }
    // Without "*" the path alone, once per server; the first takes its
    // colour, the next the palette's next free one.
    EXPECT_EQ(t.Series(6)->Counter, QStringLiteral("Server|% Utilization"));
    EXPECT_EQ(t.Series(6)->Color, clRed);
    EXPECT_EQ(t.Series(7)->Server, QStringLiteral("FS2"));
    EXPECT_EQ(t.Series(7)->Color, ChartPaletteColor(7));

    // Past the palette's end colours repeat without the skip.
    TChartTemplate many;
    many.SeriesDescriptions = {QStringLiteral("C,clBlue")};
    QList<TServerEntry> servers;
    for (int i = 0; i < ChartPaletteLength() + 3; ++i)
        servers.append({QStringLiteral("S%1").arg(i), i});
    // No counter source is needed, as "C" contains no "*".
    many.BuildSeries(servers, nullptr);
    ASSERT_EQ(many.SeriesCount(), ChartPaletteLength() + 3);
    EXPECT_EQ(many.Series(ChartPaletteLength())->Color, ChartPaletteColor(ChartPaletteLength()));
    // With N colours, series N + 2 gets palette entry 2 again. That entry is blue, the
    // description's own colour, which the first pass steps over.
    EXPECT_EQ(many.Series(ChartPaletteLength() + 2)->Color, ChartPaletteColor(2));
}

TEST(ChartText, VariablesOfTitlesAndFooters)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TChartDesc chart;
    chart.FileName = QStringLiteral("/x/Templates/Disk load.ctm");
    chart.Params.AnalysisKind = akByWeekdays;
    chart.Params.From = QDateTime(QDate(2024, 3, 4), QTime(0, 0));
    chart.Params.To = QDateTime(QDate(2024, 4, 7), QTime(23, 59));
    QStringList lines{QStringLiteral("$Analyze of $FileName"), QStringLiteral("$MonthFrom $DayFrom - $MonthTo $DayTo"),
                      QStringLiteral("$Range"), QStringLiteral("$Unknown")};
    // Replaces the variables in place. $FileName gives the name without folder and extension,
    // month names and dates follow the default locale, and an unknown variable merely loses its
    // "$".
    chart.Processor.ProcessLines(lines);
    // A default-constructed QLocale takes the default set above, so this is the German one.
    const QLocale de;
    EXPECT_EQ(lines[0], QStringLiteral("Distribution by Weekdays of Disk load"));
    EXPECT_EQ(lines[1], QStringLiteral("März 4 - April 7"));
    EXPECT_EQ(lines[2], de.toString(QDate(2024, 3, 4), QLocale::ShortFormat) + " to "
                            + de.toString(QDate(2024, 4, 7), QLocale::ShortFormat));
    EXPECT_EQ(lines[3], QStringLiteral("Unknown"));
    QLocale::setDefault(QLocale::c());
}

TEST(ChartText, AssignCopiesWhatATemplateHas)
{
    TChartTemplate source;
    source.SeriesDescriptions = {QStringLiteral("A")};
    source.SetChartCreation(ccPerServer);
    source.SetStyleFile(QStringLiteral("Blue.sty"));
    source.PageView.ChartHeight = 9;
    source.AddSeries()->Counter = QStringLiteral("X");
    source.Style = {QStringLiteral("a=b")};
    TChartTemplate copy;
    int changes = 0;
    // Connected before the first Assign, so the count checked at the end covers both Assign calls
    // as well as the setters.
    copy.OnChange = [&] { ++changes; };
    copy.Assign(source);
    EXPECT_EQ(copy.SeriesDescriptions, source.SeriesDescriptions);
    EXPECT_EQ(copy.ChartCreation(), ccPerServer);
    EXPECT_EQ(copy.StyleFile(), QStringLiteral("Blue.sty"));
    EXPECT_EQ(copy.PageView.ChartHeight, 9);
    ASSERT_EQ(copy.SeriesCount(), 1);
    // The series must be an object of its own; a shared pointer would tie the copy to the source's
    // lifetime.
    EXPECT_NE(copy.Series(0), source.Series(0));
    EXPECT_EQ(copy.Style, source.Style);

    // A plain description has no template fields. Assigning it must clear those left from the
    // first Assign, not keep them.
    TChartDesc plain;
    copy.Assign(plain);
    EXPECT_TRUE(copy.SeriesDescriptions.isEmpty());
    EXPECT_EQ(copy.PageView.ChartHeight, 0);
    EXPECT_EQ(copy.SeriesCount(), 0);

    copy.SetChartCreation(ccSingleChart);
    copy.SetChartCreation(ccSingleChart);
    // One notification in all: setting the value that is already there does not notify again.
    EXPECT_EQ(changes, 1);
}

} // namespace
