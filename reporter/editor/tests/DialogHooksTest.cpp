// The reporter's real dialogs as the editor and its panels open them: the
// font dialog's Apply, the style dialog, the day/time mask, the counter
// selection, the save-definition dialog, the chart and report properties,
// and the wizard's sub range grid.
#include "reporter/dialogs/ChartEditPopup.h"
#include "reporter/dialogs/CntSelDlg.h"
#include "reporter/dialogs/DayTimeMaskDlg.h"
#include "reporter/dialogs/FontEffectsDialog.h"
#include "reporter/dialogs/PropertyCheckBox.h"
#include "reporter/dialogs/ReportPropertiesDialog.h"
#include "reporter/dialogs/SaveChartDefDialog.h"
#include "reporter/dialogs/StylePopup.h"
#include "reporter/dialogs/TextWithFontFrame.h"
#include "reporter/dialogs/TimeGrid.h"
#include "reporter/editor/ChartDescriptionsPopup.h"
#include "reporter/editor/ChartWizard.h"
#include "reporter/editor/PgvReportTemplateForm.h"
#include "reporter/editor/SelectionPopup.h"
#include "reporter/editor/SeriesDataSource.h"
#include "reporter/editor/SeriesPopup.h"

#include "reporter/ReporterState.h"
#include "reporter/dialogs/tests/DialogTestSupport.h"
#include "reporter/model/PgvReport.h"
#include "reporter/model/StyleFiles.h"
#include "reporter/model/TrendMessages.h"
#include "reporter/model/tests/ModelTestSupport.h"
#include "reporter/view/ReportChartManager.h"
#include "reporter/view/ToolManager.h"
#include "reporter/view/TrendChartWin.h"
#include "trendcommon/ui/TrendChartStyle.h"
#include "ui/Chart.h"
#include "ui/ComponentState.h"

#include "StyleFileSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {


// Each line is comma separated: the counter path, then the colour, and from index 3 on the
// function, shape, line style and width that the Add test reads back. The doubled backslash is a
// single one in the string.
const QStringList kTwoSeries = {QStringLiteral("Server\\% Utilization,clRed,1,0,0,0,1"),
                                QStringLiteral("Server\\Cache Buffers,clBlue,1,0,0,0,1")};

// Appends a chart with a one line title and the two shared series, so tests can tell charts apart
// by title and compare the series with kTwoSeries.
void AddTwoSeriesChart(TPgvReportTemplate& edited, const QString& title)
{
    TChartTemplate chart;
    chart.Params.Title = {title};
    chart.SeriesDescriptions = kTwoSeries;
    edited.AddChart(chart);
}

// A fixed set of counter names for the counter dialog.
class TFixedCounters : public ICounterList {
public:
    bool ListAllCounters(QStringList& names) override
    {
        // The third name belongs to another object, so once Server is chosen the dialog has
        // exactly two counters to select. The parts are split by a bar here, while the stored
        // series lines use a backslash.
        names = {QStringLiteral("Server|% Utilization"), QStringLiteral("Server|Cache Buffers"),
                 QStringLiteral("Processor|% Utilization|0")};
        return true;
    }
};

// Three real panels bound through a tool manager to one chart window. The order of the members
// matters: locale and home are set up before any widget exists, and chartTemplate is declared
// before the window that is given its address, so it is destroyed after it.
struct PanelDialogs : ::testing::Test {
    PinnedLocale locale;
    PrivateHome home;
    std::shared_ptr<TToolManager> manager = std::make_shared<TToolManager>();
    TChartTemplate chartTemplate;
    TTrendChartWin window;
    TChartDescriptionsPopup descriptions;
    TSeriesPopup series;
    TSelectionPopup selection;

    PanelDialogs()
    {
        // The message sink drops its text, as these tests check the chart and the template and not
        // the messages.
        window.SetTrendMessages(std::make_shared<TTrendMessages>([](const QString&) {}));
        chartTemplate.Params.Title = {QStringLiteral("Load")};
        chartTemplate.SeriesDescriptions = kTwoSeries;
        // The tools are added first and the window is bound last, so the bind finds all three
        // panels in the manager and a chart that has already been built from the template.
        for (QObject* tool : std::initializer_list<QObject*>{&descriptions, &series, &selection})
            manager->AddTool(tool);
        descriptions.SetToolManager(manager);
        window.SetToolManager(manager);
        window.SetChartDesc(&chartTemplate);
        window.RefreshChart();
        manager->Bind(&window);
    }
};

// Apply is clicked while the dialog is still open and the chart's title size is read at that
// moment. The dialog is then rejected, which separates what Apply does from what OK would do.
TEST_F(PanelDialogs, TheFontDialogsApplyReachesTheChartBeforeItCloses)
{
    int fontAtApply = 0;
    // The answer has to exist before ChangeFont, which returns only after the modal dialog has
    // closed. The cast lets other modal widgets pass untouched.
    ModalAnswer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<TFontEffectsDialog*>(modal);
        if (!dialog)
            return;
        TChartFont font = dialog->ChartFont();
        font.Size = 20;
        dialog->SetChartFont(font);
        Child<QPushButton>(*dialog, "btnApply")->click();
        // Read inside the handler: a value taken after ChangeFont could not show whether the size
        // came with Apply or with the closing of the dialog.
        fontAtApply = window.GetChart()->Look().Title.Font.Size;
        dialog->reject();
    });
    descriptions.ChangeFont(TChartDescriptionsPopup::txHeader);
    EXPECT_EQ(fontAtApply, 20);
    EXPECT_EQ(window.GetChart()->Look().Title.Font.Size, 20) << "Cancel keeps what Apply gave";
    EXPECT_TRUE(descriptions.FontLabel(TChartDescriptionsPopup::txHeader)->text().contains(QStringLiteral("20")));
}

// The choice has to arrive in three places: the chart's look, the template's style source and
// file, and the panel's text box. The box shows the name with its extension although the dialog
// was asked for plain Blue.
TEST_F(PanelDialogs, TheStyleEllipsisGivesTheChartTheChosenStyleFile)
{
    // The file is written before the click, so that the dialog has a Blue to select when it opens.
    WriteStyle(QStringLiteral("Blue"), clBlue);
    ModalAnswer answer([](QWidget* modal) {
        if (auto* dialog = qobject_cast<TStylePopup*>(modal)) {
            dialog->SelectByName(QStringLiteral("Blue"));
            dialog->accept();
        }
    });
    descriptions.StyleButton()->click();
    EXPECT_EQ(window.GetChart()->Look().Color, clBlue);
    EXPECT_EQ(chartTemplate.StyleSource(), ssStyleFile);
    EXPECT_EQ(descriptions.StyleBox()->text(), QStringLiteral("Blue.sty"));
    EXPECT_FALSE(FindStyleFile(chartTemplate.StyleFile()).isEmpty()) << "the stored name finds the file";
}

TEST_F(PanelDialogs, ChangeMaskStoresTheGridsCells)
{
    ASSERT_FALSE(selection.MaskEnabled()->isChecked());
    ModalAnswer answer([](QWidget* modal) {
        if (auto* dialog = qobject_cast<TDayTimeMaskDlg*>(modal)) {
            // Row 1 is Monday and column 10 the eleventh half hour, 10 * 30 minutes after
            // midnight. A cell covers two mask bits of a quarter hour each, here bits 20 and 21.
            dialog->Grid()->SetCell(1, 10, false);  // Monday 05:00-05:30
            dialog->accept();
        }
    });
    selection.MaskEnabled()->setChecked(true);
    selection.ChangeMask()->click();
    const QByteArray& mask = chartTemplate.Params.Mask;
    // A day takes 13 bytes, so Monday starts at byte 13. Bit 20 is in its byte 20 / 8 = 2 at
    // position 4 and bit 21 beside it at position 5, which together make 0x30.
    EXPECT_EQ(quint8(mask[13 + 2]) & 0x30, 0) << "bits 20 and 21 of Monday";
    // The same byte of day 0 has to stay full, which would fail if the cell were written with the
    // day offset left out.
    EXPECT_EQ(quint8(mask[2]), 0xFF) << "Sunday untouched";
    EXPECT_TRUE(TSelectionPopup::MaskFilters(mask));
    EXPECT_TRUE(selection.MaskEnabled()->isChecked());
}

// The handler meets three modal widgets in turn: the counter dialog with nothing selected, the
// message box that complains, and the counter dialog again. The variable step tells the two visits
// to the dialog apart, and the box is recognised by its type.
TEST_F(PanelDialogs, AddAsksAgainWhenNothingIsSelectedThenTakesTheChoice)
{
    // Only the source of the names is replaced; the dialog itself is the real one, opened through
    // ChooseCounters.
    series.SelectCounters = [](QWidget* parent, TCounterChoice& choice) {
        return ChooseCounters(parent, choice, std::make_unique<TFixedCounters>());
    };
    QStringList boxes;
    int step = 0;
    ModalAnswer answer([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            // Clicking the box's first button closes it and lets the counter dialog become the
            // active modal widget again for the second visit.
            box->buttons().value(0)->click();
            return;
        }
        auto* dialog = qobject_cast<TCntSelDlg*>(modal);
        if (!dialog)
            return;
        if (step++ == 0) {
            // Add opens its message box: let it come on the next round.
            QTimer::singleShot(0, dialog->AddButton(), &QPushButton::click);
            return;
        }
        // The object is chosen before the loop because the counter list shows the counters of the
        // current object. Selecting every item then gives both Server counters and leaves out the
        // Processor one.
        dialog->Objects()->setCurrentText(QStringLiteral("Server"));
        for (int i = 0; i < dialog->Counters()->count(); ++i)
            dialog->Counters()->item(i)->setSelected(true);
        // Function index 1 is what the stored lines must show as the 1 at field index 3.
        dialog->Function()->setCurrentIndex(1);
        dialog->AddButton()->click();
    });
    series.AddAction()->trigger();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Please select counter")});
    const QStringList stored = chartTemplate.SeriesDescriptions;
    // Two series were there before and two are added. The assertion stops the test here if the
    // count is wrong, since the next lines index entries 2 and 3.
    ASSERT_EQ(stored.size(), 4);
    EXPECT_TRUE(stored[2].startsWith(QStringLiteral("Server\\% Utilization,"))) << qPrintable(stored[2]);
    EXPECT_TRUE(stored[3].startsWith(QStringLiteral("Server\\Cache Buffers,"))) << qPrintable(stored[3]);
    // Taking the section from index 3 to the end skips the name, the colour and the field after
    // it; the colours are compared with each other below, not with fixed values.
    EXPECT_EQ(stored[2].section(u',', 3), QStringLiteral("1,0,0,1")) << "minimum, rectangles, solid, width 1";
    EXPECT_NE(stored[2].section(u',', 1, 1), stored[3].section(u',', 1, 1)) << "each its own colour";
}

// Follows one wizard from a new definition to its saved file and its final result, then opens a
// second one for the file page. The steps build on each other: the series and grid are set first,
// BuildNewTemplate turns them into a template, and only then can it be saved and compared.
TEST(WizardDialogs, TheSubRangeGridAndSaveWriteTheNewDefinition)
{
    PinnedLocale locale;
    PrivateHome home;
    TChartWizard wizard;
    // The stub returns one counter and true, as if the user had confirmed the dialog, so AddSeries
    // opens no window.
    wizard.SelectCounters = [](QWidget*, TCounterChoice& choice) {
        choice.Counters = {QStringLiteral("Server\\% Utilization")};
        return true;
    };
    wizard.SetWay(TChartWizard::wyNew);
    wizard.AddSeries();
    // 48 columns are the half hours of a day, which makes column 47 below the last valid one.
    ASSERT_EQ(wizard.TimeGrid()->ColCount(), 48);
    wizard.TimeGrid()->SetCell(0, 0, false);   // Sunday 00:00
    wizard.TimeGrid()->SetCell(6, 47, false);  // Saturday 23:30
    // Without this call the cells just cleared would not yet be in the template whose mask is read
    // next.
    wizard.BuildNewTemplate();
    // Held by value, so the file read back later is compared with the mask as it was at this
    // point.
    const QByteArray mask = wizard.NewTemplate()->Params.Mask;
    // Column 0 covers bits 0 and 1, so 0xFF loses 0x03 and becomes 0xFC.
    EXPECT_EQ(quint8(mask[0]), 0xFC) << "bits 0 and 1 of Sunday cleared";
    // Column 47 covers bits 94 and 95. 94 / 8 is byte 11 and the bits sit at positions 6 and 7, so
    // 0xFF loses 0xC0 and becomes 0x3F. Saturday is day 6 and starts at byte 6 * 13 = 78.
    EXPECT_EQ(quint8(mask[6 * 13 + 11]), 0x3F) << "bits 94 and 95 of Saturday cleared";
    // 13 bytes hold 104 bits but the grid fills only 96, so byte 12 of each day lies wholly beyond
    // the grid.
    EXPECT_EQ(quint8(mask[6 * 13 + 12]) & 1, 1) << "bit 96 past the grid keeps its default";
    // A byte in the middle of Wednesday, where no cell was changed.
    EXPECT_EQ(quint8(mask[3 * 13 + 5]), 0xFF);

    ModalAnswer answer([](QWidget* modal) {
        if (auto* dialog = qobject_cast<TSaveChartDefDialog*>(modal)) {
            // The category becomes the folder and the name becomes the file, which gives
            // Mine/Load.ctm under the templates folder.
            dialog->Category()->setCurrentText(QStringLiteral("Mine"));
            dialog->NameEdit()->setText(QStringLiteral("Load"));
            dialog->accept();
        }
    });
    wizard.SaveButton()->click();
    const QString file = QDir(reporter::TemplatesFolder()).filePath(QStringLiteral("Mine/Load.ctm"));
    ASSERT_TRUE(QFile::exists(file));
    // Loading into a fresh template proves what is in the file, not what the wizard still holds in
    // memory.
    TChartTemplate read;
    read.LoadFromFile(file);
    EXPECT_EQ(read.SeriesDescriptions, wizard.NewTemplate()->SeriesDescriptions);
    EXPECT_EQ(read.Params.Mask, mask);

    // The axis font from the real font dialog; the page title from its frame.
    ModalAnswer fonts([](QWidget* modal) {
        // The earlier answer for the save dialog is still in scope here; each of the two handlers
        // acts only on its own dialog type.
        if (auto* dialog = qobject_cast<TFontEffectsDialog*>(modal)) {
            TChartFont font = dialog->ChartFont();
            font.Size = 14;
            dialog->SetChartFont(font);
            dialog->accept();
        }
    });
    wizard.ChangeFont(TChartWizard::txAxis);
    EXPECT_EQ(wizard.DescriptionFont(TChartWizard::txAxis).Size, 14);
    EXPECT_TRUE(wizard.FontLabel(TChartWizard::txAxis)->text().contains(QStringLiteral("14")));
    wizard.PageTitleFrame()->Memo()->setPlainText(QStringLiteral("Load by day"));
    wizard.accept();
    // The caller owns the returned template, and it is fetched after accept so that it includes
    // the axis font and the page title set above.
    const std::unique_ptr<TChartTemplate> result = wizard.GetResultTemplate();
    ASSERT_NE(result, nullptr);
    TChartFont axisFont;
    // The template stores the font as text, so it is parsed back first; if parsing failed,
    // axisFont would say nothing about the stored size.
    ASSERT_TRUE(StrToFont(result->Params.AxisFont, axisFont)) << qPrintable(result->Params.AxisFont);
    EXPECT_EQ(axisFont.Size, 14);
    EXPECT_EQ(result->PageView.PageText.Text, QStringLiteral("Load by day"));

    // The hidden way's page, for its picture.
    TChartWizard fromFile;
    fromFile.showError = [](const QString&) {};
    fromFile.SetWay(TChartWizard::wyFile);
    fromFile.GoNext();
    ASSERT_EQ(fromFile.ActivePageIndex(), TChartWizard::pgFile);
    fromFile.resize(640, 480);
    SaveShot(fromFile, QStringLiteral("pgview_wizard_5_file"));
}

// The real editor window with a report named Daily and two charts, A and B. The hooks write to
// errors and changes through this, so both are declared before the form and outlive it.
struct EditorDialogs : ::testing::Test {
    PinnedLocale locale;
    PrivateHome home;
    QStringList errors;
    int changes = 0;
    TPgvReportTemplateForm form;
    EditorDialogs()
    {
        form.SetTrendMessages(std::make_shared<TTrendMessages>([](const QString&) {}));
        form.showError = [this](const QString& text) { errors << text; };
        form.OnChange = [this] { ++changes; };
        auto edited = std::make_unique<TPgvReportTemplate>();
        edited->SetName(QStringLiteral("Daily"));
        AddTwoSeriesChart(*edited, QStringLiteral("A"));
        AddTwoSeriesChart(*edited, QStringLiteral("B"));
        // The unique_ptr gives the report up here; from now on the tests reach it through
        // form.Template().
        form.SetReport(edited.release());
        form.resize(900, 700);
        form.show();
    }
};

// Both ways of opening the dialog must hand it the same window. The viewer of each opened dialog
// is recorded and the list compared at the end, which also proves that each way opened exactly
// one.
TEST_F(EditorDialogs, ChartPropertiesOpenOnTheSelectedChartFromTheActionAndADoubleClick)
{
    form.SelectChart(1);
    TTrendChartWin* selected = form.SelectedWindow();
    ASSERT_NE(selected, nullptr);
    QList<IStyleEditor*> opened;
    ModalAnswer answer([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<TChartEditPopup*>(modal)) {
            opened << dialog->Viewer();
            dialog->ShowLegend()->click();
            dialog->accept();
        }
    });
    // Taken before the first dialog, because every visit clicks the legend box once. The look is
    // checked after the first visit, as the second click turns the legend back.
    const bool legend = selected->GetChart()->Look().Legend.Visible;
    form.Action(QStringLiteral("acnChartProperties"))->trigger();
    EXPECT_EQ(selected->GetChart()->Look().Legend.Visible, !legend) << "the dialog edits that chart";
    QTest::mouseDClick(selected, Qt::LeftButton, {}, selected->rect().center());
    EXPECT_EQ(opened, (QList<IStyleEditor*>{selected, selected}));
}

TEST_F(EditorDialogs, ReportPropertiesWriteBackAndApplyANewDefaultStyle)
{
    WriteStyle(QStringLiteral("Green"), clGreen);
    // The second chart has a style of its own and keeps it.
    form.SelectChart(1);
    // Setting the style source alone marks chart B as having its own style, which is what the new
    // default must respect.
    form.Template()->Charts(1)->Template().SetStyleSource(ssStyleFile);
    QString shownName;
    ModalAnswer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<TPgvReportProperties*>(modal);
        if (!dialog)
            return;
        shownName = dialog->Name();
        dialog->SetName(QStringLiteral("Weekly"));
        dialog->SetLayout(2);
        dialog->SetOrientation(1);
        // Given with its extension, but the template and the text box are both expected to hold
        // plain Green.
        dialog->SetDefaultStyle(QStringLiteral("Green.sty"));
        dialog->SetDescription(QStringLiteral("Two charts"));
        dialog->accept();
    });
    form.Action(QStringLiteral("acnReportProperties"))->trigger();
    EXPECT_EQ(shownName, QStringLiteral("Daily"));
    const TPgvReportTemplate& edited = *form.Template();
    EXPECT_EQ(edited.Name(), QStringLiteral("Weekly"));
    EXPECT_EQ(edited.Layout(), 2);
    EXPECT_EQ(edited.Orientation(), 1);
    EXPECT_EQ(edited.Description(), QStringLiteral("Two charts"));
    EXPECT_EQ(edited.DefaultStyle(), QStringLiteral("Green"));
    EXPECT_EQ(form.DefaultStyleBox()->text(), QStringLiteral("Green"));
    // Walks from the chart to its panel and window on every call. Applying the properties lays the
    // sheets out anew, so a window pointer kept from before the dialog might no longer be valid.
    auto colorOf = [this](int chart) {
        return form.ChartManager()->ChartPanelOf(form.Template()->Charts(chart))->ChartWindow()->GetChart()->Look().Color;
    };
    EXPECT_EQ(colorOf(0), clGreen);
    EXPECT_NE(colorOf(1), clGreen);
    ASSERT_NE(form.SelectedWindow(), nullptr) << "the selection survives the sheets laid out anew";
    // Compares addresses, so the selected window must show this very template and not an equal
    // copy.
    EXPECT_EQ(form.SelectedWindow()->ChartDesc(), &form.Template()->Charts(1)->Template());
    EXPECT_TRUE(form.Action(QStringLiteral("acnChartProperties"))->isEnabled());
    EXPECT_GT(changes, 0);
}

// Title B shows that the selected second chart was saved, since both charts have the same series
// and only the title differs.
TEST_F(EditorDialogs, TheSelectedChartIsSavedAsADefinitionTheWizardOffers)
{
    form.SelectChart(1);
    ModalAnswer answer([](QWidget* modal) {
        if (auto* dialog = qobject_cast<TSaveChartDefDialog*>(modal)) {
            dialog->Category()->setCurrentText(QStringLiteral("Saved"));
            dialog->NameEdit()->setText(QStringLiteral("Cache"));
            dialog->accept();
        }
    });
    form.Action(QStringLiteral("acnSaveChartTemplate"))->trigger();
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join('\n'));
    // The wizard is created after the save, so the new category and definition exist when its
    // lists are filled.
    TChartWizard wizard;
    wizard.Categories()->setCurrentText(QStringLiteral("Saved"));
    ASSERT_EQ(wizard.Definitions()->currentText(), QStringLiteral("Cache"));
    // Leaving the first page is what loads the chosen definition, so CurrentTemplate is read only
    // after this step.
    wizard.GoNext();
    ASSERT_NE(wizard.CurrentTemplate(), nullptr);
    EXPECT_EQ(wizard.CurrentTemplate()->Params.Title, QStringList{QStringLiteral("B")});
    EXPECT_EQ(wizard.CurrentTemplate()->SeriesDescriptions, kTwoSeries);
}

TEST_F(EditorDialogs, TheDefaultStyleEllipsisSetsTheTemplatesStyle)
{
    WriteStyle(QStringLiteral("Green"), clGreen);
    ModalAnswer answer([](QWidget* modal) {
        if (auto* dialog = qobject_cast<TStylePopup*>(modal)) {
            dialog->SelectByName(QStringLiteral("Green"));
            dialog->accept();
        }
    });
    form.SelectChart(0);
    ASSERT_NE(form.SelectedWindow(), nullptr);
    Child<QToolButton>(*form.GetLeftPane(), "btnDefaultStyle")->click();
    EXPECT_EQ(form.Template()->DefaultStyle(), QStringLiteral("Green"));
    EXPECT_TRUE(form.GetModified());
    // The selected window is asked for again rather than kept from above, because the style change
    // may have replaced it.
    ASSERT_NE(form.SelectedWindow(), nullptr) << "the chart stays selected";
    EXPECT_EQ(form.SelectedWindow()->GetChart()->Look().Color, clGreen);
}

TEST_F(EditorDialogs, TheFormsStateSectionAndTheChartListsLines)
{
    ASSERT_NE(form.ComponentState(), nullptr);
    EXPECT_EQ(form.ComponentState()->Section(), QStringLiteral("TPgvReportForm"));
    EXPECT_TRUE(form.ComponentState()->SectionPath().contains(QStringLiteral("PgViewer")));
    EXPECT_TRUE(form.ComponentState()->StoredProperties().isEmpty());

    // A node is one bold title line and one line per series, the series
    // drawn indented.
    auto edited = std::make_unique<TPgvReportTemplate>();
    AddTwoSeriesChart(*edited, QStringLiteral("Load"));
    AddTwoSeriesChart(*edited, QStringLiteral("Cache"));
    TChartTemplate bare;
    bare.Params.Title = {QStringLiteral("Bare")};
    edited->AddChart(bare);
    form.SetReport(edited.release());
    QTreeView* list = form.ChartList();
    const auto rowHeight = [list](int row) { return list->sizeHintForIndex(list->model()->index(row, 0)).height(); };
    const int line = list->fontMetrics().height();
    // Row 2 has no series, so the difference is the height of two series lines. The 4 pixels allow
    // for rounding: with a line of 16 the difference must be at least 28.
    EXPECT_GE(rowHeight(0) - rowHeight(2), 2 * line - 4) << "two series lines more than none";
    EXPECT_EQ(rowHeight(0), rowHeight(1));

    // Exactly as high as the first row, so the bands measured below can be counted from the top
    // and bottom edges.
    QImage image(400, rowHeight(0), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = image.rect();
    // A focus frame would be found as ink and hide where the text starts.
    option.state &= ~QStyle::State_HasFocus;
    list->itemDelegate()->paint(&painter, option, list->model()->index(0, 0));
    // Painting has to be finished before the pixels are read.
    painter.end();
    // The first inked column of the title band and of the last series band.
    const auto firstInk = [&image](int top, int bottom) {
        // Columns form the outer loop, so the first dark pixel found is the leftmost one in the
        // band. Starting at 24 leaves out whatever is drawn at the left edge.
        for (int x = 24; x < image.width(); ++x)
            for (int y = top; y < bottom; ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return x;
        // No ink at all, which the checks below turn into a failure.
        return -1;
    };
    const int titleInk = firstInk(2, 2 + line);
    // With a height of 52 and a line of 16 this covers rows 34 to 49, the last series line.
    const int seriesInk = firstInk(image.height() - 2 - line, image.height() - 2);
    // A blank title would give -1 and make the difference below look like a large indent.
    ASSERT_GT(titleInk, 0);
    EXPECT_GE(seriesInk - titleInk, 8) << "series lines are indented";
}

} // namespace

namespace {

TEST_F(EditorDialogs, LiveSeriesAreBuiltForTheEditedChartsAndLeftOutOfTheFile)
{
    // Set before SetReport, as the live series are built when the report is taken over.
    form.liveServers = [](const TChartTemplate&) {
        return QList<TServerEntry>{{QStringLiteral("FS1"), 1}, {QStringLiteral("FS2"), 2}};
    };
    auto edited = std::make_unique<TPgvReportTemplate>();
    AddTwoSeriesChart(*edited, QStringLiteral("Load"));
    form.SetReport(edited.release());
    // A reference into the form's own report, used again after Save to see that the same chart has
    // its series back.
    const TChartTemplate& shown = form.Template()->Charts(0)->Template();
    ASSERT_EQ(shown.SeriesCount(), 4) << "two counters on two servers";
    // Index 1 is on the second server, so the servers run within a counter: the first counter on
    // FS1, then on FS2, before the second counter follows.
    EXPECT_EQ(shown.Series(1)->Server, QStringLiteral("FS2"));
    // The new report has no name, so Save would ask for one.
    form.askName = [](QString& name) {
        name = QStringLiteral("Live");
        return true;
    };
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(shown.SeriesCount(), 4) << "built again after saving";
    TPgvReportTemplate read;
    read.LoadFromFile(form.GetFileName());
    ASSERT_EQ(read.ChartCount(), 1);
    // The counter descriptions are stored while the series built from them are not, so the file
    // can be opened against other servers.
    EXPECT_EQ(read.Charts(0)->Template().SeriesCount(), 0) << "the file keeps no machine's servers";
    EXPECT_EQ(read.Charts(0)->Template().SeriesDescriptions, kTwoSeries);
}

} // namespace
