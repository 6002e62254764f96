// The wizard base: the walk over enabled pages, the buttons, the header
// from the pages' hints, the step list and how its steps are drawn.
#include "TestOutput.h"
#include "trendcommon/ui/CommonWizardForm.h"
#include "ui/OfficeColorScheme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A wizard of four pages, each with a label and a line edit named edit0 to edit3. Page 2 is
// disabled from the start: the field's initialiser runs before the constructor's body, so the list
// is already filled when the pages are added. A test changes the list to alter the walk.
class TFourPageWizard : public TCommonWizardForm {
public:
    TFourPageWizard()
    {
        for (int i = 0; i < 4; ++i) {
            auto* page = new QWidget;
            auto* layout = new QVBoxLayout(page);
            auto* edit = new QLineEdit(page);
            edit->setObjectName(QStringLiteral("edit%1").arg(i));
            layout->addWidget(new QLabel(QStringLiteral("Contents of page %1").arg(i), page));
            layout->addWidget(edit);
            layout->addStretch();
            // The part before CR LF becomes the main header and the step's title, the part after
            // it the sub header.
            AddPage(page, QStringLiteral("Step %1\r\nWhat page %1 asks for").arg(i));
        }
    }
    bool PageEnabled(int index) const override { return !disabled.contains(index); }

    QList<int> disabled{2};
};

TEST(CommonWizardForm, WalksOverTheEnabledPagesOnly)
{
    TFourPageWizard wizard;
    wizard.ShowPage(0, true);
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    EXPECT_EQ(wizard.StartPage(), 0);
    // The disabled page 2 has no step, and Finish follows the pages' titles: three enabled pages
    // give four entries.
    EXPECT_EQ(wizard.StepTitles(), (QStringList{QStringLiteral("Step 0"), QStringLiteral("Step 1"),
                                                QStringLiteral("Step 3"), QStringLiteral("Finish")}));
    EXPECT_FALSE(wizard.BackButton()->isVisible()) << "nothing before the first page";
    EXPECT_TRUE(wizard.NextButton()->isVisible());
    EXPECT_FALSE(wizard.OkButton()->isVisible());

    // Both calls look for the nearest enabled page in their direction. From 1 forward, 2 is passed
    // over and 3 returned; -1 means that there is none.
    EXPECT_EQ(wizard.NextPage(1), 3);
    EXPECT_EQ(wizard.PrevPage(3), 1);
    EXPECT_EQ(wizard.NextPage(3), -1);
    EXPECT_EQ(wizard.PrevPage(0), -1);

    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
    EXPECT_EQ(wizard.ActivePageIndex(), 1);
    QTest::mouseClick(wizard.NextButton(), Qt::LeftButton);
    EXPECT_EQ(wizard.ActivePageIndex(), 3) << "page 2 is skipped";
    // Steps are counted over the enabled pages, not by page index: the pages 0, 1 and 3 are the
    // steps 0, 1 and 2.
    EXPECT_EQ(wizard.ActiveStep(), 2);
    EXPECT_TRUE(wizard.BackButton()->isVisible());
    EXPECT_FALSE(wizard.NextButton()->isVisible()) << "the last enabled page";
    EXPECT_TRUE(wizard.OkButton()->isVisible());
    EXPECT_EQ(wizard.MainHeader()->text(), QStringLiteral("Step 3"));
    EXPECT_EQ(wizard.SubHeader()->text(), QStringLiteral("What page 3 asks for"));

    QTest::mouseClick(wizard.BackButton(), Qt::LeftButton);
    EXPECT_EQ(wizard.ActivePageIndex(), 1) << "back skips page 2 too";
    EXPECT_EQ(wizard.ActiveStep(), 1);
    QTest::mouseClick(wizard.BackButton(), Qt::LeftButton);
    EXPECT_EQ(wizard.ActivePageIndex(), 0);
    EXPECT_FALSE(wizard.BackButton()->isVisible());

    // With every later page disabled, the base still allows Next but there
    // is nowhere to go, and Next is hidden.
    wizard.ShowPage(1, false);
    wizard.disabled = {2, 3};
    // The list is a plain field and changing it tells the wizard nothing, so the buttons have to
    // be brought up to date by hand.
    wizard.UpdateButtons();
    EXPECT_TRUE(wizard.CanMoveNext(true));
    wizard.GoNext();
    EXPECT_EQ(wizard.ActivePageIndex(), 1);
    EXPECT_FALSE(wizard.NextButton()->isVisible());
    EXPECT_TRUE(wizard.OkButton()->isVisible());
}

TEST(CommonWizardForm, StepsShareTitlesAndHeadersComeFromHints)
{
    TFourPageWizard wizard;
    wizard.disabled.clear();
    wizard.SetPageHint(1, QStringLiteral("Step 0\r\nMore of the first step"));
    wizard.SetPageHint(2, QStringLiteral("Only a title"));
    wizard.SetPageHint(3, QString());
    wizard.ShowPage(2, false);
    EXPECT_EQ(wizard.StartPage(), 2) << "the first page shown starts the walk";
    EXPECT_EQ(wizard.MainHeader()->text(), QStringLiteral("Only a title"));
    EXPECT_EQ(wizard.SubHeader()->text(), QString());
    // The walk starts at page 2, so the pages 0 and 1 give no steps. Page 3 has an empty hint and
    // still gets a step, with an empty title.
    EXPECT_EQ(wizard.StepTitles(), (QStringList{QStringLiteral("Only a title"), QString(), QStringLiteral("Finish")}));
    wizard.ShowPage(3, false);
    EXPECT_EQ(wizard.MainHeader()->text(), QString());
    EXPECT_EQ(wizard.SubHeader()->text(), QString());

    // A second wizard, because the first one started its walk at page 2 and this case has to start
    // at page 0.
    TFourPageWizard shared;
    shared.disabled.clear();
    shared.SetPageHint(1, QStringLiteral("Step 0\r\nMore of the first step"));
    shared.ShowPage(0, false);
    shared.ShowPage(1, false);
    // The pages 0 and 1 have the same title and merge into one step, so page 1 is still step 0.
    // The sub header is not shared: it comes from page 1's own hint.
    EXPECT_EQ(shared.StepTitles(), (QStringList{QStringLiteral("Step 0"), QStringLiteral("Step 2"),
                                                QStringLiteral("Step 3"), QStringLiteral("Finish")}));
    EXPECT_EQ(shared.ActiveStep(), 0) << "pages with one title share a step";
    EXPECT_EQ(shared.SubHeader()->text(), QStringLiteral("More of the first step"));
}

TEST(CommonWizardForm, StepsAreDrawnByTheirPlace)
{
    SetOfficeColorScheme(ocsBlue);
    TFourPageWizard wizard;
    wizard.ShowPage(0, false);
    // Moving on to page 1 gives all three places: step 0 lies behind, step 1 is current, and step
    // 3, Finish, is still to come.
    wizard.ShowPage(1, false);
    const TColor text = WizardSchemeColors(ocsBlue).StepText;
    const TWizardStepLook earlier = wizard.StepLook(0);
    EXPECT_EQ(earlier.Text, QStringLiteral("  Step 0"));
    EXPECT_TRUE(earlier.Bold);
    EXPECT_EQ(earlier.PointSize, 8);
    // Bold does not tell an earlier step from the current one, as both are bold. Size, colour and
    // the mark in front do: an earlier step is lightened by 20, a later one by 45, and the current
    // one keeps the scheme's colour.
    EXPECT_EQ(earlier.Color, LightenColor(text, 20));
    const TWizardStepLook current = wizard.StepLook(1);
    EXPECT_EQ(current.Text, QStringLiteral("> Step 1"));
    EXPECT_TRUE(current.Bold);
    EXPECT_EQ(current.PointSize, 9);
    EXPECT_EQ(current.Color, text);
    const TWizardStepLook later = wizard.StepLook(3);
    EXPECT_EQ(later.Text, QStringLiteral("  Finish"));
    EXPECT_FALSE(later.Bold);
    EXPECT_EQ(later.Color, LightenColor(text, 45));

    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    const QImage picture = wizard.grab().toImage();
    EXPECT_TRUE(SaveTestPicture(picture, QStringLiteral("wizard-page.png")));
    // The header is the scheme's first dark colour, the thin bar below it
    // the line colour.
    const TWizardColors colors = WizardSchemeColors(ocsBlue);
    // The positions are fixed pixels: (620, 50) must lie on the header clear of its texts and
    // (320, 55) on the bar, so a change to the header's height has to be followed here.
    EXPECT_EQ(QColorToColor(picture.pixelColor(620, 50)), colors.Dark1);
    EXPECT_EQ(QColorToColor(picture.pixelColor(320, 55)), colors.Line);
}

TEST(CommonWizardForm, FocusGoesToThePage)
{
    TFourPageWizard wizard;
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    wizard.ShowPage(1, true);
    // Handles pending events before the focus is read. The line edit is the field on page 1 that
    // takes the focus, as a plain label accepts none.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), wizard.findChild<QLineEdit*>(QStringLiteral("edit1")));
}

} // namespace
