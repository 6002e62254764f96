// The shell's "Change Bindery Context" on FS1: the parameter read, the
// dialog's choice set on the server and written into AUTOEXEC.NCF; a
// cancel changes nothing. The page's ellipsis button for the parameter
// goes through it.
#include "console/pages/sets/SetForm.h"
#include "console/pages/sets/SetList.h"
#include "shell/directory/BinderyContext.h"
#include "shell/directory/NWObjectsTree.h"
#include "shell/directory/SetBindCtxDlg.h"
#include "netware/setparams/SetReads.h"
#include "netware/client/ServerMgmtClient.h"

#include <QApplication>
#include <QCheckBox>
#include <gtest/gtest.h>

namespace {

// Reads the file afresh at every call, so a copy taken before a change can be compared byte for
// byte with one taken after it.
QByteArray autoexec()
{
    QByteArray data;
    QDateTime modified;
    nwclient::SimReadServerFile("FS1", "SYS:SYSTEM\\AUTOEXEC.NCF", data, modified);
    return data;
}

// Asks the server itself, not a dialog or a row. A parameter that is not found gives a null
// string, which compares equal to "", so the test below also checks that the chosen text is not
// empty.
QString context(ConnRef ref)
{
    std::optional<TSetCmd> cmd = FindSetParameter(ref, "Bindery Context", true);
    return cmd ? cmd->ValueText : QString();
}

} // namespace

// The callback stands in for the dialog being shown: its return value plays OK or Cancel, and its
// last argument carries the chosen text out.
TEST(BinderyContext, TheChosenContextReachesTheServerAndAutoexec)
{
    ConnRef ref = FindConnRefByServer("FS1", true);
    ASSERT_NE(ref, 0u);
    const QString before = context(ref);
    const QByteArray file = autoexec();
    // The old line has to be there at the start, or its absence after the change would prove
    // nothing.
    ASSERT_TRUE(file.contains("SET BINDERY CONTEXT = O=corp"));

    // Cancelled: nothing changes.
    EXPECT_EQ(ChangeBinderyContext(ref, nullptr, nullptr, [](TSetBindCtxDlg&, const QString&, QString&) { return false; }), "");
    EXPECT_EQ(context(ref), before);
    EXPECT_EQ(autoexec(), file);

    QString seen, chosen;
    QString result = ChangeBinderyContext(ref, nullptr, nullptr, [&](TSetBindCtxDlg& dlg, const QString& current, QString& out) {
        seen = current;
        dlg.Prepare(current);
        // The text is built from the tree's checks, so the order is Prepare, check, RebuildText
        // and only then Text.
        dlg.Tree()->SelectAndCheck("it.corp");
        dlg.RebuildText();
        chosen = out = dlg.Text();
        return true;
    });
    EXPECT_EQ(seen, before);
    EXPECT_FALSE(chosen.isEmpty());
    EXPECT_TRUE(chosen.contains("It.Corp")) << chosen.toStdString();
    EXPECT_EQ(result, chosen);
    EXPECT_EQ(context(ref), chosen);
    QByteArray after = autoexec();
    // The comparison is case-sensitive: the new line has its own spelling, and with O=corp gone it
    // must have replaced the old line instead of joining it.
    EXPECT_TRUE(after.contains("Set Bindery Context = " + chosen.toLatin1() + "\r\n")) << after.toStdString();
    EXPECT_FALSE(after.contains("O=corp"));

    // Without "Save in autoexec.ncf" only the server changes.
    ChangeBinderyContext(ref, nullptr, nullptr, [&](TSetBindCtxDlg& dlg, const QString&, QString& out) {
        // Takes the first check box found in the dialog, so another one placed before it would
        // break this step.
        dlg.findChild<QCheckBox*>()->setChecked(false);
        out = "Corp;";
        return true;
    });
    EXPECT_EQ(context(ref), "Corp;");
    EXPECT_EQ(autoexec(), after);
}

TEST(BinderyContext, ThePagesEllipsisButtonPutsTheContextInTheRow)
{
    ConnRef ref = FindConnRefByServer("FS1", true);
    TSetForm form;
    form.ParamList()->OpenDropDowns = false;
    int asked = 0;
    // Replaces the form's own handler, so no dialog opens; the fixed answer can be recognised in
    // the row afterwards.
    form.ChangeBinderyContext = [&](ConnRef r) {
        ++asked;
        EXPECT_EQ(r, ref);
        return QStringLiteral("Sales.Corp;");
    };
    form.Load(int(ref), "Directory Services");
    int row = form.ParamList()->RowOfName("Bindery Context");
    ASSERT_GE(row, 0);
    form.ParamList()->setCurrentRow(row);
    form.ParamList()->SetEditing(true);
    ASSERT_TRUE(form.ParamList()->IsEditing());
    // The signal is emitted directly in place of a click; processEvents then lets deferred work
    // finish before the checks.
    Q_EMIT form.ParamList()->EllipsisButton();
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(form.ParamList()->IsEditing());
    EXPECT_EQ(form.ParamList()->Cmd(row)->ValueText, "Sales.Corp;");
}
