// The volume window: a reading of FS1's volume through the job server, a
// path without ':' (the name goes empty), a server without extended
// information, the features text, the free slice of 0, the compression
// ratios, the recolouring of "Free:", the rows' hints, the built-in
// colours, and the colours and page kept in the registry between windows.
#include "console/files/ops/VolInfoForm.h"
#include "foundation/JobServer.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "platform/Registry.h"
#include "testsupport/TestSupport.h"
#include "ui/Chart.h"
#include "ui/ColorUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGridLayout>
#include <QTabWidget>
#include <QLabel>
#include <QSignalSpy>

using namespace disktest;

namespace {

// The label is used unchecked, so the name must be one that ValueLabel finds, in the exact
// spelling of the widget.
QString text(const TVolInfoForm& form, const char* label)
{
    return form.ValueLabel(label)->text();
}

// Figures in KB, picked so that the derived values are easy to check by hand: Salvageable is 0 to
// leave its slice out, and 600000 uncompressed plus 120000 before compression makes the 720000
// that the volume ratio is taken of.
TVolInfo sample()
{
    TVolInfo r;
    r.Total = 1000000;
    r.Free = 0; // a full volume still has its free slice
    r.Uncompressed = 600000;
    r.Compressed = 30000;
    r.PreCompressed = 120000;
    r.Reserved = 10000;
    r.Salvageable = 0;
    r.TotalDirEntries = 5000;
    r.AvailableDirEntries = 1200;
    // Both bits are set, so both "Compression" and "Sub Allocation" are expected in the features
    // text.
    r.StatusFlags = 0x2 | 0x1;
    r.TotalFiles = 900;
    r.CompressedFiles = 40;
    r.ErasedFiles = 7;
    r.BlockSize = 64;
    r.NameSpaces = 0x11; // DOS and LONG
    r.VolumeNumber = 1;
    r.ExtendedInfo = true;
    r.ObjectName = "FS1_DATA.corp";
    return r;
}

} // namespace

// Filled is the only sign that a reading has ended, so each step waits for its count to rise. The
// path without a colon still raises the signal, but with ReadOK false, an empty name and the
// earlier figures left in place.
TEST(VolInfoForm, AReadingOfTheServerFillsTheWindowAndAPathWithoutColonEmptiesTheName)
{
    auto server = TJobSrv::Create(QStringLiteral("BackServer"));
    server->SetMaxWorkThreads(1);
    TVolInfoForm form(server);
    form.show();
    // The spy is attached before the first ShowVolume, since a signal sent earlier would be missed
    // and the wait would run out.
    QSignalSpy filled(&form, &TVolInfoForm::Filled);
    form.ShowVolume(refOf("FS1"), "DATA:SHARED");
    // An assertion, not an expectation: without a finished reading the checks below would look at
    // an unfilled window.
    ASSERT_TRUE(testsupport::waitUntil([&] { return filled.count() == 1; }, 10000));
    EXPECT_TRUE(form.ReadOK());
    EXPECT_EQ(text(form, "lbl_Name"), "DATA");
    EXPECT_FALSE(text(form, "lbl_VolTotal").isEmpty());
    // The free slice is drawn even at 0, so one slice is the least a good reading gives, whatever
    // the volume holds.
    EXPECT_GE(form.CapacityPie()->Series(0)->Count(), 1);
    const QString total = text(form, "lbl_VolTotal");
    // QPixmap::save does not create folders, so the target folder has to exist first.
    QDir().mkpath(QStringLiteral(KAL_BUILD_DIR "/screenshots"));
    EXPECT_TRUE(form.grab().save(QStringLiteral(KAL_BUILD_DIR "/screenshots/volume-tab.png")));

    form.ShowVolume(refOf("FS1"), "DATA");
    ASSERT_TRUE(testsupport::waitUntil([&] { return filled.count() == 2; }, 10000));
    EXPECT_FALSE(form.ReadOK());
    EXPECT_EQ(text(form, "lbl_Name"), "");
    EXPECT_EQ(text(form, "lbl_VolTotal"), total) << "the previous figures stay";

    form.Stop();
    // The path is well formed this time, so only Stop can account for the missing reading.
    form.ShowVolume(refOf("FS1"), "DATA:");
    // Lets events that are already pending run, so that a queued Filled would be counted below.
    QCoreApplication::processEvents();
    EXPECT_EQ(filled.count(), 2) << "a stopped window reads nothing";
}

// Fill is called directly with known figures, so no server takes part. The same window is then
// filled again without extended information, which shows both what is left out and that the
// earlier texts and slices are removed.
TEST(VolInfoForm, FiguresFeaturesRatiosAndAVolumeWithoutExtendedInformation)
{
    TVolInfoForm form(nullptr);
    form.show();
    form.ShowVolume(0, "DATA:"); // no job server: nothing runs, the path is kept
    form.Fill(true, sample());
    // Each name is followed by a comma, the last one too, so the trailing comma is part of the
    // expected text.
    EXPECT_EQ(form.FeaturesText(), "Compression,Sub Allocation,");
    EXPECT_EQ(form.NameSpacesText(), "DOS,LONG,");
    // 30000 of 120000 KB: 75 % saved; 30000 of 720000 KB: 4 % of the volume.
    EXPECT_EQ(text(form, "lbl_AvgCF"), "75 %");
    // 30000 / 720000 is 4.17 %, shown as a whole number.
    EXPECT_EQ(text(form, "lbl_AvgVolCF"), "4 %");
    EXPECT_EQ(text(form, "lbl_VolID"), "FS1_DATA.corp");
    EXPECT_EQ(text(form, "lbl_VolBlockSize"), "64 KB");
    TChartSeries* cap = form.CapacityPie()->Series(0);
    ASSERT_EQ(cap->Count(), 4) << "free (0), uncompressed, compressed, reserved; no salvageable slice";
    EXPECT_EQ(cap->Point(0).Y, 0.0);
    // 5000 entries with 1200 available leave 3800 used: one slice for each.
    EXPECT_EQ(form.EntriesPie()->Series(0)->Count(), 2);
    // One slice each for the 900 uncompressed, 40 compressed and 7 erased files.
    EXPECT_EQ(form.FilesPie()->Series(0)->Count(), 3);
    EXPECT_TRUE(form.ValueLabel("lbl_DataFiles")->isEnabled());

    // Only the flag differs from the first filling, so each change checked below comes from it
    // alone.
    TVolInfo plain = sample();
    plain.ExtendedInfo = false;
    form.Fill(true, plain);
    EXPECT_EQ(form.FeaturesText(), "") << "features need the extended information";
    EXPECT_EQ(form.NameSpacesText(), "DOS,LONG,");
    EXPECT_EQ(text(form, "lbl_VolID"), "");
    // The compression figures are still in the structure; the missing flag alone brings the ratios
    // to 0.
    EXPECT_EQ(text(form, "lbl_AvgCF"), "0 %");
    EXPECT_EQ(text(form, "lbl_AvgVolCF"), "0 %");
    EXPECT_FALSE(form.ValueLabel("lbl_DataFiles")->isEnabled());
    EXPECT_EQ(form.FilesPie()->Series(0)->Count(), 0);

    // Started at -1 so that a 0 afterwards proves the function has written both results.
    int saving = -1, share = -1;
    TVolInfo none = sample();
    // This is the divisor of the saving. Compressed stays at 30000, yet the share of the volume
    // must be 0 as well.
    none.PreCompressed = 0;
    VolumeCompressionRatios(none, saving, share);
    EXPECT_EQ(saving, 0);
    EXPECT_EQ(share, 0);
}

// The legend of the available entries is tied to the colour of "Free:", so one change has to reach
// two legends and, after the next filling, two pies.
TEST(VolInfoForm, RecolouringFreeRecoloursAvailableAndTheSlices)
{
    TVolInfoForm form(nullptr);
    form.show();
    form.Fill(true, sample());
    form.SetShapeColor("Sh_VolUnused", QColor(200, 10, 20));
    EXPECT_EQ(form.ShapeColor("sh_DirEntriesAvail"), QColor(200, 10, 20));
    // The legend of the used entries follows the uncompressed colour instead, so it must not move
    // here.
    EXPECT_NE(form.ShapeColor("sh_DirEntriesUsed"), QColor(200, 10, 20));
    form.Fill(true, sample()); // what the new reading draws
    // Point 0 is the free slice here and the available slice in the next pie. The chart keeps its
    // colours as converted values, hence QColorToColor on the expected side.
    EXPECT_EQ(form.CapacityPie()->Series(0)->Point(0).Color, QColorToColor(QColor(200, 10, 20)));
    EXPECT_EQ(form.EntriesPie()->Series(0)->Point(0).Color, QColorToColor(QColor(200, 10, 20)));
}

namespace {

// Must be the same key the window itself uses, or the tests would clear and read a place it never
// looks at.
const QString StateKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Disk Manager\\VolInfo");

// Tests that check built-in colours or write stored values call this first, because a window takes
// its colours and page from this key and would otherwise show what an earlier test left.
void forgetStoredState()
{
    // Without the parent key nothing can be stored below it, so a failed open needs no handling.
    if (auto base = platform::RegistryKey::open(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0")))
        base->deleteSubKeyTree(QStringLiteral("Disk Manager\\VolInfo"));
}

// The caption label in the same row as a value label.
QLabel* captionOf(const TVolInfoForm& form, const char* valueName)
{
    QLabel* value = form.ValueLabel(valueName);
    // Relies on the page's layout: its second item has to be the grid with the rows. Another kind
    // of layout there gives a null result, which the caller asserts on.
    auto* grid = qobject_cast<QGridLayout*>(value->parentWidget()->layout()->itemAt(1)->layout());
    if (!grid)
        return nullptr;
    // Only the row is used; getItemPosition asks for the other three as well.
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(value), &row, &column, &rowSpan, &columnSpan);
    // Captions stand in column 1. That cell must be occupied, since the item found there is used
    // without a check.
    return qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget());
}

} // namespace

// Caption and value must carry the same hint, so that it appears wherever the pointer rests in the
// row. An empty hint in the table demands that there is none.
TEST(VolInfoForm, EveryRowShowsItsHint)
{
    TVolInfoForm form(nullptr);
    const struct {
        const char* value;
        const char* caption;
        const char* hint; // "" none
    } rows[] = {
        {"lbl_VolTotal", "Total:", ""},
        {"lbl_VolUnused", "Free:", "Total of available disk space"},
        {"lbl_VolPurgeable", "Salvageable:", "The space occupied by salvageable files"},
        {"lbl_TotalAvail", "Available:", ""},
        {"lbl_VolUsed", "Uncompressed:", "Total of space used by the other files"},
        {"lbl_VolCompressed", "Compressed:", "The space occupied by compressed files"},
        {"lbl_VolNotYetPurgeable", "Reserved:",
         "The space reserved for system information like: FAT, directory entries, sub allocation blocks"},
        {"lbl_TotalUsed", "Used:", ""},
        {"lbl_VolAvailDirEntries", "Available:", ""},
        {"lbl_DataFiles", "Uncompressed:", ""},
        {"lbl_CompFiles", "Compressed:", "The number of compressed files"},
        {"lbl_DeletedFiles", "Erased:", "The number of files that can be salvaged"},
        {"lbl_NonCompFiles", "No compressible:", ""},
        {"lbl_MigratedFiles", "Migrated:", "The number of migrated files"},
    };
    for (const auto& r : rows) {
        // The same expectations run for each row, so the trace is what names the failing one.
        SCOPED_TRACE(r.value);
        QLabel* caption = captionOf(form, r.value);
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->text(), r.caption);
        EXPECT_EQ(caption->toolTip(), r.hint);
        EXPECT_EQ(form.ValueLabel(r.value)->toolTip(), r.hint);
    }
    EXPECT_EQ(form.ValueLabel("lbl_AvgVolCF")->toolTip(), "Volume compression ratio");
    EXPECT_EQ(form.ValueLabel("lbl_AvgCF")->toolTip(), "Average file compression ratio");
    // findChild compares names with their case, so the mixed spellings have to stay as they are.
    // The trailing space belongs to the expected hint.
    for (const char* shape : {"Sh_VolUnused", "Sh_VolPurgeable", "Sh_VolUsed", "SH_VolCompressed", "SH_VolNotYetPurgeable"})
        EXPECT_EQ(form.findChild<QWidget*>(shape)->toolTip(), "Click to change color ") << shape;
    EXPECT_EQ(form.findChild<QWidget*>("sh_DataFile")->toolTip(), "") << "the linked legends are not clicked";
}

// Expected colours are worked out from the palette of the window under test, so the test holds
// under any theme.
TEST(VolInfoForm, BuiltInColoursArePaledExceptCompressed)
{
    forgetStoredState();
    TVolInfoForm form(nullptr);
    const QColor face = form.palette().color(QPalette::Button);
    // The mean of each channel and the button face, in whole numbers: with a face of 240, 240, 240
    // the colour 0, 0, 128 becomes 120, 120, 184.
    auto paled = [&](const QColor& c) {
        return QColor((c.red() + face.red()) / 2, (c.green() + face.green()) / 2, (c.blue() + face.blue()) / 2);
    };
    // Qt::green is 0, 255, 0, so free and salvageable space share one built-in colour. The last
    // five rows are the linked legends, which repeat the colour of their capacity row.
    const struct {
        const char* shape;
        QColor color;
    } cases[] = {
        {"Sh_VolUnused", paled(Qt::green)},
        {"Sh_VolPurgeable", paled(QColor(0, 255, 0))},
        {"Sh_VolUsed", paled(QColor(0, 0, 128))},
        {"SH_VolCompressed", QColor(Qt::blue)},
        {"SH_VolNotYetPurgeable", paled(Qt::yellow)},
        {"sh_DirEntriesAvail", paled(Qt::green)},
        {"sh_DirEntriesUsed", paled(QColor(0, 0, 128))},
        {"sh_DataFile", paled(QColor(0, 0, 128))},
        {"sh_FIlesCompressed", QColor(Qt::blue)},
        {"sh_FilesErased", paled(QColor(0, 255, 0))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(form.ShapeColor(c.shape), c.color) << c.shape;
    form.Fill(true, sample());
    // Free, uncompressed, compressed, reserved: the reserved slice is drawn yellow.
    ASSERT_EQ(form.CapacityPie()->Series(0)->Count(), 4);
    EXPECT_EQ(form.CapacityPie()->Series(0)->Point(3).Color, QColorToColor(paled(Qt::yellow)));
}

// The first window lives in a block of its own, so it is gone before the registry is read and its
// state must have been written by then.
TEST(VolInfoForm, PickedColoursAndTheActivePageAreKeptAcrossAReopen)
{
    forgetStoredState();
    const QColor reserved(250, 120, 0), used(90, 20, 160);
    {
        TVolInfoForm form(nullptr);
        form.SetShapeColor("SH_VolNotYetPurgeable", reserved);
        form.SetShapeColor("Sh_VolUsed", used);
        auto* pages = form.findChild<QTabWidget*>("InfoPages");
        ASSERT_TRUE(pages);
        pages->setCurrentIndex(2);
    }
    const std::optional<platform::RegistryKey> key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, StateKey);
    ASSERT_TRUE(key);
    // The page is kept by its object name and not by its index 2.
    EXPECT_EQ(key->readString("InfoPages.ActivePage"), "FilesPage");
    // Colours are kept as the decimal text of the converted value, not as a number value.
    EXPECT_EQ(key->readString("SH_VolNotYetPurgeable.Brush"), QString::number(QColorToColor(reserved)));
    // The shapes nobody picked and the linked legends are written too, not just the two that were
    // changed.
    for (const char* value : {"sh_DataFile.Brush", "sh_DirEntriesAvail.Brush", "sh_DirEntriesUsed.Brush",
                              "sh_FIlesCompressed.Brush", "sh_FilesErased.Brush", "SH_VolCompressed.Brush",
                              "Sh_VolPurgeable.Brush", "Sh_VolUnused.Brush", "Sh_VolUsed.Brush"})
        EXPECT_TRUE(key->valueExists(value)) << value;

    // This temporary window is closed again before the next one opens, so the picked colours also
    // have to survive an opening without changes.
    const QColor unusedBefore = TVolInfoForm(nullptr).ShapeColor("Sh_VolUnused");
    TVolInfoForm reopened(nullptr);
    // A picked colour comes back exactly as it was set; the paling applies to built-in colours
    // only.
    EXPECT_EQ(reopened.ShapeColor("SH_VolNotYetPurgeable"), reserved);
    EXPECT_EQ(reopened.ShapeColor("Sh_VolUsed"), used);
    EXPECT_EQ(reopened.ShapeColor("sh_DataFile"), used) << "the linked legends follow";
    EXPECT_EQ(reopened.ShapeColor("sh_DirEntriesUsed"), used);
    EXPECT_EQ(reopened.ShapeColor("Sh_VolUnused"), unusedBefore);
    EXPECT_EQ(reopened.findChild<QTabWidget*>("InfoPages")->currentIndex(), 2);
}

// Each stored value is damaged in its own way, and each must fall back by itself without
// disturbing the others.
TEST(VolInfoForm, DamagedStoredStateKeepsTheBuiltInColoursAndFirstPage)
{
    forgetStoredState();
    const QColor builtIn = TVolInfoForm(nullptr).ShapeColor("Sh_VolUnused");
    const QColor compressed = TVolInfoForm(nullptr).ShapeColor("SH_VolCompressed");
    // Windows store their state, as the test before this one relies on, so the two just closed may
    // have left values behind. Clearing again leaves only the damaged ones.
    forgetStoredState();
    platform::RegistryKey key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, StateKey);
    // Text that is not a number.
    key.writeString("Sh_VolUnused.Brush", "light green");
    key.writeString("SH_VolCompressed.Brush", "-2147483633"); // a system colour, not a colour of its own
    key.writeString("InfoPages.ActivePage", "NoSuchPage");
    // An integer value where the window writes text.
    key.writeInteger("sh_DataFile.Brush", 7);
    TVolInfoForm form(nullptr);
    EXPECT_EQ(form.ShapeColor("Sh_VolUnused"), builtIn);
    EXPECT_EQ(form.ShapeColor("SH_VolCompressed"), compressed);
    EXPECT_EQ(form.ShapeColor("sh_DataFile"), form.ShapeColor("Sh_VolUsed")) << "a linked legend follows its capacity colour";
    // A page name that matches no page leaves the first page active.
    EXPECT_EQ(form.findChild<QTabWidget*>("InfoPages")->currentIndex(), 0);
}
