/*
 * Runs a copy inside a modal window on the GUI thread and puts the engine's questions over it. Run
 * stores the work and enters exec(); the show event queues RunWork, which calls the work and
 * closes the window with the outcome. While the work is busy, clicks and repaints are handled when
 * it calls CheckAbort, so it has to do that often. RunWithCopyProgress wraps all this in a
 * short-lived window and reports a failure after that window is gone.
 */
#include "console/files/ops/CopyProgressDlg.h"

#include "console/files/ops/ConfirmDialogs.h"
#include "foundation/EAbort.h"
#include "foundation/Exception.h"
#include "foundation/FatalError.h"
#include "netware/filescore/FileNotificator.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString Lines(const QString& text)
{
    // Message texts use "\r" for a line break, which a message box needs as "\n".
    return QString(text).replace(u'\r', u'\n');
}

// The server form ("VOL:DIR\NAME") the file views listen in, of a UNC
// path; "" for a local path, which no server view shows.
QString ViewPath(const QString& path)
{
    // Example: "\\SRV\VOL\DIR\A.TXT" splits into SRV, VOL, DIR and A.TXT and gives
    // "VOL:DIR\A.TXT"; the server name is dropped. A path with only a server has fewer than two
    // parts and gives "".
    if (!path.startsWith(QStringLiteral("\\\\")))
        return {};
    const QStringList parts = path.mid(2).split(u'\\');
    if (parts.size() < 2)
        return {};
    return parts[1] + u':' + parts.mid(2).join(u'\\');
}

} // namespace

TCopyProgressDlg::TCopyProgressDlg(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), pages_(new QStackedWidget(this)),
      scanDir_(new QLabel(this)), from_(new QLabel(this)), to_(new QLabel(this)), total_(new QProgressBar(this)),
      file_(new QProgressBar(this)), abort_(new QPushButton(QStringLiteral("Abort"), this))
{
    setObjectName(QStringLiteral("CopyProgressDlg"));
    setWindowTitle(QStringLiteral("File copy progress"));
    scanDir_->setObjectName(QStringLiteral("ScanDirLabel"));
    from_->setObjectName(QStringLiteral("CpyFrom"));
    to_->setObjectName(QStringLiteral("CpyTo"));
    total_->setObjectName(QStringLiteral("TotalProgress"));
    file_->setObjectName(QStringLiteral("FileProgress"));
    // Plain text keeps Qt from reading markup into a path. The minimum width also gives the
    // eliding in ShowScanning and ShowFiles room to work with.
    for (QLabel* l : {scanDir_, from_, to_}) {
        l->setMinimumWidth(380);
        l->setTextFormat(Qt::PlainText);
    }

    auto* scan = new QWidget(pages_);
    auto* scanLayout = new QVBoxLayout(scan);
    scanLayout->addWidget(new QLabel(QStringLiteral("Scanning directory tree..."), scan));
    scanLayout->addWidget(scanDir_);
    scanLayout->addStretch();
    auto* copy = new QWidget(pages_);
    auto* grid = new QGridLayout(copy);
    grid->addWidget(new QLabel(QStringLiteral("From:"), copy), 0, 0);
    grid->addWidget(from_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("To:"), copy), 1, 0);
    grid->addWidget(to_, 1, 1);
    grid->addWidget(file_, 2, 0, 1, 2);
    grid->addWidget(total_, 3, 0, 1, 2);
    // The order of these two calls fixes the page numbers that ShowScanning (0) and ShowCopying
    // (1) switch to.
    pages_->addWidget(scan);
    pages_->addWidget(copy);
    pages_->setCurrentIndex(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(abort_);
    layout->addLayout(row);
    // Without this, Enter in the dialog could press Abort, as push buttons in a QDialog are
    // auto-default.
    abort_->setAutoDefault(false);
    connect(abort_, &QPushButton::clicked, this, [this] { reject(); });
}

void TCopyProgressDlg::Run(const QString& caption, Work work)
{
    work_ = std::move(work);
    setWindowTitle(caption);
    exec();
}

void TCopyProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    total_->setValue(0);
    file_->setValue(0);
    aborted_ = false;
    // The call is queued so that exec() enters its loop before the work starts; done() can then
    // end that loop.
    if (work_)
        QMetaObject::invokeMethod(this, &TCopyProgressDlg::RunWork, Qt::QueuedConnection);
}

void TCopyProgressDlg::RunWork()
{
    // The work handles events through CheckAbort, so a further show event could deliver a second
    // RunWork while the first is still on the stack. The flag keeps the work from being nested.
    if (running_)
        return;
    running_ = true;
    failure_.clear();
    // An EAbort leaves failure_ empty, so a cancelled run closes without an error box; another
    // exception is kept as text for the caller. Either way the window is closed below.
    try {
        work_(*this);
    } catch (const EAbort&) {
        aborted_ = true;
    } catch (const std::exception& e) {
        // Shown once the window is gone, so the box is not under it.
        failure_ = ExceptionMessage(e);
    }
    running_ = false;
    done(failure_.isEmpty() && !aborted_ ? QDialog::Accepted : QDialog::Rejected);
}

void TCopyProgressDlg::reject()
{
    // While the work runs, its stack frame still uses this window, so the request is only noted
    // and CheckAbort acts on it. The window closes at once only when nothing is running.
    aborted_ = true;
    if (!running_)
        QDialog::reject();
}

void TCopyProgressDlg::CheckAbort()
{
    // The Abort click is delivered in here, so the flag must be tested after the events and not
    // before.
    QCoreApplication::processEvents();
    if (aborted_)
        Abort();
}

void TCopyProgressDlg::ShowScanning(const QString& directory)
{
    pages_->setCurrentIndex(0);
    scanDir_->setText(fontMetrics().elidedText(directory, Qt::ElideMiddle, scanDir_->width()));
}

void TCopyProgressDlg::ShowCopying()
{
    pages_->setCurrentIndex(1);
}

void TCopyProgressDlg::ShowFiles(const QString& from, const QString& to)
{
    // The middle is cut out so that both the start of the path and the file name stay readable;
    // the tooltip keeps the full path.
    from_->setText(fontMetrics().elidedText(from, Qt::ElideMiddle, from_->width()));
    to_->setText(fontMetrics().elidedText(to, Qt::ElideMiddle, to_->width()));
    from_->setToolTip(from);
    to_->setToolTip(to);
}

void TCopyProgressDlg::SetTotalProgress(int percent)
{
    total_->setValue(percent);
}

void TCopyProgressDlg::SetFileProgress(qint64 done, qint64 size)
{
    // The bar counts in units that fit an int.
    fileScale_ = 1;
    // Example: a size of 50000000 is over 1000000 at scale 1 and at 16 (3125000), and stops at 256
    // with a range of 195312. Half the file, 25000000, then sets the bar to 97656. Both numbers
    // must use the same scale.
    while (size / fileScale_ > 1000000)
        fileScale_ *= 16;
    file_->setRange(0, int(size / fileScale_));
    file_->setValue(int(done / fileScale_));
}

TCopyInteraction::Answer TCopyProgressDlg::Confirm(const QString& message, const QString& path, bool& applyToAll)
{
    TConfirmCopyActionDlg box(this);
    // Retry mode is off, so only Yes, No and Abort are offered, and the default branch takes
    // everything but the first two as Abort.
    switch (box.Ask(message, path, applyToAll, false)) {
    case TConfirmBox::Yes:
        return Answer::Yes;
    case TConfirmBox::No:
        return Answer::No;
    default:
        return Answer::Abort;
    }
}

TCopyInteraction::Answer TCopyProgressDlg::FileError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), Lines(text),
                    QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, this);
    // Any answer but Retry or Ignore, Esc included, stops the copy.
    switch (box.exec()) {
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Ignore:
        return Answer::Ignore;
    default:
        return Answer::Abort;
    }
}

TCopyInteraction::Answer TCopyProgressDlg::Failure(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), Lines(text), QMessageBox::Ok | QMessageBox::Abort,
                    this);
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Abort;
}

void TCopyProgressDlg::BeginChanges(const QString& folder)
{
    // EndChanges converts the folder the same way, so a begin and its end name the same view path.
    // Local folders are skipped in both.
    const QString view = ViewPath(folder);
    if (!view.isEmpty())
        FileNotificator().BeginChanges(view);
}

void TCopyProgressDlg::EndChanges(const QString& folder)
{
    const QString view = ViewPath(folder);
    if (!view.isEmpty())
        FileNotificator().EndChanges(view);
}

void TCopyProgressDlg::NotifyChange(TCopyChange kind, const QString& path)
{
    const QString view = ViewPath(path);
    if (!view.isEmpty())
        FileNotificator().NotifyChange(kind == TCopyChange::Added ? FileChangeKind::Added : FileChangeKind::Removed,
                                       view);
    // The sink gets the path as it came in, local paths included, and not the converted view form.
    if (sink_)
        sink_(kind, path);
}

void TCopyProgressDlg::Finish()
{
    // The window closes once the work has returned (RunWork).
}

bool RunWithCopyProgress(const QString& caption, const TCopyProgressDlg::Work& work, QWidget* owner)
{
    QString failure;
    bool ok = false;
    {
        TCopyProgressDlg dlg(owner);
        dlg.Run(caption, work);
        // FailureText returns a reference into the window, so the text is copied out before the
        // block destroys it. The block ends before the error box so that the box does not open
        // over a finished window.
        failure = dlg.FailureText();
        ok = dlg.result() == QDialog::Accepted;
    }
    if (!failure.isEmpty())
        ShowErrorBox(failure);
    return ok;
}
