/*
 * Runs a change of file attributes in a modal window and puts its questions over it. Execute
 * stores the work and enters exec(); the first show event schedules RunWork, which calls the work
 * on the GUI thread and closes the window. Cancel, Esc and closing only set a flag, which
 * CheckCancel turns into an EAbort that unwinds the work back to RunWork. One window object serves
 * one run.
 */
#include "console/files/ops/FileAttrProgressDlg.h"

#include "foundation/EAbort.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

TFileAttrProgressDlg::TFileAttrProgressDlg(QWidget* parent)
    : QDialog(parent), path_(new QLabel(this)), changed_(new QLabel(QStringLiteral("0"), this)),
      errors_(new QLabel(QStringLiteral("0"), this)), cancel_(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("FileAttrProgressDlg"));
    setWindowTitle(QStringLiteral("Changing file attributes and properties"));
    path_->setObjectName(QStringLiteral("PathLabel"));
    path_->setMinimumWidth(360);
    changed_->setObjectName(QStringLiteral("ChangedLabel"));
    errors_->setObjectName(QStringLiteral("ErrorsLabel"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(path_, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Changed:"), this), 1, 0);
    grid->addWidget(changed_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Errors:"), this), 2, 0);
    grid->addWidget(errors_, 2, 1);
    grid->addWidget(cancel_, 3, 1, Qt::AlignRight);
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
}

int TFileAttrProgressDlg::Execute(Work work)
{
    work_ = std::move(work);
    return exec();
}

void TFileAttrProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // started_ is never set back, so a later show event cannot start the work twice. The zero
    // timer lets exec() enter its loop before the work runs.
    if (!started_ && work_) {
        started_ = true;
        QTimer::singleShot(0, this, &TFileAttrProgressDlg::RunWork);
    }
}

void TFileAttrProgressDlg::reject()
{
    // Esc and the window's close cancel the run; the work closes the window.
    cancelled_ = true;
    // Before the work has started there is nothing to unwind, so the window may close directly.
    if (!started_ || !work_)
        QDialog::reject();
}

void TFileAttrProgressDlg::RunWork()
{
    cancelled_ = false;
    try {
        work_(*this);
    } catch (const EAbort&) {
        cancelled_ = true;
    }
    // done() is called directly because reject() no longer closes the window once the work has
    // started.
    done(cancelled_ ? QDialog::Rejected : QDialog::Accepted);
}

void TFileAttrProgressDlg::CheckCancel()
{
    // The click on Cancel is delivered by this call, so the flag is tested after it. The labels
    // set by ShowPath and ShowCounts are repainted here too.
    QCoreApplication::processEvents();
    if (cancelled_)
        throw EAbort();
}

void TFileAttrProgressDlg::ShowPath(const QString& path)
{
    path_->setText(path);
}

void TFileAttrProgressDlg::ShowCounts(int changed, int errors)
{
    changed_->setText(QString::number(changed));
    errors_->setText(QString::number(errors));
}

TFileAttrInteraction::Answer TFileAttrProgressDlg::Error(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString(text).replace(u'\r', u'\n'),
                    QMessageBox::Abort | QMessageBox::Ignore, this);
    // Esc counts as Abort, as does anything else but Ignore.
    return box.exec() == QMessageBox::Ignore ? Answer::Ignore : Answer::Abort;
}

TFileAttrInteraction::AgentAnswer TFileAttrProgressDlg::AskAgent(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString(text).replace(u'\r', u'\n'),
                    QMessageBox::Yes | QMessageBox::Abort | QMessageBox::YesToAll, this);
    switch (box.exec()) {
    case QMessageBox::Yes: return AgentAnswer::Yes;
    case QMessageBox::YesToAll: return AgentAnswer::YesToAll;
    default: return AgentAnswer::Stop;
    }
}

void TFileAttrProgressDlg::Pause(int ms)
{
    QDeadlineTimer until(ms);
    // The wait is cut into 10 ms steps so that Cancel works during it: Pause(1000) checks up to
    // about 100 times and may leave early with an EAbort. A pause of 0 returns without a check.
    while (!until.hasExpired()) {
        CheckCancel();
        QThread::msleep(10);
    }
}

void ExecuteSetFileAttr(TSetFileAttrCtrl& ctrl, ConnRef ref, const QString& path, QWidget* parent)
{
    TFileAttrProgressDlg dlg(parent);
    // The captures by reference hold because Execute is modal and returns only when the work is
    // over. The dialog's result is dropped, so the caller does not learn of a cancel from here.
    dlg.Execute([&](TFileAttrProgressDlg& window) { ctrl.Execute(ref, path, window); });
}
