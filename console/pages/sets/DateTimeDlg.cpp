/*
 * Edits a server's date and time in a modal dialog and tells the caller whether the time of day
 * was touched. EditServerTime drives the path: Fill loads the record into the edits, exec runs the
 * dialog and Result turns the edits back into a record. The filling_ flag separates writes made by
 * the code from edits made by the user, so timeChanged_ stays false until the user alters the time
 * or checks the box.
 */
#include "console/pages/sets/DateTimeDlg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

TDateTimeDlg::TDateTimeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Change date and time"));
    auto* group = new QGroupBox(QStringLiteral(" Select new date and time "), this);
    date_ = new QDateEdit(group);
    date_->setObjectName(QStringLiteral("EdDate"));
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    time_ = new QTimeEdit(group);
    time_->setObjectName(QStringLiteral("EdTime"));
    time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* form = new QFormLayout(group);
    form->addRow(date_);
    form->addRow(time_);

    setCurrent_ = new QCheckBox(QStringLiteral("Set to current"), this);
    setCurrent_->setObjectName(QStringLiteral("SetCurrent"));
    setCurrent_->setToolTip(QStringLiteral("Use current local time"));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(setCurrent_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, &TDateTimeDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &TDateTimeDlg::reject);
    // The flag is not lowered here: putting the time back to its first value still counts as a
    // change.
    connect(time_, &QTimeEdit::timeChanged, this, [this] {
        if (!filling_)
            timeChanged_ = true;
    });
    connect(setCurrent_, &QCheckBox::toggled, this, &TDateTimeDlg::SetCurrentToggled);
}

void TDateTimeDlg::Fill(const TServerDateTime& v)
{
    // setTime emits timeChanged, so filling_ has to be up before it, or loading the record would
    // look like an edit.
    filling_ = true;
    // A record year of 124 is shown as 2024.
    date_->setDate(QDate(1900 + v.Year, v.Month, v.Day));
    time_->setTime(QTime(v.Hour, v.Minute, v.Second));
    filling_ = false;
    timeChanged_ = false;
    date_->setFocus();
}

// Unchecking just unlocks the edits: they keep the clock's values, and timeChanged_ stays set.
void TDateTimeDlg::SetCurrentToggled(bool on)
{
    if (on) {
        // One reading serves both edits, so the date and the time cannot come from two sides of
        // midnight.
        QDateTime now = Now();
        filling_ = true;
        date_->setDate(now.date());
        time_->setTime(now.time());
        filling_ = false;
        timeChanged_ = true;
    }
    date_->setEnabled(!on);
    time_->setEnabled(!on);
}

void TDateTimeDlg::accept()
{
    // "Set to current" means the moment of OK, not of the click.
    if (setCurrent_->isChecked())
        SetCurrentToggled(true);
    QDialog::accept();
}

TServerDateTime TDateTimeDlg::Result() const
{
    QDate d = date_->date();
    QTime t = time_->time();
    // Years outside 1900 to 2155 are clamped: 2200 gives 255, where a bare cast of 300 would wrap
    // to 44.
    TServerDateTime v;
    // The server's record holds the year from 1900 in a byte.
    v.Year = static_cast<std::uint8_t>(qBound(0, d.year() - 1900, 255));
    v.Month = static_cast<std::uint8_t>(d.month());
    v.Day = static_cast<std::uint8_t>(d.day());
    v.Hour = static_cast<std::uint8_t>(t.hour());
    v.Minute = static_cast<std::uint8_t>(t.minute());
    v.Second = static_cast<std::uint8_t>(t.second());
    return v;
}

bool TDateTimeDlg::EditServerTime(QWidget* parent, TServerDateTime& value, bool& timeChanged)
{
    TDateTimeDlg dlg(parent);
    dlg.Fill(value);
    // On Cancel, value and timeChanged stay as the caller set them.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    value = dlg.Result();
    timeChanged = dlg.TimeChanged();
    return true;
}
