/*
 * Wraps a TDirStats display in a modal dialog and drives it from a tool bar. Execute passes the
 * connection and the folder to the display and then runs the dialog. Scan and Stop go to the
 * display, which does the work and calls back when a run ends. SetScanning switches the buttons
 * between the idle and the scanning mode, and that callback brings them back to idle, so the
 * dialog keeps no scanning flag of its own.
 */
#include "console/files/erased/DirStatForm.h"

#include "console/files/erased/DirStats.h"
#include "shell/NWConnRefBox.h"
#include "shell/files/views/SelectServerDirDlg.h"
#include "ui/ColorUtils.h"
#include "ui/GridView.h"
#include "ui/SkinManager.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/preview/GridReport.h"
#include "ui/report/preview/ReportPreview.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TDirStatForm::TDirStatForm(QWidget* parent)
    : QDialog(parent), stats_(new TDirStats(this)), directory_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("DirStatForm"));
    setWindowTitle(QStringLiteral("Directory Statistics"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // The display's own buttons give way to the tool bar, but its hidden subdirectories button
    // still holds the setting that a scan reads.
    stats_->ButtonPanel()->hide();
    directory_->setObjectName(QStringLiteral("edDirectory"));
    directory_->setReadOnly(true);
    auto* bar = new QToolBar(this);
    bar->addWidget(new QLabel(QStringLiteral("Directory"), bar));
    bar->addWidget(directory_);
    // The name becomes the object name by which Action() finds the button later, so a name changed
    // here must also change where SetScanning and btnScanSubDirsClick use it.
    const auto add = [this, bar](const QString& name, const QString& text, const QString& hint,
                                 std::function<void()> run) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        if (!hint.isEmpty())
            a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return a;
    };
    add(QStringLiteral("edDirectoryButton"), QStringLiteral("..."), QString(), [this] { ChooseDirectory(); });
    add(QStringLiteral("btnStart"), QStringLiteral("Scan"), QStringLiteral("Start Scanning"), [this] { btnStartClick(); });
    add(QStringLiteral("btnStop"), QStringLiteral("Stop"), QString(), [this] { btnStopClick(); });
    QAction* subDirs = add(QStringLiteral("btnScanSubDirs"), QStringLiteral("Scan Subdirectories"), QString(),
                           [this] { btnScanSubDirsClick(); });
    subDirs->setCheckable(true);
    // Matches the display's own button, which also starts checked. setChecked does not emit
    // triggered, so the handler does not run here.
    subDirs->setChecked(true);
    add(QStringLiteral("btnExport"), QStringLiteral("Export"), QStringLiteral("Save statistics data"),
        [this] { stats_->ExportStats(false); });
    add(QStringLiteral("btnPrint"), QStringLiteral("Print"), QString(), [this] { btnPrintClick(); });
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("CloseBtn"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(stats_, 1);
    layout->addWidget(buttons);
    stats_->SetOnScanFinished([this] { SetScanning(false); });
    QPalette window = palette();
    window.setColor(QPalette::Window, ColorToQColor(SkinWindowColor));
    setPalette(window);
    ColorResultPanel(20);
    resize(620, 460);
    // Has to follow the creation of the actions, because it looks them up by name.
    SetScanning(false);
}

TDirStatForm::~TDirStatForm() = default;

QAction* TDirStatForm::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

void TDirStatForm::ColorResultPanel(int lightenPercent)
{
    QWidget* panel = stats_->ResultPanel();
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, ColorToQColor(LightenColor(clBtnFace, lightenPercent)));
    panel->setPalette(p);
    panel->setAutoFillBackground(true);
}

void TDirStatForm::Prepare(const QString& path, ConnRef ref, const QString& serverName)
{
    ColorResultPanel(25);
    // The connection goes first: SetConnection applies the path held so far again, and
    // SetDirectory then replaces it.
    stats_->SetConnection(ref, serverName);
    SetDirectory(path);
}

int TDirStatForm::Execute(const QString& path, ConnRef ref, const QString& serverName)
{
    Prepare(path, ref, serverName);
    return exec();
}

void TDirStatForm::SetDirectory(const QString& path)
{
    directory_->setText(path);
    setWindowTitle(QStringLiteral("Directory Statistics - ") + path);
    // Ends a running scan and empties the figures without the finish callback. The chooser's
    // button is disabled during a scan, so the user does not get here from it then.
    stats_->SetPath(path);
}

void TDirStatForm::SetScanning(bool on)
{
    Action(QStringLiteral("btnStart"))->setVisible(!on);
    Action(QStringLiteral("btnStop"))->setVisible(on);
    QPalette p = stats_->UsageView()->palette();
    p.setColor(QPalette::Base, on ? palette().color(QPalette::Button).lighter(160) : palette().color(QPalette::Base));
    stats_->UsageView()->setPalette(p);
    directory_->setEnabled(!on);
    for (const char* name : {"edDirectoryButton", "btnScanSubDirs", "btnExport", "btnPrint"})
        Action(QString::fromLatin1(name))->setEnabled(!on);
    stats_->ViewByTabs()->setEnabled(!on);
}

void TDirStatForm::btnStartClick()
{
    // The mode is set before the run starts, so the finish callback comes later and its switch
    // back to idle stands.
    SetScanning(true);
    stats_->Scan();
}

void TDirStatForm::btnStopClick()
{
    // With false the display goes through ShowResults, whose callback puts the buttons back, so
    // SetScanning is not called here. Without a running scan nothing happens.
    stats_->StopScan(false);
}

void TDirStatForm::btnScanSubDirsClick()
{
    // setChecked does not emit clicked, so the display's own reset does not run. Setting the same
    // path again does that job: figures gathered with the other setting no longer apply.
    stats_->Sublocations()->setChecked(Action(QStringLiteral("btnScanSubDirs"))->isChecked());
    stats_->SetPath(stats_->Path());
}

QString TDirStatForm::PrintTitle() const
{
    return QStringLiteral("Directory Statistics ") + stats_->ViewByTabs()->tabText(stats_->ViewByTabs()->currentIndex()) +
           u'\r' + stats_->Path();
}

void TDirStatForm::BuildReport(TReport& report) const
{
    BuildGridReport(report, *stats_->UsageView(), {QString(), PrintTitle(), QString()});
}

void TDirStatForm::btnPrintClick()
{
    TReport report;
    BuildReport(report);
    const TReportDocument doc = LayOutReport(report);
    // The lambda holds its own copy of the document, so the preview does not depend on this
    // method's locals.
    TReportPreview::Open([doc] { return doc; }, this);
}

void TDirStatForm::ChooseDirectory()
{
    // Built on first use, owned by the dialog and kept for later calls.
    if (!chooser_)
        chooser_ = new TSelectServerDirDlg(this);
    // The server choice is locked, since the display goes on using the connection it was given.
    if (chooser_->ConnectionBox())
        chooser_->ConnectionBox()->setEnabled(false);
    QString path;
    if (chooser_->Execute(stats_->GetConnRef(), directory_->text(), path, false))
        SetDirectory(path);
}
