// "loganalyzer.xml" read through the manager: registration, bindings,
// the reading rules of the binding and the columns the analysers get.
#include "console/pages/logs/analyzer/LogAnalyzerError.h"
#include "console/pages/logs/analyzer/LogAnalyzerManager.h"
#include "foundation/MessageLog.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSysErrors = QStringLiteral("System Errors Analyzer");

// Gives each test its own manager and temporary folder, and collects what is sent to the message
// log in logged, so that a test can check both what was reported and that nothing was.
class Definitions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The sink captures this fixture, so TearDown must put the previous one back; a message
        // sent after the test would otherwise reach a destroyed object.
        previousSink = SetMessageSink([this](TMessageLevel, const QString& source, const QString& text) {
            logged << source + QStringLiteral(": ") + text;
        });
    }
    void TearDown() override
    {
        SetMessageSink(previousSink);
    }

    // Stands for the program's own registration: one analyser name and one log file bound to it.
    // The order matters, as AssignFile throws for a name that is not registered yet. Tests call it
    // before LoadDefinitions.
    void RegisterBuiltIn()
    {
        Manager().List().Register(kSysErrors, QStringLiteral("Analyzer for System Errors Log"),
                                  LogAnalyzerClass<TSysErrorLogAnalyzer>(), nullptr);
        Manager().AssignFile(QStringLiteral("SYS:SYSTEM\\SYS$LOG.ERR"), kSysErrors);
    }

    // A second call with the same name replaces the file, which is how a test edits its
    // definitions. The local QFile is closed on return, so the text is on disk before
    // LoadDefinitions gets the path.
    QString Write(const QByteArray& text, const QString& name = QStringLiteral("loganalyzer.xml"))
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }

    TLogAnalyzerManager& Manager() { return manager; }

    TLogAnalyzerManager manager;

    QTemporaryDir dir;
    QStringList logged;
    MessageSink previousSink;
};

// Null when there is no analyser or it is of another kind. The pointer is only borrowed: it is
// valid as long as the unique_ptr passed in keeps its object.
TGridLogAnalyzer* AsGrid(const std::unique_ptr<TCommonLogAnalyzer>& analyzer)
{
    return dynamic_cast<TGridLogAnalyzer*>(analyzer.get());
}

} // namespace

// An empty manager throws one fixed message from both calls. Once a name is registered, the two
// differ on an unknown name: AssignFile throws, CreateAnalyzer returns null.
TEST_F(Definitions, ManagerRefusesWorkBeforeAnyRegistration)
{
    for (const auto& call : std::vector<std::function<void()>>{
             [this] { Manager().AssignFile(QStringLiteral("SYS:A.LOG"), QStringLiteral("x")); },
             [this] { Manager().CreateAnalyzer(QStringLiteral("x")); },
         }) {
        // Written as try and catch because the message is compared too, not just the exception's
        // type; ADD_FAILURE catches the case where the call returns normally.
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const ELogAnalyzer& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Log Analyzer List not initialized"));
        }
    }
    RegisterBuiltIn();
    try {
        Manager().AssignFile(QStringLiteral("SYS:A.LOG"), QStringLiteral("Nobody"));
        ADD_FAILURE() << "no exception";
    } catch (const ELogAnalyzer& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unknown Log Analyzer Nobody"));
    }
    EXPECT_EQ(Manager().CreateAnalyzer(QStringLiteral("Nobody")), nullptr);
    // Bound in capitals and looked up in small letters: file names are compared without regard to
    // case.
    EXPECT_EQ(Manager().GetAnalyzerForFile(QStringLiteral("sys:system\\sys$log.err")), kSysErrors);
}

// One definition file mixes valid, odd and unreadable attribute values, then the resulting
// analyser reads a short log, so that both the parsed settings and their effect on records are
// checked.
TEST_F(Definitions, ColumnsFollowTheReadingRules)
{
    RegisterBuiltIn();
    // In the raw string "\r?\n" is backslash text, not line ends; the separator reaches the
    // analyser as an expression, hence the doubled backslashes in the comparison below.
    Manager().LoadDefinitions(Write(R"(<?xml version="1.0"?>
<config>
  <analyzerlist>
    <analyzer name="Console" displayname="Console log" separator="\r?\n" bufflength="512">
      <column type="DateTime" name="When" mandatory="0">
        <expression>[0-9/]+ [0-9:]+</expression>
        <format><dateseparator>/</dateseparator><dateformat>d/m/yyyy</dateformat>
                <timeseparator>:</timeseparator></format>
      </column>
      <column type="STRING" name="Module" mandatory="FALSE" grouping="true" visible="1" filtering="-1" sorting="false">
        <expression>[A-Z]+:</expression><value>[A-Z]+</value>
        <format><dateformat>y</dateformat></format>
      </column>
      <column type="integer" name="Code" mandatory="false" visible="0"><expression>#[0-9]+</expression><value>[0-9]+</value></column>
      <column type="string" name="Text" mandatory="no"><expression>.*</expression></column>
    </analyzer>
    <analyzer name="Big" separator="\n" bufflength="65536"/>
    <analyzer name="Odd" separator="\n" bufflength="lots"/>
  </analyzerlist>
</config>)"));
    // Unreadable values such as bufflength "lots" or mandatory "no" fall back without a message,
    // and so does the date format given to a string column.
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();

    auto analyzer = Manager().CreateAnalyzer(QStringLiteral("console"));
    ASSERT_NE(dynamic_cast<TXmlExprLogAnalyzer*>(analyzer.get()), nullptr);
    TGridLogAnalyzer* grid = AsGrid(analyzer);
    // The file says 512, and 4096 comes back. Further down 65536 is kept as given, and "lots" also
    // gives 4096.
    EXPECT_EQ(grid->BufferLength(), 4096);
    EXPECT_EQ(grid->GetSeparator(), QStringLiteral("\\r?\\n"));
    ASSERT_EQ(grid->ColumnCount(), 4);

    auto* when = dynamic_cast<TDateTimeLogColumn*>(grid->Column(0));
    ASSERT_NE(when, nullptr);
    // Booleans are read from numbers and from words in either case: "0", "FALSE" and "false" give
    // false here, "true", "1" and "-1" give true.
    EXPECT_FALSE(when->Mandatory);
    EXPECT_EQ(when->FormatSettings.ShortDateFormat, QStringLiteral("d/m/yyyy"));
    // Only the format's values: no AM/PM texts of a locale.
    EXPECT_TRUE(when->FormatSettings.TimeAMString.isEmpty());
    // The format names no decimal separator, so this one value comes from the workstation and not
    // from the file.
    EXPECT_EQ(when->FormatSettings.DecimalSeparator, TLogFormatSettings::WorkstationDecimalSeparator());

    auto* module = dynamic_cast<TStringLogColumn*>(grid->Column(1));
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(module->Mandatory);
    EXPECT_TRUE(module->Grouping);
    EXPECT_TRUE(module->Filtering);
    EXPECT_FALSE(module->Sorting);
    EXPECT_EQ(module->GetSubExpression(), QStringLiteral("[A-Z]+"));

    auto* code = dynamic_cast<TIntegerLogColumn*>(grid->Column(2));
    ASSERT_NE(code, nullptr);
    EXPECT_FALSE(code->Mandatory);
    EXPECT_FALSE(code->Visible);
    EXPECT_TRUE(grid->Column(3)->Mandatory); // "no" is no boolean: the default

    // The analyser is a temporary that lives to the end of the full expression, so the borrowed
    // grid pointer is still valid when BufferLength is called.
    EXPECT_EQ(AsGrid(Manager().CreateAnalyzer(QStringLiteral("Big")))->BufferLength(), 65536);
    EXPECT_EQ(AsGrid(Manager().CreateAnalyzer(QStringLiteral("Odd")))->BufferLength(), 4096);

    // The analyser reads a log with the configured columns.
    QByteArray log = "14/7/2006 08:02:11 SERVER: #12 Volume SYS mounted.\r\nno date here\n";
    QBuffer buffer(&log);
    buffer.open(QIODevice::ReadOnly);
    QStringList rows;
    // The same column objects are filled anew for every record, so their values must be copied out
    // inside this callback.
    grid->OnRecord = [&](TCommonLogAnalyzer&) {
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(when->Matched() ? QDateTime(when->DateTimeValue.Date, when->DateTimeValue.Time)
                                               .toString(Qt::ISODate)
                                         : QStringLiteral("-"),
                         module->GetValue(), code->Matched() ? QString::number(code->IntValue) : QStringLiteral("-"),
                         grid->Column(3)->GetValue());
    };
    grid->Analyze(buffer);
    // The first record gives a value to all four columns: "SERVER:" is cut to "SERVER" and "#12"
    // to 12 by their value expressions, and Text gets what follows, without the leading blank. In
    // the second no optional column matches; they use up nothing, and Text gets the whole line.
    // The records end in "\r\n" and "\n", which the separator both accepts.
    EXPECT_EQ(rows, QStringList({QStringLiteral("2006-07-14T08:02:11|SERVER|12|Volume SYS mounted."),
                                 QStringLiteral("-||-|no date here")}));
}

// Checks which entry wins when a file names an analyser or a log that is already known, within one
// file and across two loads.
TEST_F(Definitions, BindingsAndPrecedence)
{
    RegisterBuiltIn();
    Manager().LoadDefinitions(Write(R"(<config>
  <filelist>
    <file name="SYS:SYSTEM\TTS$LOG.ERR" analyzer="System Errors Analyzer"/>
  </filelist>
  <analyzerlist>
    <analyzer name="System Errors Analyzer" separator="x"><column type="string" name="Only"/></analyzer>
    <analyzer name="Mine" separator="\n"><column type="string" name="First"><expression>.+</expression></column></analyzer>
    <analyzer name="mine" separator="y"/>
  </analyzerlist>
</config>)"));
    // A file-only entry binds a further log to the built-in analyser.
    EXPECT_EQ(Manager().GetAnalyzerForFile(QStringLiteral("SYS:SYSTEM\\TTS$LOG.ERR")), kSysErrors);
    // A built-in name is registered again but never used.
    EXPECT_NE(dynamic_cast<TSysErrorLogAnalyzer*>(Manager().CreateAnalyzer(kSysErrors).get()), nullptr);
    // Of two elements of one name the first counts.
    EXPECT_EQ(AsGrid(Manager().CreateAnalyzer(QStringLiteral("MINE")))->GetSeparator(), QStringLiteral("\\n"));

    // A later file element replaces a binding, the built-in ones included.
    Manager().LoadDefinitions(Write(R"(<config><filelist>
    <file name="sys:system\sys$log.err" analyzer="Mine"/></filelist></config>)"));
    // The second file has no analyser list, so "Mine" must still be known from the first load. The
    // binding it replaces was made in capitals by RegisterBuiltIn.
    EXPECT_EQ(Manager().GetAnalyzerForFile(QStringLiteral("SYS:SYSTEM\\SYS$LOG.ERR")), QStringLiteral("Mine"));
}

// Errors in a definition file don't reach the caller as exceptions: LoadDefinitions returns, one
// message is logged, and what was read up to the error remains in force.
TEST_F(Definitions, FailuresStopTheLoadKeepingWhatCameBefore)
{
    RegisterBuiltIn();
    Manager().LoadDefinitions(Write(R"(<config>
  <analyzerlist><analyzer name="Early" separator="\n"/></analyzerlist>
  <filelist>
    <file name="SYS:A.LOG" analyzer="Early"/>
    <file name="SYS:B.LOG" analyzer="Nobody"/>
    <file name="SYS:C.LOG" analyzer="Early"/>
  </filelist>
</config>)"));
    EXPECT_EQ(Manager().GetAnalyzerForFile(QStringLiteral("SYS:A.LOG")), QStringLiteral("Early"));
    // The entry for C.LOG is valid by itself, but stands after the failing one for B.LOG and is
    // never reached.
    EXPECT_TRUE(Manager().GetAnalyzerForFile(QStringLiteral("SYS:C.LOG")).isEmpty());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("Unknown Log Analyzer Nobody")));

    // Malformed XML: the parser's line goes to the message log; the
    // definitions loaded before stay.
    logged.clear();
    Manager().LoadDefinitions(Write("<config>\n<analyzerlist>\n<analyzer name=\"x\">\n</config>"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("loganalyzer.xml(4,"))) << logged[0].toStdString();
    EXPECT_NE(Manager().CreateAnalyzer(QStringLiteral("Early")), nullptr);

    // A missing file or a folder of that name is no definition file.
    logged.clear();
    // Neither path may raise an error or leave a message, as the empty log below shows.
    Manager().LoadDefinitions(dir.filePath(QStringLiteral("none.xml")));
    QDir(dir.path()).mkdir(QStringLiteral("folder.xml"));
    Manager().LoadDefinitions(dir.filePath(QStringLiteral("folder.xml")));
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(Definitions, UnknownColumnTypeKeepsTheEarlierColumns)
{
    RegisterBuiltIn();
    Manager().LoadDefinitions(Write(R"(<config><analyzerlist>
    <analyzer name="Broken" separator="\n">
      <column type="string" name="A"/><column type="float" name="B"/><column type="string" name="C"/>
    </analyzer></analyzerlist></config>)"));
    // Loading the unknown type "float" did not throw; it is refused only when an analyser is
    // created from the definition.
    try {
        Manager().CreateAnalyzer(QStringLiteral("Broken"));
        ADD_FAILURE() << "no exception";
    } catch (const ELogAnalyzer& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unknown Log Analyzer column type"));
    }
    // The value 1 is just a marker that is not null and is never dereferenced. Finding null
    // afterwards proves that CreateViewer cleared both outputs itself although it threw.
    ILogViewer* viewer = reinterpret_cast<ILogViewer*>(1);
    QWidget* control = reinterpret_cast<QWidget*>(1);
    EXPECT_THROW(Manager().CreateViewer(QStringLiteral("Broken"), nullptr, viewer, control), ELogAnalyzer);
    EXPECT_EQ(viewer, nullptr);
    EXPECT_EQ(control, nullptr);
}

// Loads the same path twice with different content. An analyser keeps the columns it was created
// with, and only those created after the second load get the new ones.
TEST_F(Definitions, EditedFileGivesNewColumnsToLaterAnalysers)
{
    RegisterBuiltIn();
    const QByteArray before = R"(<config><analyzerlist><analyzer name="Edit" separator="\n">
      <column type="string" name="Old"/></analyzer></analyzerlist></config>)";
    const QByteArray after = R"(<config><analyzerlist><analyzer name="Edit" separator="\n">
      <column type="string" name="New"/><column type="integer" name="Number"/></analyzer></analyzerlist></config>)";
    Manager().LoadDefinitions(Write(before));
    // Kept alive across the second load, so that the checks below can compare its columns with
    // those of the later analyser.
    auto first = Manager().CreateAnalyzer(QStringLiteral("Edit"));
    Manager().LoadDefinitions(Write(after));
    auto second = Manager().CreateAnalyzer(QStringLiteral("Edit"));
    ASSERT_EQ(AsGrid(first)->ColumnCount(), 1);
    EXPECT_EQ(AsGrid(first)->Column(0)->Name, QStringLiteral("Old"));
    ASSERT_EQ(AsGrid(second)->ColumnCount(), 2);
    EXPECT_EQ(AsGrid(second)->Column(0)->Name, QStringLiteral("New"));
    // Loading again did not register the name twice.
    EXPECT_EQ(Manager().List().Count(), 2);
}
