// The record split over real files much larger than one read of the
// stream: every record arrives whole and in order, whatever the buffer
// length, against a plain cut of the same bytes.
#include "console/pages/logs/analyzer/LogAnalyzers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

class WholeRecords : public TRecordLogAnalyzer {
public:
    std::vector<std::string> records;

protected:
    void ProcessRecord(std::string_view record) override
    {
        records.emplace_back(record);
        TRecordLogAnalyzer::ProcessRecord(record);
    }
};

// The cut by a literal separator: a record ends at the separator's next
// occurrence, or at a NUL before it; empty records are left out.
std::vector<std::string> PlainCut(const std::string& text, const std::string& separator)
{
    std::vector<std::string> records;
    size_t position = 0;
    while (position < text.size()) {
        const size_t nul = text.find('\0', position);
        const size_t found = text.find(separator, position);
        size_t end = text.size(), next = text.size();
        if (found != std::string::npos && (nul == std::string::npos || found < nul)) {
            end = found;
            next = found + separator.size();
        } else if (nul != std::string::npos) {
            end = nul;
            next = nul + 1;
        }
        if (end > position)
            records.push_back(text.substr(position, end - position));
        position = next;
    }
    return records;
}

// Records of every length up to a few kilobytes, with line breaks, the
// separator's first bytes, NUL bytes and runs of separators among them.
std::string MixedLog(size_t bytes)
{
    std::mt19937 random(20240415);
    const char* const pieces[] = {"\r\n", "\r\n\r", "\n\r\n", "\r", "\n", " ", "ab", "Severity"};
    std::string text;
    while (text.size() < bytes) {
        const int kind = int(random() % 10);
        if (kind == 0)
            text.push_back('\0');
        else if (kind <= 2)
            text += "\r\n\r\n";
        else if (kind == 3)
            text.append(size_t(random() % 5000), 'x');
        else
            for (int i = int(random() % 60); i > 0; --i)
                text += pieces[random() % 8];
    }
    return text;
}

} // namespace

TEST(RecordSplitFile, RecordsAcrossManyReadsArriveWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string text = MixedLog(3 * 1024 * 1024 + 77);
    const QString path = dir.filePath(QStringLiteral("SYS$LOG.ERR"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text.data(), qint64(text.size())), qint64(text.size()));
    }
    const std::vector<std::string> expected = PlainCut(text, "\r\n\r\n");
    ASSERT_GT(expected.size(), 1000u);
    for (const int bufferLength : {1024, 4096, 300 * 1024, 1 << 20}) {
        SCOPED_TRACE(bufferLength);
        WholeRecords analyzer;
        analyzer.SetSeparator(QStringLiteral("\r\n\r\n"));
        analyzer.SetBufferLength(bufferLength);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        analyzer.Analyze(file);
        EXPECT_EQ(analyzer.records, expected);
        EXPECT_EQ(analyzer.Progress(), 100);
        EXPECT_TRUE(file.atEnd());
    }
}

TEST(RecordSplitFile, ReadingBeginsWhereTheStreamStands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string text = "skipped\r\n\r\nfirst\r\n\r\nsecond";
    QFile file(dir.filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(text.data(), qint64(text.size()));
    ASSERT_TRUE(file.seek(11));
    WholeRecords analyzer;
    analyzer.SetSeparator(QStringLiteral("\r\n\r\n"));
    analyzer.Analyze(file);
    EXPECT_EQ(analyzer.records, (std::vector<std::string>{"first", "second"}));
}
