/*
 * Keeps a period as a kind, an hour count and two stored dates, shows it as text and lets buttons
 * change it. StartTime and EndTime work the period out from these values and the clock at each
 * call, so their answer can differ from the stored dates. Changes of the values end in
 * ValuesChanged, which refreshes the label and emits Changed. The drop-down hosts an embedded
 * TDateSelectionDialog, whose Closed signal leads to DialogClosed, where an accepted choice is
 * copied back through the setters.
 */
#include "trendcommon/ui/DateRangeFrame.h"

#include "trendcommon/ui/DateSelectionDialog.h"
#include "trendcommon/ui/PopupForm.h"
#include "ui/ExLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

// Button captions and their hints, by kind.
const struct {
    // The rows stand in the order of TDateKind: the constructor uses the row number as the kind
    // and as the index into buttons_.
    const char* name;
    const char* caption;
    const char* hint;
} kButtons[kDateKindCount] = {
    {"btnLast24", "24 h", "Last 24 Hours"}, {"btnDay", "Day", "Day"},
    {"btnWeek", "Week", "Week"},            {"btnMonth", "Month", "Month"},
    {"btnQuarter", "Quarter", "Quarter"},   {"btnYear", "Year", "Year"},
    {"btnCustom", "Custom", "Custom Range"},
};

} // namespace

TDateRangeFrame::TDateRangeFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DateRangeFrame"));
    start_ = end_ = QDateTime::currentDateTime();
    setMinimumWidth(280);

    lblInfo_ = new TExLabel(this);
    lblInfo_->setObjectName(QStringLiteral("lblInfo"));
    lblInfo_->SetAutoSize(false);
    lblInfo_->SetEndEllipsis(true);
    lblInfo_->SetBorderKind(exl_Flat);
    lblInfo_->SetBorderStyle(exl_topLeft | exl_bottomRight);
    lblInfo_->SetLeftMargin(4);
    lblInfo_->SetRightmargin(4);
    QFont bold = lblInfo_->font();
    bold.setBold(true);
    lblInfo_->setFont(bold);
    // Together with the end ellipsis this lets a long period text be cut instead of widening the
    // frame.
    lblInfo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    buttonBar_ = new QWidget(this);
    buttonBar_->setObjectName(QStringLiteral("ButtonBar"));
    auto* bar = new QHBoxLayout(buttonBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    for (int kind = 0; kind < kDateKindCount; ++kind) {
        auto* button = new QToolButton(buttonBar_);
        button->setObjectName(QLatin1String(kButtons[kind].name));
        button->setText(QLatin1String(kButtons[kind].caption));
        button->setToolTip(QLatin1String(kButtons[kind].hint));
        button->setAutoRaise(true);
        bar->addWidget(button);
        buttons_[kind] = button;
        // The last hours need no choice of date, so this button sets the kind directly.
        if (kind == dkLastHours) {
            connect(button, &QToolButton::clicked, this, [this] { SetKind(dkLastHours); });
        } else {
            // kind is captured by value, because the loop variable moves on before a click comes.
            connect(button, &QToolButton::clicked, this, [this, kind] { OpenDropDown(TDateKind(kind)); });
        }
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(lblInfo_, 1);
    row->addWidget(buttonBar_, 0, Qt::AlignRight);
    // The frame stays as high as its bar and two pixels more.
    setFixedHeight(buttonBar_->sizeHint().height() + 2);
    SetVisibleKinds(kDefaultVisibleKinds);
    lblInfo_->setText(Text());
}

TDateRangeFrame::~TDateRangeFrame() = default;

QDateTime TDateRangeFrame::Now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

QDateTime TDateRangeFrame::StartTime() const { return FramePeriod(kind_, hours_, start_, end_, Now()).Start; }

QDateTime TDateRangeFrame::EndTime() const { return FramePeriod(kind_, hours_, start_, end_, Now()).End; }

QString TDateRangeFrame::Text() const { return DateRangeText(kind_, hours_, end_, start_); }

void TDateRangeFrame::ValuesChanged()
{
    lblInfo_->setText(Text());
    Q_EMIT Changed();
}

// Values beyond dkCustom are ignored, which keeps kind_ usable as an index.
void TDateRangeFrame::SetKind(TDateKind kind)
{
    if (kind == kind_ || kind > dkCustom)
        return;
    kind_ = kind;
    ValuesChanged();
}

void TDateRangeFrame::SetStartDate(const QDateTime& start)
{
    if (start == start_)
        return;
    start_ = start;
    ValuesChanged();
}

void TDateRangeFrame::SetEndDate(const QDateTime& end)
{
    if (end == end_)
        return;
    end_ = end;
    ValuesChanged();
}

void TDateRangeFrame::SetHours(int hours)
{
    if (hours == hours_)
        return;
    hours_ = hours;
    ValuesChanged();
}

void TDateRangeFrame::SetVisibleKinds(std::uint8_t kinds)
{
    visibleKinds_ = kinds;
    // The default 79 is binary 1001111: bits 0 to 3 and 6 are set, bits 4 and 5 hide their
    // buttons. The kind in use may be one whose button is hidden.
    for (int kind = 0; kind < kDateKindCount; ++kind)
        buttons_[kind]->setVisible((kinds >> kind) & 1);
}

// Stores both dates before one notification, where the two setters would send one each. Changed is
// emitted even if the dates stay the same.
void TDateRangeFrame::SelectCurrentPeriod()
{
    const TDateRange period = CurrentPeriod(kind_, start_, end_, Now());
    start_ = period.Start;
    end_ = period.End;
    ValuesChanged();
}

void TDateRangeFrame::SelectPreviousPeriod()
{
    TDateRange period = CurrentPeriod(kind_, start_, end_, Now());
    // For day to year the step back starts from the period around now, not from the stored dates,
    // so a second call gives the same period and does not go further back.
    ShiftDateRange(kind_, -1, period.Start, period.End);
    start_ = period.Start;
    end_ = period.End;
    ValuesChanged();
}

void TDateRangeFrame::OpenDropDown(TDateKind kind)
{
    // One drop-down at a time: an open one is closed before the new one is built.
    if (popup_)
        popup_->close();
    auto* popup = new TPopupForm(this);
    popup->setObjectName(QStringLiteral("DateRangePopup"));
    connect(popup, &TPopupForm::ClosePopup, this, [this](TPopupForm* closed) {
        // The comparison keeps a popup that reports its closing late from clearing the pointer to
        // its successor.
        if (closed == popup_)
            popup_ = nullptr;
    });
    popup->SetAutoWidth(false);
    popup->SetDropButton(buttons_[kind]);
    auto* dialog = new TDateSelectionDialog(popup, true);
    dialog->SetKind(kind);
    // Seeded with the computed period and not with start_ and end_, so the dialog opens on the
    // dates the frame currently means.
    dialog->SetStartDate(StartTime());
    dialog->SetEndDate(EndTime());
    dialog->SetHours(hours_);
    connect(dialog, &TDateSelectionDialog::Closed, this, &TDateRangeFrame::DialogClosed);
    // The popup takes the dialog's size (and its one-pixel border).
    popup->resize(dialog->sizeHint() + QSize(2, 2));
    popup->SetContent(dialog);
    popup_ = popup;
    dialog_ = dialog;
    popup->show();
}

void TDateRangeFrame::DialogClosed(TDateSelectionDialog* dialog)
{
    // Cancel skips the setters and leaves the period as it was. Each setter reports its own
    // change, so one OK can emit Changed up to four times; the complete new period is in place at
    // the last one.
    if (dialog->result() == QDialog::Accepted) {
        SetStartDate(dialog->StartDate());
        SetEndDate(dialog->EndDate());
        SetHours(dialog->Hours());
        SetKind(dialog->Kind());
    }
    if (popup_)
        popup_->close();
}

void TDateRangeFrame::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        QPalette palette = lblInfo_->palette();
        // Sets the text colour for the label explicitly, grey while the frame is disabled;
        // isEnabled already gives the new state when this event arrives.
        palette.setColor(QPalette::WindowText, ColorToQColor(isEnabled() ? clWindowText : clGrayText));
        lblInfo_->setPalette(palette);
    }
    QWidget::changeEvent(event);
}
