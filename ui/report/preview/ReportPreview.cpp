/*
 * Shows a laid-out report in a window where it can be paged, zoomed, printed and exported. Open
 * closes the current preview, restores the stored geometry and shows an empty window; a timer then
 * produces the document, and SetDocument hands it to the view, whose paint requests PaintPages
 * answers. Paging and zooming end in UpdateStatus, which refreshes the status panels and enables
 * the actions. These steps share doc_ and hasPages_, and closing the window writes its zoom and
 * geometry back.
 */
#include "ui/report/preview/ReportPreview.h"

#include "ui/report/ReportExport.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/preview/ReportPrinting.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The QPointer turns null by itself when the window is destroyed, so a closed preview leaves no
// dangling pointer here.
QPointer<TReportPreview>& CurrentPreview()
{
    static QPointer<TReportPreview> current;
    return current;
}

constexpr int kMaxZoom = 2000;
// Equal to kFitPageZoom below, so a stored zoom of 2 is read as "fit the page", not as 2 percent.
constexpr int kMinZoom = 2;
constexpr int kZoomStep = 10;
// The stored zoom that means "fit the whole page".
constexpr int kFitPageZoom = 2;

} // namespace

TReportPreview::TReportPreview(QWidget* parent) : QMainWindow(parent)
{
    // Closing the window also deletes it, so a pointer returned by Open is good only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Generating report, please wait..."));
    setProperty("helpContext", 20110);
    setObjectName(QStringLiteral("PreviewDlg"));
    previewPrinter_ = new QPrinter(QPrinter::ScreenResolution);
    // This printer serves the view as paint device and page layout. PDF output needs no installed
    // printer, and full page puts the origin at the paper's corner instead of at the margins.
    previewPrinter_->setOutputFormat(QPrinter::PdfFormat);
    previewPrinter_->setFullPage(true);
    view_ = new QPrintPreviewWidget(previewPrinter_, this);
    view_->setObjectName(QStringLiteral("QRPreview1"));
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Window, Qt::gray);
    view_->setPalette(palette);
    setCentralWidget(view_);
    connect(view_, &QPrintPreviewWidget::paintRequested, this, &TReportPreview::PaintPages);
    connect(view_, &QPrintPreviewWidget::previewChanged, this, &TReportPreview::UpdateStatus);
    BuildActions();

    pagePanel_ = new QLabel(this);
    pagePanel_->setMinimumWidth(100);
    zoomPanel_ = new QLabel(this);
    zoomPanel_->setMinimumWidth(50);
    statusBar()->addWidget(pagePanel_);
    statusBar()->addWidget(zoomPanel_);

    // PrintReport and ExportReport reach their dialogs through these callables. Without
    // printDialog or saveDialog they return with nothing done; without showError a failure goes
    // unreported.
    printDialog = [this](QPrinter& printer, int pageCount) { return RunPrintDialog(printer, pageCount, this); };
    saveDialog = [this](const QString& filters) {
        QString filter;
        const QString name = QFileDialog::getSaveFileName(this, tr("Export"), QString(), filters, &filter);
        return std::make_pair(name, filter);
    };
    showError = [this](const QString& message) { QMessageBox::warning(this, tr("Export"), message); };
    resize(800, 600);
    UpdateStatus();
}

TReportPreview::~TReportPreview()
{
    // A QPrinter has no parent to free it, and the view does not take ownership.
    delete previewPrinter_;
}

void TReportPreview::BuildActions()
{
    QToolBar* bar = addToolBar(tr("Preview"));
    bar->setMovable(false);
    auto make = [this](const QString& text, const QString& hint) {
        auto* action = new QAction(text, this);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        return action;
    };
    print_ = make(tr("Print"), tr("Print"));
    export_ = make(tr("Export"), tr("Export to PDF, HTML, text, CSV, PNG, JPEG, BMP and SVG"));
    prev_ = make(tr("Prev Page"), tr("Previous Page"));
    next_ = make(tr("Next Page"), tr("Next Page"));
    zoomIn_ = make(tr("Zoom In"), tr("Zoom In"));
    zoomOut_ = make(tr("Zoom Out"), tr("Zoom Out"));
    zoom100_ = make(tr("Zoom 100%"), tr("Zoom 100%"));
    zoomFit_ = make(tr("Zoom To Fit"), tr("Zoom To Fit"));
    zoomWidth_ = make(tr("Zoom to Width"), tr("Zoom to Width"));
    close_ = make(tr("Close"), tr("Close Window"));
    close_->setShortcut(QKeySequence(Qt::Key_Escape));
    close_->setShortcutContext(Qt::WindowShortcut);
    // Added to the window itself, so that Escape does not depend on the toolbar button.
    addAction(close_);

    connect(print_, &QAction::triggered, this, &TReportPreview::PrintReport);
    connect(export_, &QAction::triggered, this, &TReportPreview::ExportReport);
    // GoPage clamps the number, so neither step needs a check of its own.
    connect(prev_, &QAction::triggered, this, [this] { GoPage(CurrentPage() - 1); });
    connect(next_, &QAction::triggered, this, [this] { GoPage(CurrentPage() + 1); });
    connect(zoomIn_, &QAction::triggered, this, [this] { SetZoom(qMin(kMaxZoom, zoom_ + kZoomStep)); });
    // At 10 and below Zoom Out stays enabled (down to 2) but does nothing.
    connect(zoomOut_, &QAction::triggered, this, [this] {
        if (zoom_ > kZoomStep)
            SetZoom(zoom_ - kZoomStep);
    });
    connect(zoom100_, &QAction::triggered, this, [this] { SetZoom(100); });
    connect(zoomFit_, &QAction::triggered, this, &TReportPreview::ZoomToFit);
    connect(zoomWidth_, &QAction::triggered, this, &TReportPreview::ZoomToWidth);
    connect(close_, &QAction::triggered, this, &QWidget::close);

    bar->addAction(print_);
    bar->addAction(export_);
    bar->addSeparator();
    bar->addAction(prev_);
    bar->addAction(next_);
    bar->addSeparator();
    auto* zoomMenu = new QMenu(this);
    zoomMenu->addAction(zoom100_);
    zoomMenu->addAction(zoomFit_);
    zoomMenu->addAction(zoomWidth_);
    zoomIn_->setMenu(zoomMenu);
    bar->addAction(zoomIn_);
    // The button exists only once the action is on the toolbar, hence the lookup after addAction.
    // In this mode a click still zooms in and the arrow opens the menu.
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(zoomIn_)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addAction(zoomOut_);
    bar->addSeparator();
    bar->addAction(close_);

    // The view's own action list serves as its context menu, in the order added here.
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    view_->addAction(zoomIn_);
    view_->addAction(zoomOut_);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    view_->addAction(separator);
    view_->addAction(zoomFit_);
    view_->addAction(zoomWidth_);
}

TReportPreview* TReportPreview::Current()
{
    return CurrentPreview();
}

// Just the report's address is kept. Layout runs after this call has returned, so the report must
// live at least until pagesArrived.
TReportPreview* TReportPreview::Open(TReport& report, QWidget* parent)
{
    TReport* target = &report;
    return Open([target] { return LayOutReport(*target); }, parent);
}

// Closing the old preview first makes it save its state before the new one reads its own. The work
// is posted to the event loop with the window as context, so it is dropped if the window is
// destroyed before its turn.
TReportPreview* TReportPreview::Open(std::function<TReportDocument()> produce, QWidget* parent)
{
    if (TReportPreview* old = CurrentPreview())
        old->close();
    auto* preview = new TReportPreview(parent);
    CurrentPreview() = preview;
    preview->ApplyStoredState();
    preview->show();
    // The caption asks the user to wait while the pages are laid out.
    QTimer::singleShot(0, preview, [preview, produce = std::move(produce)] { preview->SetDocument(produce()); });
    return preview;
}

void TReportPreview::SetStorage(platform::RegRoot root, const QString& key)
{
    root_ = root;
    key_ = key;
}

// Any failure to open or create the key comes back as an empty optional: ApplyStoredState then
// centres the window and SaveState gives up quietly.
std::optional<platform::RegistryKey> TReportPreview::StateKey(bool create) const
{
    const QString path = key_ + QLatin1Char('\\') + Section();
    try {
        if (create)
            return platform::RegistryKey::create(root_, path);
        return platform::RegistryKey::open(root_, path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void TReportPreview::ApplyStoredState()
{
    // The zoom is only remembered here; SetDocument applies it once there are pages to zoom.
    storedZoom_ = kFitPageZoom;
    const auto key = StateKey(false);
    if (!key) {
        // An 800 x 600 window on an available area of 1920 x 1080 at the origin moves to 560, 240.
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
        return;
    }
    try {
        storedZoom_ = key->readInteger(QStringLiteral("Zoom"), kFitPageZoom);
        // Each value falls back to the window's present one, so a partly filled key changes only
        // what it names.
        const QRect stored(key->readInteger(QStringLiteral("Left"), x()), key->readInteger(QStringLiteral("Top"), y()),
                           key->readInteger(QStringLiteral("Width"), width()),
                           key->readInteger(QStringLiteral("Height"), height()));
        // Stored sizes of 100 or less on either side are ignored, as they would give a window too
        // small to use.
        if (stored.width() > 100 && stored.height() > 100)
            setGeometry(stored);
        // 2 is what SaveState writes for a maximized window. The geometry is set before this, so
        // that restoring the window returns to it.
        if (key->readInteger(QStringLiteral("State"), 0) == 2)
            setWindowState(Qt::WindowMaximized);
    } catch (const std::exception&) {
        storedZoom_ = kFitPageZoom;
    }
}

void TReportPreview::SaveState()
{
    auto key = StateKey(true);
    if (!key)
        return;
    try {
        // Fitting the page is stored as a mode, so the next report is fitted to its own paper.
        // Fitting the width is stored as the percentage it came to.
        key->writeInteger(QStringLiteral("Zoom"), fitPage_ ? kFitPageZoom : zoom_);
        // The frame the window has when not maximized; the maximized one would be useless to
        // restore to.
        const QRect frame = normalGeometry();
        key->writeInteger(QStringLiteral("Left"), frame.x());
        key->writeInteger(QStringLiteral("Top"), frame.y());
        key->writeInteger(QStringLiteral("Width"), frame.width());
        key->writeInteger(QStringLiteral("Height"), frame.height());
        key->writeInteger(QStringLiteral("State"), isMaximized() ? 2 : 0);
    } catch (const std::exception&) {
        // The preview closes all the same; its state is simply not kept.
    }
}

void TReportPreview::SetDocument(TReportDocument doc)
{
    doc_ = std::move(doc);
    // The document, this flag and the page layout must be in place before updatePreview, because
    // the repaint it causes reaches PaintPages, which reads them.
    hasPages_ = doc_.PageCount() > 0;
    previewPrinter_->setPageLayout(doc_.page.Layout());
    view_->updatePreview();
    // The stored zoom is used once, for the first document that has pages; later documents keep
    // the zoom the user has chosen.
    if (hasPages_ && justShown_) {
        justShown_ = false;
        if (storedZoom_ == kFitPageZoom)
            ZoomToFit();
        else
            SetZoom(qBound(kMinZoom, storedZoom_, kMaxZoom));
    }
    if (hasPages_)
        setWindowTitle(doc_.title);
    UpdateStatus();
    Q_EMIT pagesArrived();
}

void TReportPreview::PaintPages(QPrinter* printer)
{
    if (!hasPages_)
        return;
    QPainter painter(printer);
    for (int i = 0; i < doc_.PageCount(); ++i) {
        // The painter starts on the first page by itself, so three pages take two calls of
        // newPage.
        if (i > 0)
            printer->newPage();
        doc_.Play(painter, i);
    }
}

// Pages count from 1 here, and 0 means there are none. PaintPages counts from 0, as Play is given
// the index.
int TReportPreview::CurrentPage() const
{
    return hasPages_ ? qBound(1, view_->currentPage(), doc_.PageCount()) : 0;
}

QString TReportPreview::PageStatus() const
{
    return FillNumbers(tr("Page %d of %d"), {CurrentPage(), PageCount()});
}

QString TReportPreview::ZoomStatus() const
{
    return FillNumbers(tr("Zoom %d%"), {zoom_});
}

void TReportPreview::UpdateStatus()
{
    // While fitting, the view chooses the factor and zoom_ follows it: 0.634 shows as 63. With a
    // custom zoom the value set by SetZoom stands and is not read back.
    if (fitPage_ || view_->zoomMode() == QPrintPreviewWidget::FitToWidth)
        zoom_ = qBound(1, qRound(view_->zoomFactor() * 100), kMaxZoom);
    pagePanel_->setText(PageStatus());
    zoomPanel_->setText(ZoomStatus());
    const int page = CurrentPage();
    next_->setEnabled(hasPages_ && page < PageCount());
    prev_->setEnabled(hasPages_ && page > 1);
    zoomIn_->setEnabled(zoom_ < kMaxZoom);
    zoomOut_->setEnabled(zoom_ > kMinZoom);
    print_->setEnabled(hasPages_);
    export_->setEnabled(hasPages_);
}

// Out-of-range numbers are clamped: going back from page 1 asks for 0 and stays on 1.
void TReportPreview::GoPage(int page)
{
    if (!hasPages_)
        return;
    view_->setCurrentPage(qBound(1, page, PageCount()));
    UpdateStatus();
}

void TReportPreview::SetZoom(int percent)
{
    // Cleared before UpdateStatus, which would otherwise read the factor back from the view;
    // SaveState would also store the fit marker in place of the percentage.
    fitPage_ = false;
    zoom_ = qBound(1, percent, kMaxZoom);
    view_->setZoomMode(QPrintPreviewWidget::CustomZoom);
    view_->setZoomFactor(zoom_ / 100.0);
    UpdateStatus();
}

void TReportPreview::ZoomToFit()
{
    fitPage_ = true;
    view_->fitInView();
    UpdateStatus();
}

void TReportPreview::ZoomToWidth()
{
    // No flag records this mode; UpdateStatus recognises it by the view's zoomMode().
    fitPage_ = false;
    view_->fitToWidth();
    UpdateStatus();
}

void TReportPreview::PrintReport()
{
    if (!hasPages_)
        return;
    // A new printer for each job: only the output format or the name is taken over from the chosen
    // one, and the settings below stay off it.
    QPrinter printer(QPrinter::HighResolution);
    // The printer chosen in Print Setup; PDF when none is installed.
    const QPrinter& chosen = CurrentPrinter();
    if (chosen.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFormat(QPrinter::PdfFormat);
    else
        printer.setPrinterName(chosen.printerName());
    // The layout the pages were made for replaces the printer's default.
    printer.setPageLayout(doc_.page.Layout());
    printer.setDocName(doc_.title);
    // The dialog gets 1 to PageCount() as its range, with the whole report preselected.
    printer.setFromTo(1, PageCount());
    printer.setPrintRange(QPrinter::AllPages);
    // A cancelled dialog leaves the preview open.
    if (!printDialog || !printDialog(printer, PageCount()))
        return;
    // A failed job leaves the preview open for another try; a successful one closes it.
    if (!PrintReportDocument(doc_, printer)) {
        if (showError)
            showError(tr("The report could not be printed."));
        return;
    }
    close();
}

void TReportPreview::ExportReport()
{
    if (!hasPages_ || !saveDialog)
        return;
    const auto [chosen, filter] = saveDialog(ReportFormatFilters());
    if (chosen.isEmpty())
        return;
    const QString fileName = WithFilterExtension(chosen, filter);
    TReportFormat format = TReportFormat::Pdf;
    // The chosen filter decides the format. Only if it names none does the file's extension count,
    // in lower case, with "jpeg" and "htm" accepted beside the listed ones: HTM gives Html.
    if (!ReportFormatOfFilter(filter, format)) {
        const QString suffix = QFileInfo(fileName).suffix().toLower();
        bool found = false;
        for (const auto& info : ReportFormats())
            if (info.extension == suffix || (suffix == QLatin1String("jpeg") && info.format == TReportFormat::Jpeg)
                || (suffix == QLatin1String("htm") && info.format == TReportFormat::Html)) {
                format = info.format;
                found = true;
            }
        if (!found) {
            if (showError)
                showError(tr("\"%1\" is not a format the report can be saved in.").arg(fileName));
            return;
        }
    }
    QString error;
    // The leading :: selects the free function; the bare name would find this member.
    if (!::ExportReport(doc_, format, fileName, &error) && showError)
        showError(error);
}

// Blocks in a local event loop until the window is destroyed, which follows from closing it. A
// window that is not visible returns at once, since nothing might end the loop. After exec()
// returns the object is normally gone, so no member may be used there.
void TReportPreview::WaitClosed()
{
    QPointer<TReportPreview> self(this);
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (self && isVisible())
        loop.exec();
}

// Closing by the user, by Open or after printing passes through here, while the window still has
// the geometry to save.
void TReportPreview::closeEvent(QCloseEvent* event)
{
    SaveState();
    QMainWindow::closeEvent(event);
}
