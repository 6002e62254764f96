// The record split of the analysers over real streams: boundaries,
// carried text between passes, NUL bytes, empty separators, records longer
// than the buffer, cancelling.
#include "console/pages/logs/analyzer/LogAnalyzerError.h"
#include "console/pages/logs/analyzer/LogAnalyzers.h"

#include <QBuffer>
#include <QByteArray>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps every record's text.
class RecordCollector : public TRecordLogAnalyzer {
public:
    std::vector<std::string> records;
    std::vector<QString> errors;
    // Runs after the base class has handled the record, while Analyze is still at work, so a test
    // can act in the middle of a split.
    std::function<void(RecordCollector&)> afterRecord;

    RecordCollector()
    {
        // The handler holds this object's address, so a collector has to stay where it was built.
        OnError = [this](TCommonLogAnalyzer&, const QString& message) { errors.push_back(message); };
    }

protected:
    void ProcessRecord(std::string_view record) override
    {
        // Copies the bytes, so the kept text does not depend on how long the view stays valid.
        records.emplace_back(record);
        TRecordLogAnalyzer::ProcessRecord(record);
        if (afterRecord)
            afterRecord(*this);
    }
};

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this function, not the
// test that called it.
void RunSplit(TCommonLogAnalyzer& analyzer, const QByteArray& bytes)
{
    // QBuffer works on a QByteArray it can change and does not own, so it gets a local copy that
    // outlives the analysis.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    analyzer.Analyze(buffer);
}

struct SplitCase {
    const char* name;
    std::string separator;
    std::string text;
    int bufferLength;
    std::vector<std::string> records;
};

std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

} // namespace

// After each log the analyser must be idle, at 100 percent and without errors, also when the log
// is empty and gives no record.
TEST(RecordSplit, SplitsAsTheTableSays)
{
    const std::string crlf2 = "\r\n\r\n";
    // The lengths are set against a pass of 1024 bytes. 1022 letters leave room for half of the
    // four-byte separator, 1021 for three bytes of it, and 1023 for the first of three line breaks
    // that "\n+" has to take together. "(?=#)" matches without taking a byte, so "#" stays with
    // the record after it and the split must still move on. The NUL row gives explicit lengths, or
    // its strings would end at the first NUL.
    const std::vector<SplitCase> cases = {
        {"no separator: one record", crlf2, "one record\r\nof two lines", 4096, {"one record\r\nof two lines"}},
        {"two separators: no empty record", crlf2, "a" + crlf2 + crlf2 + "b" + crlf2, 4096, {"a", "b"}},
        {"last record without separator", crlf2, "a" + crlf2 + "b", 4096, {"a", "b"}},
        {"NUL runs", crlf2, std::string("a\0\0\0b\0", 6) + crlf2 + std::string("\0c", 2), 4096, {"a", "b", "c"}},
        {"a record across two passes", crlf2,
         Repeat('A', 1022) + crlf2 + Repeat('B', 1500) + crlf2 + "C", 1024,
         {Repeat('A', 1022), Repeat('B', 1500), "C"}},
        {"a separator across two passes", crlf2, Repeat('A', 1021) + crlf2 + "B", 1024, {Repeat('A', 1021), "B"}},
        {"a zero-length separator", "(?=#)", "a#b#c", 4096, {"a", "#b", "#c"}},
        {"a greedy separator at a pass's end", "\n+", Repeat('A', 1023) + "\n\n\nB", 1024, {Repeat('A', 1023), "B"}},
        {"an empty log", crlf2, "", 4096, {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordCollector analyzer;
        analyzer.SetSeparator(QString::fromLatin1(c.separator.data(), qsizetype(c.separator.size())));
        analyzer.SetBufferLength(c.bufferLength);
        RunSplit(analyzer, QByteArray(c.text.data(), qsizetype(c.text.size())));
        EXPECT_EQ(analyzer.records, c.records);
        EXPECT_TRUE(analyzer.errors.empty());
        EXPECT_EQ(analyzer.Progress(), 100);
        EXPECT_EQ(analyzer.GetState(), TCommonLogAnalyzer::Idle);
    }
}

// A length that is too small is dropped, not raised to the minimum: after 1000 the value is still
// the default 4096.
TEST(RecordSplit, BufferLengthBelow1024IsIgnored)
{
    TRecordLogAnalyzer analyzer;
    EXPECT_EQ(analyzer.BufferLength(), 4096);
    analyzer.SetBufferLength(1000);
    EXPECT_EQ(analyzer.BufferLength(), 4096);
    analyzer.SetBufferLength(65536);
    EXPECT_EQ(analyzer.BufferLength(), 65536);
}

TEST(RecordSplit, OversizedRecordGoesOutCutWithAnErrorAndTheSplitGoesOn)
{
    RecordCollector analyzer;
    analyzer.SetSeparator(QStringLiteral("\r\n\r\n"));
    const size_t max = TRecordLogAnalyzer::MaxBufferLength;
    // The first record is 100 bytes longer than the largest buffer. It goes out as max bytes and
    // then the 100 left over, so one long record gives two entries and one error, and "last" still
    // arrives.
    const std::string text = Repeat('X', max + 100) + "\r\n\r\nlast";
    RunSplit(analyzer, QByteArray(text.data(), qsizetype(text.size())));
    ASSERT_EQ(analyzer.records.size(), 3u);
    EXPECT_EQ(analyzer.records[0].size(), max);
    EXPECT_EQ(analyzer.records[1], Repeat('X', 100));
    EXPECT_EQ(analyzer.records[2], "last");
    ASSERT_EQ(analyzer.errors.size(), 1u);
    EXPECT_TRUE(analyzer.errors[0].startsWith(QStringLiteral("Error: Record longer than 16777216 bytes")))
        << analyzer.errors[0].toStdString();
}

TEST(RecordSplit, CancelStopsAfterTheRecordInHand)
{
    RecordCollector analyzer;
    analyzer.SetSeparator(QStringLiteral("\n"));
    std::vector<int> states;
    analyzer.OnStateChange = [&](TCommonLogAnalyzer& a) { states.push_back(a.GetState()); };
    // Cancels from within the handling of the second record. The whole log is 12 bytes and fits in
    // one buffer, so the split must stop even with "r3" and "r4" already at hand.
    analyzer.afterRecord = [](RecordCollector& a) {
        if (a.records.size() == 2)
            a.Cancel();
    };
    RunSplit(analyzer, "r1\nr2\nr3\nr4\n");
    EXPECT_EQ(analyzer.records, (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(analyzer.GetState(), TCommonLogAnalyzer::Cancelled);
    EXPECT_EQ(analyzer.Progress(), 100);
    // A cancelled analysis ends in Cancelled and does not pass on to Idle, though its progress
    // still reads 100.
    EXPECT_EQ(states, (std::vector<int>{TCommonLogAnalyzer::Running, TCommonLogAnalyzer::Cancelled}));

    // The next analysis clears the flag.
    analyzer.records.clear();
    // The hook has to go: the list was cleared, so "b" would again be the second record and cancel
    // this run too.
    analyzer.afterRecord = nullptr;
    RunSplit(analyzer, "a\nb\n");
    EXPECT_EQ(analyzer.records.size(), 2u);
    EXPECT_EQ(analyzer.GetState(), TCommonLogAnalyzer::Idle);
}

// An empty separator and one that does not compile both make Analyze throw, before any record goes
// out. Afterwards the analyser is idle again and not stuck in Running.
TEST(RecordSplit, BadSeparatorFailsTheAnalysisWithTheLibraryText)
{
    for (const QString& separator : {QString(), QStringLiteral("(unclosed")}) {
        SCOPED_TRACE(separator.toStdString());
        RecordCollector analyzer;
        analyzer.SetSeparator(separator);
        try {
            RunSplit(analyzer, "some text\r\n\r\nmore");
            ADD_FAILURE() << "no exception";
        } catch (const ELogAnalyzer& e) {
            EXPECT_FALSE(e.message().isEmpty());
            // The empty separator needs only some message; the library's own words are expected
            // just for the unclosed group.
            if (!separator.isEmpty()) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("missing closing parenthesis"))) << e.what();
            }
        }
        EXPECT_EQ(analyzer.Progress(), 100);
        EXPECT_EQ(analyzer.GetState(), TCommonLogAnalyzer::Idle);
        EXPECT_TRUE(analyzer.records.empty());
    }
}
