// The date selection dialog: its pages by kind, OK by kind, the
// messages for a missing selection, the spin edits' limits, and embedded
// use. The locale is pinned to English (United States).
#include "TestOutput.h"
#include "testsupport/TestSupport.h"
#include "trendcommon/ui/DateSelectionDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {

// Drives a real TDateSelectionDialog through its setters, its child widgets looked up by object
// name, and Accept or the buttons, then compares the start and end it hands back. Where a test
// gives dates or hours, it sets them before SetKind, which picks the page that shows them. The
// fixture swaps the default locale around each test, because week labels such as 4/29/24 and the
// month names depend on it. Tests that need visible widgets or mouse clicks first wait for the
// window to be exposed.
class DateSelectionDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A default-constructed QLocale copies the current default, so it has to be taken before
        // setDefault replaces it.
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(saved_); }

    // Searches all descendants by object name. A wrong name records a failure and still returns
    // null, because ASSERT cannot be used in a function that returns a value. Callers that must
    // not go on with null check again.
    template <class T>
    static T* Child(QObject& parent, const char* name)
    {
        T* child = parent.findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

private:
    QLocale saved_;
};

// Without times this is midnight, the expected start of a period. The milliseconds serve the
// expected ends, 23:59:59.999.
QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

TEST_F(DateSelectionDialogTest, EachKindShowsItsPage)
{
    const struct {
        TDateKind kind;
        const char* caption;
        const char* control;
    } cases[] = {
        {dkLastHours, "Select Date", "edtHours"}, {dkDay, "Select Day", "Calendar"},
        {dkWeek, "Select Week", "lbxWeek"},       {dkMonth, "Select Month", "lbxMonth"},
        {dkQuarter, "Select Quarter", "lbxQuarter"}, {dkYear, "Select Year", "edtYear"},
        {dkCustom, "Select Time Range", "edtStartDate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // A new dialog for each kind, so that no page or size is left over from the kind before.
        TDateSelectionDialog dialog;
        dialog.SetStartDate(At(2024, 5, 15, 9, 30));
        dialog.SetEndDate(At(2024, 6, 2, 17, 0));
        dialog.SetKind(c.kind);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.windowTitle(), QLatin1String(c.caption));
        QWidget* control = Child<QWidget>(dialog, c.control);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isVisible());
        auto* pages = dialog.findChild<QStackedWidget*>();
        ASSERT_NE(pages, nullptr);
        // The page index is the enum's number, so the order of TDateKind and the order of the
        // stacked pages can only change together.
        EXPECT_EQ(pages->currentIndex(), int(c.kind));
        // The dialog takes the size of the page it shows.
        EXPECT_GE(dialog.width(), pages->currentWidget()->sizeHint().width());
        // Also fails when the picture is empty or its file cannot be written.
        EXPECT_TRUE(SaveTestPicture(dialog.grab().toImage(), QStringLiteral("date-dialog-kind%1.png").arg(int(c.kind))));
    }
}

TEST_F(DateSelectionDialogTest, PagesFollowTheValues)
{
    TDateSelectionDialog dialog;
    // May 2024 begins on a Wednesday: its list starts on Monday 29 April.
    dialog.SetStartDate(At(2024, 5, 15, 9));
    dialog.SetKind(dkWeek);
    auto* weeks = Child<QListWidget>(dialog, "lbxWeek");
    // The five Mondays are 29 April and 6, 13, 20 and 27 May; 15 May falls in the week of the
    // 13th, which is row 2.
    ASSERT_EQ(weeks->count(), 5);
    EXPECT_EQ(weeks->item(0)->text(), QStringLiteral("4/29/24"));
    // The row carries its Monday as a date, so the value does not hang on the label's format.
    EXPECT_EQ(weeks->item(0)->data(Qt::UserRole).toDate(), QDate(2024, 4, 29));
    EXPECT_EQ(weeks->currentRow(), 2) << "the week of 15 May";
    EXPECT_EQ(Child<QComboBox>(dialog, "cbxWeekMonth")->currentText(), QStringLiteral("May"));

    // Another month refills the list and selects its first week.
    Child<QComboBox>(dialog, "cbxWeekMonth")->setCurrentIndex(3);  // April 2024 starts on a Monday
    EXPECT_EQ(weeks->item(0)->text(), QStringLiteral("4/1/24"));
    EXPECT_EQ(weeks->currentRow(), 0);

    // The edges of the quarters: with rows counted from 0, month 3 gives (3 - 1) / 3 = 0, month 4
    // gives 1 and month 12 gives 3.
    const struct {
        QDateTime start;
        int quarter;
    } quarters[] = {{At(2024, 3, 31), 0}, {At(2024, 4, 1), 1}, {At(2024, 12, 1), 3}};
    // The same dialog goes on being used, so SetKind has to refresh the page even when the kind is
    // already dkQuarter.
    for (const auto& q : quarters) {
        dialog.SetStartDate(q.start);
        dialog.SetKind(dkQuarter);
        EXPECT_EQ(Child<QListWidget>(dialog, "lbxQuarter")->currentRow(), q.quarter);
    }
    EXPECT_EQ(Child<QListWidget>(dialog, "lbxQuarter")->item(0)->text(), QStringLiteral("January - March"));
}

TEST_F(DateSelectionDialogTest, OkTakesThePeriodOfThePage)
{
    // Wednesday 1 May 2024 belongs to the week from Monday 29 April to Sunday 5 May, so a week may
    // start in the month before. February 2024 has 29 days, which tests the month's end in a leap
    // year.
    const struct {
        TDateKind kind;
        QDateTime start;
        QDateTime expectedStart;
        QDateTime expectedEnd;
    } cases[] = {
        {dkDay, At(2024, 2, 29, 13), At(2024, 2, 29), At(2024, 2, 29, 23, 59, 59, 999)},
        {dkWeek, At(2024, 5, 1, 8), At(2024, 4, 29), At(2024, 5, 5, 23, 59, 59, 999)},
        {dkMonth, At(2024, 2, 10), At(2024, 2, 1), At(2024, 2, 29, 23, 59, 59, 999)},
        // The second quarter ends on the last millisecond of 30 June.
        {dkQuarter, At(2024, 5, 10), At(2024, 4, 1), At(2024, 6, 30, 23, 59, 59, 999)},
        {dkYear, At(2023, 7, 7), At(2023, 1, 1), At(2023, 12, 31, 23, 59, 59, 999)},
        // Custom ranges keep the times of day.
        {dkCustom, At(2024, 3, 3, 7, 15), At(2024, 3, 3, 7, 15), At(2024, 3, 9, 18, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        TDateSelectionDialog dialog;
        dialog.SetStartDate(c.start);
        // One end date for all rows: only the custom range gives it back. The other kinds must
        // replace it, even where it lies before the start, as with 10 May.
        dialog.SetEndDate(At(2024, 3, 9, 18, 30));
        dialog.SetKind(c.kind);
        ASSERT_TRUE(dialog.Accept());
        EXPECT_EQ(dialog.StartDate(), c.expectedStart);
        EXPECT_EQ(dialog.EndDate(), c.expectedEnd);
    }

    QDateTime start = At(2024, 5, 10, 12);
    QDateTime end = start;
    // start and end go in as the date to show and come out as the period. Nothing here presses a
    // button, so the final true has to let the call finish without a user.
    ASSERT_TRUE(TDateSelectionDialog::SelectDateRange(dkQuarter, start, end, nullptr, true));
    EXPECT_EQ(start, At(2024, 4, 1));
    EXPECT_EQ(end, At(2024, 6, 30, 23, 59, 59, 999));

    TDateSelectionDialog hours;
    hours.SetHours(48);
    hours.SetKind(dkLastHours);
    ASSERT_TRUE(hours.Execute(true));
    EXPECT_EQ(hours.Hours(), 48);
}

TEST_F(DateSelectionDialogTest, OkWithoutASelectionSaysWhatIsMissing)
{
    const struct {
        TDateKind kind;
        const char* list;
        const char* message;
    } cases[] = {
        {dkWeek, "lbxWeek", "Please select week"},
        {dkMonth, "lbxMonth", "Please select month"},
        {dkQuarter, "lbxQuarter", "Please select quarter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TDateSelectionDialog dialog;
        dialog.SetKind(c.kind);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Clearing the selection leaves the list's current row as it was, so OK has to judge by
        // the selection and not by currentRow.
        Child<QListWidget>(dialog, c.list)->clearSelection();
        QString shown;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer closer;
        // The click below does not return while the modal message box is open. The timer fires
        // inside the box's own event loop, reads it and closes it; it repeats because the first
        // ticks may come before the box is up.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                icon = box->icon();
                box->accept();
            }
        });
        closer.start(10);
        QTest::mouseClick(Child<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        closer.stop();
        // Without a box, shown stays empty and icon stays NoIcon, so both checks fail.
        EXPECT_EQ(shown, QLatin1String(c.message));
        EXPECT_EQ(icon, QMessageBox::Critical);
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    }
}

TEST_F(DateSelectionDialogTest, SpinEditsStayInTheirRange)
{
    TDateSelectionDialog dialog;
    dialog.SetKind(dkYear);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* year = Child<QSpinBox>(dialog, "edtYear");
    // Text that is no number and years below 1900 end at 1900; 5000 ends at 3000.
    const struct {
        const char* typed;
        int value;
    } cases[] = {{"abc", 1900}, {"5000", 3000}, {"2031", 2031}, {"1066", 1900}};
    for (const auto& c : cases) {
        // The keys replace the selected old text, and interpretText then turns the typed text into
        // the value without a change of focus.
        year->selectAll();
        QTest::keyClicks(year, QLatin1String(c.typed));
        year->interpretText();
        EXPECT_EQ(year->value(), c.value) << c.typed;
        // The visible text has to be rewritten too, not just the value behind it.
        EXPECT_EQ(year->text(), QString::number(c.value)) << c.typed;
    }
    for (const char* name : {"edtWeekYear", "edtMonthYear", "edtQuarterYear", "edtYear"}) {
        EXPECT_EQ(Child<QSpinBox>(dialog, name)->minimum(), 1900) << name;
        EXPECT_EQ(Child<QSpinBox>(dialog, name)->maximum(), 3000) << name;
    }
    auto* hours = Child<QSpinBox>(dialog, "edtHours");
    EXPECT_EQ(hours->minimum(), 1);
    EXPECT_EQ(hours->maximum(), 48);
    EXPECT_EQ(hours->value(), 24);

    // The year typed into the month page is the one OK takes.
    dialog.SetKind(dkMonth);
    auto* monthYear = Child<QSpinBox>(dialog, "edtMonthYear");
    monthYear->selectAll();
    QTest::keyClicks(monthYear, QStringLiteral("9999"));
    // Row 11 is December. interpretText is not called here, so Accept must itself arrive at the
    // limited year, 3000 for the typed 9999.
    Child<QListWidget>(dialog, "lbxMonth")->setCurrentRow(11);
    ASSERT_TRUE(dialog.Accept());
    EXPECT_EQ(dialog.StartDate(), At(3000, 12, 1));
    EXPECT_EQ(dialog.EndDate(), At(3000, 12, 31, 23, 59, 59, 999));
}

TEST_F(DateSelectionDialogTest, EmbeddedDialogReportsItsClosing)
{
    QWidget host;
    // The host owns the dialog and frees it. Being embedded it is no window of its own, so it
    // becomes visible with the host.
    auto* dialog = new TDateSelectionDialog(&host, true);
    EXPECT_TRUE(dialog->IsEmbedded());
    EXPECT_FALSE(dialog->isWindow());
    dialog->SetStartDate(At(2024, 5, 10));
    dialog->SetKind(dkMonth);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QSignalSpy closed(dialog, &TDateSelectionDialog::Closed);
    QTest::mouseClick(Child<QPushButton>(*dialog, "btnOK"), Qt::LeftButton);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->StartDate(), At(2024, 5, 1));

    // The same dialog can be shown again after closing; the spy keeps counting, hence 2 after
    // Cancel.
    dialog->show();
    QTest::mouseClick(Child<QPushButton>(*dialog, "btnCancel"), Qt::LeftButton);
    ASSERT_EQ(closed.count(), 2);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
