/*
 * Edits one parameter value on the page that suits its type. Execute calls Prepare to choose and
 * fill the page, runs the dialog, and on OK calls Finish to write the value back into the command
 * and work out whether it differs. On the time page the value travels as text: part picks the
 * numbers out of it, Carry keeps the spin boxes within their units, and TimeText builds the text
 * again. Prepare must run before Finish for the same command, as Finish reads the widgets that
 * Prepare filled.
 */
#include "console/pages/sets/SetDlg.h"

#include "foundation/Exception.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// These values are indexes into pages_, so their order must match the order of the addWidget calls
// in the constructor.
enum Page { NumberSheet, TimeSheet, StringSheet, CheckSheet };

// The number before keyword in text (0 when missing), and the tenths after
// a "." before "Sec".
double part(const QString& text, const QString& keyword)
{
    static const QRegularExpression number(QStringLiteral("(\\d+(?:\\.\\d+)?)\\s*$"));
    // For "1 Days 2 Hours 30.5 Sec" and "Hours", the text before the keyword is "1 Days 2", the
    // cut after "Days" leaves "2", and the result is 2. A sign is not part of the match; Prepare
    // reads it separately.
    qsizetype at = text.indexOf(keyword);
    if (at < 0)
        return 0;
    QString before = text.left(at);
    // Only the text after the previous keyword belongs to this part.
    for (const char* k : {"Days", "Hours", "Min"})
        if (qsizetype p = before.lastIndexOf(QLatin1String(k)); p >= 0)
            before = before.mid(p + qsizetype(qstrlen(k)));
    QRegularExpressionMatch m = number.match(before.trimmed());
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

} // namespace

TSetDlg::TSetDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Set parameter"));
    pages_ = new QStackedWidget(this);

    auto* number = new QWidget;
    auto* nl = new QVBoxLayout(number);
    nrLabel_ = new QLabel(number);
    NrValue = new QLineEdit(number);
    NrValue->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+]?\\d+")), NrValue));
    nl->addWidget(nrLabel_);
    nl->addWidget(NrValue);
    pages_->addWidget(number);

    auto* time = new QWidget;
    auto* tl = new QFormLayout(time);
    timeLabel_ = new QLabel(time);
    EDays = new QSpinBox(time);
    // The ranges reach one step past the real units on purpose: 24 hours, 60 minutes or -1 can be
    // entered for a moment, and Carry turns them into the next unit or into 0.
    EDays->setRange(-1, 24855);
    EHours = new QSpinBox(time);
    EHours->setRange(-1, 24);
    EMins = new QSpinBox(time);
    EMins->setRange(-1, 60);
    ESecs = new QDoubleSpinBox(time);
    ESecs->setDecimals(1);
    ESecs->setRange(-1, 600);
    Negative = new QCheckBox(QStringLiteral("Negative"), time);
    tl->addRow(timeLabel_);
    tl->addRow(QStringLiteral("Days"), EDays);
    tl->addRow(QStringLiteral("Hours"), EHours);
    tl->addRow(QStringLiteral("Min"), EMins);
    tl->addRow(QStringLiteral("Sec"), ESecs);
    tl->addRow(Negative);
    for (QSpinBox* s : {EDays, EHours, EMins})
        connect(s, &QSpinBox::valueChanged, this, &TSetDlg::Carry);
    connect(ESecs, &QDoubleSpinBox::valueChanged, this, &TSetDlg::Carry);
    pages_->addWidget(time);

    auto* string = new QWidget;
    auto* sl = new QVBoxLayout(string);
    strLabel_ = new QLabel(string);
    StrVal = new QLineEdit(string);
    sl->addWidget(strLabel_);
    sl->addWidget(StrVal);
    pages_->addWidget(string);

    auto* check = new QWidget;
    auto* cl = new QVBoxLayout(check);
    CheckBox1 = new QCheckBox(check);
    cl->addWidget(CheckBox1);
    pages_->addWidget(check);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
}

// Runs on each change of a time box. Its own setValue calls emit valueChanged again, so carrying_
// blocks the nested calls.
void TSetDlg::Carry()
{
    if (carrying_)
        return;
    carrying_ = true;
    // Smaller units go first so that one pass carries all the way up: at 23 hours 59 minutes,
    // stepping the seconds to 60 gives 60 minutes, then 24 hours, then one more day with the rest
    // at 0.
    if (ESecs->value() >= 60) {
        EMins->setValue(EMins->value() + 1);
        ESecs->setValue(0);
    }
    if (EMins->value() >= 60) {
        EHours->setValue(EHours->value() + 1);
        EMins->setValue(0);
    }
    if (EHours->value() >= 24) {
        EDays->setValue(EDays->value() + 1);
        EHours->setValue(0);
    }
    for (QSpinBox* s : {EDays, EHours, EMins})
        if (s->value() < 0)
            s->setValue(0);
    if (ESecs->value() < 0)
        ESecs->setValue(0);
    carrying_ = false;
}

bool TSetDlg::Prepare(const QString& description, const TSetCmd& cmd)
{
    switch (cmd.Type) {
    case settype::Number:
    case settype::Blocks:
        nrLabel_->setText(description);
        NrValue->setText(cmd.ValueText);
        pages_->setCurrentIndex(NumberSheet);
        return true;
    case settype::Ticks:
    case settype::Time: {
        timeLabel_->setText(description);
        const QString text = cmd.ValueText.trimmed();
        // Carry is held back while the four boxes are filled, since it would otherwise act on a
        // mix of old and new values. It runs once afterwards.
        carrying_ = true;
        EDays->setValue(int(part(text, QStringLiteral("Days"))));
        EHours->setValue(int(part(text, QStringLiteral("Hours"))));
        EMins->setValue(int(part(text, QStringLiteral("Min"))));
        ESecs->setValue(part(text, QStringLiteral("Sec")));
        carrying_ = false;
        Carry();
        // Ticks have no sign, so the box is hidden for them and TimeText then ignores it.
        Negative->setVisible(cmd.Type == settype::Time);
        Negative->setChecked(cmd.Type == settype::Time && text.startsWith(u'-'));
        pages_->setCurrentIndex(TimeSheet);
        return true;
    }
    case settype::Text:
        strLabel_->setText(description);
        StrVal->setText(cmd.ValueText);
        pages_->setCurrentIndex(StringSheet);
        return true;
    case settype::OnOff:
    case settype::Trigger:
        CheckBox1->setText(description);
        CheckBox1->setChecked(cmd.RawValue != 0);
        pages_->setCurrentIndex(CheckSheet);
        return true;
    // No page fits this type; Execute then returns false without showing the dialog.
    default: return false;
    }
}

QString TSetDlg::TimeText() const
{
    // Parts that are zero are left out, so 1 minute 30 seconds gives "1 Min 30 Sec".
    QString text;
    if (EDays->value())
        text += QString::number(EDays->value()) + QStringLiteral(" Days ");
    if (EHours->value())
        text += QString::number(EHours->value()) + QStringLiteral(" Hours ");
    if (EMins->value())
        text += QString::number(EMins->value()) + QStringLiteral(" Min ");
    const double secs = ESecs->value();
    if (secs > 0) {
        const double whole = std::floor(secs);
        // Rounding is needed because a decimal such as 10.7 is held as slightly less: its fraction
        // times ten is just under 7, and truncation would print 10.6.
        const int tenths = int(std::lround((secs - whole) * 10));
        text += QString::number(qint64(whole));
        if (tenths > 0)
            text += u'.' + QString::number(tenths);
        text += QStringLiteral(" Sec");
    }
    text = text.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("0");
    // isHidden asks whether the box itself was hidden. isVisible would also be false while the
    // dialog is not on screen, and the sign would be lost when Finish is called without exec. Zero
    // takes no sign.
    if (!Negative->isHidden() && Negative->isChecked() && text != QLatin1String("0"))
        text.prepend(u'-');
    return text;
}

void TSetDlg::Finish(TSetCmd& cmd, bool& changed)
{
    changed = false;
    switch (cmd.Type) {
    case settype::Number:
    case settype::Blocks: {
        bool ok = false;
        // Text that does not parse, such as an empty field, is stored as 0. Parsing also evens out
        // the spelling, so "+5" becomes "5" and does not count as a change from "5".
        qint64 typed = NrValue->text().trimmed().toLongLong(&ok);
        const QString before = cmd.ValueText;
        cmd.SetValueText(ok ? QString::number(typed) : QStringLiteral("0"));
        changed = cmd.ValueText != before;
        break;
    }
    case settype::Ticks:
    case settype::Time: {
        const QString before = cmd.ValueText;
        const QString text = TimeText();
        if (cmd.Type == settype::Time)
            cmd.SetValueText(text.trimmed() == QLatin1String("0") ? QStringLiteral("0") : text);
        else
            cmd.SetValueText(text);
        changed = cmd.ValueText.trimmed() != before.trimmed();
        break;
    }
    case settype::Text:
        // The comparison must come before SetValueText replaces the old value.
        changed = StrVal->text() != cmd.ValueText;
        cmd.SetValueText(StrVal->text());
        break;
    case settype::OnOff:
    case settype::Trigger: {
        const bool on = CheckBox1->isChecked();
        // The old state comes from RawValue, as in Prepare, so any nonzero value counts as on.
        changed = on != (cmd.RawValue != 0);
        cmd.SetValueText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
        break;
    }
    default: break;
    }
}

bool TSetDlg::Execute(const QString& description, TSetCmd& cmd, bool& changed)
{
    changed = false;
    // On Cancel the command is left untouched and changed is false.
    if (!Prepare(description, cmd) || exec() != QDialog::Accepted)
        return false;
    Finish(cmd, changed);
    return true;
}
