// The search results tab against the simulator: stored criteria (.spa),
// the advanced criteria's rules, runs and restarts, the found files'
// commands, results files (.sre) with and without UNC paths, the removal
// notices, and the tab on the disk manager page.
#include "netware/filescore/FileNotificator.h"
#include "netware/filescore/IniFile.h"
#include "netware/filescore/SearchParams.h"
#include "netware/filescore/SearchThreads.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "console/widgets/GetOwnerDlg.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/ops/AttributePanel.h"
#include "console/files/ops/DeleteWindows.h"
#include "console/files/ops/FileAttrProgressDlg.h"
#include "console/files/ops/FileCopyDlg.h"
#include "console/files/ops/SetFileAttrDlg.h"
#include "console/files/ops/tests/disk/OpsTestSupport.h"
#include "shell/files/views/NWPathComboBox.h"
#include "netware/DirEntries.h"
#include "netware/NDSObjects.h"
#include "netware/client/NWClient.h"
#include "platform/nwwire/DosDateTime.h"
#include "console/files/search/NWFoundFileListView.h"
#include "console/files/search/SearchCommands.h"
#include "console/files/search/SearchResultsForm.h"
#include "shell/files/views/NWDisksView.h"
#include "console/widgets/DiskManForm.h"
#include "shell/ConsoleOptions.h"
#include "shell/OptionGlobals.h"
#include "shell/NWConn.h"
#include "netware/ServerPaths.h"
#include "netware/client/DriveTable.h"
#include "testsupport/DiskPageFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

using namespace disktest;
using namespace searchparams;

namespace {

// What the form asks of the page, recorded.
struct PageStub : IDiskManForm {
    // The folder the form gets as its starting point. The copy test changes it between two runs to
    // search another folder with the same form.
    QString treePath;
    // Requests in the order they came, each one a verb followed by its arguments. The tests
    // compare these texts literally, so a change of format here has to be matched in the
    // expectations.
    QStringList calls;
    void UpdateCommands() override {}
    bool GetQuickView() const override { return false; }
    void SetQuickView(bool) override {}
    QWidget* GetInfoPages() override { return nullptr; }
    void ShowLastInfoPage() override {}
    void ManageVolRestrictions() override {}
    void RefreshSelection() override { calls << QStringLiteral("refresh"); }
    // Folder and name are kept in one entry, parted by a bar, so a test can see that both came
    // from the same found file.
    void GoToFile(const QString& dir, const QString& name) override { calls << QStringLiteral("goto %1|%2").arg(dir, name); }
    void ViewFile(const QString& path) override { calls << QStringLiteral("view %1").arg(path); }
    void EditFile(const QString& path) override { calls << QStringLiteral("edit %1").arg(path); }
    // This check and the two after it always answer yes, so a command that asks them first is not
    // held up by the stub.
    bool CheckCurrentDir(bool) override { return true; }
    bool CheckDirectoryExists(const QString&, bool) override { return true; }
    bool CheckFileExists(const QString&, bool) override { return true; }
    void GetTreePath(QString& path) override { path = treePath; }
    // Hands out a reference to the stub's own options, so a value that a test changes between two
    // commands is the one the form reads next.
    TConsoleOptions& Options() override { return options; }
    TOptionGlobals& OptionGlobals() override { return optionGlobals; }
    TConsoleOptions options;
    TOptionGlobals optionGlobals;
};

// A shown form on a stub page, with its questions answered and recorded instead of put on the
// screen. The page is declared before the form because the form's constructor takes its address
// and, with members destroyed in reverse order, the page outlives the form. The callbacks hold
// this object's address, so it has to stay in place.
struct Form {
    explicit Form(const QString& path) : form(&page, nullptr)
    {
        page.treePath = path;
        form.connRef = [] { return refOf("FS1"); };
        // Always Yes, so a command that asks goes on to do its work; the recorded text lets a test
        // check which question was put.
        form.confirm = [this](const QString& text) {
            questions << text;
            return true;
        };
        form.warn = [this](const QString& text) { warnings << text; };
        form.resize(900, 500);
        form.show();
    }
    // One complete run as the Start button makes it. The wait covers the search itself, and the
    // event pass then lets work queued for this thread finish before a test reads the list or the
    // status line.
    void Run()
    {
        form.StartBtnClick();
        form.Files()->WaitForSearch();
        QCoreApplication::processEvents();
    }
    // Names only, without folder or order. Two entries of the same name in different folders would
    // count as one, so the tests that check the size use distinct file names.
    std::set<QString> Names() const
    {
        std::set<QString> names;
        for (const auto& e : form.Files()->Cache().Items)
            names.insert(e.Name);
        return names;
    }
    // First entry of that name, or -1 when there is none. The result is passed on as a row number
    // for selection and focus, so it relies on the cache and the rows having the same order. It
    // holds only until an entry is added or removed.
    int IndexOf(const QString& name) const
    {
        const auto& items = form.Files()->Cache().Items;
        for (int i = 0; i < items.size(); ++i)
            if (items[i].Name == name)
                return i;
        return -1;
    }
    PageStub page;
    TSearchResultsForm form;
    QStringList questions, warnings;
};

// The common file tree is written once for the whole suite, so tests only read it; those that
// delete, move or restamp files make folders of their own.
class SearchTab : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // "needle" is in lower case here and in upper case in THREE.TXT, so a text search that
        // ignores case has to find both. TWO.TXT lies one level deeper, which tests the descent
        // into subfolders and the removal of a whole branch.
        writeFile("FS1", "DATA", "T52S/A/ONE.TXT", "needle in one");
        writeFile("FS1", "DATA", "T52S/A/DEEP/TWO.TXT", "two");
        writeFile("FS1", "DATA", "T52S/B/THREE.TXT", "three NEEDLE");
        writeFile("FS1", "DATA", "T52S/B/FOUR.DAT", QByteArray(5000, 'x'));
        writeFile("FS1", "DATA", "T52S/B/FIVE.DAT", QByteArray(10, 'y'));
    }
    // Googletest makes a new fixture object for each test, so stored criteria and results never
    // carry over from one to the next.
    QTemporaryDir dir;
};

} // namespace

TEST(SearchCriteria, IniTextIsWindows1252WithCrLf)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.ini"));
    TIniFile ini(file);
    ini.WriteString(QStringLiteral("SPA"), QStringLiteral("EdMask"), QStringLiteral("caf\u00e9*.txt"));
    ini.WriteFloat(QStringLiteral("SPA"), QStringLiteral("DateFrom"), 45000.5);
    ASSERT_TRUE(ini.Save());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The comparison is byte for byte: the accented letter is the single byte E9, where UTF-8
    // would give two, every line ends in CR LF, and an empty line closes the section.
    EXPECT_EQ(bytes, QByteArray("[SPA]\r\nEdMask=caf\xe9*.txt\r\nDateFrom=45000.5\r\n\r\n"));
    TIniFile back(file);
    ASSERT_TRUE(back.Load());
    // Section and key are found whatever their case: they were written as "SPA" and "EdMask".
    EXPECT_EQ(back.ReadString(QStringLiteral("spa"), QStringLiteral("edmask"), {}), QStringLiteral("caf\u00e9*.txt"));
    EXPECT_DOUBLE_EQ(back.ReadFloat(QStringLiteral("SPA"), QStringLiteral("DateFrom"), 0), 45000.5);
    // The key exists but its text is not a number, so the caller's default of 7 comes back, not 0.
    EXPECT_EQ(back.ReadInteger(QStringLiteral("SPA"), QStringLiteral("EdMask"), 7), 7); // no number
}

TEST(SearchCriteria, PeriodsAndDatesAsTheSearchSendsThem)
{
    // Going back by months keeps the day where it can and otherwise takes the last day of the
    // month: three months before 31 May would be 31 February, which becomes the 28th in 2025 and
    // the 29th in 2024. Weeks are plain days: 14 back from 10 March is 24 February.
    struct Case {
        QDate today;
        int count, unit;
        QDate start;
    } cases[] = {
        {QDate(2025, 5, 31), 3, Months, QDate(2025, 2, 28)},
        {QDate(2024, 5, 31), 3, Months, QDate(2024, 2, 29)},
        {QDate(2025, 3, 10), 2, Weeks, QDate(2025, 2, 24)},
        {QDate(2025, 3, 1), 1, Days, QDate(2025, 2, 28)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PeriodStart(c.today, c.count, c.unit), c.start) << c.today.toString().toStdString();

    // A relative period is worked out when the record is filled, so the search itself gets only a
    // fixed date and a plain relation.
    TSearchParams p;
    p.FileDateTypes = 0;
    p.FileDateRelation = DateOlder;
    p.NDays = 3;
    p.PeriodType = Months;
    p.EdContents = QStringLiteral("caf\u00e9 a");
    TSearchCtrl ctrl;
    InitSearchCtrl(ctrl);
    TAttrStates boxes{};
    boxes.fill(Qt::PartiallyChecked);
    // The current time is passed in, so the expected date does not depend on the day the test
    // runs. Its 15:30 must leave no trace in Date1.
    FillAdvancedCriteria(p, boxes, true, QDateTime(QDate(2025, 5, 31), QTime(15, 30)), ctrl);
    EXPECT_EQ(ctrl.DateRelation, DateBefore);
    // A DOS date alone: 2025-02-28.
    EXPECT_EQ(ctrl.Date1, std::uint32_t(((2025 - 1980) << 9) | (2 << 5) | 28));
    // Folded by the Windows-1252 table.
    EXPECT_EQ(ctrl.Text, QStringLiteral("CAF\u00c9 A"));
    // The upper-case text and the cleared flag belong together: the search text is folded
    // beforehand for a comparison that ignores case.
    EXPECT_EQ(ctrl.CaseSensitive, 0);
    EXPECT_EQ(ctrl.AttrRelation, 255);
}

TEST(SearchCriteria, AttributeMasksBothWays)
{
    TAttrStates boxes{};
    boxes.fill(Qt::PartiallyChecked);
    boxes[RO] = Qt::Checked;
    boxes[1] = Qt::Unchecked;
    std::uint32_t value = 0, mask = 0;
    // A checked box sets its bits in both value and mask, an unchecked one in the mask only, and a
    // partially checked one in neither, which leaves that attribute out of the test. Here the
    // value becomes 0x60001 and the mask 0x60003.
    BuildAttrMasks(boxes, value, mask);
    // Read-only takes Rename and Delete Inhibit along.
    EXPECT_EQ(value, 0x1u | 0x20000u | 0x40000u);
    EXPECT_EQ(mask, value | 0x2u);
    TAttrStates back{};
    ApplyAttrMasks(back, value, mask);
    // The way back must not take the bits that came along with read-only for ticks of their own:
    // 0x20000 is also the bit of the RI box, yet that box has to return partially checked.
    EXPECT_EQ(back, boxes);
}

TEST_F(SearchTab, SpaRoundTripAndFilesWithoutAdvanced)
{
    Form f(QStringLiteral("DATA:T52S"));
    f.form.spb_AdvancedClick();
    f.form.Mask()->setCurrentText(QStringLiteral("*.TXT;*.DAT"));
    f.form.ExcludeMask()->setCurrentText(QStringLiteral("F*"));
    f.form.Contents()->setCurrentText(QStringLiteral("needle"));
    f.form.AttrRelation()->setCurrentIndex(1); // "Any selected"
    // The tests call the change handler themselves after setting an index, so they do not depend
    // on which signal the form listens to.
    f.form.AttrRelChange();
    // Every other attribute is taken out first, so the single tick that follows decides both
    // stored numbers alone.
    f.form.SetAllBoxes(Qt::PartiallyChecked);
    f.form.AttrBox(RI)->setCheckState(Qt::Checked);
    const QString spa = dir.filePath(QStringLiteral("a.spa"));
    ASSERT_TRUE(f.form.SaveParams(spa));
    TIniFile ini(spa);
    ASSERT_TRUE(ini.Load());
    // 131072 is 0x20000, the bit of the RI box. It stands in both numbers because the box is
    // checked; an unchecked box would show up in MaskAttr only.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SPA"), QStringLiteral("SetAttr"), 0), 131072);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SPA"), QStringLiteral("MaskAttr"), 0), 131072);
    EXPECT_EQ(ini.ReadString(QStringLiteral("SPA"), QStringLiteral("Advanced"), {}), QStringLiteral("Yes"));

    // Restored into a second form, so nothing can pass merely because the first form's controls
    // still hold it.
    Form g(QStringLiteral("DATA:T52S"));
    ASSERT_TRUE(g.form.RestoreParams(spa));
    EXPECT_TRUE(g.form.Advanced());
    EXPECT_EQ(g.form.Mask()->currentText(), QStringLiteral("*.TXT;*.DAT"));
    EXPECT_EQ(g.form.Contents()->currentText(), QStringLiteral("needle"));
    for (int i = 0; i < AttrBoxCount; ++i)
        EXPECT_EQ(g.form.AttrBox(i)->checkState(), i == RI ? Qt::Checked : Qt::PartiallyChecked) << AttrBoxes[i].name;

    // A file without "Advanced": only the two masks.
    const QString plain = dir.filePath(QStringLiteral("plain.spa"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The contained text and the attribute relation are there on purpose: without the "Advanced"
    // key the form must pass over them, so the contents box stays empty below.
    file.write("[SPA]\r\nEdMask=*.DOC\r\nEdXMask=\r\nEdContents=secret\r\nAttrRel=0\r\n");
    file.close();
    Form h(QStringLiteral("DATA:T52S"));
    ASSERT_TRUE(h.form.RestoreParams(plain));
    EXPECT_FALSE(h.form.Advanced());
    EXPECT_EQ(h.form.Mask()->currentText(), QStringLiteral("*.DOC"));
    EXPECT_EQ(h.form.Contents()->currentText(), QString());
}

// "older 3 Months" chosen on the form on 31 May: the run compares with the
// end of February (the 28th in 2025), by date alone.
TEST_F(SearchTab, OlderThreeMonthsOnMay31ThroughTheForm)
{
    // The three dates lie just before, on and just after the limit. Only the 27th may be found, as
    // "older" leaves out the limit day itself.
    const QStringList names{"FEB27.TXT", "FEB28.TXT", "MAR01.TXT"};
    const QList<QDate> dates{QDate(2025, 2, 27), QDate(2025, 2, 28), QDate(2025, 3, 1)};
    const ConnRef ref = refOf("FS1");
    for (int i = 0; i < names.size(); ++i) {
        writeFile("FS1", "DATA", "T52MON/" + names[i], "dated");
        // Stamped after the file is written, since writing gives it a date of its own. The time is
        // noon, so a comparison that wrongly used the time of day as well would have something to
        // act on.
        const nwwire::dosdate::DosStamp stamp = nwwire::dosdate::fromDateTime(QDateTime(dates[i], QTime(12, 0)));
        SetModifyDate(ref, "DATA:T52MON\\" + names[i], true, PackNWDateTime(stamp.date, stamp.time));
    }
    Form f(QStringLiteral("DATA:T52MON"));
    f.form.Mask()->setCurrentText(QStringLiteral("*"));
    f.form.spb_AdvancedClick();
    f.form.DateKinds()->setCurrentIndex(1); // "modification"
    f.form.FileDateTypesChange();
    f.form.DateRelation()->setCurrentIndex(5); // "older"
    f.form.FileDateRelationChange();
    f.form.PeriodCount()->setText(QStringLiteral("3"));
    f.form.Period()->setCurrentIndex(3); // "Months"
    TSearchCtrl ctrl;
    // Called directly instead of through Start, so that 31 May 2025 can stand in for the current
    // time. The record starts out blank, so this call has to supply the path and masks along with
    // the date test.
    f.form.FillCriteria(ctrl, QDateTime(QDate(2025, 5, 31), QTime(9, 0)));
    EXPECT_EQ(ctrl.DateRelation, DateBefore);
    // The year counts from 1980 in the upper bits, then come the month and the day: 45 * 512 + 2 *
    // 32 + 28 = 23132.
    EXPECT_EQ(ctrl.Date1, std::uint32_t(((2025 - 1980) << 9) | (2 << 5) | 28));
    // The list needs its connection set by hand here because the form's Start, which asks for it
    // before a run, is bypassed.
    f.form.Files()->SetConnRef(refOf("FS1"));
    f.form.Files()->StartSearch(ctrl);
    f.form.Files()->WaitForSearch();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Names(), (std::set<QString>{"FEB27.TXT"}));
}

// The owner test of the form: a name typed after the picker was cancelled
// is looked up at the start; "equal" and "not equal" split the folder.
TEST_F(SearchTab, TheOwnerTestByCreator)
{
    writeFile("FS1", "DATA", "T52OWN/JSMITH.TXT", "his");
    writeFile("FS1", "DATA", "T52OWN/ADMIN.TXT", "mine");
    ConnHandle h = 0;
    // The owner calls work on an opened handle, not on the connection reference, and the handle
    // has to be closed again once both owners are set.
    ASSERT_EQ(nwclient::OpenConnByReference(refOf("FS1"), 1, 0, h), 0);
    const std::uint32_t jsmith = GetObjectID(h, "jsmith.sales.corp");
    // Had the name not been found, the owner written below would mean nothing and the two runs
    // could not tell the files apart.
    ASSERT_NE(jsmith, NoObjectID);
    SetFileOwnerID(h, "DATA:T52OWN\\JSMITH.TXT", jsmith);
    SetFileOwnerID(h, "DATA:T52OWN\\ADMIN.TXT", GetObjectID(h, "admin.corp"));
    nwclient::CloseConn(h);

    Form f(QStringLiteral("DATA:T52OWN"));
    f.form.Mask()->setCurrentText(QStringLiteral("*"));
    f.form.spb_AdvancedClick();
    f.form.OwnerKind()->setCurrentIndex(1); // "Creator"
    f.form.IdKindChange();
    ASSERT_TRUE(f.form.OwnerName()->isVisibleTo(&f.form));
    f.form.OwnerName()->setText(QStringLiteral("jsmith.sales.corp"));
    {
        // The picker is modal, so the click below does not return until it closes; the watcher has
        // to be in place before that. It lives only in this block and so takes no part in the runs
        // that follow.
        opstest::ModalWatcher cancel([](QWidget* w) {
            if (!qobject_cast<TGetOwnerDlg*>(w))
                return false;
            // The rejection is put off by a zero timer so that it is handled after this callback
            // has returned. With the dialog as context, the timer is dropped if the dialog goes
            // first.
            QTimer::singleShot(0, w, [w] { static_cast<QDialog*>(w)->reject(); });
            return true;
        });
        f.form.findChild<QPushButton*>(QStringLiteral("IdNameButton"))->click();
    }
    EXPECT_EQ(f.form.OwnerName()->text(), QStringLiteral("jsmith.sales.corp")) << "the cancelled picker keeps the text";
    f.Run();
    EXPECT_EQ(f.Names(), (std::set<QString>{"JSMITH.TXT"}));

    // The start closed the advanced panel: open again for the next run.
    f.form.spb_AdvancedClick();
    // Kind and name stay as the first run left them; only the relation changes, so the other file
    // of the folder must come up.
    f.form.OwnerRelation()->setCurrentIndex(2); // "not equal"
    f.form.IdRelChange();
    f.Run();
    EXPECT_EQ(f.Names(), (std::set<QString>{"ADMIN.TXT"}));
}

TEST_F(SearchTab, RunsCommandsAndNotices)
{
    Form f(QStringLiteral("DATA:T52S"));
    f.form.Mask()->setCurrentText(QStringLiteral("*.TXT"));
    f.Run();
    // TWO.TXT lies two folders below the start, and the subdirectory button has not been touched,
    // so a new form searches subfolders.
    EXPECT_EQ(f.Names(), (std::set<QString>{"ONE.TXT", "TWO.TXT", "THREE.TXT"}));
    EXPECT_TRUE(f.form.StatusText()->text().startsWith(QStringLiteral(" Total files: 3"))) << f.form.StatusText()->text().toStdString();

    // "Go to" with the focus on one entry and the selection on another
    // takes both folder and name of the focused one.
    TNWFoundFileListView* list = f.form.Files();
    // These row numbers are good until the removal notice further down changes the list, and they
    // are not used after it.
    const int one = f.IndexOf(QStringLiteral("ONE.TXT")), three = f.IndexOf(QStringLiteral("THREE.TXT"));
    list->clearSelection();
    list->SetSelected(one, true);
    list->SetFocusedIndex(three);
    // Selected a second time in case moving the focus has changed the selection; the test needs
    // focus and selection on different entries.
    list->SetSelected(one, true);
    f.page.calls.clear();
    f.form.pm_GotoClick();
    ASSERT_EQ(f.page.calls.size(), 1);
    EXPECT_EQ(f.page.calls.first(), QStringLiteral("goto DATA:T52S\\B|THREE.TXT"));
    f.form.pm_FileViewClick();
    // The viewer is given a full UNC path, while "Go to" gets the volume form of the folder. Both
    // follow the focused entry although another one is selected.
    EXPECT_EQ(f.page.calls.last(), QStringLiteral("view \\\\FS1\\DATA\\T52S\\B\\THREE.TXT"));

    // "Explorer..." only for entries of one folder.
    list->clearSelection();
    list->SetSelected(one, true);
    list->SetSelected(three, true);
    // The enabled state is worked out from the selection by this call, so it has to come after
    // each change of the selection and before the action is read.
    f.form.UpdatePopup();
    EXPECT_FALSE(f.form.Action(QStringLiteral("pm_Explorer"))->isEnabled());
    list->clearSelection();
    list->SetSelected(three, true);
    f.form.UpdatePopup();
    EXPECT_TRUE(f.form.Action(QStringLiteral("pm_Explorer"))->isEnabled());

    // A removed folder takes the entries found in and below it.
    FileNotificator().NotifyChange(FileChangeKind::DirectoryRemoved, QStringLiteral("DATA:T52S\\A"));
    // Nothing was deleted on disk; the notice alone drops ONE.TXT from the folder itself and
    // TWO.TXT from A\DEEP below it, and keeps the entry in B.
    EXPECT_EQ(f.Names(), (std::set<QString>{"THREE.TXT"}));
    EXPECT_EQ(list->ItemCount(), 1);
    EXPECT_EQ(list->GetFileDir(0), QStringLiteral("DATA:T52S\\B"));
}

TEST_F(SearchTab, DeleteOneQuietlyAndTwoWithProgress)
{
    writeFile("FS1", "DATA", "T52D/X1.TMP", "1");
    writeFile("FS1", "DATA", "T52D/X2.TMP", "2");
    writeFile("FS1", "DATA", "T52D/SUB/X3.TMP", "3");
    Form f(QStringLiteral("DATA:T52D"));
    f.form.Mask()->setCurrentText(QStringLiteral("*.TMP"));
    QList<bool> progress;
    // Stands in for the form's deletion: it notes whether a progress window was asked for, then
    // really deletes the files without showing one, so that the list gets genuine notices.
    f.form.deleteFiles = [&](ConnRef ref, const QStringList& paths, bool withProgress) {
        progress << withProgress;
        TDeleteOptions options;
        options.Mask = QStringLiteral("*");
        options.FilesOnly = true;
        // The list holds full paths, which is why the folder passed to the deletion below is
        // empty.
        options.FileList = paths;
        TDeleteProgress quiet(nullptr, nullptr);
        // The options keep only a pointer, so the progress object has to live until the deletion
        // returns.
        options.Progress = &quiet;
        DeleteFileList(ref, QString(), options);
    };
    f.Run();
    ASSERT_EQ(f.Names().size(), 3u);
    TNWFoundFileListView* list = f.form.Files();
    list->clearSelection();
    list->SetSelected(f.IndexOf(QStringLiteral("X1.TMP")), true);
    f.form.pm_DelFileClick();
    ASSERT_EQ(f.questions.size(), 1);
    // A single file is asked about by name, several by their number.
    EXPECT_EQ(f.questions.last(), QStringLiteral("Do you want to erase file: \rX1.TMP?"));
    list->clearSelection();
    // Looked up again, because the first deletion took a row out and the ones after it have moved
    // up.
    list->SetSelected(f.IndexOf(QStringLiteral("X2.TMP")), true);
    list->SetSelected(f.IndexOf(QStringLiteral("X3.TMP")), true);
    f.form.pm_DelFileClick();
    EXPECT_EQ(f.questions.last(), QStringLiteral("You have selected 2 files\rDo you want to delete them all?"));
    EXPECT_EQ(progress, (QList<bool>{false, true}));
    // The deletions' notices took the entries out.
    EXPECT_TRUE(f.Names().empty());
    EXPECT_FALSE(QFile::exists(volumeFolder("FS1", "DATA") + "/T52D/SUB/X3.TMP"));
    // One refresh for each delete command, not for each file: three files went in two commands.
    EXPECT_EQ(f.page.calls.count(QStringLiteral("refresh")), 2);
}

// Found entries of two folders copied with and without their paths, moved
// (the list lets them go), and given an attribute in one go.
TEST_F(SearchTab, CopyMoveAndPropertiesOnFoundEntries)
{
    writeFile("FS1", "DATA", "T52C/A/ONE.CPY", "1");
    writeFile("FS1", "DATA", "T52C/B/TWO.CPY", "2");
    makeFolder("FS1", "DATA", "T52CP");
    makeFolder("FS1", "DATA", "T52CF");
    makeFolder("FS1", "DATA", "T52CM");
    Form f(QStringLiteral("DATA:T52C"));
    f.form.Mask()->setCurrentText(QStringLiteral("*.CPY"));
    f.Run();
    ASSERT_EQ(f.Names().size(), 2u);
    // Run again before every case, so each command starts from the same full selection whatever
    // the one before left behind.
    const auto selectAll = [&] {
        f.form.Files()->clearSelection();
        for (int i = 0; i < f.form.Files()->ItemCount(); ++i)
            f.form.Files()->SetSelected(i, true);
    };
    const QString data = volumeFolder("FS1", "DATA");
    struct Case {
        const char* action;
        const char* dest;
        bool preserve;
        QStringList expected, gone;
    };
    // With paths preserved, the whole folder path from the volume root is rebuilt below the
    // target: A\ONE.CPY of T52C ends up in T52CP\T52C\A. Without it, both files land side by side.
    // The move stands last because it takes away the sources and their entries, which the copies
    // still need.
    const Case cases[] = {
        {"pm_FileCopy", "FS1/DATA:T52CP", true, {"/T52CP/T52C/A/ONE.CPY", "/T52CP/T52C/B/TWO.CPY"}, {}},
        {"pm_FileCopy", "FS1/DATA:T52CF", false, {"/T52CF/ONE.CPY", "/T52CF/TWO.CPY"}, {}},
        {"pm_FileMove", "FS1/DATA:T52CM", false, {"/T52CM/ONE.CPY", "/T52CM/TWO.CPY"}, {"/T52C/A/ONE.CPY", "/T52C/B/TWO.CPY"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dest);
        selectAll();
        f.form.UpdatePopup();
        QAction* action = f.form.Action(QLatin1String(c.action));
        // Triggering a disabled action does nothing, so the watcher would wait for a dialog that
        // never comes.
        ASSERT_TRUE(action->isEnabled());
        bool boxShown = false;
        opstest::ModalWatcher watcher([&](QWidget* w) {
            auto* dlg = qobject_cast<TFileCopyDlg*>(w);
            if (!dlg)
                return false;
            QCheckBox* preserve = dlg->Box(QStringLiteral("CB_PreservePaths"));
            // Noted while the dialog is open and tested after it has closed. It stays false if no
            // copy dialog appeared, so the later check covers that as well.
            boxShown = preserve->isVisible();
            preserve->setChecked(c.preserve);
            dlg->EdDestPath()->setEditText(QLatin1String(c.dest));
            // Put off until this callback has returned, with the settings above already made.
            QTimer::singleShot(0, dlg->OkButton(), &QPushButton::click);
            return true;
        });
        action->trigger();
        EXPECT_TRUE(boxShown);
        for (const QString& path : c.expected)
            EXPECT_TRUE(QFile::exists(data + path)) << path.toStdString();
        for (const QString& path : c.gone)
            EXPECT_FALSE(QFile::exists(data + path)) << path.toStdString();
    }
    EXPECT_TRUE(f.Names().empty());

    // Properties on the copies found in two folders.
    f.form.Mask()->setCurrentText(QStringLiteral("*.CPY"));
    // Moves the next run to the copies made with their paths, since only those still lie in two
    // different folders.
    f.page.treePath = QStringLiteral("DATA:T52CP");
    f.Run();
    ASSERT_EQ(f.Names().size(), 2u);
    selectAll();
    QStringList windows;
    opstest::ModalWatcher props([&](QWidget* w) {
        windows << w->windowTitle();
        if (auto* dlg = qobject_cast<TSetFileAttrDlg*>(w)) {
            dlg->Attributes()->Box(0x2)->setCheckState(Qt::Checked);
            QTimer::singleShot(0, dlg, &QDialog::accept);
        }
        // Two windows follow each other. The properties dialog is filled in and accepted on the
        // way, but only the progress window is answered with true, so the watcher also sees the
        // second one.
        return qobject_cast<TFileAttrProgressDlg*>(w) != nullptr;
    });
    f.form.Action(QStringLiteral("Setproperties1"))->trigger();
    EXPECT_EQ(windows.value(0), QStringLiteral("Set file properties"));
    for (const char* path : {"DATA:T52CP\\T52C\\A\\ONE.CPY", "DATA:T52CP\\T52C\\B\\TWO.CPY"}) {
        // Read back from the server for each file, so the test does not rely on what the dialogs
        // report.
        TNWEntryInfo info{};
        ASSERT_TRUE(GetEntryInfoByRef(refOf("FS1"), QLatin1String(path), info, SearchFiles)) << path;
        EXPECT_EQ(info.attributes & 0x2, 0x2u) << path;
    }
}

TEST_F(SearchTab, ResultsFilesWithAndWithoutUnc)
{
    Form f(QStringLiteral("DATA:T52S"));
    f.form.Mask()->setCurrentText(QStringLiteral("*.DAT"));
    f.Run();
    ASSERT_EQ(f.Names().size(), 2u);
    // A reference into the page's options: the loop changes the setting in place and the form sees
    // it at the next save.
    TOptionValues& options = f.page.Options().Values();
    const ConnRef fs1 = refOf("FS1");
    struct Case {
        bool unc;
        bool mapDrive;
        const char* prefix;
    } cases[] = {{true, false, "\\\\FS1\\DATA\\T52S\\B\\"},
                 {false, false, "\\\\FS1\\DATA\\T52S\\B\\"},
                 {false, true, "J:\\T52S\\B\\"}};
    for (const Case& c : cases) {
        options.saveResultsAsUnc = c.unc;
        if (c.mapDrive) {
            ASSERT_TRUE(MapDrive(fs1, 'J', QStringLiteral("DATA:")));
        }
        // The same file is written in every pass, so the line count below also shows that saving
        // replaces the old contents instead of adding to them.
        const QString sre = dir.filePath(QStringLiteral("r.sre"));
        ASSERT_TRUE(f.form.SaveResults(sre));
        QFile file(sre);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        // Splitting after the last line feed leaves an empty third piece, so two results give
        // three parts, and each of the two keeps its carriage return.
        ASSERT_EQ(lines.size(), 3); // two lines and the end
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(lines[i].startsWith(c.prefix)) << lines[i].toStdString();
            EXPECT_TRUE(lines[i].endsWith("\r"));
        }
        // Read back into another form.
        Form g(QStringLiteral("DATA:T52S"));
        // Loaded while J: is still mapped, because the paths of the third case begin with that
        // drive; the mapping is taken away only after the comparison.
        g.form.RestoreResults(sre);
        g.form.Files()->WaitForSearch();
        EXPECT_EQ(g.Names(), f.Names());
        if (c.mapDrive)
            nwclient::UnmapNetworkDrive(nwclient::DriveNumber(u'J'));
    }
}

TEST_F(SearchTab, NewCriteriaDuringARunAndAgentEqualsClient)
{
    Form f(QStringLiteral("DATA:T52S"));
    TNWFoundFileListView* list = f.form.Files();
    list->SetConnRef(refOf("FS1"));
    TSearchCtrl first;
    InitSearchCtrl(first);
    first.OwnerKind = searchctrl::NoOwnerTest;
    first.Path = QStringLiteral("DATA:T52S");
    first.SubDirs = 1;
    first.Masks = {QStringLiteral("*.TXT")};
    list->StartSearch(first);
    TSearchCtrl second = first;
    second.Masks = {QStringLiteral("*.DAT")};
    // Started without waiting for the first run. Its text files must not turn up among the
    // results, whether or not that run had already found some.
    list->StartSearch(second);
    // The caller's lists are gone; the view runs its own copy.
    second.Masks.clear();
    list->WaitForSearch();
    EXPECT_EQ(f.Names(), (std::set<QString>{"FOUR.DAT", "FIVE.DAT"}));

    // The same hits by the agent and by the client library, text test too.
    std::set<QString> byRoad[2];
    for (bool agent : {true, false}) {
        // The switch object lives for a whole pass, wait included, so a search finishes by the
        // road it was started on. The result goes to slot 1 for the agent and slot 0 for the
        // client library.
        SwitchScope road(nwswitches::RP_SearchFiles, agent);
        TSearchCtrl c = first;
        c.Masks = {QStringLiteral("*.*")};
        c.Text = QStringLiteral("NEEDLE");
        list->StartSearch(c);
        list->WaitForSearch();
        byRoad[agent] = f.Names();
    }
    // One road is checked against known names before the two are compared; otherwise two empty
    // results would count as agreement.
    EXPECT_EQ(byRoad[0], (std::set<QString>{"ONE.TXT", "THREE.TXT"}));
    EXPECT_EQ(byRoad[0], byRoad[1]);
}

TEST_F(SearchTab, TabOnThePageWithSearchCommandAndScreenshot)
{
    testsupport::DiskPage fixture(refOf("FS1"),
                                  [](TDiskManExtensions& extensions) { RegisterDiskSearchCommands(extensions); });
    TDiskManForm& page = *fixture.page;
    page.resize(1100, 760);
    ASSERT_TRUE(page.DiskView()->SelectPath(QStringLiteral("DATA:T52S")));
    // The page has to take up the new selection before the command is triggered, since that is
    // where the search is to start.
    page.RefreshSelection();
    QCoreApplication::processEvents();
    page.Action(QStringLiteral("mnu_Search"))->trigger();
    QWidget* sheet = page.Sheet(QStringLiteral("SearchSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(page.InfoTabs()->currentWidget(), sheet);
    auto* form = sheet->findChild<TSearchResultsForm*>();
    ASSERT_NE(form, nullptr);
    form->Mask()->setCurrentText(QStringLiteral("*.TXT"));
    form->StartBtnClick();
    form->Files()->WaitForSearch();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Files()->ItemCount(), 3);
    EXPECT_TRUE(page.CanExport());
    const QString shots = QStringLiteral(KAL_SCREENSHOT_DIR);
    // Saving an image does not create missing folders, so they are made first.
    QDir().mkpath(shots);
    EXPECT_TRUE(page.grab().save(shots + QStringLiteral("/search_tab.png")));
    page.Stop();
}

// The page tells the tab: a change of server stops the run and empties the
// list, the page's stop frees the search thread.
TEST_F(SearchTab, ServerChangeClearsAndPageStopFreesTheThread)
{
    ConnRef apps = refOf("APPS");
    if (!apps) {
        // Reached only when there is no connection to the second server yet; one left by an
        // earlier test is used as it is.
        ASSERT_EQ(nwclient::AttachToServer("APPS", "admin.corp", apps), 0);
    }
    testsupport::DiskPage fixture(refOf("FS1"),
                                  [](TDiskManExtensions& extensions) { RegisterDiskSearchCommands(extensions); });
    TDiskManForm& page = *fixture.page;
    page.resize(1100, 760);
    ASSERT_TRUE(page.DiskView()->SelectPath(QStringLiteral("DATA:T52S")));
    page.RefreshSelection();
    QCoreApplication::processEvents();
    page.Action(QStringLiteral("mnu_Search"))->trigger();
    auto* form = page.Sheet(QStringLiteral("SearchSheet"))->findChild<TSearchResultsForm*>();
    ASSERT_NE(form, nullptr);
    form->Mask()->setCurrentText(QStringLiteral("*.TXT"));
    form->StartBtnClick();
    form->Files()->WaitForSearch();
    QCoreApplication::processEvents();
    ASSERT_EQ(form->Files()->ItemCount(), 3);

    // A search under way when the server changes ends with an empty list.
    form->Mask()->setCurrentText(QStringLiteral("*"));
    form->StartBtnClick();
    // Nothing waits for the run just started, so the change of server may meet it at work. The new
    // connection is set first, and the refresh makes the page notice it and tell the tab.
    fixture.conn->SetConnRef(int(apps));
    page.Refresh(false);
    page.DiskView()->WaitForUpdate();
    // Tested before any events are handled: the run has to be over by the time the page has
    // refreshed, not at some later point.
    EXPECT_FALSE(form->Files()->IsSearching());
    // Gives late deliveries of the stopped run their chance, so the checks below show that none of
    // them fills the list again.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Files()->ItemCount(), 0);
    EXPECT_TRUE(form->Files()->Cache().Items.isEmpty());

    // Clearing the list stops the run but keeps the thread object; it is only the page's stop that
    // lets it go.
    ASSERT_NE(form->Files()->Thread(), nullptr);
    page.Stop();
    EXPECT_EQ(form->Files()->Thread(), nullptr);
    form->StartBtnClick();
    // After the page has stopped, Start must not bring a new run to life.
    EXPECT_FALSE(form->Files()->IsSearching());
}
