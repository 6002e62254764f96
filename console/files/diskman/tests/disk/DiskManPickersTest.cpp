// The pickers of the properties tabs and the volume commands: the space
// limit, the volume to mount, the date and the owner.
#include "console/files/diskman/ChangeDateDlg.h"
#include "console/files/diskman/MaxDirSizeDlg.h"
#include "console/files/diskman/MountVolDlg.h"
#include "console/widgets/GetOwnerDlg.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "platform/nwwire/DosDateTime.h"
#include "ui/TovikComboBox.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace disktest;

TEST(MaxDirSizeDlg, ZeroMeansNoSpaceNoLimitRemovesAndSizesRoundUp)
{
    struct Case {
        int increment, typed, result;
    };
    const Case cases[] = {{4, 0, -1}, {4, 10, 12}, {4, 12, 12}, {64, 1, 64}, {1, 7, 7}};
    for (const Case& c : cases) {
        TMaxDirSizeDlg dialog;
        dialog.SetIncrement(c.increment);
        dialog.SetValue(c.typed);
        dialog.ConfirmValue();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Value(), c.result) << c.typed << " at " << c.increment;
    }
    TMaxDirSizeDlg dialog;
    dialog.SetIncrement(4);
    dialog.SetValue(40);
    EXPECT_EQ(dialog.SizeBox()->singleStep(), 4);
    // The box takes no negative values; "No limit" closes with 0.
    dialog.SizeBox()->setValue(-8);
    EXPECT_EQ(dialog.SizeBox()->value(), 0);
    dialog.findChild<QPushButton*>(QStringLiteral("NoLimitButton"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Value(), 0);
}

TEST(MountVolDlg, KeepsTheLastTenNamesAcrossUses)
{
    const QString key = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\T49Mount");
    for (int i = 1; i <= 12; ++i) {
        TMountVolDlg dialog(key);
        dialog.VolumeBox()->setCurrentText(QStringLiteral("VOL%1").arg(i));
        dialog.Confirm();
        EXPECT_EQ(dialog.VolumeName(), QStringLiteral("VOL%1").arg(i));
    }
    TMountVolDlg dialog(key);
    ASSERT_EQ(dialog.VolumeBox()->count(), TMountVolDlg::HistoryLength);
    EXPECT_EQ(dialog.VolumeBox()->itemText(0), "VOL12");
    EXPECT_EQ(dialog.VolumeBox()->itemText(9), "VOL3");
    EXPECT_EQ(dialog.VolumeName(), ""); // opens empty
    // A name given again does not come in twice.
    dialog.VolumeBox()->setCurrentText(QStringLiteral("vol12"));
    dialog.Confirm();
    EXPECT_EQ(dialog.VolumeBox()->count(), TMountVolDlg::HistoryLength);
}

TEST(ChangeDateDlg, ResultsOfConfirmClearAndCancel)
{
    const auto stamp = nwwire::dosdate::fromDateTime(QDateTime(QDate(2021, 6, 15), QTime(10, 30, 20)));
    const std::uint32_t packed = (std::uint32_t(stamp.date) << 16) | stamp.time;
    TChangeDateDlg dialog;
    dialog.PlaceAt(nullptr);

    std::uint32_t value = packed;
    dialog.Prepare(value, QStringLiteral("Creation date:"), QStringLiteral("FS1/SYS:A"));
    EXPECT_EQ(dialog.DateBox()->date(), QDate(2021, 6, 15));
    EXPECT_EQ(dialog.TimeBox()->time(), QTime(10, 30, 20));
    EXPECT_EQ(dialog.CaptionLabel()->text(), "Creation date:");
    EXPECT_FALSE(dialog.Finish(TChangeDateDlg::Outcome::Confirmed, value)); // nothing changed
    EXPECT_EQ(value, packed);
    EXPECT_FALSE(dialog.Finish(TChangeDateDlg::Outcome::Cancelled, value));

    dialog.DateBox()->setDate(QDate(2022, 1, 2));
    ASSERT_TRUE(dialog.Finish(TChangeDateDlg::Outcome::Confirmed, value));
    EXPECT_EQ(nwwire::dosdate::toDateTime(std::uint16_t(value >> 16), std::uint16_t(value)),
              QDateTime(QDate(2022, 1, 2), QTime(10, 30, 20)));

    ASSERT_TRUE(dialog.Finish(TChangeDateDlg::Outcome::Cleared, value));
    EXPECT_EQ(value, 0u);

    // No date yet: today is offered, and OK unchanged still sets it.
    dialog.Prepare(0, QStringLiteral("Last archived:"), {});
    EXPECT_EQ(dialog.DateBox()->date(), QDate::currentDate());
    std::uint32_t fresh = 0;
    EXPECT_TRUE(dialog.Finish(TChangeDateDlg::Outcome::Confirmed, fresh));
    EXPECT_NE(fresh, 0u);

    // Without the time field only the date is written.
    dialog.SetTimeShown(false);
    dialog.Prepare(packed, QStringLiteral("Last accessed:"), {});
    dialog.DateBox()->setDate(QDate(2023, 3, 4));
    ASSERT_TRUE(dialog.Finish(TChangeDateDlg::Outcome::Confirmed, value));
    EXPECT_EQ(value & 0xFFFF, 0u);
    EXPECT_EQ(nwwire::dosdate::toDate(std::uint16_t(value >> 16)), QDate(2023, 3, 4));
}

TEST(ChangeDateDlg, PlacementByTheControlClicked)
{
    TChangeDateDlg dialog;
    QAction action(QStringLiteral("Creation date"));
    dialog.PlaceAt(&action);
    EXPECT_FALSE(dialog.Placed());
    EXPECT_FALSE(dialog.PathLabel()->isHidden());

    QWidget host;
    QPushButton button(&host);
    host.show();
    dialog.PlaceAt(&button);
    EXPECT_TRUE(dialog.Placed());
    EXPECT_TRUE(dialog.PathLabel()->isHidden());
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);

    // Right edges aligned, under the control; above it at the screen's
    // bottom; never left of 0.
    EXPECT_EQ(TChangeDateDlg::PlaceUnder(QRect(300, 100, 50, 20), QSize(200, 80), 1000), QPoint(150, 120));
    EXPECT_EQ(TChangeDateDlg::PlaceUnder(QRect(300, 950, 50, 20), QSize(200, 80), 1000), QPoint(150, 870));
    EXPECT_EQ(TChangeDateDlg::PlaceUnder(QRect(10, 100, 50, 20), QSize(200, 80), 1000), QPoint(0, 120));
}

TEST(GetOwnerDlg, ShownNamesAndTheSubdirectoryBox)
{
    const ConnRef ref = refOf("FS1");
    ASSERT_NE(ref, 0u);
    // Names in brackets stay; others become the leading part of the
    // object's full name; an unknown name is cut the same way.
    EXPECT_EQ(TGetOwnerDlg::ShownName(ref, "[Supervisor]"), "[Supervisor]");
    EXPECT_EQ(TGetOwnerDlg::ShownName(ref, "admin.corp"), "admin");
    EXPECT_EQ(TGetOwnerDlg::ShownName(ref, "nobody.nowhere"), "nobody");
    EXPECT_EQ(TGetOwnerDlg::ShownName(ref, ""), "");

    TGetOwnerDlg dialog(nullptr);
    dialog.Prepare(ref, QStringLiteral("Change the owner"), false, QStringLiteral("admin.corp"),
                   QStringLiteral("DATA:T49"));
    EXPECT_EQ(dialog.windowTitle(), "Change the owner");
    EXPECT_FALSE(dialog.SubdirsBox()->isHidden());
    EXPECT_EQ(dialog.PathLabel()->text(), "DATA:T49");
    EXPECT_EQ(dialog.ChosenName(), "admin");
    dialog.SubdirsBox()->setChecked(true);
    EXPECT_TRUE(dialog.ForSubdirectories());
    // Nothing chosen is no object.
    EXPECT_EQ(dialog.TakeChoice(), -1);

    // For a file the box is not offered, so it never counts.
    dialog.Prepare(ref, QStringLiteral("Change the owner"), true, {}, {});
    EXPECT_TRUE(dialog.SubdirsBox()->isHidden());
    EXPECT_FALSE(dialog.ForSubdirectories());
    EXPECT_TRUE(dialog.PathLabel()->isHidden());
}
