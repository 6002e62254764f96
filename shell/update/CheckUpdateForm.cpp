/*
 * Shows the state of an update check and decides when its window appears and when the form is
 * deleted. StartUpdateCheck sets the mode, and Fetch starts the thread either at once or from
 * showEvent. Status texts go to the center label until FetchEnded replaces them with the outcome.
 * The close timer ticks from construction on and deletes the form when autoMode_ and finished_ are
 * both set and the window is hidden, so a change to these flags changes the form's lifetime.
 */
#include "shell/update/CheckUpdateForm.h"

#include "shell/update/AsyncGetPage.h"
#include "shell/update/UpdateCheck.h"
#include "ui/GoToWeb.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TCheckUpdateForm::TCheckUpdateForm(QString key, QWidget* parent)
    : QDialog(parent), key_(std::move(key)), installed_(QCoreApplication::applicationVersion().isEmpty() ? updatecheck::SuiteVersion : QCoreApplication::applicationVersion()),
      topLabel_(new QLabel(tr("Now  program is checking Tovik Software website for updates..."))),
      centerLabel_(new QLabel), autoCheck_(new QCheckBox(tr("Automatically check for updates"), this)),
      update_(new QPushButton(tr("Update"), this)), web_(new TGoToWeb(this)), closeTimer_(new QTimer(this))
{
    setObjectName(QStringLiteral("CheckUpdateForm"));
    setWindowTitle(tr("Updates..."));
    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    header->setPalette(white);
    topLabel_->setObjectName(QStringLiteral("TopLabel"));
    centerLabel_->setObjectName(QStringLiteral("CenterLabel"));
    centerLabel_->setWordWrap(true);
    QFont bold = topLabel_->font();
    bold.setBold(true);
    topLabel_->setFont(bold);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(topLabel_);
    headerLayout->addWidget(centerLabel_);
    headerLayout->addStretch(1);
    header->setMinimumSize(420, 110);

    autoCheck_->setObjectName(QStringLiteral("chbAutoCheckUpdates"));
    update_->setObjectName(QStringLiteral("btnUpdate"));
    // Stays disabled until FetchEnded finds a newer version.
    update_->setEnabled(false);
    auto* close = new QPushButton(tr("Close"), this);
    close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(autoCheck_);
    buttons->addStretch(1);
    buttons->addWidget(update_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(header, 1);
    auto* row = new QWidget(this);
    row->setLayout(buttons);
    layout->addWidget(row);

    // The clicked signal comes from the user alone, so SetAutoCheck does not call back.
    connect(autoCheck_, &QCheckBox::clicked, this, [this](bool on) {
        if (OnAutoCheckChange)
            OnAutoCheckChange(on);
    });
    connect(update_, &QPushButton::clicked, this, &TCheckUpdateForm::UpdateClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    closeTimer_->setInterval(1000);
    connect(closeTimer_, &QTimer::timeout, this, &TCheckUpdateForm::CloseTimerTick);
    closeTimer_->start();

    thread_ = TExThread::Create<TAsyncGetPage>();
    // Both handlers capture this, so the destructor has to take them back before the labels go.
    thread_->SetStatusHandler([this](const QString& text) { centerLabel_->setText(text); });
    thread_->SetOnTerminate([this](TExThread&) { FetchEnded(); });
}

TCheckUpdateForm::~TCheckUpdateForm()
{
    // No status may reach a window that is going.
    thread_->SetStatusHandler(nullptr);
    thread_->SetOnTerminate(nullptr);
    thread_->Abort();
    thread_.reset();
}

void TCheckUpdateForm::SetAutoCheck(bool on)
{
    autoCheck_->setChecked(on);
}

void TCheckUpdateForm::SetCAFile(const QString& path)
{
    caFile_ = path;
    // The thread reads the path when it runs, so this belongs before the fetch starts.
    thread_->SetCAFile(path);
}

void TCheckUpdateForm::Fetch()
{
    // The thread can run once, but a window may be shown more than once.
    if (fetchStarted_)
        return;
    fetchStarted_ = true;
    thread_->Start(updatecheck::UpdateFileUrl(key_, edition_));
}

void TCheckUpdateForm::FetchEnded()
{
    // Set before the early returns below, so that a failed or irrelevant answer also lets the
    // close timer free an automatic check.
    finished_ = true;
    const QString text = thread_->Text();
    // An empty file from the server counts as a failure too; the tooltip is then empty.
    if (text.isEmpty()) {
        topLabel_->clear();
        centerLabel_->setText(tr("Error due checking updates...\nPlease check again later."));
        centerLabel_->setToolTip(thread_->ErrorText());
        return;
    }
    const updatecheck::TUpdateFile file = updatecheck::ParseUpdateFile(text, edition_);
    if (!file.forEdition)
        return; // another edition's file says nothing about ours
    if (!file.version.isEmpty() && updatecheck::CompareVersions(installed_, file.version) > 0) {
        topLabel_->setText(tr("Current available version is newer than installed."));
        centerLabel_->setText(tr("The newest version of Kalmora is now %1.").arg(file.version));
        update_->setEnabled(true);
        if (autoMode_) {
            // Cleared before the window is shown: with finished_ already set, a timer tick while
            // the form is still hidden would delete it. Closing the window sets the flag again.
            autoMode_ = false;
            // Shown from the event loop, not from within the thread's end.
            QTimer::singleShot(0, this, [this] { exec(); });
        }
        return;
    }
    topLabel_->setText(tr("You have the latest version (%1).").arg(installed_));
    centerLabel_->clear();
}

void TCheckUpdateForm::UpdateClicked()
{
    web_->Url = updatecheck::DownloadPage(key_);
    // A handler set by the caller takes the place of the browser, as the tests do.
    if (OpenUrl)
        OpenUrl(web_->Url);
    else
        web_->Execute();
    accept();
}

void TCheckUpdateForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fetchOnShow_)
        Fetch();
}

void TCheckUpdateForm::closeEvent(QCloseEvent* event)
{
    autoMode_ = true;
    QDialog::closeEvent(event);
}

void TCheckUpdateForm::done(int result)
{
    // A closed window of an automatic check frees itself at the next tick.
    autoMode_ = true;
    QDialog::done(result);
}

void TCheckUpdateForm::CloseTimerTick()
{
    if (autoMode_ && finished_ && !isVisible()) {
        // Stopped so that deletion is requested once.
        closeTimer_->stop();
        deleteLater();
    }
}

void StartUpdateCheck(TCheckUpdateForm* form, const QString& edition, bool automatic)
{
    // The flags and the edition come first: Fetch builds the address from edition_, and showEvent
    // reads fetchOnShow_ as soon as exec shows the window.
    form->finished_ = false;
    form->autoMode_ = automatic;
    form->fetchOnShow_ = !automatic;
    form->edition_ = edition;
    if (automatic) {
        form->Fetch();
        form->closeTimer_->start();
    } else {
        form->exec();
    }
}

TCheckUpdateForm* RunFirstActivationCheck(const QString& key, bool enabled, int everyDays, QWidget* parent,
                                          const std::function<void(TCheckUpdateForm&)>& prepare)
{
    const int today = updatecheck::DayNumber(QDate::currentDate());
    if (!updatecheck::CheckDue(enabled, everyDays, updatecheck::LastChecked(key), today))
        return nullptr;
    auto* form = new TCheckUpdateForm(key, parent);
    // Runs before the start, so a version or CA file set here already counts for this fetch.
    if (prepare)
        prepare(*form);
    StartUpdateCheck(form, updatecheck::ConsoleEdition, true);
    // Stored when the check starts, not when it succeeds: a failed fetch also waits until the next
    // due day.
    updatecheck::SetLastChecked(key, today);
    return form;
}
