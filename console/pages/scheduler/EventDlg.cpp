/*
 * Lets the user edit one scheduled event in a modal dialog. Execute copies the event into the
 * widgets, runs the dialog and writes the widgets back only after it is accepted and still valid.
 * In between, widget signals end up in Changed, which brings the dependent controls into step and
 * enables the Schedule button from the result of Problem. The shared flag updating_ marks changes
 * made by the code itself, so that the signals they raise don't start another round. The row of
 * the task type box serves as event kind and page number alike, so the orders of rows, pages and
 * kind constants must agree.
 */
#include "console/pages/scheduler/EventDlg.h"

#include "console/pages/scheduler/ScheduleText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace zelm;

namespace {

// Problem compares the chosen day with these lengths. With February as 29, day 29 passes even when
// February is the only month ticked.
constexpr int MonthLengths[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}; // February as 29

// A new spin box holds 0 and setRange pulls that into the range, so the box starts at low for the
// ranges used here.
QSpinBox* Spin(int low, int high)
{
    auto* s = new QSpinBox;
    s->setRange(low, high);
    return s;
}

// Passing the list to the item's constructor appends the item and gives the list ownership. The
// flags leave out selection and editing, so a row can only be ticked or unticked. Rows start
// ticked, which is what a page shows until LoadEvent fills it.
QListWidget* CheckList(const QStringList& names)
{
    auto* list = new QListWidget;
    for (const QString& n : names) {
        auto* item = new QListWidgetItem(n, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    return list;
}

bool HasLineEnd(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

} // namespace

// Widgets are created without a parent and get one when their layout is installed, so the dialog
// ends up owning them. Signals are connected after the defaults are set, so building the dialog
// runs none of the handlers.
TEventDlg::TEventDlg(QWidget* parent) : QDialog(parent)
{
    edDesc_ = new QLineEdit;
    edDesc_->setMaxLength(MaxDescription);
    edDesc_->setToolTip(QStringLiteral("Description of the event"));
    edCommand_ = new QComboBox;
    // Must come before lineEdit(), which returns null while the combo box is not editable.
    edCommand_->setEditable(true);
    edCommand_->lineEdit()->setMaxLength(MaxCommand);
    taskType_ = new QComboBox;
    taskType_->addItems({QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly"),
                         QStringLiteral("One time only")});
    startTime_ = new QTimeEdit;
    startTime_->setDisplayFormat(QStringLiteral("HH:mm"));
    startDate_ = new QDateEdit;
    startDate_->setCalendarPopup(true);
    cbEndDate_ = new QCheckBox(QStringLiteral("&End Date"));
    endDate_ = new QDateEdit;
    endDate_->setCalendarPopup(true);
    endDate_->setVisible(false);

    cbRepeat_ = new QCheckBox(QStringLiteral("Repeat Task "));
    rtEvery_ = Spin(1, 999);
    rtUnit_ = new QComboBox;
    rtUnit_->addItems({QStringLiteral("Minutes"), QStringLiteral("Hours")});
    rbTime_ = new QRadioButton(QStringLiteral("&Time:"));
    rbDuration_ = new QRadioButton(QStringLiteral("&Duration:"));
    rbTime_->setChecked(true);
    rtUntil_ = new QTimeEdit;
    rtUntil_->setDisplayFormat(QStringLiteral("HH:mm"));
    rtHours_ = Spin(0, 23);
    rtMins_ = Spin(0, 59);

    everyDays_ = Spin(1, 999);
    everyWeek_ = Spin(1, 999);
    weekDays_ = CheckList({QStringLiteral("Sunday"), QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                           QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                           QStringLiteral("Saturday")});
    monthDay_ = Spin(1, 31);
    months_ = CheckList({QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                         QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"),
                         QStringLiteral("July"), QStringLiteral("August"), QStringLiteral("September"),
                         QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")});

    pages_ = new QStackedWidget;
    auto* daily = new QWidget;
    auto* dailyRow = new QHBoxLayout(daily);
    dailyRow->addWidget(new QLabel(QStringLiteral("&Every")));
    dailyRow->addWidget(everyDays_);
    dailyRow->addWidget(new QLabel(QStringLiteral("days")));
    dailyRow->addStretch();
    auto* weekly = new QWidget;
    auto* weeklyBox = new QGridLayout(weekly);
    weeklyBox->addWidget(new QLabel(QStringLiteral("&Every")), 0, 0);
    weeklyBox->addWidget(everyWeek_, 0, 1);
    weeklyBox->addWidget(new QLabel(QStringLiteral("weeks")), 0, 2);
    weeklyBox->addWidget(new QLabel(QStringLiteral("Select the day(s) of the week below:")), 1, 0, 1, 3);
    weeklyBox->addWidget(weekDays_, 2, 0, 1, 3);
    auto* monthly = new QWidget;
    auto* monthlyBox = new QGridLayout(monthly);
    monthlyBox->addWidget(new QLabel(QStringLiteral("&Day")), 0, 0);
    monthlyBox->addWidget(monthDay_, 0, 1);
    monthlyBox->addWidget(new QLabel(QStringLiteral("Of the month(s):")), 1, 0, 1, 2);
    monthlyBox->addWidget(months_, 2, 0, 1, 2);
    // Pages are added in the row order of taskType_, because the row is passed straight to
    // setCurrentIndex. A one-time event has no settings of its own, but still needs the blank
    // fourth page to keep the numbering.
    pages_->addWidget(daily);
    pages_->addWidget(weekly);
    pages_->addWidget(monthly);
    pages_->addWidget(new QWidget);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Event:"), edDesc_);
    form->addRow(QStringLiteral("Server Console Command:"), edCommand_);
    form->addRow(QStringLiteral("Schedule task:"), taskType_);
    form->addRow(QStringLiteral("Start &time:"), startTime_);
    form->addRow(QStringLiteral("Start &date:"), startDate_);
    auto* endRow = new QHBoxLayout;
    endRow->addWidget(cbEndDate_);
    endRow->addWidget(endDate_);
    endRow->addStretch();
    form->addRow(endRow);

    auto* repeat = new QGroupBox;
    auto* repeatBox = new QGridLayout(repeat);
    repeatBox->addWidget(cbRepeat_, 0, 0, 1, 4);
    repeatBox->addWidget(new QLabel(QStringLiteral("E&very:")), 1, 0);
    repeatBox->addWidget(rtEvery_, 1, 1);
    repeatBox->addWidget(rtUnit_, 1, 2);
    repeatBox->addWidget(new QLabel(QStringLiteral("Until:")), 2, 0);
    // Both radio buttons become children of the same group box, and Qt makes radio buttons with a
    // common parent exclude each other.
    repeatBox->addWidget(rbTime_, 3, 0);
    repeatBox->addWidget(rtUntil_, 3, 1);
    repeatBox->addWidget(rbDuration_, 4, 0);
    repeatBox->addWidget(rtHours_, 4, 1);
    repeatBox->addWidget(new QLabel(QStringLiteral("hour(s)")), 4, 2);
    repeatBox->addWidget(rtMins_, 4, 3);
    repeatBox->addWidget(new QLabel(QStringLiteral("minute(s)")), 4, 4);

    btnSchedule_ = new QPushButton(QStringLiteral("Schedule"));
    btnSchedule_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSchedule_);
    buttons->addWidget(cancel);

    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(pages_);
    main->addWidget(repeat);
    main->addLayout(buttons);

    connect(btnSchedule_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The page follows the row even while updating_ is set; only the Changed call is then without
    // effect.
    connect(taskType_, &QComboBox::currentIndexChanged, this, [this](int i) {
        pages_->setCurrentIndex(i);
        Changed();
    });
    connect(cbEndDate_, &QCheckBox::toggled, this, [this](bool on) {
        endDate_->setVisible(on);
        // A tick by the user starts the end date at today. While LoadEvent ticks the box,
        // updating_ is set and the date is left to LoadEvent.
        if (on && !updating_)
            endDate_->setDate(QDate::currentDate());
        Changed();
    });
    for (QSpinBox* s : {rtEvery_, everyDays_, everyWeek_, monthDay_})
        connect(s, &QSpinBox::valueChanged, this, &TEventDlg::Changed);
    // The duration boxes have their own slot, which moves the end time first and then goes on to
    // Changed.
    for (QSpinBox* s : {rtHours_, rtMins_})
        connect(s, &QSpinBox::valueChanged, this, &TEventDlg::DurationChanged);
    for (QTimeEdit* t : {startTime_, rtUntil_})
        connect(t, &QTimeEdit::timeChanged, this, &TEventDlg::Changed);
    for (QDateEdit* d : {startDate_, endDate_})
        connect(d, &QDateEdit::dateChanged, this, &TEventDlg::Changed);
    connect(edDesc_, &QLineEdit::textChanged, this, &TEventDlg::Changed);
    connect(edCommand_, &QComboBox::editTextChanged, this, &TEventDlg::Changed);
    for (QCheckBox* c : {cbRepeat_})
        connect(c, &QCheckBox::toggled, this, &TEventDlg::Changed);
    for (QRadioButton* r : {rbTime_, rbDuration_})
        connect(r, &QRadioButton::toggled, this, &TEventDlg::Changed);
    for (QListWidget* l : {weekDays_, months_})
        connect(l, &QListWidget::itemChanged, this, &TEventDlg::Changed);
    UpdateRepeatControls();
}

// Bit i stands for row i, so with Sunday as row 0, Monday and Friday give 2 + 32 = 34. CheckedRows
// is the inverse. A list may have at most 32 rows, or the shift would leave the 32-bit mask.
void TEventDlg::CheckRows(QListWidget* list, std::uint32_t bits)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState((bits & (1u << i)) ? Qt::Checked : Qt::Unchecked);
}

std::uint32_t TEventDlg::CheckedRows(const QListWidget* list)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            bits |= 1u << i;
    return bits;
}

// An end earlier than the start is taken to be on the next day: 22:00 to 01:30 is 90 + 1440 - 1320
// = 210 minutes. Equal times give 0 and the largest result is 1439, so hours and minutes always
// fit their spin boxes.
int TEventDlg::DurationMinutes() const
{
    const int start = startTime_->time().hour() * 60 + startTime_->time().minute();
    const int end = rtUntil_->time().hour() * 60 + rtUntil_->time().minute();
    return end < start ? end + 24 * 60 - start : end - start;
}

void TEventDlg::DurationChanged()
{
    if (updating_)
        return;
    updating_ = true;
    // QTime::addSecs wraps at midnight, so 23:00 plus 2 hours gives 01:00. DurationMinutes undoes
    // that wrap, so Changed gets the same duration back if it recomputes it from the end time.
    rtUntil_->setTime(startTime_->time().addSecs(rtHours_->value() * 3600 + rtMins_->value() * 60));
    updating_ = false;
    Changed();
}

void TEventDlg::Changed()
{
    // The setters below raise signals that lead back here or to DurationChanged; without this
    // guard they would re-enter halfway through the update.
    if (updating_)
        return;
    updating_ = true;
    // The selected radio button decides which side is the input: the end time stays fixed and the
    // duration is derived, or the other way round. A new start time therefore alters the duration
    // in the first case and moves the end in the second.
    if (rbTime_->isChecked()) {
        const int minutes = DurationMinutes();
        rtHours_->setValue(minutes / 60);
        rtMins_->setValue(minutes % 60);
    } else {
        rtUntil_->setTime(startTime_->time().addSecs(rtHours_->value() * 3600 + rtMins_->value() * 60));
    }
    const bool oneTime = taskType_->currentIndex() == OneTime;
    // A one-time event takes no end date. The tick is removed, not just disabled, because
    // SaveEvent and Problem look at the tick.
    if (oneTime)
        cbEndDate_->setChecked(false);
    endDate_->setVisible(cbEndDate_->isChecked());
    cbEndDate_->setEnabled(!oneTime);
    updating_ = false;
    UpdateRepeatControls();
    btnSchedule_->setEnabled(IsValid());
}

void TEventDlg::UpdateRepeatControls()
{
    const bool on = cbRepeat_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{rtEvery_, rtUnit_, rbTime_, rbDuration_})
        w->setEnabled(on);
    // Only the side that serves as input can be edited; the derived one stays visible but
    // disabled.
    rtUntil_->setEnabled(on && rbTime_->isChecked());
    rtHours_->setEnabled(on && rbDuration_->isChecked());
    rtMins_->setEnabled(on && rbDuration_->isChecked());
}

// Gives the first problem found, or an empty string when the input can be saved, which is what
// IsValid tests for. The result depends on the clock as well as on the widgets, so it can change
// without any edit.
QString TEventDlg::Problem() const
{
    const QString command = edCommand_->currentText();
    // Text made up only of blanks counts as missing, though SaveEvent stores the text untrimmed.
    if (edDesc_->text().trimmed().isEmpty() || command.trimmed().isEmpty())
        return QStringLiteral("An event needs a description and a command");
    if (HasLineEnd(command) || HasLineEnd(edDesc_->text()))
        return QStringLiteral("A command is one line");
    // Today is still allowed as end date, and so is the start date itself.
    if (cbEndDate_->isChecked() &&
        (QDate::currentDate() > endDate_->date() || endDate_->date() < startDate_->date()))
        return QStringLiteral("The end date lies before the start or in the past");
    switch (taskType_->currentIndex()) {
    case Weekly:
        if (CheckedRows(weekDays_) == 0)
            return QStringLiteral("Choose at least one day of the week");
        break;
    case Monthly: {
        // The day has to exist in at least one ticked month, not in all of them. Day 31 with April
        // and June fails since the longest has 30 days; adding May makes it pass.
        const std::uint32_t months = CheckedRows(months_);
        int longest = 0;
        for (int m = 0; m < 12; ++m)
            if (months & (1u << m))
                longest = std::max(longest, MonthLengths[m]);
        if (longest == 0)
            return QStringLiteral("Choose at least one month");
        if (monthDay_->value() > longest)
            return QStringLiteral("None of the months has a day %1").arg(monthDay_->value());
        break;
    }
    case OneTime:
        // The comparison includes seconds: 14:05:00 picked at 14:05:20 is already past.
        if (QDateTime(startDate_->date(), startTime_->time()) < QDateTime::currentDateTime())
            return QStringLiteral("The time lies in the past");
        break;
    default: break;
    }
    return {};
}

bool TEventDlg::IsValid() const
{
    return Problem().isEmpty();
}

void TEventDlg::LoadEvent(const TSchEventObj& e, const QString& caption)
{
    setWindowTitle(caption);
    // Holds back Changed until all fields are loaded; otherwise it would derive values from a mix
    // of old and new ones.
    updating_ = true;
    const QDateTime start = e.Stamp(at::Start);
    // An event without a valid start opens with today at midnight.
    startDate_->setDate(start.isValid() ? start.date() : QDate::currentDate());
    startTime_->setTime(start.isValid() ? start.time() : QTime(0, 0));
    cbEndDate_->setChecked(e.HasEndDate());
    if (e.HasEndDate())
        endDate_->setDate(e.Date(at::EndDate));
    edDesc_->setText(e.Description());
    edCommand_->setEditText(e.Command());
    // Kinds above OneTime are shown as one-time, which keeps the index within the four rows and
    // pages.
    const int kind = std::min<int>(e.EventKind(), OneTime);
    taskType_->setCurrentIndex(kind);
    pages_->setCurrentIndex(kind);
    // Only the page of the event's own kind is filled. The others keep what they held, so
    // switching the type shows those values.
    if (kind == Daily)
        everyDays_->setValue(int(e.U32(at::Interval)));
    if (kind == Weekly) {
        everyWeek_->setValue(int(e.U32(at::Interval)));
        CheckRows(weekDays_, e.U8(at::WeekDays));
    }
    if (kind == Monthly) {
        monthDay_->setValue(MonthDayOf(e.U32(at::MonthDays)));
        CheckRows(months_, e.U16(at::Months));
    }
    const bool repeat = e.U8(at::Repeat) != 0;
    cbRepeat_->setChecked(repeat);
    if (repeat) {
        // The stored interval is in minutes either way and the flag only selects the unit: 120
        // without the flag appears as 2 hours.
        const bool minutes = e.U8(at::RepeatFlags) & RepeatInMinutes;
        rtUnit_->setCurrentIndex(minutes ? 0 : 1);
        const int interval = int(e.U32(at::RepeatInterval));
        rtEvery_->setValue(minutes ? interval : interval / 60);
        (e.U8(at::RepeatFlags) & RepeatUntilTime ? rbTime_ : rbDuration_)->setChecked(true);
        const QTime end = e.RepeatEnd();
        rtUntil_->setTime(end.isValid() ? end : QTime(0, 0));
        // The duration must be filled in before the final Changed. With rbDuration_ selected,
        // Changed computes the end time from these two boxes and would replace the loaded one.
        // Start 08:00 and end 10:30 give 150 minutes, shown as 2 and 30.
        const int duration = DurationMinutes();
        rtHours_->setValue(duration / 60);
        rtMins_->setValue(duration % 60);
    }
    updating_ = false;
    // Runs once by hand, since the signals during loading were ignored; this sets the enabled
    // states and the Schedule button for the loaded event.
    Changed();
}

// Expects input that IsValid has accepted; nothing is checked again here, and a weekly event
// without ticked days would get an empty mask.
void TEventDlg::SaveEvent(TSchEventObj& e) const
{
    // An edited event starts afresh: both run stamps are emptied and the expired bit is cleared,
    // while the other state bits stay.
    e.SetStamp(at::NextRun, {});
    e.SetStamp(at::LastRun, {});
    e.SetU8(at::State, e.State() & ~StateExpired);
    // Rebuilt from hour and minute to drop seconds, which a loaded start time may carry although
    // the HH:mm display hides them.
    e.SetStamp(at::Start, QDateTime(startDate_->date(), QTime(startTime_->time().hour(), startTime_->time().minute())));
    if (cbEndDate_->isChecked())
        e.SetDate(at::EndDate, endDate_->date());
    else
        e.SetU32(at::EndDate, 0);
    e.SetDescription(edDesc_->text());
    e.SetCommand(edCommand_->currentText());
    if (cbRepeat_->isChecked()) {
        const int every = rtEvery_->value();
        const bool minutes = rtUnit_->currentIndex() == 0;
        std::uint8_t flags = minutes ? RepeatInMinutes : 0;
        // Records which radio button was selected, so that LoadEvent can restore it; the end is
        // stored as a time of day in both cases.
        if (rbTime_->isChecked())
            flags |= RepeatUntilTime;
        // The byte only says "repeats" to the module; 256 would read as 0.
        const std::uint8_t low = std::uint8_t(every & 0xFF);
        e.SetU8(at::Repeat, low ? low : 255);
        e.SetU32(at::RepeatInterval, std::uint32_t(minutes ? every : every * 60));
        const QTime end = rbTime_->isChecked()
                              ? rtUntil_->time()
                              : startTime_->time().addSecs(rtHours_->value() * 3600 + rtMins_->value() * 60);
        e.SetRepeatEnd(end);
        e.SetU8(at::RepeatFlags, flags);
    } else {
        // Interval, flags and end time keep their old values; LoadEvent doesn't read them while
        // this byte is 0.
        e.SetU8(at::Repeat, 0);
    }
    // Day and month masks that the chosen kind has no list for are written with all bits set.
    switch (taskType_->currentIndex()) {
    case Daily:
        e.SetU8(at::Kind, Daily);
        e.SetU32(at::Interval, std::uint32_t(everyDays_->value()));
        e.SetU8(at::WeekDays, 255);
        e.SetU32(at::MonthDays, 0xFFFFFFFFu);
        e.SetU16(at::Months, 0xFFFF);
        break;
    case Weekly:
        e.SetU8(at::Kind, Weekly);
        e.SetU32(at::Interval, std::uint32_t(everyWeek_->value()));
        e.SetU8(at::WeekDays, std::uint8_t(CheckedRows(weekDays_)));
        e.SetU32(at::MonthDays, 0xFFFFFFFFu);
        e.SetU16(at::Months, 0xFFFF);
        break;
    case Monthly:
        e.SetU8(at::Kind, Monthly);
        e.SetU8(at::WeekDays, 255);
        // Day 1 is bit 0, so day 15 becomes 1 << 14 and day 31 uses bit 30.
        e.SetU32(at::MonthDays, 1u << (monthDay_->value() - 1));
        e.SetU16(at::Months, std::uint16_t(CheckedRows(months_)));
        break;
    default:
        e.SetU8(at::Kind, OneTime);
        e.SetU32(at::Interval, 0);
        e.SetU8(at::WeekDays, 255);
        e.SetU32(at::MonthDays, 0xFFFFFFFFu);
        e.SetU16(at::Months, 0xFFFF);
    }
}

// Returns true only if the event was changed; on cancel or failed validation it is left untouched.
bool TEventDlg::Execute(TSchEventObj& event, const QString& caption)
{
    LoadEvent(event, caption);
    // IsValid is asked again because the button state dates from the last edit, and a one-time
    // start may have slipped into the past since then.
    if (exec() != QDialog::Accepted || !IsValid())
        return false;
    SaveEvent(event);
    return true;
}
