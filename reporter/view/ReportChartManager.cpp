/*
 * Shows a report as a scrolling column of printed sheets whose chart cells make their chart
 * windows late, when their sheet comes near the view. The manager listens to the report and
 * answers its changes by rebuilding, trimming or re-reading the sheets. A zoom change runs from
 * the manager to Relayout on the sheets, which places the cells and scales their fonts, and then
 * to Arrange, which stacks the sheets and makes the chart windows now due. Sheets and cells hold a
 * reference back to the manager's zoom, report, data sources and single selected cell. Cells are
 * deleted on a rebuild, so a cell pointer must not be kept across one.
 */
#include "reporter/view/ReportChartManager.h"

#include "reporter/model/PgvReport.h"
#include "reporter/view/ChartValues.h"
#include "reporter/view/TrendChartWin.h"
#include "reporter/view/ZoomSteps.h"
#include "ui/Chart.h"
#include "ui/ColorUtils.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

// The rectangle is shrunk by one because drawRect with a thin pen reaches one pixel past the width
// and height: a widget 100 wide is outlined from x 0 to x 99, and the right and bottom edges would
// otherwise be clipped.
void DashDotOutline(QPainter& painter, const QRect& rect)
{
    QPen pen(Qt::black, 0, Qt::DashDotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

QFont StripFont(const TPgvReportText& text, double zoom)
{
    return ReportTextFont(text, zoom);
}

// Values other than right and centre fall to the left, and the text is kept at the top of its
// strip in each case.
Qt::Alignment StripAlignment(quint8 alignment)
{
    switch (alignment) {
    case taRight: return Qt::AlignRight | Qt::AlignTop;
    case taCenter: return Qt::AlignHCenter | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
    }
}

} // namespace

// An empty font name leaves the default name of TChartFont in place. The styles are found by
// searching the style text without regard to case, so "[fsBold,fsItalic]" switches on both.
QFont ReportTextFont(const TPgvReportText& text, double zoom)
{
    TChartFont font;
    if (!text.Font.name.isEmpty())
        font.Name = text.Font.name;
    // A missing or negative size counts as 8. The product is cut, not rounded, and held to at
    // least 1: size 9 at zoom 0.75 gives 6.75 and so 6, and size 8 at zoom 0.1 gives 0 and so 1.
    font.Size = std::max(1, int((text.Font.size > 0 ? text.Font.size : 8) * zoom));
    const QString& style = text.Font.style;
    if (style.contains(QLatin1String("fsBold"), Qt::CaseInsensitive))
        font.Styles |= TChartFont::fsBold;
    if (style.contains(QLatin1String("fsItalic"), Qt::CaseInsensitive))
        font.Styles |= TChartFont::fsItalic;
    if (style.contains(QLatin1String("fsUnderline"), Qt::CaseInsensitive))
        font.Styles |= TChartFont::fsUnderline;
    return font.ToQFont();
}

// ---------------------------------------------------------------- label

TPgvReportLabel::TPgvReportLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    setAutoFillBackground(false);
}

// The outline comes after the label's own painting, so it lies over the text and not beneath it.
void TPgvReportLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (TemplateMode) {
        QPainter painter(this);
        DashDotOutline(painter, rect());
    }
}

// ---------------------------------------------------------------- cell

TPgvChartPanel::TPgvChartPanel(TPgvPagePanel* sheet, TPgvCustomChart* chart)
    : QWidget(sheet), sheet_(sheet), chart_(chart)
{
    // A click does not give the cell focus under this policy, which is why mousePressEvent selects
    // the cell itself.
    setFocusPolicy(Qt::TabFocus);
    // It fills its whole rect: the sheet is not drawn beneath it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Takes over a window as the cell's child and notes its five font sizes as the unzoomed ones. They
// must be read before ScaleFonts first runs on this window, or an already scaled size would become
// the base. The window is inset by kBorder, so a rim of the cell's background stays visible around
// it and can show the selection. Null is accepted and leaves the cell without a window.
void TPgvChartPanel::SetChartWindow(TTrendChartWin* window)
{
    window_ = window;
    if (!window)
        return;
    window->setParent(this);
    // The window covers most of the cell and receives the clicks and focus there, so the cell has
    // to watch it to learn of them.
    window->installEventFilter(this);
    const TChartLook& look = window->GetChart()->Look();
    fontSizes_[0] = look.Title.Font.Size;
    fontSizes_[1] = look.Foot.Font.Size;
    fontSizes_[2] = look.LeftAxis.Font.Size;
    fontSizes_[3] = look.BottomAxis.Font.Size;
    fontSizes_[4] = look.Legend.Font.Size;
    window->setGeometry(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder));
    window->show();
}

// Makes the window on the first request, so asking has a cost. Code that must not force a window
// into being uses MadeChartWindow or the Shown methods instead. The result can still be null when
// the manager's hook supplied no window.
TTrendChartWin* TPgvChartPanel::ChartWindow() const
{
    if (!windowAsked_)
        const_cast<TPgvChartPanel*>(this)->MakeChartWindow();
    return window_;
}

void TPgvChartPanel::MakeChartWindow()
{
    if (windowAsked_)
        return;
    // Set before the window is made, so that a call back into ChartWindow from the hook does not
    // start a second one, and a hook that returned null is not asked again.
    windowAsked_ = true;
    TPgvReportChartManager& manager = sheet_->Manager();
    TTrendChartWin* window = nullptr;
    if (manager.CreateChartWindow) {
        window = manager.CreateChartWindow(sheet_, chart_);
    } else {
        window = new TTrendChartWin;
        window->SetChartDesc(&chart_->Template());
        window->SetRotated(sheet_->Layout() == sheet::plSingleRotated);
    }
    SetChartWindow(window);
    if (!window)
        return;
    // The data sources go in before the chart is drawn below, since this window did not exist when
    // the manager's setters handed them to the others.
    window->SetTrendsBasePath(manager.TrendsBasePath());
    window->SetTrendMessages(manager.TrendMessages());
    window->SetMonitorClient(manager.MonitorClient());
    // A report's chart draws what it stored; a template's is analysed.
    if (!TemplateMode && window->HasData())
        window->ShowStoredValues();
    else if (TemplateMode)
        window->RefreshChart();
    // The window arrives with its unzoomed fonts, and the last Relayout found no window to scale,
    // so the current zoom is applied here.
    ScaleFonts(manager.Zoom());
    if (manager.OnChartWindowMade)
        manager.OnChartWindowMade(this);
}

// Answers from the window if there is one, and otherwise from the chart's description, so titles
// can be listed without making a window. A chart with no stored values yet gives an empty list.
QStringList TPgvChartPanel::ShownTitleLines() const
{
    if (window_)
        return window_->GetChart()->TitleLines();
    TChartDesc& desc = chart_->Template();
    if (!valuesStored_ && !HasStoredValues(desc))
        return {};
    return ExpandedLines(desc, desc.Params.Title);
}

// Follows the same rule as ShownTitleLines: the live series if a window exists, else the stored
// ones, else nothing.
QStringList TPgvChartPanel::ShownSeriesTitles() const
{
    QStringList titles;
    if (window_) {
        for (int s = 0; s < window_->GetChart()->SeriesCount(); ++s)
            titles << window_->GetChart()->Series(s)->Title();
        return titles;
    }
    const TChartDesc& desc = chart_->Template();
    return valuesStored_ || HasStoredValues(desc) ? StoredSeriesTitles(desc) : titles;
}

// Scales from the sizes noted in SetChartWindow and not from those now shown, so repeated zooming
// does not add up rounding losses: size 9 at zoom 0.5 becomes 4, and back at zoom 1 it is 9 again.
void TPgvChartPanel::ScaleFonts(double zoom)
{
    if (!window_)
        return;
    auto scaled = [zoom](int size) { return std::max(1, int(size * zoom)); };
    window_->GetChart()->UpdateLook([&](TChartLook& l) {
        l.Title.Font.Size = scaled(fontSizes_[0]);
        l.Foot.Font.Size = scaled(fontSizes_[1]);
        l.LeftAxis.Font.Size = scaled(fontSizes_[2]);
        l.BottomAxis.Font.Size = scaled(fontSizes_[3]);
        l.Legend.Font.Size = scaled(fontSizes_[4]);
    });
}

// Gives the window's present look with the zoom taken out of the font sizes. Without a window it
// is a default look.
TChartLook TPgvChartPanel::UnzoomedLook() const
{
    TChartLook look = window_ ? window_->GetChart()->Look() : TChartLook();
    if (window_) {
        look.Title.Font.Size = fontSizes_[0];
        look.Foot.Font.Size = fontSizes_[1];
        look.LeftAxis.Font.Size = fontSizes_[2];
        look.BottomAxis.Font.Size = fontSizes_[3];
        look.Legend.Font.Size = fontSizes_[4];
    }
    return look;
}

void TPgvChartPanel::SetBackground(const QColor& color)
{
    background_ = color;
    update();
}

// The fill must cover the whole rect, because WA_OpaquePaintEvent tells Qt not to draw anything
// beneath the cell first.
void TPgvChartPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    if (TemplateMode)
        DashDotOutline(painter, rect());
}

void TPgvChartPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (window_)
        window_->setGeometry(rect().adjusted(kBorder, kBorder, -kBorder, -kBorder));
}

void TPgvChartPanel::mousePressEvent(QMouseEvent* event)
{
    sheet_->Manager().SelectChart(this);
    QWidget::mousePressEvent(event);
}

void TPgvChartPanel::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    sheet_->Manager().SelectChart(this);
}

// The event is only observed: the base class result lets it go on to the chart window, which still
// handles the click or focus itself.
bool TPgvChartPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress))
        sheet_->Manager().SelectChart(this);
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- sheet

TPgvPagePanel::TPgvPagePanel(TPgvReportChartManager& manager, int number)
    : QWidget(&manager), manager_(manager), number_(number)
{
    pageTextLabel_ = new TPgvReportLabel(this);
    pageTextLabel_->setObjectName(QStringLiteral("PageText"));
    title_ = new TPgvReportLabel(this);
    title_->setObjectName(QStringLiteral("ReportTitle"));
    footer_ = new TPgvReportLabel(this);
    footer_->setObjectName(QStringLiteral("Footer"));
    // The page text stays out of sight until SetPageText asks for it; Relayout then applies that
    // choice.
    pageTextLabel_->hide();
    TemplateMode = manager.TemplateMode();
    // It fills its whole rect: the manager's background is not drawn
    // beneath it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPgvPagePanel::SetNumber(int number)
{
    number_ = number;
    Relayout();
}

void TPgvPagePanel::SetLayout(int layout)
{
    layout_ = layout;
    Relayout();
}

void TPgvPagePanel::SetOrientation(int orientation)
{
    orientation_ = orientation;
    Relayout();
}

void TPgvPagePanel::SetChartHeight(int height)
{
    chartHeight_ = height;
    Relayout();
}

void TPgvPagePanel::SetPageText(const TPgvReportText& text, bool visible)
{
    pageText_.Assign(&text);
    pageTextShown_ = visible;
    Relayout();
}

// Puts the chart in a new cell at the end of the sheet and returns it. The sheet does not check
// for room here; IsFull tells that beforehand.
TPgvChartPanel* TPgvPagePanel::AddChart(TPgvCustomChart* chart)
{
    auto* cell = new TPgvChartPanel(this, chart);
    cell->TemplateMode = TemplateMode;
    // A new cell reads after those already placed.
    cell->move(width() + 1, height() + 1);
    cells_.push_back(cell);
    // A report's cells wait until their sheet is in view (MakeWindowsInView).
    if (TemplateMode)
        cell->MakeChartWindow();
    // Shown before Relayout, because a new child widget counts as hidden until then and Relayout
    // passes the hidden flags on to the ordering.
    cell->show();
    Relayout();
    return cell;
}

// Returns false if the chart is not on this sheet. The cell is deleted, so pointers to it are dead
// on return.
bool TPgvPagePanel::RemoveChart(TPgvCustomChart* chart)
{
    const auto it = std::find_if(cells_.begin(), cells_.end(), [chart](TPgvChartPanel* c) { return c->Chart() == chart; });
    if (it == cells_.end())
        return false;
    TPgvChartPanel* cell = *it;
    cells_.erase(it);
    // Dropped before the delete, or the next SelectChart would set the background of a deleted
    // cell. OnChartSelected is not called for this.
    if (manager_.selected_ == cell)
        manager_.selected_ = nullptr;
    delete cell;
    Relayout();
    return true;
}

bool TPgvPagePanel::IsFull() const
{
    return int(cells_.size()) >= ::ChartsPerSheet(layout_);
}

sheet::TSheetGeometry TPgvPagePanel::Geometry() const
{
    return sheet::LayOutSheet(manager_.Zoom(), Landscape(), layout_, chartHeight_);
}

QSize TPgvPagePanel::SheetSize() const
{
    return sheet::SheetSize(manager_.Zoom(), Landscape());
}

// Fits the sheet, its strips and its cells to the current zoom and settings. The setters call it,
// so it runs several times while a sheet is being set up and must give the same result when
// repeated. It changes the sheet's height without moving its neighbours; Arrange has to follow for
// that.
void TPgvPagePanel::Relayout()
{
    const double zoom = manager_.Zoom();
    const sheet::TSheetGeometry g = Geometry();
    resize(g.sheet.size() + QSize(sheet::kShadow, sheet::kShadow));

    pageTextLabel_->setGeometry(g.pageText);
    pageTextLabel_->setText(pageText_.Text);
    pageTextLabel_->setFont(StripFont(pageText_, zoom));
    pageTextLabel_->setAlignment(StripAlignment(pageText_.Alignment));
    pageTextLabel_->setVisible(pageTextShown_);
    title_->setGeometry(g.title);
    // With no report, the title strip keeps the text and font it had.
    if (const TPgvCustomReport* report = manager_.Report()) {
        title_->setText(report->Title().Text);
        title_->setFont(StripFont(report->Title(), zoom));
        title_->setAlignment(StripAlignment(report->Title().Alignment));
    }
    title_->setVisible(TitleVisible());
    footer_->setGeometry(g.footer);
    for (TPgvReportLabel* label : {pageTextLabel_, title_, footer_})
        label->TemplateMode = TemplateMode;

    // Cells in reading order of where they stand now, banded by the height
    // they stand at (the zoom may have changed since).
    std::vector<QPoint> positions;
    std::vector<bool> hidden;
    // The positions being read belong to the last layout, so they need that layout's cell size and
    // not the new one: after a zoom from 1 to 2, g.cell is already twice the size the cells stand
    // at. WA_Resized leaves out a new cell, which has been moved but not yet given a size. If no
    // cell has one, g.cell serves.
    QSize standing = g.cell;
    for (TPgvChartPanel* cell : cells_) {
        positions.push_back(cell->pos());
        hidden.push_back(cell->isHidden());
        if (cell->height() > 0 && cell->testAttribute(Qt::WA_Resized))
            standing = cell->size();
    }
    // Worked out before the loop below moves any cell, since it depends on where they stand now.
    const std::vector<int> order = sheet::ReadingOrder(positions, hidden, standing);
    const std::vector<QRect> places = sheet::PlaceCells(g, layout_, int(cells_.size()));
    std::vector<TPgvChartPanel*> ordered;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // order[i] is the index of the cell that takes places[i]: an order of 2, 0, 1 gives the
        // first place to cells_[2]. Storing the result in cells_ keeps the list in reading order.
        TPgvChartPanel* cell = cells_[std::size_t(order[i])];
        cell->setGeometry(places[i]);
        cell->ScaleFonts(zoom);
        ordered.push_back(cell);
    }
    cells_ = ordered;
    update();
}

// Painted from back to front: the surround, the shadow shifted by kShadow, then the page over it,
// which leaves just the shadow's right and bottom strips visible.
void TPgvPagePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect sheetRect(QPoint(0, 0), SheetSize());
    const QColor back = ColorToQColor(clAppWorkSpace);
    painter.fillRect(rect(), back);
    painter.fillRect(sheetRect.translated(sheet::kShadow, sheet::kShadow), ColorToQColor(DarkenColor(QColorToColor(back), 35)));
    painter.fillRect(sheetRect, manager_.PageColor());
    if (TemplateMode)
        DashDotOutline(painter, Geometry().content);
}

// ---------------------------------------------------------------- manager

TPgvReportChartManager::TPgvReportChartManager(QScrollArea* scrollBox) : scrollBox_(scrollBox)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorToQColor(clAppWorkSpace));
    setPalette(palette);
    // The manager sets its own size in Arrange, so the scroll area must not stretch it. setWidget
    // also makes the scroll area its owner.
    scrollBox_->setWidgetResizable(false);
    scrollBox_->setWidget(this);
    // Resizes and shows of the viewport are not sent to the manager, so it watches for them: the
    // first refits the zoom, the second makes the charts that were waiting.
    scrollBox_->viewport()->installEventFilter(this);
    connect(scrollBox_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { MakeWindowsInView(); });
    Rebuild();
}

TPgvReportChartManager::~TPgvReportChartManager()
{
    // Keeps SetReport from rebuilding sheets in a manager being destroyed, while it still takes
    // the manager off the report, which may outlive it.
    destroying_ = true;
    SetReport(nullptr);
}

bool TPgvReportChartManager::Landscape() const
{
    return report_ && report_->Orientation() == 1;
}

// Leaving room for the bar even when it is not shown keeps a fit to width steady as the bar comes
// and goes: a box 600 wide with a bar of 17 gives 583 both times.
int TPgvReportChartManager::BoxWidth() const
{
    // Less a vertical scroll bar, shown or not.
    return scrollBox_->width() - scrollBox_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBox_);
}

int TPgvReportChartManager::BoxHeight() const
{
    return scrollBox_->height();
}

// Moves the manager from one report to another; null shows no report. The report is not owned here
// and must stay alive until it is replaced or the manager is gone.
void TPgvReportChartManager::SetReport(TPgvCustomReport* report)
{
    if (report_) {
        report_->RemoveListener(this);
        // The callback holds this manager, so it is cleared from the report being left.
        if (auto* old = dynamic_cast<TPgvReport*>(report_))
            old->OnGenerated = nullptr;
    }
    report_ = report;
    // Must be settled before Rebuild, which passes it to the new sheets and thereby decides
    // whether their chart windows are made at once.
    templateMode_ = dynamic_cast<TPgvReportTemplate*>(report) != nullptr;
    if (report_) {
        report_->AddListener(this);
        if (auto* generated = dynamic_cast<TPgvReport*>(report_)) {
            generated->SetTrendMessages(messages_);
            generated->SetMonitorClient(monitorClient_);
            generated->OnGenerated = [this](TPgvReport*) { StoreChartData(); };
        }
    }
    if (!destroying_)
        Rebuild();
}

// Deleting a sheet deletes its cells and their chart windows as child widgets, so the selection is
// cleared first.
void TPgvReportChartManager::ClearSheets()
{
    selected_ = nullptr;
    for (TPgvPagePanel* panel : sheets_)
        delete panel;
    sheets_.clear();
}

// A sheet takes its chart height and page text from the first report page planned on it. A
// negative firstPage means there is no such page, and both are reset so that a reused sheet does
// not keep old values.
void TPgvReportChartManager::TakePageSettings(TPgvPagePanel& panel, const sheet::TPlannedSheet& planned)
{
    panel.TemplateMode = templateMode_;
    panel.SetLayout(planned.layout);
    panel.SetOrientation(report_ ? report_->Orientation() : 0);
    if (report_ && planned.firstPage >= 0) {
        const TPgvChartPageView& view = *report_->Pages().Page(planned.firstPage)->View();
        panel.SetChartHeight(view.ChartHeight);
        // The text needs both a page break and some content to be shown; otherwise its strip stays
        // hidden.
        panel.SetPageText(view.PageText, view.PageBreak && !view.PageText.Text.isEmpty());
    } else {
        panel.SetChartHeight(0);
        panel.SetPageText(TPgvReportText(), false);
    }
}

TPgvPagePanel* TPgvReportChartManager::NewSheet(const sheet::TPlannedSheet& planned)
{
    // The new sheet is not yet in the list, so the count plus one is its number, starting from 1.
    auto* panel = new TPgvPagePanel(*this, SheetCount() + 1);
    TakePageSettings(*panel, planned);
    sheets_.push_back(panel);
    panel->show();
    return panel;
}

// Discards the sheets and makes them again from the report. Chart windows are lost too and are
// made again when due, so this is the costly answer to a change. OnBeforeRebuild is the moment to
// drop cell pointers, and OnAfterRebuild the moment to look cells up again.
void TPgvReportChartManager::Rebuild()
{
    if (OnBeforeRebuild)
        OnBeforeRebuild();
    // Holds back repainting while the sheets are swapped, so half-built states are not drawn.
    setUpdatesEnabled(false);
    ClearSheets();
    for (const sheet::TPlannedSheet& planned : sheet::PlanSheets(report_)) {
        TPgvPagePanel* panel = NewSheet(planned);
        for (const auto& [page, chart] : planned.charts)
            panel->AddChart(report_->Pages().Page(page)->Chart(chart));
    }
    setUpdatesEnabled(true);
    // A fit depends on the orientation, which may differ in the new report, so the zoom is worked
    // out again. Both branches end in Arrange.
    if (fitMode_ != fmNone)
        ApplyFit();
    else
        Arrange();
    if (OnAfterRebuild)
        OnAfterRebuild();
}

// Stacks the sheets by number with hidden ones last, so these leave no hole between visible
// sheets. It relies on the sheets' sizes, so Relayout must have run before it.
void TPgvReportChartManager::Arrange()
{
    std::vector<TPgvPagePanel*> order = sheets_;
    std::stable_sort(order.begin(), order.end(), [](TPgvPagePanel* a, TPgvPagePanel* b) {
        if (a->isHidden() != b->isHidden())
            return b->isHidden();
        return a->Number() < b->Number();
    });
    const int width = sheet::ManagerWidth(zoom_, Landscape(), BoxWidth());
    int top = sheet::kGap;
    for (TPgvPagePanel* panel : order) {
        // Centres the sheet but keeps at least kGap at the left: a sheet of 600 in a width of 1000
        // starts at 200.
        const int left = std::max(sheet::kGap, (width - panel->width()) / 2);
        panel->move(left, top);
        top += panel->height() + sheet::kGap;
    }
    resize(width, top);
    // Moving sheets may have brought some near the view without any scrolling.
    MakeWindowsInView();
}

void TPgvReportChartManager::MakeWindowsInView()
{
    // A window not shown has no sheet in view: its charts wait until it is
    // (the viewport's show event).
    if (!scrollBox_->viewport()->isVisible())
        return;
    // The visible band and one more of its height above and below, so a
    // sheet scrolled to is drawn at once.
    const int shown = std::max(scrollBox_->viewport()->height(), 1);
    // With the bar at 1000 and a viewport 500 high, the view is 1000 to 1500 and the band runs
    // from 500 to 2000. Sheets that touch it get their windows; cells that already have one are
    // left alone.
    const int top = scrollBox_->verticalScrollBar()->value() - shown;
    const int bottom = top + 3 * shown;
    for (TPgvPagePanel* panel : sheets_) {
        if (panel->isHidden() || panel->y() > bottom || panel->y() + panel->height() < top)
            continue;
        for (TPgvChartPanel* cell : panel->Cells())
            cell->MakeChartWindow();
    }
}

// Lays everything out even if the zoom is the same, because ApplyFit also comes here after a
// rebuild or resize. Sheets are sized before Arrange stacks them, and OnZoomChanged is called just
// for a real change after clamping.
void TPgvReportChartManager::SetZoomValue(double zoom)
{
    const double clamped = ClampZoom(zoom);
    const bool changed = clamped != zoom_;
    zoom_ = clamped;
    for (TPgvPagePanel* panel : sheets_)
        panel->Relayout();
    Arrange();
    if (changed && OnZoomChanged)
        OnZoomChanged(fitMode_);
}

void TPgvReportChartManager::SetZoom(double zoom)
{
    // A zoom chosen directly ends the fit, or the next resize would override it. The mode is
    // cleared first because OnZoomChanged reports it.
    fitMode_ = fmNone;
    SetZoomValue(zoom);
}

void TPgvReportChartManager::SetFitMode(int mode)
{
    fitMode_ = mode;
    ApplyFit();
}

// Without a fit the zoom stays as it is, but the sheets are still centred again for the new width.
void TPgvReportChartManager::ApplyFit()
{
    if (fitMode_ == fmFitWidth)
        SetZoomValue(sheet::FitWidthZoom(BoxWidth(), Landscape()));
    else if (fitMode_ == fmFitPage)
        SetZoomValue(sheet::FitPageZoom(BoxHeight(), Landscape()));
    else
        Arrange();
}

bool TPgvReportChartManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollBox_->viewport() && event->type() == QEvent::Resize)
        ApplyFit();
    else if (watched == scrollBox_->viewport() && event->type() == QEvent::Show)
        MakeWindowsInView();
    return QWidget::eventFilter(watched, event);
}

// The sheet under the middle of the viewport counts as current, and the gap below a sheet belongs
// to it. If the middle lies on no visible sheet, the answer is 1.
int TPgvReportChartManager::CurrentSheet() const
{
    const int middle = scrollBox_->verticalScrollBar()->value() + scrollBox_->viewport()->height() / 2;
    for (TPgvPagePanel* panel : sheets_)
        if (!panel->isHidden() && middle >= panel->y() && middle < panel->y() + panel->height() + sheet::kGap)
            return panel->Number();
    return 1;
}

// Stops kGap above the sheet so that its top edge is not flush with the view. A number that
// matches no sheet leaves the view where it is.
void TPgvReportChartManager::ScrollToSheet(int number)
{
    for (TPgvPagePanel* panel : sheets_)
        if (panel->Number() == number)
            scrollBox_->verticalScrollBar()->setValue(panel->y() - sheet::kGap);
}

TPgvChartPanel* TPgvReportChartManager::ChartPanelOf(const TPgvCustomChart* chart) const
{
    for (TPgvPagePanel* panel : sheets_)
        for (TPgvChartPanel* cell : panel->Cells())
            if (cell->Chart() == chart)
                return cell;
    return nullptr;
}

// Selects a cell, or none when given null. The background goes on the cell, which shows it around
// its chart window. Selecting the same cell again is useful: it refreshes the colour to match the
// focus, and OnChartSelected is called again.
void TPgvReportChartManager::SelectChart(TPgvChartPanel* cell)
{
    if (selected_ && selected_ != cell)
        selected_->SetBackground(PageColor());
    selected_ = cell;
    if (cell) {
        // Focus may lie on the cell or on its chart window, and either gives the active colour.
        const bool focused = cell->hasFocus() || (cell->MadeChartWindow() && cell->MadeChartWindow()->hasFocus());
        const TColor base = focused ? clGradientActiveCaption : clGradientInactiveCaption;
        cell->SetBackground(ColorToQColor(LightenColor(base, 25)));
    }
    if (OnChartSelected)
        OnChartSelected(cell);
}

// Reaches the windows that exist; those made later get the path in MakeChartWindow.
void TPgvReportChartManager::SetTrendsBasePath(const QString& path)
{
    trendsBasePath_ = path;
    for (TPgvPagePanel* panel : sheets_)
        for (TPgvChartPanel* cell : panel->Cells())
            if (TTrendChartWin* window = cell->MadeChartWindow())
                window->SetTrendsBasePath(path);
}

// Null is ignored and the earlier messages stay, unlike SetMonitorClient, which accepts null and
// passes it on.
void TPgvReportChartManager::SetTrendMessages(std::shared_ptr<TTrendMessages> messages)
{
    if (!messages)
        return;
    messages_ = std::move(messages);
    if (auto* generated = dynamic_cast<TPgvReport*>(report_))
        generated->SetTrendMessages(messages_);
    for (TPgvPagePanel* panel : sheets_)
        for (TPgvChartPanel* cell : panel->Cells())
            if (TTrendChartWin* window = cell->MadeChartWindow())
                window->SetTrendMessages(messages_);
}

void TPgvReportChartManager::SetMonitorClient(std::shared_ptr<IRemoteClient> client)
{
    monitorClient_ = std::move(client);
    if (auto* generated = dynamic_cast<TPgvReport*>(report_))
        generated->SetMonitorClient(monitorClient_);
    for (TPgvPagePanel* panel : sheets_)
        for (TPgvChartPanel* cell : panel->Cells())
            if (TTrendChartWin* window = cell->MadeChartWindow())
                window->SetMonitorClient(monitorClient_);
}

void TPgvReportChartManager::RefreshTexts()
{
    for (TPgvPagePanel* panel : sheets_)
        panel->Relayout();
}

// Runs when a report has been generated and puts each chart's values into its description. A chart
// with a window is refreshed first and then stored, since the values come from what the window
// holds. A chart without one is analysed directly, so generating does not force windows into
// being.
void TPgvReportChartManager::StoreChartData()
{
    for (TPgvPagePanel* panel : sheets_)
        for (TPgvChartPanel* cell : panel->Cells()) {
            if (TTrendChartWin* window = cell->MadeChartWindow()) {
                window->RefreshChart();
                window->StoreValues();
            } else {
                StoreAnalyzedValues(cell->Chart()->Template(), trendsBasePath_, *messages_, monitorClient_);
                cell->SetValuesStored();
            }
        }
    if (OnChartDataStored)
        OnChartDataStored();
}

void TPgvReportChartManager::ChartChanged(TPgvCustomReport*, int kind, TPgvCustomChart* chart)
{
    switch (kind) {
    case ccRemoving: {
        TPgvChartPanel* cell = ChartPanelOf(chart);
        if (!cell)
            return;
        // Fetched now because RemoveChart deletes the cell.
        TPgvPagePanel* panel = cell->Sheet();
        panel->RemoveChart(chart);
        // A sheet left empty is removed, except when it is the sole sheet and has number 1, so the
        // view keeps a page to show. Removing sheet 2 of 3 turns sheet 3 into 2.
        if (panel->Cells().empty() && (SheetCount() > 1 || panel->Number() != 1)) {
            sheets_.erase(std::find(sheets_.begin(), sheets_.end(), panel));
            delete panel;
            int number = 1;
            for (TPgvPagePanel* other : sheets_)
                other->SetNumber(number++);
        }
        Arrange();
        break;
    }
    case ccChanged: {
        const auto plan = sheet::PlanSheets(report_);
        // With an equal number of sheets they are kept and just take new settings, which saves the
        // chart windows. A different number needs a rebuild, which also arranges, so nothing is
        // left to do after it.
        if (int(plan.size()) != SheetCount()) {
            Rebuild();
            return;
        }
        for (std::size_t i = 0; i < plan.size(); ++i)
            TakePageSettings(*sheets_[i], plan[i]);
        Arrange();
        if (TPgvChartPanel* cell = ChartPanelOf(chart); cell && cell->MadeChartWindow()) {
            cell->MadeChartWindow()->RefreshChart();
            cell->MadeChartWindow()->update();
        }
        break;
    }
    default: Rebuild(); break;
    }
}

void TPgvReportChartManager::ReportChanged(TPgvCustomReport*)
{
    Rebuild();
}

void TPgvReportChartManager::ChartMoved(TPgvCustomReport*, int, int)
{
    // The chart is remembered and not its cell, because Rebuild deletes the cells. Giving focus to
    // the chart's new cell leads to SelectChart through focusInEvent. With nothing selected, no
    // cell is found and the focus is left alone.
    const TPgvCustomChart* focused = selected_ ? selected_->Chart() : nullptr;
    Rebuild();
    if (TPgvChartPanel* cell = ChartPanelOf(focused))
        cell->setFocus();
}
