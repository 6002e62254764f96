#pragma once
// The print preview of a report, one window at a time: pages through the
// laid-out report, zooms, prints through the print dialog and exports to
// the engine's formats.
//
// The caption reads "Generating report, please wait..." until the pages
// arrive (the layout pass runs after the window shows), then the report's
// title. The zoom and the window's place are kept under "Dialogs\PreviewDlg"
// of the storage key; a stored zoom of 2 means fit the page, and it is
// applied once, when the first page arrives.
#include "ui/report/Report.h"
#include "ui/report/ReportDocument.h"

#include "platform/Registry.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;

class TReportPreview : public QMainWindow {
    Q_OBJECT
public:
    explicit TReportPreview(QWidget* parent = nullptr);
    ~TReportPreview() override;

    // Shows a new preview (closing the one open) and lays the report out
    // after it shows. The report must live until the pages arrive.
    static TReportPreview* Open(TReport& report, QWidget* parent = nullptr);
    static TReportPreview* Open(std::function<TReportDocument()> produce, QWidget* parent = nullptr);
    static TReportPreview* Current();

    // The pages arrive: the caption, the stored zoom (first time), the status.
    void SetDocument(TReportDocument doc);
    const TReportDocument& Document() const { return doc_; }
    bool HasPages() const { return hasPages_; }

    int CurrentPage() const;
    int PageCount() const { return doc_.PageCount(); }
    int Zoom() const { return zoom_; }
    QString PageStatus() const;
    QString ZoomStatus() const;

    void SetStorage(platform::RegRoot root, const QString& key);
    static QString Section() { return QStringLiteral("Dialogs\\PreviewDlg"); }

    QAction* PrintAction() const { return print_; }
    QAction* ExportAction() const { return export_; }
    QAction* PrevAction() const { return prev_; }
    QAction* NextAction() const { return next_; }
    QAction* ZoomInAction() const { return zoomIn_; }
    QAction* ZoomOutAction() const { return zoomOut_; }
    QAction* Zoom100Action() const { return zoom100_; }
    QAction* ZoomFitAction() const { return zoomFit_; }
    QAction* ZoomWidthAction() const { return zoomWidth_; }
    QAction* CloseAction() const { return close_; }
    QPrintPreviewWidget* View() const { return view_; }

    // Replaceable dialogs: the print dialog (true when confirmed), the
    // save dialog (the name and the chosen filter; an empty name cancels)
    // and the error message.
    std::function<bool(QPrinter&, int pageCount)> printDialog;
    std::function<std::pair<QString, QString>(const QString& filters)> saveDialog;
    std::function<void(const QString&)> showError;

    // Waits until the window has closed (callers that preview modally).
    void WaitClosed();

Q_SIGNALS:
    void pagesArrived();

public Q_SLOTS:
    void PrintReport();
    void ExportReport();
    void GoPage(int page);
    void SetZoom(int percent);
    void ZoomToFit();
    void ZoomToWidth();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildActions();
    void UpdateStatus();
    void ApplyStoredState();
    void SaveState();
    void PaintPages(QPrinter* printer);
    std::optional<platform::RegistryKey> StateKey(bool create) const;

    QPrintPreviewWidget* view_ = nullptr;
    QPrinter* previewPrinter_ = nullptr;
    QLabel* pagePanel_ = nullptr;
    QLabel* zoomPanel_ = nullptr;
    QAction *print_, *export_, *prev_, *next_, *zoomIn_, *zoomOut_, *zoom100_, *zoomFit_, *zoomWidth_, *close_;
    TReportDocument doc_;
    bool hasPages_ = false;
    bool justShown_ = true;
    bool fitPage_ = false;
    int zoom_ = 100;
    int storedZoom_ = 2;
    platform::RegRoot root_ = platform::RegRoot::CurrentUser;
    QString key_ = QStringLiteral("Software\\Tovik\\Kalmora\\7.0");
};
