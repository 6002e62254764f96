// The chart style dialog over real style files: the list and its preview,
// OK applying a style, saving the viewer's look as a new style, deleting
// a user's style, and a shipped style that cannot be deleted.
#include "reporter/dialogs/StylePopup.h"
#include "reporter/model/StyleFiles.h"

#include "DialogTestSupport.h"
#include "ShippedFolder.h"
#include "reporter/ReporterState.h"
#include "reporter/model/ChartTemplate.h"
#include "reporter/model/TrendMessages.h"
#include "reporter/view/TrendChartWin.h"
#include "trendcommon/StyleFile.h"
#include "ui/Chart.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

namespace {

// The window keeps what was applied to it.
class StyledChartWin : public TTrendChartWin {
public:
    int applied = 0;
    // Starts at a value no test expects, so a style that was never applied cannot pass for one
    // that was.
    int mode = -1;
    QString file;
    QStringList entries;
    void ApplyChartStyle(TTrendChartStyle& style, int how, const QString& name) override
    {
        ++applied;
        mode = how;
        file = name;
        // Cleared on every call, so the list describes the last style applied and not a mixture of
        // several.
        entries.clear();
        for (int i = 0; i < style.Count(); ++i)
            entries << style.GetName(i);
        // The base class still does its work, which lets a test check the chart itself besides the
        // recorded arguments.
        TTrendChartWin::ApplyChartStyle(style, how, name);
    }
};

void WriteStyle(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QStringList Items(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Gives each test empty style folders and a window with one series. The template and the messages
// are declared before the window and so outlive it: the window is given a pointer to the one and a
// callback that appends to the other.
struct StylePopupTest : ::testing::Test {
    ShippedFolder shipped{QStringLiteral("Styles")};
    QStringList messages;
    TChartTemplate desc;
    StyledChartWin window;

    StylePopupTest()
    {
        QDir(reporter::StylesFolder()).removeRecursively();
        window.SetTrendMessages(std::make_shared<TTrendMessages>([this](const QString& text) { messages << text; }));
        TTSerie* entry = desc.AddSeries();
        entry->Server = QStringLiteral("FS1");
        entry->Counter = QStringLiteral("Server|% Utilization");
        entry->Color = clGreen;
        window.SetChartDesc(&desc);
    }
    QString UserStyle(const QString& name) const { return QDir(reporter::StylesFolder()).filePath(name + ".sty"); }
};

} // namespace

TEST_F(StylePopupTest, AnEmptyStylesFolderListsNothingAndOkAppliesNothing)
{
    TStylePopup popup;
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Style"));
    EXPECT_EQ(popup.StyleList()->count(), 0);
    EXPECT_FALSE(popup.DeleteButton()->isEnabled());
    EXPECT_FALSE(popup.SaveButton()->isEnabled()) << "nothing to save without a viewer";
    EXPECT_EQ(popup.GetSelectedName(), QString());
    // Save becomes available while Execute runs, because the window is then the viewer. Afterwards
    // Viewer is null again.
    ModalAnswer answer([&](QWidget* modal) {
        if (modal == &popup) {
            EXPECT_TRUE(popup.SaveButton()->isEnabled());
            popup.accept();
        }
    });
    // Accepting counts as success even with no style to apply, so the applied count is what shows
    // that the window was left alone.
    EXPECT_TRUE(popup.Execute(&window));
    EXPECT_EQ(window.applied, 0);
    EXPECT_EQ(popup.Viewer(), nullptr);
}

TEST_F(StylePopupTest, PreviewSelectionAndOkApplyTheChosenStyle)
{
    // One user style and one shipped style, so the list has to join both folders. Blue also
    // carries a legend and a series entry, which the later checks tell apart.
    WriteStyle(UserStyle("Blue"), "ChartStyle=2\r\nLegend.Color=clRed\r\nSeries[0].SeriesColor=clYellow\r\n");
    WriteStyle(shipped.FilePath("apple.sty"), "ChartStyle=3\r\n");
    TStylePopup popup;
    EXPECT_EQ(Items(popup.StyleList()), (QStringList{"apple", "Blue"}));
    EXPECT_EQ(popup.GetSelectedName(), QStringLiteral("apple")) << "the first is selected";
    EXPECT_TRUE(popup.DeleteButton()->isEnabled());

    // The lookup ignores case, and the name returned is spelled as the file is.
    popup.SelectByName(QStringLiteral("BLUE"));
    EXPECT_EQ(popup.GetSelectedName(), QStringLiteral("Blue"));
    TChart* preview = popup.Preview()->GetChart();
    EXPECT_EQ(popup.Preview()->GetChartType(), 2);
    ASSERT_EQ(preview->SeriesCount(), 2);
    EXPECT_EQ(preview->Series(0)->Look().Title, QStringLiteral("Series 1"));
    EXPECT_EQ(preview->Series(1)->Look().Title, QStringLiteral("Series 2"));
    EXPECT_EQ(preview->TitleLines(), QStringList{QStringLiteral("Blue")});
    EXPECT_EQ(preview->Property(QStringLiteral("Legend.Color")), QStringLiteral("clRed"));
    EXPECT_FALSE(popup.Preview()->isEnabled());
    // The sample bars are drawn (series 2 in blue: more than its legend
    // swatch).
    const QImage drawn = preview->RenderToImage(QSize(265, 265));
    // Counts pixels of pure blue; blended edges do not match. The limit of 300 is meant to be
    // above what the legend swatch alone could give, so passing it needs drawn bars.
    int blue = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            blue += QColor(drawn.pixel(x, y)) == QColor(Qt::blue);
    EXPECT_GT(blue, 300);
    // An unknown name leaves the selection as it was.
    popup.SelectByName(QStringLiteral("missing"));
    EXPECT_EQ(popup.GetSelectedName(), QStringLiteral("Blue"));
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    SaveShot(popup, QStringLiteral("chart_style"));
    popup.hide();

    for (bool series : {true, false}) {
        SCOPED_TRACE(series ? "with series" : "without series");
        popup.IncludeSeries()->setChecked(series);
        ModalAnswer answer([&](QWidget* modal) {
            if (modal == &popup)
                popup.accept();
        });
        // Reset for each round, so a count of 1 means once per Execute.
        window.applied = 0;
        EXPECT_TRUE(popup.Execute(&window));
        EXPECT_EQ(window.applied, 1);
        EXPECT_EQ(window.mode, 2);
        // The window is given the bare file name with its extension, not a full path.
        // FindStyleFile has to be able to resolve it again later.
        EXPECT_EQ(window.file, QStringLiteral("Blue.sty"));
        EXPECT_FALSE(FindStyleFile(window.file).isEmpty()) << "the kept name finds its file again";
        EXPECT_TRUE(window.entries.contains(QStringLiteral("Legend.Color")));
        // With the box unchecked the series entries are taken out before the style reaches the
        // window, while the legend entry above stays in both rounds.
        EXPECT_EQ(window.entries.contains(QStringLiteral("Series[0].SeriesColor")), series);
        EXPECT_EQ(window.GetChart()->Property(QStringLiteral("Legend.Color")), QStringLiteral("clRed"));
    }
}

TEST_F(StylePopupTest, SavingTheViewersLookSelectsTheNewStyleWithABareBitmapName)
{
    // A full path is used so that the saved style can be seen to drop the folder:
    // "/srv/images/back.bmp" must become "back.bmp".
    window.SetBackgroundImage(QStringLiteral("/srv/images/back.bmp"));
    ASSERT_EQ(window.GetBackgroundImage(), QStringLiteral("/srv/images/back.bmp"));
    WriteStyle(UserStyle("Alpha"), "ChartStyle=1\r\n");
    TStylePopup popup;
    // Gives the dialog its viewer without running it modally, which is enough to enable Save.
    popup.Bind(&window);
    QString askedIn;
    // Takes the place of the file dialog. It records the folder offered and answers with a new
    // name in it.
    popup.AskSaveFile = [&](const QString& folder) {
        askedIn = folder;
        return QDir(folder).filePath(QStringLiteral("Night.sty"));
    };
    popup.IncludeSeries()->setChecked(false);
    popup.SaveButton()->click();
    EXPECT_EQ(askedIn, reporter::StylesFolder());
    EXPECT_EQ(Items(popup.StyleList()), (QStringList{"Alpha", "Night"}));
    // Alpha is first in the list, so finding Night selected shows that saving chose it on purpose.
    EXPECT_EQ(popup.GetSelectedName(), QStringLiteral("Night"));
    EXPECT_EQ(popup.Preview()->GetChart()->TitleLines(), QStringList{QStringLiteral("Night")});

    QStringList names;
    QString bitmap;
    for (const auto& [name, value] : ReadStyleFile(UserStyle("Night"))) {
        names << name;
        if (name == QLatin1String("Bitmap"))
            bitmap = value;
    }
    EXPECT_EQ(bitmap, QStringLiteral("back.bmp"));
    EXPECT_FALSE(names.contains(QStringLiteral("Series[0].SeriesColor"))) << "series left out";
    // Leaving the series out must not drop the rest of the look.
    EXPECT_TRUE(names.contains(QStringLiteral("Legend.Visible")));
}

TEST_F(StylePopupTest, DeletingAUsersStyleAndRefusingAShippedOne)
{
    WriteStyle(UserStyle("Old"), "ChartStyle=1\r\n");
    WriteStyle(shipped.FilePath("Factory.sty"), "ChartStyle=2\r\n");
    // Done after Factory.sty is written, since no file could be added to the folder afterwards.
    // Removing a file needs write access to its folder, so the deletion below is denied.
    shipped.MakeReadOnly();
    TStylePopup popup;
    popup.show();
    popup.SelectByName(QStringLiteral("Old"));
    {
        BoxAnswer yes(QMessageBox::Yes);
        popup.DeleteButton()->click();
        EXPECT_EQ(yes.texts, QStringList{QStringLiteral("Do you want to delete style: Old?")});
    }
    EXPECT_FALSE(QFileInfo::exists(UserStyle("Old")));
    EXPECT_EQ(Items(popup.StyleList()), QStringList{QStringLiteral("Factory")});

    popup.SelectByName(QStringLiteral("Factory"));
    {
        // Two boxes appear: the question, then the error. The error box may have no Yes button, in
        // which case BoxAnswer clicks its first button.
        BoxAnswer yes(QMessageBox::Yes);
        popup.DeleteButton()->click();
        ASSERT_EQ(yes.texts.size(), 2);
        EXPECT_EQ(yes.texts[0], QStringLiteral("Do you want to delete style: Factory?"));
        EXPECT_EQ(yes.texts[1], QStringLiteral("Can't delete style file %1. Permission denied")
                                    .arg(shipped.FilePath(QStringLiteral("Factory.sty"))));
        EXPECT_EQ(yes.icons[1], QMessageBox::Critical);
    }
    EXPECT_TRUE(QFileInfo::exists(shipped.FilePath(QStringLiteral("Factory.sty"))));
    EXPECT_EQ(Items(popup.StyleList()), QStringList{QStringLiteral("Factory")}) << "the list is refilled";

    // No answers Yes: nothing goes.
    WriteStyle(UserStyle("Kept"), "ChartStyle=1\r\n");
    popup.SelectByName(QStringLiteral("Factory"));
    // A new dialog is needed because the first one filled its list before Kept.sty was written.
    TStylePopup fresh;
    fresh.show();
    fresh.SelectByName(QStringLiteral("Kept"));
    {
        BoxAnswer no(QMessageBox::No);
        fresh.DeleteButton()->click();
        EXPECT_EQ(no.texts.size(), 1);
    }
    EXPECT_TRUE(QFileInfo::exists(UserStyle("Kept")));
}
