// The abend log reader over reports in the server's layout: the header,
// the abend line, registers, instruction, thread, stack and modules, and
// a log whose broken report is skipped while the others are read.
#include "console/pages/logs/analyzer/AbendLog.h"

#include <QBuffer>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Puts CRLF between the lines but not after the last one, so a single report ends on its last
// character. A test that builds a log of several reports has to add the closing "\r\n" itself.
QString Crlf(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

// A full report as a NetWare 5.70 server writes it.
QStringList FullReport()
{
    // The exact blanks matter to the tests. The line that ends the stack holds three blanks and is
    // not empty, "Stack: " has a blank after its colon, and the last line must stay last because a
    // check relies on the text ending in "h".
    return {
        QStringLiteral("Server FS1 halted Tuesday, March 2, 2004   1:50:23.656 pm"),
        QStringLiteral("Abend 3 on P01: Server-5.70-1: Page Fault Processor Exception (Error code 00000000)"),
        QStringLiteral(""),
        QStringLiteral("Registers:"),
        QStringLiteral("    CS = 0008 DS = 0010 ES = 0010 FS = 0010 GS = 0010 SS = 0010"),
        QStringLiteral("    EAX = 00000000 EBX = 8F8F8F8F ECX = 00000001 EDX = 00000000"),
        QStringLiteral("    ESI = 00000000 EDI = 00000000 EBP = 9B3A1000 ESP = 9B3A0F80"),
        QStringLiteral("    EIP = 9B3A1250 FLAGS = 00010246"),
        QStringLiteral("    9B3A1250 8B01            MOV     EAX, [ECX]=?"),
        QStringLiteral("    EIP in MYAPP.NLM at code start +00000250h"),
        QStringLiteral(""),
        QStringLiteral("The violation occurred while processing the following instruction:"),
        QStringLiteral("9B3A1250 8B01            MOV     EAX, [ECX]=?"),
        QStringLiteral("9B3A1252 C3              RET"),
        QStringLiteral(""),
        QStringLiteral("Running process: MYAPP 12 Process"),
        QStringLiteral("Thread Owned by NLM: MYAPP.NLM"),
        QStringLiteral("Stack pointer: 9B3A0F80"),
        QStringLiteral("OS Stack limit: 9B392FE0"),
        QStringLiteral("Wait state: Not waiting"),
        QStringLiteral("Stack: "),
        QStringLiteral("        9B3A1300  (MYAPP.NLM|MainLoop+20)"),
        QStringLiteral("        00212345  (SERVER.NLM|WorkerThread+5)"),
        QStringLiteral("   "),
        QStringLiteral("Additional Information:"),
        QStringLiteral("    The CPU encountered a problem executing code in MYAPP.NLM."),
        QStringLiteral(""),
        QStringLiteral("Loaded Modules:"),
        QStringLiteral("SERVER.NLM       NetWare Server Operating System"),
        QStringLiteral("  Version 5.70.08      November 8, 2009"),
        QStringLiteral("  Code Address: 00200000h  Length: 00AB1234h"),
        QStringLiteral("  Data Address: 00D00000h  Length: 00412345h"),
        QStringLiteral("  Global Code Address: 01000000h  Length: 00001000h"),
        QStringLiteral("  Global Data Address: 01100000h  Length: 00002000h"),
        QStringLiteral(""),
        QStringLiteral("MYAPP.NLM       My Application"),
        QStringLiteral("  Version 1.02a      June 1, 2003"),
        QStringLiteral("  Code Address: 9B3A1000h  Length: 000005F0h"),
        QStringLiteral("  Data Address: 9B3B0000h  Length: 00000400h"),
    };
}

// What one pass over a log leaves behind. The shared pointers keep the abends alive after the
// analyzer, a local of Analyze, is gone.
struct AbendRun {
    std::vector<std::shared_ptr<const TAbendData>> abends;
    QStringList messages;
};

AbendRun Analyze(const QByteArray& log)
{
    TAbendLogAnalyzer analyzer;
    AbendRun run;
    // Has to be set before Analyze runs, or messages sent during the pass would be missed. Despite
    // its name it also receives a line for each report that was read, such as "Abend: Last one".
    analyzer.OnError = [&](TCommonLogAnalyzer&, const QString& message) { run.messages << message; };
    // QBuffer needs a pointer to an array it may write to, so the const log is copied. The copy is
    // declared before the buffer and so outlives it.
    QByteArray bytes = log;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    analyzer.Analyze(buffer);
    for (int i = 0; i < analyzer.AbendCount(); ++i)
        run.abends.push_back(analyzer.Abend(i));
    return run;
}

// 57 asterisks. The log test also uses a line of 60, so the reader must not depend on one exact
// length.
const QByteArray kSeparator = QByteArray(57, '*') + "\r\n";

} // namespace

TEST(AbendLog, ReadsEverySectionOfAReport)
{
    const TAbendData abend(Crlf(FullReport()));
    EXPECT_EQ(abend.ServerName, "FS1");
    // The "pm" adds twelve hours, so 1:50:23.656 becomes 13:50:23.656, and the milliseconds are
    // kept.
    EXPECT_EQ(abend.DateTime, QDateTime(QDate(2004, 3, 2), QTime(13, 50, 23, 656)));
    EXPECT_EQ(abend.AbendNumber, 3);
    EXPECT_EQ(abend.Cpu, 1);
    // What is left of the abend line once "P01:" and "Server-5.70-1:" are taken off the front.
    EXPECT_EQ(abend.Description, "Page Fault Processor Exception (Error code 00000000)");
    // The text is kept raw: it starts with the line break after "Registers:" and keeps the
    // four-blank indent, but stops before the line break that leads to the blank line.
    EXPECT_TRUE(abend.Registers.startsWith("\r\n    CS = 0008"));
    EXPECT_TRUE(abend.Registers.endsWith("+00000250h"));
    EXPECT_EQ(abend.RunningNlm, "MYAPP.NLM");
    // Both instruction lines are kept, joined by CRLF, with no line break at either end.
    EXPECT_EQ(abend.Instruction, "9B3A1250 8B01            MOV     EAX, [ECX]=?\r\n9B3A1252 C3              RET");
    // The closing word "Process" of "MYAPP 12 Process" is not part of the name.
    EXPECT_EQ(abend.ThreadName, "MYAPP 12");
    EXPECT_EQ(abend.ThreadOwner, "MYAPP.NLM");
    EXPECT_EQ(abend.StackPointer, "9B3A0F80");
    EXPECT_EQ(abend.StackLimit, "9B392FE0");
    EXPECT_EQ(abend.WaitState, "Not waiting");
    // The stack ends at the blank line; what follows it is still read.
    ASSERT_EQ(abend.Stack.size(), 2);
    // Each stack line becomes a pair: the address without its indent, then the rest with its
    // parentheses.
    EXPECT_EQ(abend.Stack[0], qMakePair(QStringLiteral("9B3A1300"), QStringLiteral("(MYAPP.NLM|MainLoop+20)")));
    EXPECT_EQ(abend.Stack[1].first, "00212345");
    EXPECT_EQ(abend.AdditionalInfo, "The CPU encountered a problem executing code in MYAPP.NLM.");
    // The last module has no Global lines, and its last "h" is the
    // report's last character.
    ASSERT_EQ(abend.ModuleCount(), 2);
    const TNlmAbendData& server = abend.Module(0);
    EXPECT_EQ(server.Name, "SERVER.NLM");
    EXPECT_EQ(server.Description, "NetWare Server Operating System");
    EXPECT_EQ(server.Version, "5.70.08");
    // Module dates carry no time of day, so they compare as midnight.
    EXPECT_EQ(server.Date, QDateTime(QDate(2009, 11, 8), QTime(0, 0)));
    // Addresses and lengths are held as numbers: "00200000h" is read as hexadecimal, without its
    // "h".
    EXPECT_EQ(server.CodeAddress, 0x00200000u);
    EXPECT_EQ(server.CodeLength, 0x00AB1234u);
    EXPECT_EQ(server.GlobalCodeAddress, 0x01000000u);
    EXPECT_EQ(server.GlobalDataLength, 0x00002000u);
    const TNlmAbendData& app = abend.Module(1);
    EXPECT_EQ(app.Name, "MYAPP.NLM");
    EXPECT_EQ(app.CodeAddress, 0x9B3A1000u);
    EXPECT_EQ(app.CodeLength, 0x5F0u);
    EXPECT_EQ(app.DataLength, 0x400u);
    // Missing Global lines leave zero. Values of the module before, such as 0x01000000, must not
    // carry over.
    EXPECT_EQ(app.GlobalCodeAddress, 0u);
}

TEST(AbendLog, HeaderAndAbendLineVariants)
{
    struct Case {
        QStringList lines;
        QString server;
        QDateTime time;
        // Stays 0 when the word after "Abend" is not a number, as in "Abend x".
        int number;
        int cpu;
        QString description;
    };
    const Case cases[] = {
        // Noon stays noon; midnight in am is hour 0.
        {{"Server FS1 halted Tuesday, March 2, 2004 12:05:00.000 pm", "Abend 1 on P00: Server-5.70: Halt"},
         "FS1", QDateTime(QDate(2004, 3, 2), QTime(12, 5)), 1, 0, "Halt"},
        {{"Server FS1 halted Tuesday, 2 March 2004 12:30:00 am", "Abend 2 on P03: Server-5.70: Halt"},
         "FS1", QDateTime(QDate(2004, 3, 2), QTime(0, 30)), 2, 3, "Halt"},
        // A banner before the header line; no processor word leaves Cpu 0.
        {{"Novell Open Enterprise Server, NetWare 6.5", "PVER: 6.50.08", "", "Server APPS halted Thursday, May 4, 2006",
          "Abend 7"},
         "APPS", QDateTime(QDate(2006, 5, 4), QTime(0, 0)), 7, 0, ""},
        // An unreadable time is left out; a header without a date gives none.
        {{"Server OLD4 halted Friday, May 5, 2006 late", "Abend x on P2: A: B"}, "OLD4",
         QDateTime(QDate(2006, 5, 5), QTime(0, 0)), 0, 2, "B"},
        {{"Server OLD4 halted", "Abend 1 on P0: A: B"}, "OLD4", QDateTime(), 1, 0, "B"},
    };
    for (const Case& c : cases) {
        // Adds the case's lines to a failure message, which would otherwise not tell which case
        // failed.
        SCOPED_TRACE(c.lines.join('|').toStdString());
        const TAbendData abend(Crlf(c.lines));
        EXPECT_EQ(abend.ServerName, c.server);
        // For the header without a date both sides are invalid values, which Qt compares as equal.
        EXPECT_EQ(abend.DateTime, c.time);
        EXPECT_EQ(abend.AbendNumber, c.number);
        EXPECT_EQ(abend.Cpu, c.cpu);
        EXPECT_EQ(abend.Description, c.description);
    }
}

TEST(AbendLog, UnreadableReportsFailWithTheirReason)
{
    struct Case {
        QStringList lines;
        // Only a part of the exception's text, so the rest of the wording may change.
        const char* message;
    };
    // The three refusals are a header with nothing after "Server", a processor word without a
    // number, and a date that is well formed but not in the calendar. An unreadable time, by
    // contrast, is tolerated in the test above.
    const Case cases[] = {
        {{"Server", "Abend 1 on P00: A: B"}, "Unknown server name for abend"},
        {{"Server FS1 halted Tuesday, March 2, 2004", "Abend 1 on CPU: A: B"}, "Invalid CPU number for abend"},
        {{"Server FS1 halted Monday, February 30, 2004", "Abend 1 on P00: A: B"}, "not a valid date"},
    };
    for (const Case& c : cases) {
        try {
            TAbendData abend(Crlf(c.lines));
            // Reached only when the constructor did not throw. It records a failure without
            // leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.lines.join('|').toStdString();
        } catch (const std::exception& e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QLatin1String(c.message)), -1) << e.what();
        }
    }
}

TEST(AbendLog, ALogOfThreeReportsWithOneBroken)
{
    QByteArray log;
    log += kSeparator;
    // The added line break puts the next row of asterisks on a line of its own.
    log += Crlf(FullReport()).toLatin1() + "\r\n";
    log += QByteArray(60, '*') + "\r\n";
    // The broken report stands in the middle, so the test shows that reading resumes at the next
    // separator and not just that it stops quietly.
    log += "Server FS2 halted Monday, February 30, 2004 1:00:00 pm\r\nAbend 1 on P00: Server: Broken\r\n";
    log += kSeparator;
    log += "Server APPS halted Friday, May 5, 2006 9:15:00 am\r\nAbend 2 on P00: Server-4.11: Last one\r\n";
    const AbendRun run = Analyze(log);
    ASSERT_EQ(run.abends.size(), 2u);
    EXPECT_EQ(run.abends[0]->ServerName, "FS1");
    EXPECT_EQ(run.abends[0]->ModuleCount(), 2);
    EXPECT_EQ(run.abends[1]->ServerName, "APPS");
    EXPECT_EQ(run.abends[1]->Description, "Last one");
    // One message for each report, in log order: the skipped one gives an "Error: " line between
    // the two "Abend: " lines.
    ASSERT_EQ(run.messages.size(), 3);
    EXPECT_EQ(run.messages[0], "Abend: Page Fault Processor Exception (Error code 00000000)");
    EXPECT_TRUE(run.messages[1].startsWith("Error: ")) << run.messages[1].toStdString();
    EXPECT_EQ(run.messages[2], "Abend: Last one");
}
