// The SET parameters page against the simulated FS1: editing in place,
// the start-up-only question, Autosave, Save, the edit dialog's time page,
// the colours of rows in AUTOEXEC.NCF and STARTUP.NCF, the printed report
// (PDF, looked at through pdftoppm) and the export.
#include "console/pages/sets/PrnSetDlg.h"
#include "console/pages/sets/SetDlg.h"
#include "console/pages/sets/SetExportTable.h"
#include "console/pages/sets/SetForm.h"
#include "console/pages/sets/SetList.h"
#include "netware/NlmMgr.h"
#include "netware/setparams/NcfSetLines.h"
#include "netware/setparams/SetReads.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/ServerMgmtClient.h"
#include "testsupport/SimEnvironment.h"
#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Registered while statics are initialised, so the simulated servers are set up before the first
// test runs. GoogleTest owns the object and deletes it; the variable exists only to make the call.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

QByteArray serverFile(const QString& path)
{
    QByteArray data;
    QDateTime modified;
    if (nwclient::SimReadServerFile("FS1", path, data, modified) != 0)
        return "<none>";
    return data;
}

// Reads the value from the server and not from the form's list, so a test can tell an applied
// value from one that only the row shows.
QString valueOnServer(const QString& name)
{
    std::optional<TSetCmd> cmd = FindSetParameter(FindConnRefByServer("FS1", true), name, true);
    return cmd ? cmd->ValueText : QStringLiteral("<none>");
}

// Keys must go to the widget that handles them. A spin box keeps an inner line edit, which
// findChild returns; a plain QLineEdit has no such child and is returned itself.
QWidget* focusTarget(QWidget* editor)
{
    if (auto* line = editor->findChild<QLineEdit*>())
        return line;
    return editor;
}

// Each test gets a new form, loaded with all the parameters of FS1. Yes/no questions and error
// messages are collected in lists instead of being shown, so a test can count them and compare
// their text.
class SetPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A static local is initialised once per process, so the NLM is registered by the first
        // test only, although SetUp runs before each one.
        static bool registered = [] {
            NlmMgr().SetNlmFolder(QStringLiteral(KAL_SOURCE_DIR "/share"));
            NlmMgr().AddNlm(QStringLiteral("KLAGENT"), QStringLiteral("KLAGENT.NLM"), QStringLiteral("TOVIK:STD5"), 4.11);
            return true;
        }();
        (void)registered;
        ref = FindConnRefByServer("FS1", true);
        ASSERT_NE(ref, 0u);
        form = std::make_unique<TSetForm>();
        form->resize(800, 400);
        form->ParamList()->OpenDropDowns = false;
        // The answer is read when the question comes, so a test can change it between two edits on
        // the same form.
        form->AskYesNo = [this](const QString& q) {
            questions << q;
            return answer;
        };
        form->ShowError = [this](const QString& m) { errors << m; };
        form->show();
        // The editors close on losing the focus, so the form has to be on screen before a test
        // opens one.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->Load(int(ref), "All");
    }

    TSetList& list() { return *form->ParamList(); }

    // Scrolls the row into view before an editor is opened; scrolling afterwards would close the
    // editor.
    int select(const QString& name)
    {
        int row = list().RowOfName(name);
        EXPECT_GE(row, 0) << name.toStdString();
        list().setCurrentRow(row);
        list().scrollToItem(list().item(row));
        return row;
    }

    // Opens the editor on the parameter and types text.
    QWidget* edit(const QString& name, const QString& text)
    {
        // Only types the text and leaves the editor open; the caller decides whether Enter, Esc or
        // scrolling ends the edit.
        select(name);
        list().SetEditing(true);
        QWidget* editor = list().Editor();
        EXPECT_TRUE(editor);
        // A spin box also has an inner line edit, so it is excluded here and gets its number
        // through setValue below. An editor that is itself a QLineEdit falls to the second branch.
        if (auto* line = editor->findChild<QLineEdit*>(); line && !qobject_cast<QSpinBox*>(editor))
            line->setText(text);
        else if (auto* l = qobject_cast<QLineEdit*>(editor))
            l->setText(text);
        else if (auto* spin = qobject_cast<QSpinBox*>(editor))
            spin->setValue(text.toInt());
        return editor;
    }

    // Sends Return to the inner line edit where there is one, then runs the event loop once so
    // that deferred work is done before the caller checks the result.
    void enter(QWidget* editor)
    {
        QTest::keyClick(focusTarget(editor), Qt::Key_Return);
        QApplication::processEvents();
    }

    ConnRef ref = 0;
    std::unique_ptr<TSetForm> form;
    QStringList questions, errors;
    bool answer = false;
};

} // namespace

TEST_F(SetPage, EditorsByKind)
{
    struct Case {
        const char* name;
        TSetEditKind kind;
    };
    // Covers each edit kind at least once. The three Ellipsis rows are an interval, a signed time
    // offset and the bindery context.
    const Case cases[] = {
        {"Sound Bell For Alerts", TSetEditKind::OnOff},
        {"Garbage Collection Interval", TSetEditKind::Ellipsis},
        {"Daylight Savings Time Offset", TSetEditKind::Ellipsis},
        {"Bindery Context", TSetEditKind::Ellipsis},
        {"Server Log File State", TSetEditKind::Values},
        {"Maximum Service Processes", TSetEditKind::Spin},
        {"Time Zone", TSetEditKind::Edit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int row = list().RowOfName(c.name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(TSetList::EditKind(*list().Cmd(row)), c.kind);
    }
    // The value text is only the number; the display picks the allowed value that begins with it,
    // so "1" is shown as "1 = delete the log file".
    EXPECT_EQ(list().GetDisplayValue(list().RowOfName("Server Log File State")), "1 = delete the log file");
}

// Goes through the ways out of an edit in turn: Enter with a good value, scrolling, Esc, and Enter
// with a value the server refuses. After each, the value on the server is compared, and where a
// value was sent the row's copy as well.
TEST_F(SetPage, OnlyEnterApplies)
{
    QWidget* editor = edit("Maximum Service Processes", "810");
    enter(editor);
    EXPECT_EQ(valueOnServer("Maximum Service Processes"), "810");
    EXPECT_EQ(list().Cmd(list().RowOfName("Maximum Service Processes"))->ValueText, "810");
    // The next edit is left by scrolling: nothing is applied.
    edit("Maximum Record Locks Per Connection", "999");
    // Without this check an editor that never opened would pass the "not editing" test after the
    // scroll.
    ASSERT_TRUE(list().IsEditing());
    list().verticalScrollBar()->setValue(list().verticalScrollBar()->value() + 3);
    QApplication::processEvents();
    EXPECT_FALSE(list().IsEditing());
    EXPECT_EQ(valueOnServer("Maximum Record Locks Per Connection"), "500");
    // Esc neither.
    editor = edit("Maximum Record Locks Per Connection", "998");
    QTest::keyClick(focusTarget(editor), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(valueOnServer("Maximum Record Locks Per Connection"), "500");
    // A value the server refuses is reported; the row keeps its value.
    const QString type = valueOnServer("Default Time Server Type");
    editor = edit("Default Time Server Type", "MUCH TOO LONG A TYPE");
    enter(editor);
    // value(0) gives an empty string when no error came, so the check fails cleanly instead of
    // indexing an empty list.
    EXPECT_EQ(errors.value(0), "Unable to change this parameter");
    EXPECT_EQ(list().Cmd(list().RowOfName("Default Time Server Type"))->ValueText, type);
    EXPECT_EQ(valueOnServer("Default Time Server Type"), type);
}

TEST_F(SetPage, ANumberOutOfItsLimitsIsRefusedWithTheRange)
{
    const QString name = QStringLiteral("Auto Restart After Abend Delay Time"); // 2 to 60
    const QString before = valueOnServer(name);
    // The cases lie on both sides of the limits 2 to 60: 1 is just below, 999 far above, and 60
    // shows that the upper limit itself is allowed. Empty text gets a message of its own because
    // it is no number at all. The accepted case stands last, since the refused ones compare with
    // the value read before the loop.
    struct Case {
        const char* typed;
        const char* error; // "" when applied
    } cases[] = {
        {"999", "999 is out of range: Auto Restart After Abend Delay Time takes 2 to 60"},
        {"1", "1 is out of range: Auto Restart After Abend Delay Time takes 2 to 60"},
        {"-5", "-5 is out of range: Auto Restart After Abend Delay Time takes 2 to 60"},
        {"", "'' is not a whole number: Auto Restart After Abend Delay Time takes 2 to 60"},
        {"60", ""},
    };
    for (const Case& c : cases) {
        // The whole error list is compared below, so messages from the previous case must be gone.
        errors.clear();
        QWidget* editor = edit(name, QString::fromLatin1(c.typed));
        // A spin box would turn 999 into 60 before Enter, and the refusal could never be seen; the
        // text has to reach the check as typed.
        auto* line = qobject_cast<QLineEdit*>(editor);
        ASSERT_TRUE(line) << "a number field, not a spin box that clips";
        EXPECT_EQ(line->text(), QString::fromLatin1(c.typed)) << "typed as is";
        enter(editor);
        // True when the expected text has a first character, that is when a refusal is expected;
        // "" marks the case that is applied.
        if (*c.error) {
            EXPECT_EQ(errors, QStringList{QString::fromLatin1(c.error)}) << c.typed;
            EXPECT_EQ(valueOnServer(name), before) << c.typed;
            EXPECT_EQ(list().Cmd(list().RowOfName(name))->ValueText, before) << c.typed;
        } else {
            EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
            EXPECT_EQ(valueOnServer(name), QString::fromLatin1(c.typed));
        }
    }
}

TEST_F(SetPage, AnAllowedValueSendsItsNumber)
{
    // The server starts at 1, so taking 2 first makes both rounds a real change. The last round
    // puts 1 back, which other tests here expect.
    for (const char* value : {"2 = rename the log file", "1 = delete the log file"}) {
        select("Server Log File State");
        list().SetEditing(true);
        auto* combo = qobject_cast<QComboBox*>(list().Editor());
        ASSERT_TRUE(combo);
        int index = combo->findText(value);
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
        // emits it to play the choice that accepts the edit.
        Q_EMIT combo->activated(index);
        QApplication::processEvents();
        // Only the leading digit is sent: "2 = rename the log file" becomes "2".
        EXPECT_EQ(valueOnServer("Server Log File State"), QString(value).left(1));
    }
}

// The same edit is made twice, first answered No and then Yes. No leaves file and server as they
// were; Yes changes STARTUP.NCF only, so AUTOEXEC.NCF must stay identical.
TEST_F(SetPage, StartupOnlyParametersGoToStartupNcfOnlyAfterYes)
{
    const QByteArray startup = serverFile("C:\\NWSERVER\\STARTUP.NCF");
    const QByteArray autoexec = serverFile("SYS:SYSTEM\\AUTOEXEC.NCF");
    answer = false;
    enter(edit("Minimum Packet Receive Buffers", "600"));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(serverFile("C:\\NWSERVER\\STARTUP.NCF"), startup);
    EXPECT_EQ(valueOnServer("Minimum Packet Receive Buffers"), "500");
    answer = true;
    enter(edit("Minimum Packet Receive Buffers", "600"));
    EXPECT_TRUE(serverFile("C:\\NWSERVER\\STARTUP.NCF").contains("set Minimum Packet Receive Buffers = 600\r\n"));
    // Shows that the old line was replaced. The text also matches "= 5000", so no line with that
    // value may be in the file at this point.
    EXPECT_FALSE(serverFile("C:\\NWSERVER\\STARTUP.NCF").contains("= 500"));
    EXPECT_EQ(serverFile("SYS:SYSTEM\\AUTOEXEC.NCF"), autoexec);
    EXPECT_EQ(valueOnServer("Minimum Packet Receive Buffers"), "500"); // the running server keeps it
    EXPECT_EQ(list().Cmd(list().RowOfName("Minimum Packet Receive Buffers"))->ValueText, "500");
    // Whatever the help says, a start-up-only parameter goes there.
    enter(edit("Reserved Buffers Below 16 Meg", "400"));
    EXPECT_TRUE(serverFile("C:\\NWSERVER\\STARTUP.NCF").contains("set Reserved Buffers Below 16 Meg = 400\r\n"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(SetPage, AutosaveRewritesTheLinesThatExist)
{
    // With the box checked, a change is written only where the file already has a line: Time Zone
    // has one and is rewritten, Maximum File Locks has none and gets none.
    form->cb_SaveChanges->setChecked(true);
    enter(edit("Time Zone", "CET"));
    EXPECT_EQ(valueOnServer("Time Zone"), "CET");
    EXPECT_TRUE(serverFile("SYS:SYSTEM\\AUTOEXEC.NCF").contains("set Time Zone = CET\r\n"));
    EXPECT_FALSE(serverFile("SYS:SYSTEM\\AUTOEXEC.NCF").contains("EST5EDT"));
    enter(edit("Maximum File Locks", "20000"));
    EXPECT_FALSE(serverFile("SYS:SYSTEM\\AUTOEXEC.NCF").contains("Maximum File Locks"));
    // Down: a parameter in neither file gets its line in AUTOEXEC.NCF.
    form->cb_SaveChanges->setChecked(false);
    enter(edit("Maximum File Locks", "20001"));
    // endsWith shows that the new line was added at the end of the file, with its line break.
    EXPECT_TRUE(serverFile("SYS:SYSTEM\\AUTOEXEC.NCF").endsWith("set Maximum File Locks = 20001\r\n"));
    EXPECT_FALSE(serverFile("C:\\NWSERVER\\STARTUP.NCF").contains("Maximum File Locks"));
}

TEST_F(SetPage, SaveWritesBothFilesWhereTheHelpAllows)
{
    select("Maximum Packet Receive Buffers");
    // The actions' enabled state follows the selected row and the lines in the files, so it is
    // brought up to date before each look at it.
    form->UpdateActions();
    ASSERT_TRUE(form->acnSaveStartup->isEnabled());
    // One Save writes the current value, 5000, into both files, and one Remove further down takes
    // it out of both again. That also leaves the files without these lines for later tests.
    form->acnSave->trigger();
    EXPECT_TRUE(serverFile("SYS:SYSTEM\\AUTOEXEC.NCF").contains("set Maximum Packet Receive Buffers = 5000\r\n"));
    EXPECT_TRUE(serverFile("C:\\NWSERVER\\STARTUP.NCF").contains("set Maximum Packet Receive Buffers = 5000\r\n"));
    form->UpdateActions();
    EXPECT_TRUE(form->acnRemoveAutoExec->isEnabled());
    EXPECT_TRUE(form->acnRemoveStartup->isEnabled());
    form->acnRemove->trigger();
    EXPECT_FALSE(serverFile("SYS:SYSTEM\\AUTOEXEC.NCF").contains("Maximum Packet Receive Buffers"));
    EXPECT_FALSE(serverFile("C:\\NWSERVER\\STARTUP.NCF").contains("Maximum Packet Receive Buffers"));
    // Only AUTOEXEC.NCF for a parameter whose help does not name STARTUP.NCF.
    select("Maximum File Locks Per Connection");
    form->UpdateActions();
    EXPECT_FALSE(form->acnSaveStartup->isEnabled());
}

TEST_F(SetPage, ReloadKeepsTheSelectionByName)
{
    select("Time Zone");
    // Taken after select, which may itself have scrolled the list.
    const int top = list().verticalScrollBar()->value();
    // The rows are built anew by a load, so the selection can only be found again by the
    // parameter's name, not by its row object.
    form->Load(int(ref), "All");
    ASSERT_GE(list().currentRow(), 0);
    EXPECT_EQ(list().Cmd(list().currentRow())->Name, "Time Zone");
    EXPECT_EQ(list().verticalScrollBar()->value(), top);
    form->Load(int(ref), "Locks");
    EXPECT_LT(list().currentRow(), 0); // not in the category
    // Three parameters in this category; the report test below counts one line more, for the
    // heading.
    EXPECT_EQ(list().Count(), 3);
}

TEST_F(SetPage, TheTimePageCarriesAndKeepsTheSign)
{
    TSetDlg dlg;
    TSetCmd ticks("Garbage Collection Interval", settype::Ticks, 0, QByteArray::fromHex("00000000"));
    ticks.SetValueText("50 Min");
    ASSERT_TRUE(dlg.Prepare("Garbage Collection Interval", ticks));
    EXPECT_EQ(dlg.EMins->value(), 50);
    // Seconds past 59 carry into the minutes: 50 becomes 51, and the seconds start again at 0, not
    // at 30. The text written back is therefore "51 Min".
    dlg.ESecs->setValue(90);
    EXPECT_EQ(dlg.EMins->value(), 51);
    EXPECT_EQ(dlg.ESecs->value(), 0);
    bool changed = false;
    dlg.Finish(ticks, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(ticks.ValueText, "51 Min");

    TSetCmd offset("Daylight Savings Time Offset", settype::Time, 0, QByteArray::fromHex("f0f1ffff")); // -3600
    TSetDlg dlg2;
    ASSERT_TRUE(dlg2.Prepare("Daylight Savings Time Offset", offset));
    // The sign lives in the check box alone and the fields hold the size: -3600 seconds shows as 1
    // hour with Negative checked.
    EXPECT_TRUE(dlg2.Negative->isChecked());
    EXPECT_EQ(dlg2.EHours->value(), 1);
    dlg2.EMins->setValue(30);
    dlg2.Finish(offset, changed);
    // 1 hour 30 minutes is 5400 seconds, and the sign returns in front of the whole text, even
    // before "0 Days". The trailing space belongs to the format.
    EXPECT_EQ(offset.ValueText, "-0 Days 1 Hours 30 Min 0 Sec ");
    // The cast reads the stored raw value as a signed number, so that it can be compared with
    // -5400.
    EXPECT_EQ(std::int32_t(offset.RawValue), -5400);
}

TEST_F(SetPage, NcfWriteErrorsAreShown)
{
    // A server without the agent: its STARTUP.NCF cannot be reached.
    QJsonObject bare{{"name", "BARE6"}, {"version", "6.50"}, {"address", "127.0.0.43"},
                     {"operators", QJsonArray{"SUPERVISOR"}}, {"managers", QJsonArray{"SUPERVISOR"}},
                     {"bindery", QJsonArray{QJsonObject{{"name", "SUPERVISOR"}, {"type", 256}, {"id", 1}}}}};
    ASSERT_EQ(nwclient::SimAddServer(QJsonDocument(bare).toJson(QJsonDocument::Compact)), 0);
    // AttachToServer fills in the reference, and the form is then loaded from this second server
    // in place of FS1.
    ConnRef bareRef = 0;
    ASSERT_EQ(nwclient::AttachToServer("BARE6", "SUPERVISOR", bareRef), 0);
    form->Load(int(bareRef), "All");
    select("Maximum Packet Receive Buffers");
    form->acnSaveStartup->trigger();
    EXPECT_EQ(errors, QStringList{"Can't modify server local file"});
}

TEST_F(SetPage, ParametersInTheFilesAreColoured)
{
    // Other tests may have rewritten the files, so what was remembered of them is dropped before
    // the page looks up its colours.
    ResetNcfSetCache();
    form->PageShown();
    EXPECT_EQ(form->ParamList()->NameColor(*list().Cmd(list().RowOfName("Time Zone"))), TSetForm::AutoexecColor());
    EXPECT_EQ(form->ParamList()->NameColor(*list().Cmd(list().RowOfName("Minimum Packet Receive Buffers"))),
              TSetForm::StartupColor());
    // An invalid colour means that the parameter is in neither file and the list's own text colour
    // is used.
    EXPECT_FALSE(form->ParamList()->NameColor(*list().Cmd(list().RowOfName("Maximum File Locks Per Connection"))).isValid());
    // One category with a row of each file.
    WriteSetLineToNcf(ref, AutoexecNcfPath(ref), "set Maximum Packet Receive Buffers", "5000", false, false);
    form->Load(int(ref), "Communications");
    select("Enable IPX Checksums");
    form->SelectRow(list().currentRow());
    QApplication::processEvents();
    QDir().mkpath(KAL_SCREENSHOT_DIR);
    EXPECT_TRUE(form->grab().save(KAL_SCREENSHOT_DIR "/parameters.png"));
    // Blue and green names are in the list.
    QImage shot = list().viewport()->grab().toImage();
    bool blue = false, green = false;
    // One pixel of each colour is enough. The limits are loose because the edges of letters are
    // blended with the background, and green has a lower floor than blue because its shade is
    // darker.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            QRgb p = shot.pixel(x, y);
            blue = blue || (qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60);
            green = green || (qGreen(p) > 90 && qRed(p) < 40 && qBlue(p) < 40);
        }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(green);
}

TEST_F(SetPage, TheReportPrintsOnceFetchedLines)
{
    TPrnSetDlg dlg;
    dlg.SetConnection(ref);
    dlg.SelectCategory("Locks");
    TRepSetsForm& report = dlg.PrepareReport();
    EXPECT_EQ(dlg.Lines()[0].Text, "Locks");
    // The heading and the three parameters of the category.
    EXPECT_EQ(dlg.Lines().Count(), 4);
    EXPECT_EQ(report.Report().title, "Parameters of FS1");
    // The hidden box alone fetches nothing again.
    dlg.cb_IncludeHidden->setChecked(!dlg.cb_IncludeHidden->isChecked());
    dlg.PrepareReport();
    EXPECT_EQ(dlg.FetchCount(), 1);
    TReportDocument doc = LayOutReport(report.Report());
    QString text = ReportToText(doc);
    EXPECT_TRUE(text.contains("Locks"));
    EXPECT_TRUE(text.contains("Maximum File Locks"));
    EXPECT_TRUE(text.contains("Page 1"));
    // The heading is bold, the lines are not.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("locks.pdf");
    QString error;
    ASSERT_TRUE(WriteReportPdf(doc, pdf, &error)) << error.toStdString();
    QProcess pdftoppm;
    // With -singlefile the tool writes exactly locks.png, without a page number in the name, so
    // the file can be opened below. A missing pdftoppm makes the wait fail.
    pdftoppm.start("pdftoppm", {"-png", "-r", "60", "-singlefile", pdf, dir.filePath("locks")});
    ASSERT_TRUE(pdftoppm.waitForFinished(30000));
    QImage page(dir.filePath("locks.png"));
    ASSERT_FALSE(page.isNull());
    QDir().mkpath(KAL_SCREENSHOT_DIR);
    page.save(KAL_SCREENSHOT_DIR "/parameters-report.png");

    // All sections: no headings; fetched again for the new choice.
    dlg.CBAll->setChecked(true);
    dlg.PrepareReport();
    EXPECT_EQ(dlg.FetchCount(), 2);
    // A parameter line has the form name=value and a heading has no "=", so this finds any heading
    // left in the list.
    for (const auto& l : dlg.Lines().Lines())
        EXPECT_TRUE(l.Text.contains('=')) << l.Text.toStdString();
}

// A SET line is split at its first "=", so the value may itself contain "=" and "|". A statistics
// line is split at "|" when it has one, which leaves "12=3" whole, and otherwise at "="; with
// neither, SplitLine returns false.
TEST_F(SetPage, ReportLinesSplitAtTheirSeparator)
{
    QString name, value;
    EXPECT_TRUE(TRepSetsForm::SplitLine("Bindery Context=O=corp|x", TReportLines::SetLines, name, value));
    EXPECT_EQ(name, "Bindery Context");
    EXPECT_EQ(value, "O=corp|x");
    EXPECT_TRUE(TRepSetsForm::SplitLine("File Reads|12=3", TReportLines::StatisticsLines, name, value));
    EXPECT_EQ(value, "12=3");
    EXPECT_TRUE(TRepSetsForm::SplitLine("Count=4", TReportLines::StatisticsLines, name, value));
    EXPECT_FALSE(TRepSetsForm::SplitLine("Heading", TReportLines::StatisticsLines, name, value));
}

TEST_F(SetPage, TheExport)
{
    form->Load(int(ref), "Error Handling");
    ASSERT_TRUE(form->CanExport());
    QTemporaryDir dir;
    form->Exporter()->FileName = dir.filePath("sets.html");
    form->Exporter()->ExportFormat = efHTML;
    form->Export(false);
    // Opens the name the exporter reports as written, not the one that was asked for.
    QFile f(form->Exporter()->WrittenFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    QString html = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(html.contains("Set parameters"));
    EXPECT_TRUE(html.contains("Error Handling"));
    EXPECT_TRUE(html.contains("Exported from FS1 at "));
    EXPECT_TRUE(html.contains("1 = delete the log file"));
    EXPECT_TRUE(html.contains("Auto Restart After Abend Delay Time"));
    // An unknown category leaves the list without rows, and both the query and the action must
    // then refuse the export.
    form->Load(int(ref), "No Such Category");
    EXPECT_FALSE(form->CanExport());
    EXPECT_FALSE(form->acnExport->isEnabled());
}
