// The search path page against the real simulator's agent: adding with
// and without the AUTOEXEC.NCF line, the checks on the entered path,
// deleting with renumbering, and a server list that changed meanwhile.
#include "console/pages/files/SearchPathForm.h"
#include "FilesTestSupport.h"
#include "netware/AgentRequests.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>

#include <gtest/gtest.h>


#include <deque>

namespace {

// Drives the search path page against the simulated server and compares three things: the page's
// rows, the agent's own list and the lines of AUTOEXEC.NCF. SetUp brings the server back to its
// first list, wires scripted answers into the page's dialogs and then loads it. A test queues
// paths in entries and calls AddPath or DeleteSelected, which draw on those answers. The simulator
// lives for the whole program, so the server's state carries over from test to test while the form
// is new each time.
const QString kAutoexec = QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\AUTOEXEC.NCF");

class SearchPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        ref = filestest::Connection(QStringLiteral("FS1"));
        ASSERT_NE(ref, 0u);
        // The server starts with its own paths only.
        auto paths = AgentGetSearchPaths(ref);
        ASSERT_TRUE(paths.has_value());
        // The first test to run measures the server's own list; the static value then serves the
        // later ones.
        if (baseCount < 0)
            baseCount = int(paths->size());
        // Deleting renumbers the paths behind the deleted one, so the loop goes from the highest
        // number down and the numbers still to come stay valid.
        for (int n = int(paths->size()); n > baseCount; --n)
            AgentDeleteSearchPath(ref, std::uint32_t(n));
        // Each opening of the dialog uses up one queued path, and an empty queue acts as a cancel.
        // A path that Confirm refuses opens the dialog again, so one AddPath can consume several
        // entries.
        form.RunDialog = [this](TAddSearchPathDlg& dialog) {
            if (entries.empty())
                return false;
            dialog.PathBox()->setCurrentText(entries.front());
            dialog.AddToAutoexec()->setChecked(toAutoexec);
            entries.pop_front();
            ++dialogs;
            dialog.Confirm();
            return true;
        };
        form.Warn = [this](const QString& text, QMessageBox::StandardButtons) {
            warnings << text;
            return QMessageBox::Cancel;
        };
        form.Ask = [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Yes; };
        // Loading comes last, so the page shows the list without the leftovers of an earlier test.
        form.Load(int(ref));
    }

    // Reads the file from the server on each call, so a test sees what the page has really
    // written.
    QStringList AutoexecLines() const
    {
        QByteArray data;
        EXPECT_EQ(nwclient::ReadServerFile(kAutoexec, data), 0);
        return QString::fromLatin1(data).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    QStringList SearchLines() const { return AutoexecLines().filter(QStringLiteral("SEARCH ADD"), Qt::CaseInsensitive); }
    QString LastRow() const { return form.Rows().value(form.Rows().size() - 1); }

    // Minus one stands for "not measured yet", as a real list may be empty.
    static inline int baseCount = -1;
    nwclient::ConnRef ref = 0;
    TSearchPathForm form;
    std::deque<QString> entries;
    bool toAutoexec = false;
    int dialogs = 0;
    QStringList warnings;
};

} // namespace

TEST_F(SearchPaths, AddingChecksThePathAndKeepsAutoexecInStep)
{
    ASSERT_EQ(form.Rows().size(), baseCount);
    QByteArray original;
    ASSERT_EQ(nwclient::ReadServerFile(kAutoexec, original), 0);
    // The appended line names the same path in lower case, with two blanks and a closing
    // backslash.
    ASSERT_EQ(nwclient::WriteServerFile(kAutoexec, original + "search  add sys:public\\\r\n"), 0);

    toAutoexec = true;
    entries = {QStringLiteral("SYS:PUBLIC")};
    form.AddPath();
    EXPECT_EQ(LastRow(), QStringLiteral("%1|Server Path|SYS:PUBLIC").arg(baseCount + 1));
    EXPECT_EQ(SearchLines(), (QStringList{"SEARCH ADD SYS:\\JAVA\\BIN", "SEARCH ADD SYS:PUBLIC\\"}))
        << "the line in another spelling is replaced, not doubled";
    QByteArray backup;
    EXPECT_EQ(nwclient::ReadServerFile(QStringLiteral("\\\\FS1\\SYS\\SYSTEM\\AUTOEXEC.BAK"), backup), 0);

    // A DOS path is taken; a path without a volume comes back to the
    // dialog with the volume message; an empty one and one of 80 characters
    // and more are refused whole, each with its reason and the range.
    toAutoexec = false;
    // The four entries serve a single AddPath: three are refused and the fourth is taken. With the
    // dialog of the first AddPath that makes five openings and three warnings. The long path has 4
    // + 100 characters, and its closing backslash makes 105.
    entries = {QStringLiteral("PUBLIC\\UTIL"), QString(100, QLatin1Char('A')).prepend(QStringLiteral("SYS:")),
               QStringLiteral("  "), QStringLiteral("C:\\DRIVERS")};
    form.AddPath();
    EXPECT_EQ(dialogs, 5);
    ASSERT_EQ(warnings.size(), 3) << warnings.join('|').toStdString();
    EXPECT_EQ(warnings[0], "Path should contain volume name or can be local server dos path");
    EXPECT_EQ(warnings[1], "The path has 105 characters: the server takes 1 to 79 characters") << "with its closing backslash";
    EXPECT_EQ(warnings[2], "Type the path to add: 1 to 79 characters");
    EXPECT_EQ(LastRow(), QStringLiteral("%1|DOS Path|C:\\DRIVERS").arg(baseCount + 2));
    // With the box unchecked the DOS path joins the server's list but leaves AUTOEXEC.NCF alone.
    EXPECT_EQ(SearchLines().size(), 2);
}

TEST_F(SearchPaths, DeletingRenumbersAndCatchesAChangedList)
{
    toAutoexec = true;
    // SYS:B is the beginning of SYS:B\C, so removing its line by a prefix match would take the
    // longer path's line too.
    entries = {QStringLiteral("SYS:A"), QStringLiteral("SYS:B"), QStringLiteral("SYS:B\\C"), QStringLiteral("SYS:D")};
    for (int i = 0; i < 4; ++i)
        form.AddPath();
    ASSERT_EQ(form.Rows().size(), baseCount + 4);
    // Items count from 0 and paths from 1: item baseCount + 1 is path baseCount + 2, which is
    // SYS:B.
    form.PathView()->setCurrentItem(form.PathView()->topLevelItem(baseCount + 1));
    form.DeleteSelected();
    QStringList tail = form.Rows().mid(baseCount);
    EXPECT_EQ(tail, (QStringList{QStringLiteral("%1|Server Path|SYS:A").arg(baseCount + 1),
                                 QStringLiteral("%1|Server Path|SYS:B\\C").arg(baseCount + 2),
                                 QStringLiteral("%1|Server Path|SYS:D").arg(baseCount + 3)}));
    const QStringList lines = SearchLines();
    EXPECT_FALSE(lines.contains(QStringLiteral("SEARCH ADD SYS:B\\")));
    EXPECT_TRUE(lines.contains(QStringLiteral("SEARCH ADD SYS:B\\C\\"))) << "a longer path keeps its line";
    EXPECT_TRUE(warnings.isEmpty());
    auto paths = AgentGetSearchPaths(ref);
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->size(), baseCount + 3);

    // Someone else removes SYS:A meanwhile: number n is now SYS:B\C, so the
    // page refuses and shows the server's list again.
    ASSERT_TRUE(AgentDeleteSearchPath(ref, std::uint32_t(baseCount + 1)));
    // The page still shows SYS:A in this row, while the server now has another path under that
    // number.
    form.PathView()->setCurrentItem(form.PathView()->topLevelItem(baseCount));
    form.DeleteSelected();
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Can't delete path element")});
    paths = AgentGetSearchPaths(ref);
    // Only the outside deletion took effect: 3 added paths less 1 leaves 2.
    EXPECT_EQ(paths->size(), baseCount + 2);
    EXPECT_EQ(form.Rows().size(), baseCount + 2);
    EXPECT_EQ(form.Rows().value(baseCount), QStringLiteral("%1|Server Path|SYS:B\\C").arg(baseCount + 1));
}
