// The built-in system error analyser over a log in the server's format,
// and expression columns that fail a record without stopping the rest.
#include "console/pages/logs/analyzer/LogAnalyzers.h"

#include <QBuffer>
#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A copy of one record's values, taken while that record is current, because the columns are
// filled anew by the next one. hasLocus is kept apart from locus, since the number alone cannot
// say whether the field was there.
struct Row {
    QDateTime time;
    QString id;
    int severity = 0;
    bool hasLocus = false;
    int locus = 0;
    int klass = 0;
    QString info;
};

struct Result {
    std::vector<Row> rows;
    std::vector<QString> errors;
};

Result Analyze(TGridLogAnalyzer& analyzer, QByteArray bytes)
{
    Result result;
    analyzer.OnError = [&](TCommonLogAnalyzer&, const QString& message) { result.errors.push_back(message); };
    analyzer.OnRecord = [&](TCommonLogAnalyzer&) {
        // The helper also serves analysers with other columns. For those it adds an empty row per
        // accepted record, so only the number of rows means anything.
        if (analyzer.ColumnCount() != 6) {
            result.rows.push_back({});
            return;
        }
        // The casts are unchecked and rest on the built-in column order: a date-time at 0 and
        // integers at 2, 3 and 4. If the order changes, these indexes must change with it.
        auto* time = static_cast<TDateTimeLogColumn*>(analyzer.Column(0));
        auto* locus = static_cast<TIntegerLogColumn*>(analyzer.Column(3));
        Row row;
        row.time = QDateTime(time->DateTimeValue.Date, time->DateTimeValue.Time);
        row.id = analyzer.Column(1)->GetValue();
        row.severity = static_cast<TIntegerLogColumn*>(analyzer.Column(2))->IntValue;
        row.hasLocus = locus->Matched();
        row.locus = locus->IntValue;
        row.klass = static_cast<TIntegerLogColumn*>(analyzer.Column(4))->IntValue;
        row.info = analyzer.Column(5)->GetValue();
        result.rows.push_back(row);
    };
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    analyzer.Analyze(buffer);
    return result;
}

} // namespace

// Checks the built-in columns first, then four records of which the third lacks its severity:
// three rows and one error must come out.
TEST(SysErrorAnalyzer, ReadsTheServerFormat)
{
    TSysErrorLogAnalyzer analyzer;
    ASSERT_EQ(analyzer.ColumnCount(), 6);
    const char* names[] = {"Time", "Id", "Severity", "Locus", "Class", "Info"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(analyzer.Column(i)->Name, QString::fromLatin1(names[i]));
        EXPECT_TRUE(analyzer.Column(i)->Visible);
        EXPECT_TRUE(analyzer.Column(i)->Sorting);
        EXPECT_FALSE(analyzer.Column(i)->Grouping);
        // Locus and Class, at 3 and 4, are the two columns a record may lack; a record without any
        // of the other four is rejected.
        EXPECT_EQ(analyzer.Column(i)->Mandatory, i != 3 && i != 4);
    }
    // The escape "\x85" ends there only because "O" is no hexadecimal digit; a letter from A to F
    // after it would be read as part of the number.
    const QByteArray log =
        "7-14-2006   8:02:11 am:    SERVER-5.70-1534 [nmID=B0013]\r\n"
        "     Severity = 1  Locus = 3  Class = 0\r\n"
        "     Volume SYS mounted.\r\n"
        "\r\n"
        "4-15-2024  1:05:09 pm:    DS-8.99-12 [nmID=60012]\r\n"
        "     Severity = 4  Class = 2\r\n"
        "     Synchronization to server \x85ORANGE failed.\r\n"
        "\r\n"
        "4-15-2024  1:06:00 pm:    TIMESYNC-5.70-3\r\n"
        "     Locus = 3  Class = 2\r\n"
        "     No severity in this one.\r\n"
        "\r\n"
        "12-1-2023  12:00:00 am:    SERVER-5.70-7\r\n"
        "     Severity = 0  Locus = 17  Class = 5\r\n"
        "     Midnight.\r\n";
    const Result result = Analyze(analyzer, log);
    // An ASSERT, since the lines below index the rows and must not run with fewer than three.
    ASSERT_EQ(result.rows.size(), 3u);

    EXPECT_EQ(result.rows[0].time, QDateTime(QDate(2006, 7, 14), QTime(8, 2, 11)));
    EXPECT_EQ(result.rows[0].id, QStringLiteral("SERVER-5.70-1534"));
    EXPECT_EQ(result.rows[0].severity, 1);
    EXPECT_TRUE(result.rows[0].hasLocus);
    EXPECT_EQ(result.rows[0].locus, 3);
    EXPECT_EQ(result.rows[0].klass, 0);
    EXPECT_EQ(result.rows[0].info, QStringLiteral("Volume SYS mounted."));

    // Without Locus: accepted; the code page is the server's.
    EXPECT_EQ(result.rows[1].time, QDateTime(QDate(2024, 4, 15), QTime(13, 5, 9)));
    // The Id stops before the blank and the bracketed text that follow it in the log.
    EXPECT_EQ(result.rows[1].id, QStringLiteral("DS-8.99-12"));
    EXPECT_EQ(result.rows[1].severity, 4);
    // The second record goes straight from Severity to Class: Locus stays unmatched, and Class is
    // still found as 2.
    EXPECT_FALSE(result.rows[1].hasLocus);
    EXPECT_EQ(result.rows[1].klass, 2);
    EXPECT_EQ(result.rows[1].info, QStringLiteral("Synchronization to server \u00E0ORANGE failed."));

    // This is the log's fourth record; the rejected third one left no row. 12:00:00 am is read as
    // hour 0.
    EXPECT_EQ(result.rows[2].time, QDateTime(QDate(2023, 12, 1), QTime(0, 0, 0)));
    EXPECT_EQ(result.rows[2].locus, 17);

    // Without Severity: rejected, and the split went on.
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_TRUE(result.errors[0].startsWith(
        QStringLiteral("Error: Invalid record format for column Severity. Record 4-15-2024  1:06:00 pm:")))
        << result.errors[0].toStdString();
}

// Sixty "x" can be divided between the nested repeats in a vast number of ways, and the "!" makes
// every one of them fail. The library's match limit ends the search, which must count as an error
// for that record and not stop the analysis: "xx" and "xxxx" still give rows.
TEST(ExprAnalyzer, RunawayPatternFailsOneRecordOnly)
{
    TExprLogAnalyzer analyzer;
    analyzer.SetSeparator(QStringLiteral("\n"));
    auto* column = analyzer.AddColumn(std::make_unique<TStringLogColumn>(QStringLiteral("Word")));
    column->SetExpression(QStringLiteral("^(x+x+)+$"));
    const QByteArray log = "xx\n" + QByteArray(60, 'x') + "!\nxxxx\n";
    const Result result = Analyze(analyzer, log);
    EXPECT_EQ(result.rows.size(), 2u);
    ASSERT_EQ(result.errors.size(), 1u);
    // Looks for one word only, so the rest of the library's message may vary.
    EXPECT_TRUE(result.errors[0].contains(QStringLiteral("limit"))) << result.errors[0].toStdString();
}

TEST(ExprAnalyzer, ColumnsFailRecordsAsTheirKindsSay)
{
    struct Case {
        const char* name;
        QByteArray record;
        bool accepted;
        const char* error;
    };
    // Number "n=[0-9-]+" with the value "[0-9]+$", a text column after it.
    const std::vector<Case> cases = {
        {"all there", "n=42 text", true, ""},
        {"a sub-value without match fails even an optional column", "n=- text", false,
         "Invalid record format for column Number. Record n=-"},
        {"no integer", "n=99999999999 text", false, "'99999999999' is not a valid integer value"},
        {"optional column missing", "text only", true, ""},
        {"mandatory column missing", "n=42 !!", false, "Invalid record format for column Text. Record n=42 !!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExprLogAnalyzer analyzer;
        analyzer.SetSeparator(QStringLiteral("\n"));
        auto* number = analyzer.AddColumn(std::make_unique<TIntegerLogColumn>(QStringLiteral("Number")));
        number->SetExpression(QStringLiteral("n=[0-9-]+"));
        number->SetSubExpression(QStringLiteral("[0-9]+$"));
        // Makes a record without "n=" acceptable. It does not excuse a Number that is present but
        // unreadable, as the second and third rows show.
        number->Mandatory = false;
        auto* text = analyzer.AddColumn(std::make_unique<TStringLogColumn>(QStringLiteral("Text")));
        text->SetExpression(QStringLiteral("[a-z ]+$"));
        const Result result = Analyze(analyzer, c.record + "\n");
        EXPECT_EQ(result.rows.size(), c.accepted ? 1u : 0u);
        if (!c.accepted) {
            ASSERT_EQ(result.errors.size(), 1u);
            // The table leaves out the prefix "Error: ", which the analyser puts before each
            // message. The comparison is exact, so the quoted record text counts too.
            EXPECT_EQ(result.errors[0], QStringLiteral("Error: ") + QString::fromLatin1(c.error));
        }
    }
}

// The column values must stay right after Analyze has returned, when the last record's text is no
// longer being worked on.
TEST(ExprAnalyzer, ValuesOfTheLastRecordStayReadableAfterTheAnalysis)
{
    TExprLogAnalyzer analyzer;
    analyzer.SetSeparator(QStringLiteral("\n"));
    // 1048576 bytes, more than the whole log, so the long record and the short ones fit into one
    // buffer together.
    analyzer.SetBufferLength(1 << 20);
    auto* word = analyzer.AddColumn(std::make_unique<TStringLogColumn>(QStringLiteral("Word")));
    word->SetExpression(QStringLiteral("W=[a-z]+"));
    // Takes the capital and the sign off the value: from "W=last" it leaves "last", since "W" and
    // "=" are outside the class.
    word->SetSubExpression(QStringLiteral("[a-z]+"));
    auto* rest = analyzer.AddColumn(std::make_unique<TStringLogColumn>(QStringLiteral("Rest")));
    // Columns are searched one after the other, each from where the one before it ended. Rest
    // therefore gets " tail" from "W=abc tail" and finds nothing after "W=last", although its
    // expression would match that whole record.
    rest->SetExpression(QStringLiteral("[^\n]+"));
    rest->Mandatory = false;
    // A long record, then short ones: the columns' values follow the
    // record they came from, the last one's after the analysis too.
    const QByteArray log = "W=long " + QByteArray(200000, 'x') + "\nW=abc tail\nW=last\n";
    const Result result = Analyze(analyzer, log);
    ASSERT_EQ(result.rows.size(), 3u);
    EXPECT_EQ(word->GetValue(), QStringLiteral("last"));
    // An unmatched optional column must read as empty and not keep the text from the record
    // before.
    EXPECT_FALSE(rest->Matched());
    EXPECT_EQ(rest->GetValue(), QString());

    // A rejected record leaves no value of an earlier one behind.
    QByteArray rejected = "W=abc tail\n!\n";
    QBuffer buffer(&rejected);
    buffer.open(QIODevice::ReadOnly);
    analyzer.Analyze(buffer);
    EXPECT_FALSE(word->Matched());
    EXPECT_EQ(word->GetValue(), QString());
    EXPECT_FALSE(rest->Matched());
}

// Only two CR LF pairs in direct succession end a record. Text that looks like a new header but
// follows a single line break, or other kinds of empty line, stays in the record before it and
// gives no row.
TEST(SysErrorAnalyzer, RecordsAreCutAtEmptyLinesOnly)
{
    const QByteArray a = "4-15-2024  1:05:09 pm:    SERVER-5.70-1 [nmID=B0013]\r\n"
                         "     Severity = 1  Locus = 3  Class = 0\r\n"
                         "     Volume SYS mounted.";
    const QByteArray b = "4-16-2024  11:59:59 am:    DS-8.99-2\r\n"
                         "     Severity = 4  Class = 2\r\n"
                         "     Synchronization failed.";
    struct Expected {
        QString id;
        int severity;
        QString info;
    };
    struct Case {
        const char* name;
        QByteArray log;
        std::vector<Expected> rows;
        // The number of rejected records, checked apart from the rows so that a record cannot
        // vanish unnoticed.
        int errors;
    };
    // The Info text ends at the first line break character. The same row is therefore expected
    // even where b, or a stray CR, hangs on to the first record.
    const Expected rowA{QStringLiteral("SERVER-5.70-1"), 1, QStringLiteral("Volume SYS mounted.")};
    const Expected rowB{QStringLiteral("DS-8.99-2"), 4, QStringLiteral("Synchronization failed.")};
    // A line of one blank puts a space between the two CR LF pairs, so they no longer form the
    // separator. "LAST-1" has no Severity and is rejected. In the cut record "Loc" is too short to
    // be a Locus, so Locus and Class are passed over and Info takes "Loc" as its text. An
    // unfinished separator at the end, "\r\n\r", must not change the last record.
    const std::vector<Case> cases = {
        {"two records, each ended by an empty line", a + "\r\n\r\n" + b + "\r\n\r\n", {rowA, rowB}, 0},
        {"a header line inside a message is no record", a + "\r\n" + b + "\r\n\r\n", {rowA}, 0},
        {"a line of one blank is not empty", a + "\r\n \r\n" + b, {rowA}, 0},
        {"lines ended by LF alone are not cut", a + "\n\n" + b + "\n\n", {rowA}, 0},
        {"CR alone is no line break", a + "\r\r" + b, {rowA}, 0},
        {"empty lines before the first header and a run of them between", "\r\n\r\n\r\n" + a + "\r\n\r\n\r\n\r\n\r\n" + b,
         {rowA, rowB}, 0},
        {"no line break after the last record", a + "\r\n\r\n" + b, {rowA, rowB}, 0},
        {"a header alone at the end is rejected", a + "\r\n\r\n4-17-2024  2:00:00 pm:    LAST-1", {rowA}, 1},
        {"a record cut short keeps what it has",
         a + "\r\n\r\n4-17-2024  2:00:00 pm:    CUT-3\r\n     Severity = 7  Loc",
         {rowA, {QStringLiteral("CUT-3"), 7, QStringLiteral("Loc")}}, 0},
        {"a separator split over the last bytes", a + "\r\n\r", {{rowA.id, 1, rowA.info}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSysErrorLogAnalyzer analyzer;
        std::vector<Expected> rows;
        // Called for accepted records only; a rejected one goes to the error handler below.
        analyzer.OnRecord = [&](TCommonLogAnalyzer&) {
            rows.push_back({analyzer.Column(1)->GetValue(), static_cast<TIntegerLogColumn*>(analyzer.Column(2))->IntValue,
                            analyzer.Column(5)->GetValue()});
        };
        std::vector<QString> errors;
        analyzer.OnError = [&](TCommonLogAnalyzer&, const QString& message) { errors.push_back(message); };
        QByteArray bytes = c.log;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        analyzer.Analyze(buffer);
        // Stops here if the counts differ, because the loop indexes both lists by the same number.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].id, c.rows[i].id) << i;
            EXPECT_EQ(rows[i].severity, c.rows[i].severity) << i;
            EXPECT_EQ(rows[i].info, c.rows[i].info) << i;
        }
        EXPECT_EQ(int(errors.size()), c.errors);
        if (!errors.empty()) {
            // One row of the table expects an error, so its text can stand here. A further row
            // with an error would need its own message in Case.
            EXPECT_EQ(errors[0], QStringLiteral("Error: Invalid record format for column Severity. Record "
                                                "4-17-2024  2:00:00 pm:    LAST-1"));
        }
    }
}
