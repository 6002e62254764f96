/*
 * Edits one packed date and time in a modal dialog and tells the caller whether there is a new
 * value to write. Execute fills the fields through Prepare, runs the dialog, then has Finish turn
 * the recorded outcome into a result. The buttons record only which way the dialog was closed; the
 * value itself is read from the fields afterwards. PlaceAt and SetTimeShown belong before Execute,
 * since they settle the window style, the position and whether the time counts.
 */
#include "console/files/diskman/ChangeDateDlg.h"

#include "platform/nwwire/DosDateTime.h"

#include <QAction>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace dosdate = nwwire::dosdate;

TChangeDateDlg::TChangeDateDlg(QWidget* parent)
    : QDialog(parent), date_(new QDateEdit(this)), time_(new QTimeEdit(this)), caption_(new QLabel(this)),
      path_(new QLabel(this))
{
    setObjectName(QStringLiteral("ChangeDateDlg"));
    setWindowTitle(QStringLiteral("Changing date"));
    date_->setCalendarPopup(true);
    // A DOS date holds the year as seven bits counted from 1980, so 2107 is the last one it can
    // store.
    date_->setDateRange(QDate(1980, 1, 1), QDate(2107, 12, 31));
    time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    path_->setObjectName(QStringLiteral("PathLabel"));
    auto* grid = new QGridLayout;
    grid->addWidget(caption_, 0, 0);
    grid->addWidget(date_, 0, 1);
    grid->addWidget(time_, 0, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The button box emits neither accepted nor rejected for this role, so the button closes the
    // dialog through its own handler.
    QPushButton* clear = buttons->addButton(QStringLiteral("Clear..."), QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        outcome_ = Outcome::Confirmed;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, [this] {
        outcome_ = Outcome::Cleared;
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(path_);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

QPoint TChangeDateDlg::PlaceUnder(const QRect& control, const QSize& size, int screenBottom)
{
    // QRect's right() and bottom() name the last pixel inside, hence the +1. A control at 100 of
    // width 50 and a dialog of width 200 give -50, which is clamped to 0 below.
    int left = control.right() + 1 - size.width();
    int top = control.bottom() + 1;
    if (top + size.height() > screenBottom)
        top = control.top() - size.height();
    return {std::max(left, 0), top};
}

void TChangeDateDlg::PlaceAt(QObject* component)
{
    auto* control = qobject_cast<QWidget*>(component);
    // Menu items and tool buttons (actions) leave the dialog centred.
    placed_ = control != nullptr && !qobject_cast<QAction*>(component);
    path_->setVisible(!placed_);
    if (!placed_) {
        setWindowFlags(Qt::Dialog);
        return;
    }
    // A tool window without a title bar: it cannot be dragged away.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The size must be settled before placing, because the right alignment and the room below
    // depend on it. Hiding the path line earlier already counts towards it.
    adjustSize();
    const QRect rect(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QScreen* screen = control->screen() ? control->screen() : QGuiApplication::primaryScreen();
    const int bottom = screen ? screen->availableGeometry().bottom() : 100000;
    move(PlaceUnder(rect, size(), bottom));
}

void TChangeDateDlg::SetTimeShown(bool shown)
{
    timeShown_ = shown;
    time_->setVisible(shown);
}

void TChangeDateDlg::Prepare(std::uint32_t fileDate, const QString& caption, const QString& path)
{
    initial_ = fileDate;
    // Rejecting the dialog sets no outcome, so a result left from an earlier run has to be reset
    // here.
    outcome_ = Outcome::Cancelled;
    caption_->setText(caption);
    path_->setText(path);
    const QDate date = dosdate::toDate(std::uint16_t(fileDate >> 16));
    const QTime time = dosdate::toTime(std::uint16_t(fileDate & 0xFFFF));
    // Zero stands for no date; the fields then start at the current date and time.
    const bool known = fileDate > 0 && date.isValid();
    date_->setDate(known ? date : QDate::currentDate());
    time_->setTime(known && time.isValid() ? time : QTime::currentTime());
    // The values as shown, so that an unchanged dialog is told apart.
    setProperty("shownDate", date_->date());
    setProperty("shownTime", time_->time());
}

bool TChangeDateDlg::Finish(Outcome outcome, std::uint32_t& fileDate) const
{
    if (outcome == Outcome::Cancelled)
        return false;
    if (outcome == Outcome::Cleared) {
        fileDate = 0;
        return true;
    }
    const bool dateSame = date_->date() == property("shownDate").toDate();
    const bool timeSame = !timeShown_ || time_->time() == property("shownTime").toTime();
    // An entry without a date is the exception: confirming the proposed current date untouched is
    // still a change. A hidden time never counts as one.
    if (dateSame && timeSame && initial_ != 0)
        return false;
    const QTime time = timeShown_ ? time_->time() : QTime(0, 0);
    const dosdate::DosStamp stamp = dosdate::fromDateTime(QDateTime(date_->date(), time));
    // 5 March 2024, 14:30:00 packs to 0x586573C0; with the time hidden the low half is 0, giving
    // 0x58650000.
    fileDate = (std::uint32_t(stamp.date) << 16) | (timeShown_ ? stamp.time : 0);
    return true;
}

bool TChangeDateDlg::Execute(std::uint32_t& fileDate, const QString& caption, const QString& path)
{
    Prepare(fileDate, caption, path);
    exec();
    return Finish(outcome_, fileDate);
}
