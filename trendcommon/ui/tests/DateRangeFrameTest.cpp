// The date range frame: its buttons, periods, text, current and previous
// periods, and the drop-down through which the user picks a period.
#include "TestOutput.h"
#include "testsupport/TestSupport.h"
#include "trendcommon/ui/DateRangeFrame.h"
#include "trendcommon/ui/DateSelectionDialog.h"
#include "trendcommon/ui/PopupForm.h"
#include "ui/ColorUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Time parts left out mean midnight. The milliseconds matter because the ends of periods are
// compared exactly, as 23:59:59.999 of the last day.
QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// Puts the frame on a form that is not shown; a test that needs visible buttons or a drop-down
// shows it itself. The frame's clock reads now_, Wednesday 13 March 2024 at 10:30, so the results
// do not depend on the day of the run.
class DateRangeFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps the present default, since setDefault holds for the whole process and would reach
        // later tests. US English is set before the frame is built, and the expected texts such as
        // "April, 2024" and "5/20/24" rely on it.
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        frame_ = new TDateRangeFrame(&form_);
        frame_->SetClock([this] { return now_; });
        auto* layout = new QVBoxLayout(&form_);
        layout->addWidget(frame_);
        layout->addStretch();
        form_.resize(420, 300);
        form_.move(40, 40);
    }
    void TearDown() override { QLocale::setDefault(saved_); }

    QWidget form_;
    TDateRangeFrame* frame_ = nullptr;
    QDateTime now_ = At(2024, 3, 13, 10, 30);

private:
    QLocale saved_;
};

TEST_F(DateRangeFrameTest, ButtonsOfTheVisibleKinds)
{
    // One bit per kind: 79 is 64 + 8 + 4 + 2 + 1, the bits 0 to 3 and 6, which matches the true
    // entries in visible. The 0x30 further down is the bits 4 and 5, quarter and year.
    EXPECT_EQ(frame_->VisibleKinds(), 79);
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    const char* hints[] = {"Last 24 Hours", "Day", "Week", "Month", "Quarter", "Year", "Custom Range"};
    const bool visible[] = {true, true, true, true, false, false, true};
    for (int kind = 0; kind < kDateKindCount; ++kind) {
        EXPECT_EQ(frame_->Button(TDateKind(kind))->toolTip(), QLatin1String(hints[kind]));
        EXPECT_EQ(frame_->Button(TDateKind(kind))->isVisible(), visible[kind]) << kind;
    }
    frame_->SetVisibleKinds(0x30);
    EXPECT_FALSE(frame_->Button(dkDay)->isVisible());
    EXPECT_TRUE(frame_->Button(dkQuarter)->isVisible());
    EXPECT_TRUE(frame_->Button(dkYear)->isVisible());
    EXPECT_GE(frame_->width(), 280);
}

TEST_F(DateRangeFrameTest, LastHoursRunUpToAMinuteAfterNow)
{
    QSignalSpy changed(frame_, &TDateRangeFrame::Changed);
    frame_->SetHours(48);
    frame_->SetHours(48);
    EXPECT_EQ(changed.count(), 1) << "an unchanged value fires nothing";
    EXPECT_EQ(frame_->Kind(), dkLastHours);
    // From 13 March 10:30 this is 11 March 10:30, and the end is 10:31 on the 13th.
    EXPECT_EQ(frame_->StartTime(), now_.addSecs(-48 * 3600));
    EXPECT_EQ(frame_->EndTime(), now_.addSecs(60));
    EXPECT_EQ(frame_->Text(), QStringLiteral("Last 48 hours"));

    frame_->SetKind(dkMonth);
    // A date inside the month is enough: 20 April 8:00 reads back through StartTime as the first
    // of April at midnight.
    frame_->SetStartDate(At(2024, 4, 20, 8));
    EXPECT_EQ(frame_->StartTime(), At(2024, 4, 1));
    EXPECT_EQ(frame_->EndTime(), At(2024, 4, 30, 23, 59, 59, 999));
    EXPECT_EQ(frame_->Text(), QStringLiteral("April, 2024"));
    frame_->SetKind(dkQuarter);
    frame_->SetEndDate(At(2024, 6, 30));
    EXPECT_EQ(frame_->EndTime(), At(2024, 6, 30, 23, 59, 59, 999));
    EXPECT_EQ(frame_->Text(), QStringLiteral("April, 2024 to June, 2024"));
    // One signal from the two SetHours calls, then one each from SetKind, SetStartDate, SetKind
    // and SetEndDate.
    EXPECT_EQ(changed.count(), 5);
    // The 24-hour button goes straight to kind 0.
    QTest::mouseClick(frame_->Button(dkLastHours), Qt::LeftButton);
    EXPECT_EQ(frame_->Kind(), dkLastHours);
}

TEST_F(DateRangeFrameTest, CurrentAndPreviousPeriods)
{
    frame_->SetKind(dkMonth);
    // Created after SetKind, so the count of 2 below stands for the two period calls alone.
    QSignalSpy changed(frame_, &TDateRangeFrame::Changed);
    frame_->SelectCurrentPeriod();
    EXPECT_EQ(frame_->StartDate(), At(2024, 3, 1));
    EXPECT_EQ(frame_->EndDate(), At(2024, 3, 31, 23, 59, 59, 999));
    // The month before March is the whole of February, 29 days in 2024.
    frame_->SelectPreviousPeriod();
    EXPECT_EQ(frame_->StartDate(), At(2024, 2, 1));
    EXPECT_EQ(frame_->EndDate(), At(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(frame_->Text(), QStringLiteral("February, 2024"));
    EXPECT_EQ(changed.count(), 2);

    frame_->SetKind(dkQuarter);
    // The February just selected and the clock's March both lie in the first quarter of 2024, so
    // the quarter before it starts in October and crosses into 2023.
    frame_->SelectPreviousPeriod();
    EXPECT_EQ(frame_->StartDate(), At(2023, 10, 1));
    EXPECT_EQ(frame_->EndDate(), At(2023, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(frame_->Text(), QStringLiteral("October, 2023 to December, 2023"));
}

// The picture of the form with the drop-down over it, as the screen shows
// both windows.
QImage ScreenPicture(QWidget& form, QWidget& popup)
{
    // Both rectangles are in screen coordinates, and subtracting the area's top left turns them
    // into places in the image. The area includes the form's window frame, but a grab holds only
    // the contents, so the form is drawn at geometry() and its frame stays dark grey.
    const QRect area = form.frameGeometry().united(popup.geometry());
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(Qt::darkGray);
    QPainter painter(&image);
    painter.drawImage(form.geometry().topLeft() - area.topLeft(), form.grab().toImage());
    painter.drawImage(popup.geometry().topLeft() - area.topLeft(), popup.grab().toImage());
    return image;
}

TEST_F(DateRangeFrameTest, DropDownTakesThePeriodChosenInIt)
{
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    frame_->SetStartDate(At(2024, 3, 13, 9));
    QSignalSpy changed(frame_, &TDateRangeFrame::Changed);

    QTest::mouseClick(frame_->Button(dkMonth), Qt::LeftButton);
    // A QPointer becomes null when its object is deleted, which the wait below takes as the sign
    // that the drop-down is gone.
    QPointer<TPopupForm> popup = frame_->DropDown();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    TDateSelectionDialog* dialog = frame_->DropDownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Kind(), dkMonth);
    EXPECT_EQ(popup->Content(), dialog);
    // Under the pressed button.
    QToolButton* button = frame_->Button(dkMonth);
    EXPECT_EQ(popup->geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y());
    EXPECT_GE(popup->width(), dialog->width());
    EXPECT_TRUE(SaveTestPicture(ScreenPicture(form_, *popup), QStringLiteral("date-range-frame-drop-down.png")));

    auto* months = dialog->findChild<QListWidget*>(QStringLiteral("lbxMonth"));
    ASSERT_NE(months, nullptr);
    // Rows count from 0: row 2 is March, and the row 5 chosen next is June.
    EXPECT_EQ(months->currentRow(), 2) << "March, the frame's month";
    months->setCurrentRow(5);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    // The popup need not be gone when the click returns, so the test waits for it. It must not be
    // dereferenced after this.
    ASSERT_TRUE(testsupport::waitUntil([&] { return popup.isNull(); }));
    EXPECT_EQ(frame_->DropDown(), nullptr);
    EXPECT_EQ(frame_->Kind(), dkMonth);
    EXPECT_EQ(frame_->StartTime(), At(2024, 6, 1));
    EXPECT_EQ(frame_->EndTime(), At(2024, 6, 30, 23, 59, 59, 999));
    EXPECT_EQ(frame_->Text(), QStringLiteral("June, 2024"));
    // One choice fires three times, so a listener has to cope with repeated calls.
    EXPECT_EQ(changed.count(), 3) << "start, end and kind changed";
}

TEST_F(DateRangeFrameTest, EscapeLeavesThePeriodAlone)
{
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    // The kind is day while the week button is clicked, so a kind that is still day at the end
    // shows that opening the drop-down changes nothing by itself.
    frame_->SetKind(dkDay);
    const QDateTime start = frame_->StartDate();
    QSignalSpy changed(frame_, &TDateRangeFrame::Changed);
    QTest::mouseClick(frame_->Button(dkWeek), Qt::LeftButton);
    QPointer<TPopupForm> popup = frame_->DropDown();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    QWidget* list = frame_->DropDownDialog()->findChild<QListWidget*>(QStringLiteral("lbxWeek"));
    list->setFocus();
    // The key goes to the list and not to the popup, so it has to take effect from the focused
    // child as it would for a user.
    QTest::keyClick(list, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return popup.isNull(); }));
    EXPECT_EQ(frame_->Kind(), dkDay);
    EXPECT_EQ(frame_->StartDate(), start);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(DateRangeFrameTest, EnterInTheDropDownIsOk)
{
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    frame_->SetKind(dkWeek);
    frame_->SetStartDate(At(2024, 5, 15, 9));
    QTest::mouseClick(frame_->Button(dkWeek), Qt::LeftButton);
    QPointer<TPopupForm> popup = frame_->DropDown();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    auto* weeks = frame_->DropDownDialog()->findChild<QListWidget*>(QStringLiteral("lbxWeek"));
    ASSERT_NE(weeks, nullptr);
    EXPECT_EQ(weeks->currentRow(), 2) << "the frame's week, from Monday 13 May";
    // Rows are a week apart: row 2 starts on Monday 13 May, so row 3 runs from 20 to 26 May 2024.
    weeks->setCurrentRow(3);
    weeks->setFocus();
    // Return in the list has to take the chosen week without a click on btnOK.
    QTest::keyClick(weeks, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return popup.isNull(); }));
    EXPECT_EQ(frame_->Kind(), dkWeek);
    EXPECT_EQ(frame_->StartTime(), At(2024, 5, 20));
    EXPECT_EQ(frame_->EndTime(), At(2024, 5, 26, 23, 59, 59, 999));
    EXPECT_EQ(frame_->Text(), QStringLiteral("5/20/24 to 5/26/24"));
}

TEST_F(DateRangeFrameTest, DisabledFrameGreysItsText)
{
    frame_->setEnabled(false);
    auto* label = frame_->findChild<QWidget*>(QStringLiteral("lblInfo"));
    ASSERT_NE(label, nullptr);
    // The form is never shown in this test; palette and enabled state can be read from a hidden
    // widget, unlike isVisible.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), ColorToQColor(clGrayText));
    EXPECT_FALSE(frame_->Button(dkDay)->isEnabled());
    frame_->setEnabled(true);
    // Enabling has to put the normal text colour back, not just leave the grey one in place.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), ColorToQColor(clWindowText));
    EXPECT_TRUE(frame_->Button(dkDay)->isEnabled());
}

} // namespace
