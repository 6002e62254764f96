// The volume window: a reading of FS1's volume through the job server, a
// path without ':' (the name goes empty), a server without extended
// information, the features text, the free slice of 0, the compression
// ratios and the recolouring of "Free:".
#include "console/files/core/tests/disk/DiskTestSupport.h"
#include "console/files/ops/VolInfoForm.h"
#include "foundation/JobServer.h"
#include "testsupport/TestSupport.h"
#include "ui/Chart.h"
#include "ui/ColorUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QSignalSpy>

using namespace disktest;

namespace {

QString text(const TVolInfoForm& form, const char* label)
{
    return form.ValueLabel(label)->text();
}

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

TEST(VolInfoForm, AReadingOfTheServerFillsTheWindowAndAPathWithoutColonEmptiesTheName)
{
    auto server = TJobSrv::Create(QStringLiteral("BackServer"));
    server->SetMaxWorkThreads(1);
    TVolInfoForm form(server);
    form.show();
    QSignalSpy filled(&form, &TVolInfoForm::Filled);
    form.ShowVolume(refOf("FS1"), "DATA:SHARED");
    ASSERT_TRUE(testsupport::waitUntil([&] { return filled.count() == 1; }, 10000));
    EXPECT_TRUE(form.ReadOK());
    EXPECT_EQ(text(form, "lbl_Name"), "DATA");
    EXPECT_FALSE(text(form, "lbl_VolTotal").isEmpty());
    EXPECT_GE(form.CapacityPie()->Series(0)->Count(), 1);
    const QString total = text(form, "lbl_VolTotal");
    QDir().mkpath(QStringLiteral(KAL_BUILD_DIR "/screenshots"));
    EXPECT_TRUE(form.grab().save(QStringLiteral(KAL_BUILD_DIR "/screenshots/volume-tab.png")));

    form.ShowVolume(refOf("FS1"), "DATA");
    ASSERT_TRUE(testsupport::waitUntil([&] { return filled.count() == 2; }, 10000));
    EXPECT_FALSE(form.ReadOK());
    EXPECT_EQ(text(form, "lbl_Name"), "");
    EXPECT_EQ(text(form, "lbl_VolTotal"), total) << "the previous figures stay";

    form.Stop();
    form.ShowVolume(refOf("FS1"), "DATA:");
    QCoreApplication::processEvents();
    EXPECT_EQ(filled.count(), 2) << "a stopped window reads nothing";
}

TEST(VolInfoForm, FiguresFeaturesRatiosAndAVolumeWithoutExtendedInformation)
{
    TVolInfoForm form(nullptr);
    form.show();
    form.ShowVolume(0, "DATA:"); // no job server: nothing runs, the path is kept
    form.Fill(true, sample());
    EXPECT_EQ(form.FeaturesText(), "Compression,Sub Allocation,");
    EXPECT_EQ(form.NameSpacesText(), "DOS,LONG,");
    // 30000 of 120000 KB: 75 % saved; 30000 of 720000 KB: 4 % of the volume.
    EXPECT_EQ(text(form, "lbl_AvgCF"), "75 %");
    EXPECT_EQ(text(form, "lbl_AvgVolCF"), "4 %");
    EXPECT_EQ(text(form, "lbl_VolID"), "FS1_DATA.corp");
    EXPECT_EQ(text(form, "lbl_VolBlockSize"), "64 KB");
    TChartSeries* cap = form.CapacityPie()->Series(0);
    ASSERT_EQ(cap->Count(), 4) << "free (0), uncompressed, compressed, reserved; no salvageable slice";
    EXPECT_EQ(cap->Point(0).Y, 0.0);
    EXPECT_EQ(form.EntriesPie()->Series(0)->Count(), 2);
    EXPECT_EQ(form.FilesPie()->Series(0)->Count(), 3);
    EXPECT_TRUE(form.ValueLabel("lbl_DataFiles")->isEnabled());

    TVolInfo plain = sample();
    plain.ExtendedInfo = false;
    form.Fill(true, plain);
    EXPECT_EQ(form.FeaturesText(), "") << "features need the extended information";
    EXPECT_EQ(form.NameSpacesText(), "DOS,LONG,");
    EXPECT_EQ(text(form, "lbl_VolID"), "");
    EXPECT_EQ(text(form, "lbl_AvgCF"), "0 %");
    EXPECT_EQ(text(form, "lbl_AvgVolCF"), "0 %");
    EXPECT_FALSE(form.ValueLabel("lbl_DataFiles")->isEnabled());
    EXPECT_EQ(form.FilesPie()->Series(0)->Count(), 0);

    int saving = -1, share = -1;
    TVolInfo none = sample();
    none.PreCompressed = 0;
    VolumeCompressionRatios(none, saving, share);
    EXPECT_EQ(saving, 0);
    EXPECT_EQ(share, 0);
}

TEST(VolInfoForm, RecolouringFreeRecoloursAvailableAndTheSlices)
{
    TVolInfoForm form(nullptr);
    form.show();
    form.Fill(true, sample());
    form.SetShapeColor("Sh_VolUnused", QColor(200, 10, 20));
    EXPECT_EQ(form.ShapeColor("sh_DirEntriesAvail"), QColor(200, 10, 20));
    EXPECT_NE(form.ShapeColor("sh_DirEntriesUsed"), QColor(200, 10, 20));
    form.Fill(true, sample()); // what the new reading draws
    EXPECT_EQ(form.CapacityPie()->Series(0)->Point(0).Color, QColorToColor(QColor(200, 10, 20)));
    EXPECT_EQ(form.EntriesPie()->Series(0)->Point(0).Color, QColorToColor(QColor(200, 10, 20)));
}
