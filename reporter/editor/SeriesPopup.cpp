/*
 * Shows the bound template's series in a grid and ties the focused row to the controls around it.
 * A control change passes through EditField, which rewrites one field of the row's text; StoreList
 * then copies the full list into the template and emits DescriptionsStored. In the other direction
 * Load and LoadFocused fill the controls from the texts, inside a panel update, because the same
 * change signals would otherwise write the shown values back. The chart type stands apart: it goes
 * to the chart manager, not into a series text.
 */
#include "reporter/editor/SeriesPopup.h"

#include "foundation/ColorNames.h"
#include "reporter/editor/SeriesDataSource.h"
#include "reporter/editor/SeriesScale.h"
#include "reporter/model/ChartTemplate.h"
#include "reporter/model/SeriesDescription.h"
#include "reporter/view/StyleEditor.h"
#include "trendcommon/ui/ListRoutines.h"
#include "foundation/ChartPalette.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr qint32 kDefaultColor = 255;

// A sample line of a width and a pen style, as the lists show them.
QIcon LineSample(int width, Qt::PenStyle style)
{
    QPixmap pixmap(48, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (style != Qt::NoPen) {
        painter.setPen(QPen(Qt::black, width, style));
        painter.drawLine(2, 6, 46, 6);
    }
    return QIcon(pixmap);
}

// The index is a place in PenStyleNames; 6, psInsideFrame, has no case of its own and is drawn
// solid.
Qt::PenStyle QtPenStyle(int index)
{
    switch (index) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

} // namespace

TSeriesPopup::TSeriesPopup(QWidget* parent) : TToolPanel(parent)
{
    setObjectName(QStringLiteral("SeriesPopup"));
    setWindowTitle(tr("Data Series"));
    confirm = [this](const QString& text) {
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    // monitorClient_ is read when the selection is opened, so a client set after construction is
    // used.
    SelectCounters = [this](QWidget* parent, TCounterChoice& choice) {
        return ChooseMonitorCounters(parent, choice, monitorClient_);
    };
    source_ = new TSeriesDataSource(this);

    auto* tools = new QToolBar(this);
    add_ = tools->addAction(tr("Add Series"));
    add_->setToolTip(tr("Add data series"));
    delete_ = tools->addAction(tr("Delete Series"));
    delete_->setToolTip(tr("Delete data series"));
    funcList_ = new QComboBox(this);
    funcList_->addItems(seriesscale::FunctionItems());
    funcList_->setToolTip(tr("Function"));
    tools->addWidget(funcList_);
    scaleList_ = new QComboBox(this);
    scaleList_->addItems(seriesscale::ScaleItems());
    scaleList_->setToolTip(tr("Scale"));
    tools->addWidget(scaleList_);

    auto* appearance = new QWidget(this);
    appearance->setObjectName(QStringLiteral("AppearanceBar"));
    chartType_ = new QComboBox(appearance);
    // The position is the chart type's number: Load selects by GetChartType and ChartTypeChanged
    // passes the index to SetChartType, so the order must stay.
    chartType_->addItems({tr("Line"), tr("Horizontal Bar"), tr("Vertical Bar"), tr("Pie"), tr("Area")});
    chartType_->setToolTip(tr("Chart Type"));
    color_ = new TColorPicker(appearance);
    color_->setToolTip(tr("Series color"));
    barStyle_ = new QToolButton(appearance);
    barStyle_->setToolTip(tr("Bar style"));
    barStyle_->setPopupMode(QToolButton::InstantPopup);
    auto* barMenu = new QMenu(barStyle_);
    int barCount = 0;
    const seriesscale::TBarStyleItem* bars = seriesscale::BarStyleItems(barCount);
    for (int i = 0; i < barCount; ++i) {
        const int value = bars[i].value;
        barMenu->addAction(tr(bars[i].caption), this, [this, value] {
            // A menu choice changes no combo, so there is no change signal to rely on; the button
            // is updated and the field stored explicitly.
            SetBarStyle(value);
            EditField(sfBarStyle, QString::number(value));
        });
    }
    barStyle_->setMenu(barMenu);
    lineWidth_ = new QComboBox(appearance);
    lineWidth_->setToolTip(tr("Line width"));
    for (const QString& width : seriesscale::LineWidthItems())
        lineWidth_->addItem(LineSample(width.toInt(), Qt::SolidLine), width);
    lineStyle_ = new QComboBox(appearance);
    lineStyle_->setToolTip(tr("Line style"));
    const QStringList penStyles = seriesscale::PenStyleNames();
    for (int i = 0; i < penStyles.size(); ++i)
        lineStyle_->addItem(LineSample(1, QtPenStyle(i)), penStyles[i]);
    auto* row = new QHBoxLayout(appearance);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{chartType_, color_, barStyle_, lineWidth_, lineStyle_})
        row->addWidget(w);
    row->addStretch();

    grid_ = new QTableView(this);
    grid_->setModel(source_);
    grid_->setColumnHidden(TSeriesDataSource::colDescription, true);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSortingEnabled(false);
    grid_->setDragDropMode(QAbstractItemView::InternalMove);
    grid_->setDragEnabled(true);
    grid_->setAcceptDrops(true);
    grid_->setDropIndicatorShown(true);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Key presses go to the grid while it has the focus, so Ctrl+Up and Ctrl+Down are caught
    // there.
    grid_->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(tools);
    layout->addWidget(appearance);
    layout->addWidget(grid_, 1);

    connect(add_, &QAction::triggered, this, &TSeriesPopup::AddSeries);
    connect(delete_, &QAction::triggered, this, &TSeriesPopup::DeleteSeries);
    connect(funcList_, &QComboBox::currentIndexChanged, this,
            [this](int index) { EditField(sfValueKind, QString::number(std::max(0, index))); });
    connect(scaleList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // 17 significant digits identify a double exactly; ScaleItemOf compares the KB, MB and GB
        // factors with ==, so a shorter text could fail to match.
        EditField(sfMultiplier, QString::number(seriesscale::ScaleFactor(index), 'g', 17));
    });
    connect(color_, &TColorPicker::colorSelected, this,
            [this] { EditField(sfColor, ColorToString(qint32(color_->SelectedColor()))); });
    connect(lineWidth_, &QComboBox::currentIndexChanged, this,
            [this] { EditField(sfPenWidth, lineWidth_->currentText()); });
    connect(lineStyle_, &QComboBox::currentIndexChanged, this,
            [this](int index) { EditField(sfPenStyle, QString::number(std::max(0, index))); });
    connect(chartType_, &QComboBox::currentIndexChanged, this, &TSeriesPopup::ChartTypeChanged);
    // The selection model exists only once setModel has run, and a later setModel would replace it
    // and leave this connection behind.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!IsUpdating()) {
            TPanelUpdate update(*this);
            LoadFocused();
        }
        UpdateEnabling();
    });
    connect(source_, &TSeriesDataSource::DescriptionsEdited, this, &TSeriesPopup::StoreList);
    Reload();
}

TSeriesPopup::~TSeriesPopup() = default;

void TSeriesPopup::Notify(quint8 kind)
{
    if (!Editor() || IsUpdating())
        return;
    IChartManager* manager = ChartManager();
    if (kind == tnSeriesSelected && manager) {
        // The row of the series the chart selected.
        if (TTSerie* entry = manager->FindSerie(manager->GetSelectedSeries())) {
            TChartDesc* desc = manager->GetChartDesc();
            // Grid row i is taken to be chart series i; the entry is found by pointer, and the
            // rowCount test skips series that have no row.
            for (int i = 0; desc && i < desc->SeriesCount(); ++i)
                if (desc->Series(i) == entry && i < source_->rowCount())
                    FocusRow(i);
        }
    } else if (kind == 2) {
        TPanelUpdate update(*this);
        LoadFocused();
    } else if (kind == tnRebuilt) {
        Reload();
    }
}

void TSeriesPopup::Load()
{
    TChartTemplate* t = ChartTemplate();
    EnableChildControls(this, t != nullptr, true);
    if (t) {
        source_->SetDescriptions(t->SeriesDescriptions);
    } else {
        source_->Clear();
        ResetControls();
    }
    if (IChartManager* manager = ChartManager())
        chartType_->setCurrentIndex(std::clamp(manager->GetChartType(), 0, 4));
    // Called directly because ChartTypeChanged runs only when the index changes; an unchanged
    // index would leave the visibility as it was.
    LayOutAppearance();
    FocusRow(0);
    LoadFocused();
    grid_->setProperty("styleSheetEntry", t ? QStringLiteral("DefStyleSheet") : QStringLiteral("DisabledStyleSheet"));
    // Comes last to narrow what EnableChildControls switched on for the whole panel.
    UpdateEnabling();
}

// The colour picker and the chart type keep their state. Index changes here store nothing: it runs
// without a template or without a focused row, and EditField returns in both cases.
void TSeriesPopup::ResetControls()
{
    funcList_->setCurrentIndex(0);
    scaleList_->setCurrentIndex(0);
    lineWidth_->setCurrentIndex(0);
    lineStyle_->setCurrentIndex(0);
    SetBarStyle(0);
}

// Display alone; storing is up to the caller. A value outside the menu, such as 9, is kept in
// barStyleValue_ while the button reads Rectangle.
void TSeriesPopup::SetBarStyle(int value)
{
    barStyleValue_ = value;
    barStyle_->setText(tr(seriesscale::BarStyleCaption(value).toLatin1().constData()));
}

int TSeriesPopup::FocusedRow() const
{
    const QModelIndex current = grid_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TSeriesPopup::FocusRow(int row)
{
    if (row < 0 || row >= source_->rowCount()) {
        grid_->setCurrentIndex(QModelIndex());
        return;
    }
    grid_->setCurrentIndex(source_->index(row, 0));
    grid_->selectRow(row);
}

// With a row focused this must run inside a TPanelUpdate. A stored pen width of 5 selects item 2;
// a width of 2 is not listed and shows item 0, and outside an update that index change could
// overwrite the 2 with 1.
void TSeriesPopup::LoadFocused()
{
    const int row = FocusedRow();
    if (row < 0) {
        ResetControls();
        return;
    }
    const TSeriesDescription d = TSeriesDescription::Parse(source_->Descriptions()[row], kDefaultColor);
    color_->SetSelectedColor(TColor(d.Color));
    SetBarStyle(d.BarStyle);
    const int width = int(seriesscale::LineWidthItems().indexOf(QString::number(d.PenWidth)));
    lineWidth_->setCurrentIndex(std::max(0, width));
    // A factor that matches no item gives -1 and leaves the list without a selection.
    scaleList_->setCurrentIndex(seriesscale::ScaleItemOf(d.Multiplier));
    funcList_->setCurrentIndex(std::clamp(d.ValueKind, 0, 2));
    lineStyle_->setCurrentIndex(std::clamp(d.PenStyle, 0, int(seriesscale::PenStyleNames().size()) - 1));
}

void TSeriesPopup::EditField(int field, const QString& value)
{
    // Enabling is refreshed before the early return, so it follows the combos during loading too,
    // when nothing may be stored.
    UpdateEnabling();
    const int row = FocusedRow();
    if (IsUpdating() || !ChartTemplate() || row < 0)
        return;
    const QString text = source_->Descriptions()[row];
    const QString changed = SetSeriesDescriptionField(text, TSeriesField(field), value);
    if (changed == text)
        return;
    source_->setData(source_->index(row, TSeriesDataSource::colDescription), changed);
    StoreList();
}

void TSeriesPopup::StoreList()
{
    TChartTemplate* t = ChartTemplate();
    if (!t)
        return;
    // Written before the signal, so that receivers find the new list in the template.
    t->SeriesDescriptions = source_->Descriptions();
    Q_EMIT DescriptionsStored(t);
}

void TSeriesPopup::AddSeries()
{
    TChartTemplate* t = ChartTemplate();
    if (!t || !SelectCounters)
        return;
    TCounterChoice choice;
    if (!SelectCounters(this, choice))
        return;
    // Each counter takes its own palette index: with two rows loaded, two new counters get 2 and
    // 3. Scale and function are shared by the whole choice.
    for (const QString& counter : choice.Counters)
        source_->Append(seriesscale::NewSeriesEntry(counter, qint32(ChartPaletteColor(source_->NextColorIndex())),
                                                    choice.Scale, choice.Function));
    StoreList();
    UpdateEnabling();
}

void TSeriesPopup::DeleteSeries()
{
    if (!ChartTemplate() || !confirm(tr("Do you want to delete selected series?")))
        return;
    QList<int> rows;
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty() && FocusedRow() >= 0)
        rows << FocusedRow();
    // Highest first, because each removal shifts the rows below it: of 1 and 3, removing 1 first
    // would turn 3 into 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        source_->Remove(row);
    StoreList();
    if (IChartManager* manager = ChartManager())
        manager->StoreSettings(false);
    UpdateEnabling();
}

void TSeriesPopup::MoveFocused(int step)
{
    const int row = FocusedRow();
    const int to = row + step;
    // MoveRow would clamp a target past the end, so the bounds are checked here; the row test is
    // needed since -1 plus a step of 1 gives a valid 0.
    if (row < 0 || to < 0 || to >= source_->rowCount())
        return;
    if (source_->MoveRow(row, to)) {
        FocusRow(to);
        StoreList();
    }
}

bool TSeriesPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // An exact comparison: with Shift held as well, the key goes on to the grid. Ctrl+Up on
        // the first row is swallowed too, though nothing moves.
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            MoveFocused(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return TToolPanel::eventFilter(watched, event);
}

void TSeriesPopup::ChartTypeChanged()
{
    // Visibility and enabling follow the list even while loading; the manager is told only outside
    // an update.
    LayOutAppearance();
    UpdateEnabling();
    IChartManager* manager = ChartManager();
    if (IsUpdating() || !manager || !ChartTemplate())
        return;
    manager->SetChartType(chartType_->currentIndex());
}

void TSeriesPopup::LayOutAppearance()
{
    // Bar styles for bar charts, line width and style for line charts.
    const int type = chartType_->currentIndex();
    barStyle_->setVisible(type == ctHorizBar || type == ctVertBar);
    lineWidth_->setVisible(type == ctLine);
    lineStyle_->setVisible(type == ctLine);
}

void TSeriesPopup::UpdateEnabling()
{
    TChartTemplate* t = ChartTemplate();
    IChartManager* manager = ChartManager();
    // True implies a template, which lets the barStyle_ line below read t->Params.
    const bool focused = t && FocusedRow() >= 0;
    add_->setEnabled(t != nullptr);
    delete_->setEnabled(focused);
    funcList_->setEnabled(t && manager && !manager->HasData());
    scaleList_->setEnabled(t != nullptr);
    color_->setEnabled(focused);
    barStyle_->setEnabled(focused && t->Params.AnalysisKind != akSummary);
    // Width and style lock each other: picking width 3 disables the style list until width 1
    // returns, and a dashed style disables the width list.
    lineWidth_->setEnabled(focused && lineStyle_->currentIndex() == 0);
    lineStyle_->setEnabled(focused && lineWidth_->currentIndex() == 0);
    chartType_->setEnabled(t != nullptr);
    grid_->setEnabled(t != nullptr);
}
