/*
 * Checks the byte format of the stream helpers by writing to an in-memory QBuffer and comparing
 * with bytes built by hand, then reading them back in the same order. Version text is checked
 * under a locale with a decimal comma. Damaged input must end in EPgvReportException and leave the
 * target text at its defaults. The last test covers default values and change callbacks.
 */
#include "ModelTestSupport.h"

#include "reporter/model/PgvChartPageView.h"
#include "reporter/model/PgvStream.h"

#include <QBuffer>
#include <QLocale>

#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace pgvstream;

// The buffer works on the caller's array without copying it, so bytes must outlive it. The caller
// owns the result.
QBuffer* Reader(QByteArray& bytes)
{
    auto* buffer = new QBuffer(&bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

TEST(PgvStream, StringsListsAndNumbers)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    WriteStreamStrings(out, {QStringLiteral("a"), QString(), QStringLiteral("b\u00e9\u20ac")});
    pgvstream::WriteStreamString(out, QString());
    WriteDateTime(out, QDateTime(QDate(2024, 2, 5), QTime(6, 0)));
    out.close();
    // Text takes one byte per character here: é is E9 and € is 80. The date is a day count from 30
    // December 1899, with 6:00 as a quarter day, hence 45327.25.
    EXPECT_EQ(bytes.toHex(), Bytes().list({"a", "", "b\xe9\x80"}).str("").real(45327.25).data().toHex());

    std::unique_ptr<QBuffer> in(Reader(bytes));
    QStringList list{QStringLiteral("stale")};
    ReadStreamStrings(*in, list);
    // The stale entry is replaced and the empty one does not come back.
    EXPECT_EQ(list, (QStringList{"a", QStringLiteral("b\u00e9\u20ac")}));
    EXPECT_EQ(pgvstream::ReadStreamString(*in), QString());
    EXPECT_EQ(ReadDateTime(*in), QDateTime(QDate(2024, 2, 5), QTime(6, 0)));
    EXPECT_THROW(ReadByte(*in), EPgvReportException);
}

TEST(PgvStream, VersionTextIgnoresTheLocale)
{
    // The default locale is process-wide, so it is set back at the end for later tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatVersionText(1.06), QStringLiteral(" 1.06"));
    EXPECT_EQ(ParseVersionText(QStringLiteral("  1.05")), 1.05);
    EXPECT_EQ(ParseVersionText(QString()), 0);
    EXPECT_THROW(ParseVersionText(QStringLiteral(" 1,06")), EPgvReportException);
    EXPECT_EQ(VersionHundredths(1.06), 106);
    EXPECT_EQ(VersionHundredths(1e300), 100000);
    QLocale::setDefault(QLocale::c());
}

TEST(PgvStream, TooLongTextsAndLyingLengthsAreRefused)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    pgvstream::WriteStreamString(out, QString(65535, u'x'));
    EXPECT_EQ(bytes.size(), 65537);
    try {
        pgvstream::WriteStreamString(out, QString(65536, u'x'));
        FAIL();
    } catch (const EPgvReportException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Text is too long to be saved (65536 bytes, at most 65535)"));
    }
    // The refused text left nothing behind, not even its two length bytes.
    EXPECT_EQ(bytes.size(), 65537);

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The first case announces 16 bytes (10 00, low byte first) but holds 3. Its literal is split
    // so that "abc" is not read as more hex digits.
    const Case cases[] = {
        {"string longer than the rest", Bytes().raw(QByteArray("\x10\x00" "abc", 5)).data()},
        {"negative list count", Bytes().i32(-1).data()},
        {"list count beyond the rest", Bytes().i32(3).str("a").data()},
        {"title with a negative length", Bytes().i32(-2).data()},
        {"title font cut", Bytes().lstr("t").u8(0).lstr("Tahoma").i32(8).data()},
    };
    for (const Case& c : cases) {
        QByteArray b = c.bytes;
        std::unique_ptr<QBuffer> in(Reader(b));
        QStringList list;
        TPgvReportText text;
        try {
            // The first word of the description picks the reader, so a new case must be named
            // accordingly.
            if (QByteArray(c.what).startsWith("string"))
                pgvstream::ReadStreamString(*in);
            else if (QByteArray(c.what).startsWith("title"))
                text.ReadFromStream(*in);
            else
                ReadStreamStrings(*in, list);
            ADD_FAILURE() << c.what;
        } catch (const EPgvReportException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The file is truncated or damaged")) << c.what;
        }
        // In the font case "t" precedes the cut, yet must not reach the text.
        EXPECT_EQ(text, TPgvReportText()) << c.what;
    }
}

TEST(PgvStream, NewTextsAndPageViews)
{
    const TPgvReportText text;
    EXPECT_EQ(text.Font.name, QStringLiteral("Tahoma"));
    EXPECT_EQ(text.Font.size, 8);
    EXPECT_EQ(text.Font.color, qint32(0xFF000008));
    EXPECT_EQ(text.Font.style, QStringLiteral("[]"));

    TPgvChartPageView view;
    int changes = 0;
    view.OnChange = [&] { ++changes; };
    view.Layout = 3;
    view.ChartHeight = 10;
    view.PageText.Text = QStringLiteral("t");
    view.PageText.Alignment = taRight;
    view.Reset();
    EXPECT_EQ(view.Layout, 0);
    EXPECT_EQ(view.ChartHeight, 0);
    EXPECT_TRUE(view.PageText.Text.isEmpty());
    // Reset empties the text but keeps its alignment.
    EXPECT_EQ(view.PageText.Alignment, taRight);
    TPgvChartPageView other;
    other.Reserved = 5;
    view.Assign(&other);
    EXPECT_EQ(view.Reserved, 5);
    // Plain field writes notify nobody; the two calls come from Reset and Assign.
    EXPECT_EQ(changes, 2);
}

} // namespace
