/*
 * Runs a piece of work on the main thread inside a modal dialog and keeps the window responsive by
 * handling events between its steps. Execute stores the work, showEvent resets the state and
 * queues RunWork, and the work calls back into Progress or ProcessMessages. The abort button, Esc
 * and closing the window merely set a flag while work runs; the next ProcessMessages turns it into
 * EAbort, which unwinds the work back to RunWork, where the dialog is closed.
 */
#include "ui/ProgressDlg.h"

#include "foundation/EAbort.h"
#include "foundation/Exception.h"
#include "foundation/FatalError.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

TProgressDlg::TProgressDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      progressLabel_(new QLabel(this)), infoLabel_(new QLabel(QStringLiteral("."), this)),
      bar_(new QProgressBar(this)), abortButton_(new QPushButton(QStringLiteral("Abort"), this))
{
    setObjectName(QStringLiteral("ProgressDlg"));
    setWindowTitle(QStringLiteral("Progress"));
    progressLabel_->setObjectName(QStringLiteral("lbl_Progress"));
    infoLabel_->setObjectName(QStringLiteral("lbl_Info"));
    bar_->setObjectName(QStringLiteral("ProgressBar"));
    abortButton_->setObjectName(QStringLiteral("AbortBtn"));

    QFont bold = progressLabel_->font();
    bold.setBold(true);
    progressLabel_->setFont(bold);
    progressLabel_->setWordWrap(true);
    progressLabel_->setMinimumHeight(2 * progressLabel_->fontMetrics().height());
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    // The info text takes the bar's place for callers that show it; both
    // are visible by default and the caller hides the one it does not use.
    infoLabel_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progressLabel_);
    layout->addWidget(infoLabel_);
    layout->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(abortButton_);
    buttons->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(360);

    // Keeps Enter from pressing the button.
    abortButton_->setAutoDefault(false);
    connect(abortButton_, &QPushButton::clicked, this, &TProgressDlg::AbortClicked);
}

int TProgressDlg::Execute(const QString& caption, Work work)
{
    work_ = std::move(work);
    setWindowTitle(caption);
    return exec();
}

void TProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    total_ = 0;
    bar_->setValue(0);
    aborted_ = false;
    // Queued, so that the show event finishes first and the event loop of exec runs the work.
    if (work_)
        QMetaObject::invokeMethod(this, &TProgressDlg::RunWork, Qt::QueuedConnection);
}

void TProgressDlg::RunWork()
{
    // Showing the window again during a run queues a second call, which must not start the work
    // twice.
    if (running_ || !work_)
        return;
    running_ = true;
    bool finished = false;
    bool aborted = false;
    try {
        work_(*this);
        finished = true;
    } catch (const EAbort&) {
        aborted = true;
    } catch (const std::exception& e) {
        // Cleared before the error box, since Abort closes the window directly once nothing runs.
        running_ = false;
        // The window stays so the user sees where the work stopped.
        ShowErrorBox(ExceptionMessage(e));
        return;
    }
    running_ = false;
    // A work that swallowed EAbort, or handled events itself, can finish with aborted_ set; that
    // still counts as aborted.
    if (finished && !aborted_)
        accept();
    else if (aborted || aborted_)
        QDialog::reject();
}

void TProgressDlg::AbortClicked()
{
    aborted_ = true;
    // A running work sees the flag at its next step and ends; the window
    // closes when it has returned, never below it.
    if (!running_)
        QDialog::reject();
}

void TProgressDlg::reject()
{
    AbortClicked();
}

void TProgressDlg::closeEvent(QCloseEvent* event)
{
    if (running_) {
        aborted_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TProgressDlg::Progress(double increment)
{
    total_ += increment;
    // Rounding the total rather than the increment avoids drift: 200 steps of 0.5 end at 100.
    bar_->setValue(static_cast<int>(std::lround(total_)));
    ProcessMessages();
}

void TProgressDlg::ProcessMessages()
{
    QCoreApplication::processEvents();
    if (aborted_)
        Abort();
}

bool RunWithProgress(const QString& caption, TProgressDlg::Work work, QWidget* owner)
{
    // The owner may be deleted while the work handles events; the pointer then turns null.
    QPointer<QWidget> guardedOwner = owner;
    // An owner that was already disabled stays so.
    const bool wasEnabled = owner && owner->isEnabled();
    if (wasEnabled)
        owner->setEnabled(false);
    int result = QDialog::Rejected;
    {
        // The block destroys the dialog before the owner is enabled again.
        TProgressDlg dlg;
        result = dlg.Execute(caption, std::move(work));
    }
    if (wasEnabled && guardedOwner)
        guardedOwner->setEnabled(true);
    return result == QDialog::Accepted;
}
