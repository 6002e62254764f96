/*
 * Leads the user through a set of pages and turns the answers into one chart template. The way
 * chosen on the start page decides which pages are enabled and which of three template slots is
 * used: one built from the controls, one loaded from the predefined folders, or one loaded from a
 * named file. A single preview viewer is moved between the pages that show a chart, and it is
 * refilled from the slot in use. Accepting rebuilds the new template if that way is chosen.
 * GetResultTemplate then adds placement, style and page layout to the chosen slot and hands it to
 * the caller, so it belongs after a successful accept.
 */
#include "reporter/editor/ChartWizard.h"

#include "foundation/ColorNames.h"
#include "reporter/ReporterState.h"
#include "reporter/dialogs/FontEffectsDialog.h"
#include "reporter/dialogs/SaveChartDefDialog.h"
#include "reporter/dialogs/TextWithFontFrame.h"
#include "reporter/dialogs/TimeGrid.h"
#include "reporter/editor/SeriesScale.h"
#include "reporter/model/ChartTemplate.h"
#include "reporter/model/SeriesDescription.h"
#include "reporter/model/StyleFiles.h"
#include "reporter/view/ChartViewer.h"
#include "trendcommon/ui/DateRangeFrame.h"
#include "trendcommon/ui/DateSelectionDialog.h"
#include "trendcommon/ui/PopupForm.h"
#include "foundation/ChartPalette.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Paired by position with the page builders in the constructor, so both lists must stay in the
// order of the page indexes. The part before the line break is the page's title, the rest its
// explanation.
const char* const kHints[] = {
    "Chart Definition\r\nSelect existing definition or create new one",
    "Data Series\r\nAdd data series you want to show on chart",
    "Analysis Type\r\nSelect date range and analysis function",
    "Chart Descriptions\r\nEnter description for chart and select chart type",
    "Predefined Chart\r\nSelect predefined chart",
    "Open Definition File\r\nSelect definition file to open",
    "Data Placement\r\nSpecify data placement rules",
    "Chart Style\r\nSelect style for chart",
    "Page Layout\r\nCustomize report page for this chart definition",
};

// An analysis type is offered only when the chosen duration is at least fromDuration. A week
// therefore offers the weekday distribution but not the one by days of month.
struct TKindItem {
    const char* caption;
    int kind;
    int fromDuration;
};
const TKindItem kKinds[] = {{"Average trends", akTrends, pkDay},
                            {"Distribution by hours", akByHours, pkDay},
                            {"Distribution by weekdays", akByWeekdays, pkWeek},
                            {"Distribution by days of month", akByDaysOfMonth, pkMonth},
                            {"Summary statistics", akSummary, pkDay}};

// The resolution code a new chart gets: trends by their duration (Day 1
// .. Year 5), hours 2, the other distributions and the summary 3.
quint8 ResolutionCode(int analysisKind, int duration)
{
    // The duration is the combo's index counted from 0, so Day gives 1 and Year, index 4, gives 5.
    if (analysisKind == akTrends)
        return quint8(duration + 1);
    return analysisKind == akByHours ? 2 : 3;
}

int RangeNumber(int duration, const QDate& date)
{
    // Months are numbered from 1, quarters from 0 and years from 1900: a date in May 2024 gives 5,
    // (5 - 1) / 3 = 1 or 124. Days and weeks have no number and give 0.
    switch (duration) {
    case pkMonth: return date.month();
    case pkQuarter: return (date.month() - 1) / 3;
    case pkYear: return date.year() - 1900;
    default: return 0;
    }
}

QIcon ColorBox(qint32 bgr)
{
    QPixmap box(10, 10);
    // The colour holds red in its lowest byte and blue in its third, the reverse of QRgb, so the
    // channels are taken out one by one. 0x0000FF gives a red box.
    box.fill(QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    return QIcon(box);
}

} // namespace

// Returns false on cancel and leaves fileName as it was.
bool AskChartDefinitionFile(QWidget* parent, QString& fileName)
{
    TSaveChartDefDialog dialog(parent);
    if (!dialog.Execute())
        return false;
    fileName = dialog.GetFileName();
    return true;
}

TChartWizard::TChartWizard(QWidget* parent, TPeriodClock clock) : TCommonWizardForm(parent), clock_(std::move(clock))
{
    setWindowTitle(tr("Add Chart"));
    setProperty("helpContext", 1);
    // The dialogs and messages the wizard needs are held as replaceable functions, so a caller can
    // put its own in their place. They are set before the pages are built because page code may
    // report errors through them.
    showError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
    SelectCounters = [this](QWidget* parent, TCounterChoice& choice) {
        return ChooseMonitorCounters(parent, choice, monitorClient_);
    };
    EditFont = [this](TChartFont& font, const std::function<void(const TChartFont&)>& apply) {
        TFontEffectsDialog dialog(this);
        dialog.OnApply = apply;
        return dialog.Execute(font);
    };
    AskDefinitionFile = [this](QString& fileName) { return AskChartDefinitionFile(this, fileName); };
    // Created without a parent and before the pages, since handlers on the style page use it.
    // HostPreview later puts it into the layout of the page being shown.
    preview_ = new TChartViewer;
    preview_->setEnabled(false);
    preview_->setMinimumSize(260, 180);

    QWidget* (TChartWizard::*builders[])() = {
        &TChartWizard::BuildStartPage,      &TChartWizard::BuildSeriesPage,    &TChartWizard::BuildAnalysisPage,
        &TChartWizard::BuildDescriptionsPage, &TChartWizard::BuildPredefinedPage, &TChartWizard::BuildFilePage,
        &TChartWizard::BuildPlacementPage,  &TChartWizard::BuildStylePage,     &TChartWizard::BuildLayoutPage};
    // The loop index picks both the builder and its hint, and PageChanged and PageEnabled later
    // compare the same index with the page constants. A new page needs an entry in both lists at
    // the same position.
    for (int i = 0; i < pgCount; ++i)
        AddPage((this->*builders[i])(), QString::fromLatin1(kHints[i]));

    save_ = new QPushButton(tr("Save"), this);
    BackButton()->parentWidget()->layout()->addWidget(save_);
    connect(save_, &QPushButton::clicked, this, &TChartWizard::SaveDefinition);

    QStringList styles;
    ListStyleFiles(styles);
    styleList_->addItems(styles);
    // MatchFixedString compares without regard to case, so "default" is found too. If there is no
    // such style the first row is taken. The row change loads nothing yet, because the custom
    // style button is still unchecked.
    const QList<QListWidgetItem*> byDefault = styleList_->findItems(QStringLiteral("Default"), Qt::MatchFixedString);
    styleList_->setCurrentRow(byDefault.isEmpty() ? 0 : styleList_->row(byDefault.first()));
    // Needs the combos made by the page builders. It fills them with signals blocked, so no
    // definition file is read until the predefined page is entered.
    FillCategories();
    ShowPage(pgStart, false);
}

TChartWizard::~TChartWizard()
{
    // The viewer has no parent until a page first hosts it, so the widget tree can't be relied on
    // to delete it. Detaching and deleting it here, before the base class takes down the pages,
    // covers the hosted and the unhosted case alike.
    preview_->setParent(nullptr);
    delete preview_;
}

QWidget* TChartWizard::BuildStartPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    ways_ = new QButtonGroup(page);
    auto* predefined = new QRadioButton(tr("&Add Predefined Chart"), page);
    auto* created = new QRadioButton(tr("&Create New"), page);
    fromFile_ = new QRadioButton(tr("&Load Definition form File"), page);
    // Hidden but still a member of the group, so SetWay can check it and Way() can return it.
    fromFile_->hide();
    ways_->addButton(predefined, wyPredefined);
    ways_->addButton(created, wyNew);
    ways_->addButton(fromFile_, wyFile);
    predefined->setChecked(true);
    layout->addWidget(predefined);
    layout->addWidget(new QLabel(tr("Select predefined chart definition."), page));
    layout->addWidget(created);
    auto* info = new QLabel(
        tr("Create new chart. You can save it as chart definition so that you can use it in another report template."),
        page);
    info->setWordWrap(true);
    layout->addWidget(info);
    layout->addWidget(fromFile_);
    layout->addStretch();
    // idClicked reports clicks only, not changes made by code. SetWay therefore has to make the
    // same two updates itself.
    connect(ways_, &QButtonGroup::idClicked, this, [this] {
        UpdateStepList();
        UpdateButtons();
    });
    return page;
}

QWidget* TChartWizard::BuildSeriesPage()
{
    auto* page = new QWidget;
    auto* layout = new QFormLayout(page);
    description_ = new QPlainTextEdit(page);
    description_->setMaximumHeight(60);
    layout->addRow(tr("&Description:"), description_);
    seriesList_ = new QListWidget(page);
    seriesList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addRow(tr("Data &Series:"), seriesList_);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(tr("Add Series"), page);
    add->setShortcut(Qt::Key_Insert);
    auto* remove = new QPushButton(tr("Delete Series"), page);
    remove->setShortcut(Qt::Key_Delete);
    seriesColor_ = new TColorPicker(page);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(seriesColor_);
    buttons->addStretch();
    layout->addRow(QString(), buttons);
    connect(add, &QPushButton::clicked, this, &TChartWizard::AddSeries);
    connect(remove, &QPushButton::clicked, this, &TChartWizard::DeleteSelectedSeries);
    // The row is -1 when the list has no current item, and the picker then keeps its last colour.
    connect(seriesList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            seriesColor_->SetSelectedColor(
                TColor(TSeriesDescription::Parse(seriesList_->item(row)->text(), 0).Color));
    });
    // Recolours the selected series, not just the current one. The item's text is the only place a
    // series is stored, so the colour must be written into it; the icon merely shows it.
    connect(seriesColor_, &TColorPicker::colorSelected, this, [this] {
        for (QListWidgetItem* item : seriesList_->selectedItems()) {
            const qint32 color = qint32(seriesColor_->SelectedColor());
            item->setText(SetSeriesDescriptionField(item->text(), sfColor, ColorToString(color)));
            item->setIcon(ColorBox(color));
        }
    });
    return page;
}

QWidget* TChartWizard::BuildAnalysisPage()
{
    auto* page = new QWidget;
    auto* layout = new QFormLayout(page);
    duration_ = new QComboBox(page);
    duration_->addItems({tr("Day"), tr("Week"), tr("Month"), tr("Quarter"), tr("Year")});
    analysisKind_ = new QComboBox(page);
    dateMode_ = new QComboBox(page);
    dateMode_->addItems({tr("Selected"), tr("Report Current"), tr("Report Previous")});
    frame_ = new TDateRangeFrame(page);
    // The frame takes its present time from the wizard's clock, so its current and previous
    // periods agree with those of the templates, which get the same clock.
    frame_->SetClock([this] { return clock_.Now(); });
    layout->addRow(tr("&Duration:"), duration_);
    layout->addRow(tr("&Analysis Type:"), analysisKind_);
    layout->addRow(tr("Da&te:"), dateMode_);
    layout->addRow(QString(), frame_);
    auto* subRange = new QGroupBox(tr(" Sub Range "), page);
    auto* subRangeLayout = new QVBoxLayout(subRange);
    timeGrid_ = new TTimeGrid(subRange);
    timeGrid_->setObjectName(QStringLiteral("TimeGrid"));
    timeGrid_->ApplyWizardPreset();
    timeGrid_->SelectAll();
    timeGrid_->setMinimumHeight(150);
    subRangeLayout->addWidget(timeGrid_);
    subRangeLayout->addWidget(new QLabel(tr("Skip data / Process data"), subRange));
    layout->addRow(subRange);
    connect(duration_, &QComboBox::currentIndexChanged, this, &TChartWizard::DurationChanged);
    connect(dateMode_, &QComboBox::currentIndexChanged, this, &TChartWizard::DateModeChanged);
    duration_->setCurrentIndex(pkDay);
    // The combo already stands on its first entry once the items are added, so choosing Day need
    // not emit a change. The direct call makes sure the analysis types and the date frame are set
    // up.
    DurationChanged();
    return page;
}

QWidget* TChartWizard::BuildDescriptionsPage()
{
    auto* page = new QWidget;
    auto* layout = new QFormLayout(page);
    header_ = new QPlainTextEdit(page);
    header_->setPlainText(QStringLiteral("$Analyze\n$Range"));
    header_->setMaximumHeight(60);
    footer_ = new QPlainTextEdit(page);
    footer_->setMaximumHeight(60);
    axisDescription_ = new QLineEdit(page);
    chartType_ = new QComboBox(page);
    chartType_->addItems({tr("Line"), tr("Horizontal Bar"), tr("Vertical Bar"), tr("Pie"), tr("Area")});
    layout->addRow(tr("&Header:"), header_);
    // FontRow ends in ShowFont, which sets the font of the memo as well, so each memo has to be
    // created before its row.
    layout->addRow(QString(), FontRow(txHeader, page));
    layout->addRow(tr("&Footer:"), footer_);
    layout->addRow(QString(), FontRow(txFooter, page));
    layout->addRow(tr("&Y Values Description:"), axisDescription_);
    layout->addRow(QString(), FontRow(txAxis, page));
    layout->addRow(tr("&Chart Type:"), chartType_);
    return page;
}

// Builds the font button, colour picker and label for one text and stores the last two under its
// index. ChangeFont and ShowFont reach them there, so ShowFont may run only after both exist.
QWidget* TChartWizard::FontRow(TText text, QWidget* page)
{
    auto* row = new QWidget(page);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QToolButton(row);
    button->setText(tr("Font..."));
    button->setToolTip(tr("Click to change font"));
    color_[text] = new TColorPicker(row);
    fontLabel_[text] = new QLabel(row);
    layout->addWidget(button);
    layout->addWidget(color_[text]);
    layout->addWidget(fontLabel_[text], 1);
    connect(button, &QToolButton::clicked, this, [this, text] { ChangeFont(text); });
    connect(color_[text], &TColorPicker::colorSelected, this, [this, text] {
        font_[text].Color = color_[text]->SelectedColor();
        ShowFont(text);
    });
    ShowFont(text);
    return row;
}

void TChartWizard::ChangeFont(TText text)
{
    // The dialog edits a copy. Each Apply stores the font at once through the callback, so a
    // cancel afterwards keeps what was last applied, while a cancel without Apply changes nothing.
    TChartFont font = font_[text];
    const auto apply = [this, text](const TChartFont& chosen) {
        font_[text] = chosen;
        ShowFont(text);
    };
    if (EditFont && EditFont(font, apply))
        apply(font);
}

void TChartWizard::ShowFont(TText text)
{
    color_[text]->SetSelectedColor(font_[text].Color);
    fontLabel_[text]->setText(FontToStr(font_[text]));
    // The axis description has no memo, so for it only the picker and the label are brought up to
    // date.
    if (QPlainTextEdit* memo = text == txHeader ? header_ : text == txFooter ? footer_ : nullptr)
        memo->setFont(font_[text].ToQFont());
}

QWidget* TChartWizard::BuildPredefinedPage()
{
    auto* page = new QWidget;
    auto* layout = new QFormLayout(page);
    categories_ = new QComboBox(page);
    definitions_ = new QComboBox(page);
    definitionText_ = new QLabel(page);
    definitionText_->setWordWrap(true);
    layout->addRow(tr("&Chart Category:"), categories_);
    layout->addRow(tr("&Definition:"), definitions_);
    layout->addRow(definitionText_);
    previewHosts_[pgPredefined] = new QVBoxLayout;
    layout->addRow(previewHosts_[pgPredefined]);
    // FillDefinitions blocks the signals of the definition combo, so the load has to be called
    // here. It then runs once per category change, with the new list already in place.
    connect(categories_, &QComboBox::currentIndexChanged, this, [this] {
        FillDefinitions();
        LoadPredefined();
    });
    connect(definitions_, &QComboBox::currentIndexChanged, this, &TChartWizard::LoadPredefined);
    return page;
}

QWidget* TChartWizard::BuildFilePage()
{
    auto* page = new QWidget;
    auto* layout = new QFormLayout(page);
    fileEdit_ = new QLineEdit(page);
    layout->addRow(tr("&File Name:"), fileEdit_);
    previewHosts_[pgFile] = new QVBoxLayout;
    layout->addRow(previewHosts_[pgFile]);
    return page;
}

QWidget* TChartWizard::BuildPlacementPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(tr(" Place data... "), page));
    perServer_ = new QRadioButton(tr("On Separate Chart for Every Server"), page);
    auto* single = new QRadioButton(tr("On Single Chart"), page);
    perServer_->setChecked(true);
    layout->addWidget(perServer_);
    layout->addWidget(new QLabel(tr("Separate chart will be created for every server in report."), page));
    layout->addWidget(single);
    layout->addWidget(new QLabel(tr("Single chart will be created and all series will be placed on this chart."), page));
    layout->addStretch();
    return page;
}

QWidget* TChartWizard::BuildStylePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    defaultStyle_ = new QRadioButton(tr("&Report Template Default Style"), page);
    customStyle_ = new QRadioButton(tr("&Custom Style"), page);
    defaultStyle_->setChecked(true);
    styleList_ = new QListWidget(page);
    styleList_->setEnabled(false);
    auto* row = new QHBoxLayout;
    row->addWidget(styleList_);
    previewHosts_[pgStyle] = new QVBoxLayout;
    row->addLayout(previewHosts_[pgStyle], 1);
    layout->addWidget(defaultStyle_);
    layout->addWidget(customStyle_);
    layout->addLayout(row);
    // Connected to one button only: the two exclude each other, so the default button toggles on a
    // switch in either direction. By then the custom button already has its new state.
    auto enable = [this] {
        styleList_->setEnabled(customStyle_->isChecked());
        preview_->setEnabled(customStyle_->isChecked());
        if (customStyle_->isChecked())
            StyleChosen();
    };
    connect(defaultStyle_, &QRadioButton::toggled, this, enable);
    // Moving through the list matters only with a custom style. This also keeps the initial
    // selection in the constructor from loading a style.
    connect(styleList_, &QListWidget::currentRowChanged, this, [this] {
        if (customStyle_->isChecked())
            StyleChosen();
    });
    return page;
}

QWidget* TChartWizard::BuildLayoutPage()
{
    auto* page = new QWidget;
    auto* layout = new QFormLayout(page);
    separatePage_ = new QCheckBox(tr("&Place on new page"), page);
    layout_ = new QComboBox(page);
    layout_->addItems({tr("Report default"), tr("Single chart on page"), tr("Single chart rotated"), tr("1 x 2"),
                       tr("2 x 1"), tr("2 x 2"), tr("2 x 3")});
    chartHeight_ = new QSpinBox(page);
    chartHeight_->setRange(0, 2000);
    pageTitle_ = new TPgvTextWithFontFrame(page);
    pageTitle_->setObjectName(QStringLiteral("PageTitleFrame"));
    pageTitle_->SetCaption(tr("Title:"));
    pageTitle_->SetEnabled(false);
    layout->addRow(separatePage_);
    layout->addRow(tr("&Layout:"), layout_);
    layout->addRow(tr("&Chart Height:"), chartHeight_);
    layout->addRow(pageTitle_);
    // The title can be edited only while the chart starts a new page. It is disabled above to
    // match the unchecked box.
    connect(separatePage_, &QCheckBox::toggled, pageTitle_, &TPgvTextWithFontFrame::SetEnabled);
    return page;
}

TChartWizard::TWay TChartWizard::Way() const
{
    // checkedId() is -1 when no button is checked, and this is raised to 0 so that the result is
    // never negative.
    return TWay(std::max(0, ways_->checkedId()));
}

void TChartWizard::SetWay(TWay way)
{
    ways_->button(way)->setChecked(true);
    UpdateStepList();
    UpdateButtons();
}

bool TChartWizard::PageEnabled(int index) const
{
    switch (index) {
    case pgSeries:
    case pgAnalysis:
    case pgDescriptions: return Way() == wyNew;
    case pgPredefined: return Way() == wyPredefined;
    case pgFile: return Way() == wyFile;
    // The start, placement, style and layout pages belong to each of the three ways. An index
    // outside the page range is refused.
    default: return index >= 0 && index < pgCount;
    }
}

bool TChartWizard::CanMoveNext(bool forward)
{
    // Going back is not held up by the checks below, so the user can leave an incomplete page to
    // change an earlier choice.
    if (!forward)
        return TCommonWizardForm::CanMoveNext(forward);
    if (ActivePageIndex() == pgSeries && seriesList_->count() == 0) {
        showError(tr("Please add data series"));
        return false;
    }
    // A row is required only for a custom style; with the template's default style the list may be
    // empty.
    if (ActivePageIndex() == pgStyle && !defaultStyle_->isChecked() && !styleList_->currentItem()) {
        showError(tr("Please select chart style"));
        return false;
    }
    return TCommonWizardForm::CanMoveNext(forward);
}

void TChartWizard::UpdateButtons()
{
    TCommonWizardForm::UpdateButtons();
    // The button is created after the pages, so the test covers a call that arrives before it
    // exists. Saving is offered only for a new chart, and only on the layout page.
    if (save_)
        save_->setVisible(ActivePageIndex() == pgLayout && Way() == wyNew);
}

void TChartWizard::PageChanged()
{
    TCommonWizardForm::PageChanged();
    switch (ActivePageIndex()) {
    case pgStyle:
        // Rebuilt on each entry, because the user may have gone back and changed the series,
        // analysis or descriptions. The preview must be filled after this, since the rebuild
        // destroys the template it showed before.
        if (Way() == wyNew)
            BuildNewTemplate();
        ShowPreview(CurrentTemplate());
        if (customStyle_->isChecked())
            StyleChosen();
        HostPreview(pgStyle);
        preview_->setEnabled(customStyle_->isChecked());
        break;
    case pgFile:
        // The file is read again only when the name differs, ignoring case. The name is kept even
        // if the load fails, so returning to the page with the same name does not repeat the
        // error.
        if (fileEdit_->text().compare(fileName_, Qt::CaseInsensitive) != 0) {
            fileName_ = fileEdit_->text();
            fileTemplate_ = LoadTemplateFile(fileName_);
        }
        ShowPreview(fileTemplate_.get());
        HostPreview(pgFile);
        preview_->setEnabled(true);
        break;
    case pgPredefined:
        LoadPredefined();
        HostPreview(pgPredefined);
        preview_->setEnabled(true);
        break;
    default: break;
    }
    UpdateButtons();
}

void TChartWizard::HostPreview(int page)
{
    // Adding the viewer to a layout gives it that page as its parent and takes it away from the
    // former one. Nothing is moved if it is already there. A widget is hidden when its parent
    // changes, hence the show() below.
    if (previewHosts_[page] && preview_->parentWidget() != Page(page))
        previewHosts_[page]->addWidget(preview_);
    preview_->show();
}

void TChartWizard::DurationChanged()
{
    const int duration = std::max(0, duration_->currentIndex());
    // The frame's kinds are numbered one above the combo's, and only the matching one is made
    // visible. Month, index 2, selects kind 3 and the mask 1 << 3 = 8.
    frame_->SetKind(TDateKind(duration + 1));
    frame_->SetVisibleKinds(std::uint8_t(1u << (duration + 1)));
    // Remembers the type by its value and not by its row, because rows shift with the duration:
    // the summary is row 2 for a day but row 3 for a week. If the type is no longer offered,
    // findData gives -1 and the first one is selected.
    const QVariant kept = analysisKind_->currentData();
    {
        const QSignalBlocker block(analysisKind_);
        analysisKind_->clear();
        for (const TKindItem& item : kKinds)
            if (duration >= item.fromDuration)
                analysisKind_->addItem(tr(item.caption), item.kind);
        const int index = kept.isValid() ? analysisKind_->findData(kept) : 0;
        analysisKind_->setCurrentIndex(std::max(0, index));
    }
    // A new duration resets the date to the report's current period. The direct call that follows
    // is needed because setting an index that is already current emits no signal.
    dateMode_->setCurrentIndex(pmCurrent);
    DateModeChanged();
}

void TChartWizard::DateModeChanged()
{
    // Only a selected date can be edited. Switching to it keeps the dates the frame already shows
    // as a starting point, while the other two modes compute theirs.
    frame_->setEnabled(dateMode_->currentIndex() == pmFixed);
    if (dateMode_->currentIndex() == pmCurrent)
        frame_->SelectCurrentPeriod();
    else if (dateMode_->currentIndex() == pmPrevious)
        frame_->SelectPreviousPeriod();
}

void TChartWizard::AddSeries()
{
    if (!SelectCounters)
        return;
    TCounterChoice choice;
    if (!SelectCounters(this, choice))
        return;
    // Written as the data series panel writes its entries: rectangle bars,
    // a solid pen of width 1.
    for (const QString& counter : choice.Counters) {
        // The counter goes up with each series added and is not turned back by a delete. After
        // adding three and deleting one, the next series still takes the fourth colour in turn.
        const auto color = qint32(ChartPaletteColor(seriesCount_++));
        auto* item = new QListWidgetItem(
            ColorBox(color), seriesscale::NewSeriesEntry(counter, color, choice.Scale, choice.Function), seriesList_);
        item->setToolTip(counter);
    }
}

void TChartWizard::DeleteSelectedSeries()
{
    // Deleting a QListWidgetItem also takes it out of its list. selectedItems() returns a separate
    // list, so the loop is not disturbed by the removals.
    qDeleteAll(seriesList_->selectedItems());
}

// Builds a fresh template from the controls of the series, analysis and descriptions pages and
// replaces newTemplate_ at the end. Pointers got earlier from CurrentTemplate for a new chart are
// invalid afterwards.
void TChartWizard::BuildNewTemplate()
{
    auto made = std::make_unique<TChartTemplate>(clock_);
    for (int i = 0; i < seriesList_->count(); ++i)
        made->SeriesDescriptions << seriesList_->item(i)->text();
    TTrendParam& p = made->Params;
    p.ChartStyle = quint8(std::max(0, chartType_->currentIndex()));
    p.View3D = previewStyle_.GetValue(QStringLiteral("View3D")).toUpper() == QLatin1String("TRUE");
    // Copies the style last loaded by StyleChosen item by item; with none loaded the loop does
    // nothing.
    for (int i = 0; i < previewStyle_.Count(); ++i)
        made->SetStyleItem(previewStyle_.GetName(i), previewStyle_.GetValueAt(i));
    p.AxisDescription = axisDescription_->text();
    p.AxisFont = FontToStr(font_[txAxis]);
    // Bits 2c and 2c+1 of a day for each processed half hour c < 52; the
    // bits past the grid's last column keep their default.
    const int columns = std::min(52, timeGrid_->ColCount());
    for (int day = 0; day < 7; ++day)
        for (int c = 0; c < columns; ++c)
            for (int bit : {2 * c, 2 * c + 1}) {
                // A day takes 13 bytes, which is 104 bits or two for each of 52 columns. Day 1,
                // column 5 has bits 10 and 11, which are bits 2 and 3 of byte 13 + 1 = 14. The
                // quint8 cast keeps a negative char from being sign-extended.
                char& byte = p.Mask[day * 13 + bit / 8];
                if (timeGrid_->GetCell(day, c))
                    byte = char(quint8(byte) | (1u << (bit % 8)));
                else
                    byte = char(quint8(byte) & ~(1u << (bit % 8)));
            }
    const int duration = std::max(0, duration_->currentIndex());
    const QVariant kind = analysisKind_->currentData();
    p.AnalysisKind = quint8(kind.isValid() ? kind.toInt() : 0);
    p.Granularity = ResolutionCode(p.AnalysisKind, duration);
    p.PeriodKind = quint8(duration);
    p.PeriodMode = quint8(std::max(0, dateMode_->currentIndex()));
    p.From = frame_->StartTime();
    p.To = frame_->EndTime();
    p.PeriodFromNumber = quint8(RangeNumber(duration, frame_->StartDate().date()));
    p.PeriodToNumber = quint8(RangeNumber(duration, frame_->EndDate().date()));
    p.Title = header_->toPlainText().split(u'\n');
    // Splitting an empty text gives a list with one empty line, so an empty footer, and likewise
    // an empty description, is stored as an empty list instead.
    p.Footer = footer_->toPlainText().isEmpty() ? QStringList() : footer_->toPlainText().split(u'\n');
    made->Description = description_->toPlainText().isEmpty() ? QStringList()
                                                               : description_->toPlainText().split(u'\n');
    newTemplate_ = std::move(made);
}

TChartTemplate* TChartWizard::CurrentTemplate() const
{
    // The wizard keeps ownership, and the result is null while the slot of the chosen way is
    // empty. ShowPreview accepts null, so it can be passed on directly.
    switch (Way()) {
    case wyPredefined: return predefinedTemplate_.get();
    case wyFile: return fileTemplate_.get();
    default: return newTemplate_.get();
    }
}

void TChartWizard::FillCategories()
{
    const QString kept = categories_->currentText();
    QStringList folders;
    // Categories are the subfolders of the template roots. A name found under several roots is
    // listed once, in the spelling met first.
    for (const QString& root : reporter::TemplatesFolders())
        for (const QString& sub : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (!folders.contains(sub, Qt::CaseInsensitive))
                folders << sub;
    folders.sort(Qt::CaseInsensitive);
    // With signals blocked the definitions are not refilled by the category handler, so
    // FillDefinitions is called at the end. The caller decides when to load.
    const QSignalBlocker block(categories_);
    categories_->clear();
    categories_->addItems(folders);
    const int index = categories_->findText(kept);
    categories_->setCurrentIndex(index >= 0 ? index : (folders.isEmpty() ? -1 : 0));
    FillDefinitions();
}

void TChartWizard::FillDefinitions()
{
    QStringList names;
    for (const QString& root : reporter::TemplatesFolders()) {
        const QDir folder(QDir(root).filePath(categories_->currentText()));
        // An empty category would make filePath return the root itself, and files lying directly
        // in it would be listed as definitions.
        if (categories_->currentText().isEmpty() || !folder.exists())
            continue;
        // Only the last suffix is removed: "Load.v2.ctm" is listed as "Load.v2". LoadPredefined
        // adds ".ctm" again to find the file.
        for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.ctm")}, QDir::Files))
            if (!names.contains(file.completeBaseName(), Qt::CaseInsensitive))
                names << file.completeBaseName();
    }
    names.sort(Qt::CaseInsensitive);
    const QSignalBlocker block(definitions_);
    definitions_->clear();
    definitions_->addItems(names);
    definitions_->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

void TChartWizard::LoadPredefined()
{
    QString file;
    for (const QString& root : reporter::TemplatesFolders()) {
        const QString candidate = QDir(root).filePath(categories_->currentText() + QLatin1Char('/')
                                                      + definitions_->currentText() + QStringLiteral(".ctm"));
        // The first root that has the file wins, so with the same definition under two roots the
        // order of TemplatesFolders() decides.
        if (QFileInfo(candidate).isFile()) {
            file = candidate;
            break;
        }
    }
    // Clearing the remembered name along with the template makes a later choice of the same file
    // load it again.
    if (definitions_->currentIndex() < 0 || file.isEmpty()) {
        predefinedTemplate_.reset();
        predefinedName_.clear();
    } else if (file.compare(predefinedName_, Qt::CaseInsensitive) != 0) {
        // Stored before the load, so a file that failed is not read and reported again until
        // another definition is chosen.
        predefinedName_ = file;
        predefinedTemplate_ = LoadTemplateFile(file);
    }
    definitionText_->setText(predefinedTemplate_ ? predefinedTemplate_->Description.join(u' ') : QString());
    ShowPreview(predefinedTemplate_.get());
}

// Returns null after showing the reason if the file doesn't exist or can't be read, so callers
// need only handle an empty slot.
std::unique_ptr<TChartTemplate> TChartWizard::LoadTemplateFile(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) {
        showError(tr("Template file \"%1\" not found").arg(fileName));
        return nullptr;
    }
    auto loaded = std::make_unique<TChartTemplate>(clock_);
    try {
        loaded->LoadFromFile(fileName);
    } catch (const std::exception& e) {
        showError(tr("Can't load template file \"%1\".\r%2").arg(fileName, QString::fromUtf8(e.what())));
        return nullptr;
    }
    // Its period is worked out afresh against the present time.
    loaded->ReportDate = [clock = clock_](QDateTime& date) {
        date = clock.Now();
        return true;
    };
    loaded->ComputePeriod();
    return loaded;
}

void TChartWizard::ShowPreview(TChartTemplate* shown)
{
    // The old series go first in either case, so a null template leaves an empty chart with no
    // title or footer and not the previous one.
    preview_->ClearSeries();
    if (!shown) {
        preview_->SetTitleLines({});
        preview_->SetFooterLines({});
        return;
    }
    preview_->SetChartType(shown->Params.ChartStyle);
    for (const QString& text : shown->SeriesDescriptions) {
        const TSeriesDescription d = TSeriesDescription::Parse(text, qint32(clBlue));
        preview_->AddPreviewSeries(d.Path, d.Color, shown->Params.PeriodKind, shown->Params.Granularity,
                                   shown->Params.AnalysisKind);
    }
    preview_->SetTitleLines(shown->Params.Title);
    preview_->SetFooterLines(shown->Params.Footer);
}

void TChartWizard::StyleChosen()
{
    QListWidgetItem* item = styleList_->currentItem();
    if (!item)
        return;
    const QString file = StyleFileName(item->text());
    // Cleared before loading so that items of the former style don't mix with the new one. After a
    // failed load the preview is left as it was.
    previewStyle_.Clear();
    try {
        previewStyle_.LoadFromFile(file);
    } catch (const std::exception& e) {
        showError(tr("Can't load chart style \"%1\".\r%2").arg(file, QString::fromUtf8(e.what())));
        return;
    }
    // ShowPreview sets the chart type and adds the series anew, so the style has to be applied
    // after it to cover them.
    ShowPreview(CurrentTemplate());
    preview_->ApplyChartStyle(previewStyle_, 0, QString());
}

void TChartWizard::SaveDefinition()
{
    // Collects the present state of the controls before asking for a name, so the file holds the
    // latest edits. A cancel leaves the rebuilt template in its slot but writes nothing.
    BuildNewTemplate();
    QString fileName;
    if (!AskDefinitionFile || !AskDefinitionFile(fileName))
        return;
    try {
        newTemplate_->SaveToFile(fileName);
    } catch (const std::exception& e) {
        showError(tr("Can't save template to file \"%1\".\r%2").arg(fileName, QString::fromUtf8(e.what())));
    }
}

void TChartWizard::accept()
{
    // Returning without the base call keeps the wizard open. A predefined chart needs a category
    // and a template that loaded; a file needs a name.
    if ((Way() == wyPredefined && (categories_->currentIndex() < 0 || !predefinedTemplate_))
        || (Way() == wyFile && fileEdit_->text().isEmpty())) {
        showError(tr("Please select template file"));
        return;
    }
    // Builds once more, so changes made after the style page was last entered are not lost.
    if (Way() == wyNew)
        BuildNewTemplate();
    TCommonWizardForm::accept();
}

std::unique_ptr<TChartTemplate> TChartWizard::GetResultTemplate()
{
    // Points at the slot itself and not at the template, so the return below can move out of it.
    // That slot is then empty, and a second call for the same way gives null unless it is filled
    // again.
    std::unique_ptr<TChartTemplate>* chosen = &newTemplate_;
    if (Way() == wyPredefined)
        chosen = &predefinedTemplate_;
    else if (Way() == wyFile)
        chosen = &fileTemplate_;
    if (!*chosen)
        return nullptr;
    TChartTemplate& t = **chosen;
    t.SetChartCreation(perServer_->isChecked() ? ccPerServer : ccSingleChart);
    // A custom style without a selected row is treated like the default one: no style file and no
    // style source.
    if (defaultStyle_->isChecked() || !styleList_->currentItem()) {
        t.SetStyleFile(QString());
        t.SetStyleSource(ssNone);
    } else {
        // The template gets only the file's name with its extension, not the full path that
        // StyleChosen loads from.
        t.SetStyleFile(styleList_->currentItem()->text() + QStringLiteral(".sty"));
        t.SetStyleSource(ssStyleFile);
    }
    t.PageView.PageBreak = separatePage_->isChecked();
    t.PageView.Layout = quint8(std::max(0, layout_->currentIndex()));
    t.PageView.ChartHeight = chartHeight_->value();
    pageTitle_->StoreTo(t.PageView.PageText);
    return std::move(*chosen);
}
