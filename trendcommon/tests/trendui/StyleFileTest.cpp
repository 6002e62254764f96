// Style files as text: entries, line ends, size bounds and damaged lines.
#include "trendcommon/StyleFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(StyleFile, EntriesInLineOrder)
{
    // The text mixes CR LF, a lone LF and a lone CR, and each ends a line: =orphan and View3D=True
    // are two. Lines without an equals sign or without a name are passed over, a repeated name
    // keeps both entries, and byte E9 is read as Latin-1.
    const QByteArray text = "Color=clRed\r\nno equals sign\r\n=orphan\rView3D=True\nColor=clBlue\r\n\r\n"
                            "Legend.Font=Tahoma,6,clBlack,[]\r\nTitle.Text=caf\xe9";
    const std::vector<TStyleEntry> entries = ParseStyleText(text, QStringLiteral("a.sty"));
    const std::vector<TStyleEntry> expected{
        {QStringLiteral("Color"), QStringLiteral("clRed")},
        {QStringLiteral("View3D"), QStringLiteral("True")},
        {QStringLiteral("Color"), QStringLiteral("clBlue")},
        {QStringLiteral("Legend.Font"), QStringLiteral("Tahoma,6,clBlack,[]")},
        {QStringLiteral("Title.Text"), QStringLiteral("caf\u00e9")},
    };
    EXPECT_EQ(entries, expected);
}

TEST(StyleFile, DamagedFilesAreRefusedWithTheirLine)
{
    // The length 23 carries the second text past its NUL to the end of "data"; without it the
    // array would end before the NUL. The last two cases exceed a limit by a single character.
    const struct {
        QByteArray text;
        const char* message;
    } cases[] = {
        {QByteArray("Color=clRed\r\nView3D=True\r\nFrame.Color=\x01\x02\r\n"), "line 3"},
        {QByteArray("Color=clRed\nbinary\0data\n", 23), "line 2"},
        {QByteArray("A=1\r\n") + QByteArray(kMaxStyleLineLength + 1, 'x'), "line 2"},
        {QByteArray(int(kMaxStyleFileSize) + 1, 'a'), "larger than"},
    };
    for (const auto& c : cases) {
        try {
            ParseStyleText(c.text, QStringLiteral("bad.sty"));
            // Reached only when nothing was thrown; it records the failure and lets the other
            // cases run.
            ADD_FAILURE() << c.message;
        } catch (const EStyleFileError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("bad.sty"))) << e.message().toStdString();
        }
    }
}

TEST(StyleFile, WriteAndReadBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("look.sty"));
    WriteStyleFile(path, {QStringLiteral("Color=clRed"), QStringLiteral("Title.Text=caf\u00e9")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each line is ended by CR LF, the last one too, and the accented letter is a single byte.
    EXPECT_EQ(file.readAll(), QByteArray("Color=clRed\r\nTitle.Text=caf\xe9\r\n"));
    EXPECT_EQ(ReadStyleFile(path).size(), 2u);

    EXPECT_THROW(ReadStyleFile(QDir(folder.path()).filePath(QStringLiteral("missing.sty"))), EStyleFileError);
    // Missing folders are not created; writing fails even with no lines to write.
    EXPECT_THROW(WriteStyleFile(QDir(folder.path()).filePath(QStringLiteral("no/such/folder.sty")), {}),
                 EStyleFileError);
}

} // namespace
