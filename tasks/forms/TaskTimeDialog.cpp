/*
 * Edits one scheduled job's trigger, idle time and account. Load copies the job into trigger_ and
 * the widgets, the user edits the widgets, and Accept validates them, builds a new trigger with
 * StoreTrigger and writes it through Scheduler. The type list and the page stack share one index
 * order, which differs from the scheduler's type numbers because both monthly types appear as one
 * entry. The account takes its own path and is written as soon as the account dialog is confirmed.
 * Scheduler may be null, and then the job is neither read nor written.
 */
#include "tasks/forms/TaskTimeDialog.h"

#include "tasks/WinScheduler.h"
#include "tasks/forms/AccountInfoDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using scheduler::TTaskTrigger;

namespace {

// Both name lists follow the order of the check boxes, so weekday box 0 is Monday and month box 0
// is January.
const char* const WeekDayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

const QString InvalidStartTime = QStringLiteral("Invalid start time");
const QString NoWeekDays = QStringLiteral("Please select one or more days of the week.");
const QString NoMonths = QStringLiteral("Please select one or more months.");
const QString NoAccount = QStringLiteral("Please enter user account information");
const QString BadRepeat = QStringLiteral("Repeat \"For\" value must be greater than the repeat \"Every\" Value");

// The day mask bit of a weekday box: Sunday 1, Monday 2 ... Saturday 64.
unsigned WeekDayBit(int box)
{
    // Monday is box 0 and gives 1 << 1 = 2, Saturday is box 5 and gives 1 << 6 = 64, and Sunday is
    // box 6, where the remainder wraps to 0 and gives 1.
    return 1u << ((box + 1) % 7);
}

QSpinBox* SpinBox(int minimum, int maximum, int value)
{
    // The box starts without a parent. The layout or stack it is added to gives it one, and that
    // parent then deletes it.
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

// "<caption> [edit] <unit>" in one row.
QWidget* EditRow(const QString& caption, QWidget* edit, const QString& unit)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption));
    layout->addWidget(edit);
    layout->addWidget(new QLabel(unit));
    layout->addStretch();
    return row;
}

} // namespace

TdlgTaskTimeDialog::TdlgTaskTimeDialog(IKLShell* shell, QWidget* parent)
    : QDialog(parent), shell_(shell)
{
    setWindowTitle(QStringLiteral("Scheduled task properties"));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QFormLayout;
    type_ = new QComboBox;
    // The order of these entries is fixed by the pages added below and by TypeToIndex and
    // IndexToType, so a new entry means changing all of them.
    type_->addItems({QStringLiteral("Once"), QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly"),
                     QStringLiteral("When idle"), QStringLiteral("At system start"), QStringLiteral("At logon")});
    top->addRow(QStringLiteral("Schedule task"), type_);
    time_ = new QTimeEdit;
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    top->addRow(QStringLiteral("Start time:"), time_);
    date_ = new QDateEdit;
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    top->addRow(QStringLiteral("Start Date:"), date_);
    layout->addLayout(top);

    repeat_ = new QCheckBox(QStringLiteral("Repeat task"));
    layout->addWidget(repeat_);
    repeatPanel_ = new QWidget;
    auto* repeatLayout = new QHBoxLayout(repeatPanel_);
    repeatLayout->setContentsMargins(20, 0, 0, 0);
    minInterval_ = SpinBox(1, 999999, 1);
    // The duration starts at 2 because it must exceed the interval, whose smallest value is 1.
    minDuration_ = SpinBox(2, 999999, 2);
    repeatLayout->addWidget(EditRow(QStringLiteral("Every"), minInterval_, QStringLiteral("minute(s)")));
    repeatLayout->addWidget(EditRow(QStringLiteral("For"), minDuration_, QStringLiteral("minute(s)")));
    layout->addWidget(repeatPanel_);

    pages_ = new QStackedWidget;
    // Types without fields of their own still need an empty page, otherwise the later pages would
    // no longer match the list index.
    pages_->addWidget(new QWidget); // Once
    days_ = SpinBox(0, 65535, 1);
    pages_->addWidget(EditRow(QStringLiteral("Run task every"), days_, QStringLiteral("day(s)")));

    auto* weekly = new QWidget;
    auto* weeklyLayout = new QVBoxLayout(weekly);
    weeks_ = SpinBox(0, 65535, 1);
    weeklyLayout->addWidget(EditRow(QStringLiteral("Run task every"), weeks_, QStringLiteral("week(s) on")));
    auto* dayGrid = new QGridLayout;
    for (int day = 0; day < 7; ++day) {
        weekDays_[day] = new QCheckBox(QString::fromLatin1(WeekDayNames[day]));
        // Four boxes fit in a row, so Saturday, box 5, lands in row 1, column 1.
        dayGrid->addWidget(weekDays_[day], day / 4, day % 4);
    }
    weeklyLayout->addLayout(dayGrid);
    pages_->addWidget(weekly);

    auto* monthly = new QWidget;
    auto* monthlyLayout = new QVBoxLayout(monthly);
    monthDay_ = SpinBox(1, 31, 1);
    monthlyLayout->addWidget(EditRow(QStringLiteral("Run task every"), monthDay_, QStringLiteral("day of")));
    auto* monthGrid = new QGridLayout;
    for (int month = 0; month < 12; ++month) {
        months_[month] = new QCheckBox(QString::fromLatin1(MonthNames[month]));
        monthGrid->addWidget(months_[month], month / 4, month % 4);
    }
    monthlyLayout->addLayout(monthGrid);
    pages_->addWidget(monthly);

    idle_ = SpinBox(0, 65535, 0);
    pages_->addWidget(EditRow(QStringLiteral("When idle for"), idle_, QStringLiteral("minute(s)")));
    pages_->addWidget(new QWidget); // At system start
    pages_->addWidget(new QWidget); // At logon
    layout->addWidget(pages_);

    auto* runAs = new QHBoxLayout;
    runAs->addWidget(new QLabel(QStringLiteral("Run as:")));
    runAs_ = new QLineEdit;
    runAs_->installEventFilter(this);
    runAs->addWidget(runAs_, 1);
    runAsButton_ = new QToolButton;
    runAsButton_->setText(QStringLiteral("..."));
    runAs->addWidget(runAsButton_);
    layout->addLayout(runAs);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);

    connect(type_, &QComboBox::currentIndexChanged, this, &TdlgTaskTimeDialog::ShowTypePage);
    connect(repeat_, &QCheckBox::toggled, this, &TdlgTaskTimeDialog::RepeatToggled);
    connect(runAsButton_, &QToolButton::clicked, this, &TdlgTaskTimeDialog::EditAccount);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The signals fire only on a change, so the initial state of the repeat panel and the date
    // fields is set by hand.
    RepeatToggled(false);
    ShowTypePage(0);
}

int TdlgTaskTimeDialog::TypeToIndex(int type)
{
    // Date based monthly is type 3 and weekday based monthly is type 4. Both map to index 3, and
    // the later types move down by one, so type 5 is index 4.
    return type > scheduler::ttMonthlyDate ? type - 1 : type;
}

int TdlgTaskTimeDialog::IndexToType(int index)
{
    // The reverse mapping never yields type 4, because index 3 stands for both monthly types.
    // StoreTrigger restores that case itself.
    return index > 3 ? index + 1 : index;
}

bool TdlgTaskTimeDialog::Execute(int jobIndex)
{
    Load(jobIndex);
    return exec() == QDialog::Accepted;
}

void TdlgTaskTimeDialog::Load(int jobIndex)
{
    jobIndex_ = jobIndex;
    // Starting from an empty trigger keeps values of a previously loaded job from showing through
    // when there is no scheduler.
    trigger_ = TTaskTrigger{};
    if (Scheduler) {
        Scheduler->GetTrigger(jobIndex, trigger_);
        idle_->setValue(Scheduler->GetIdleMinutes(jobIndex));
    }
    const QDate begin = trigger_.BeginDate();
    // A trigger without a valid start date gets today, so the date field holds something usable.
    date_->setDate(begin.isValid() ? begin : QDate::currentDate());
    // Hours and minutes are capped because QTime is invalid beyond 23:59, so a stored hour of 24
    // is shown as 23.
    time_->setTime(QTime(std::min<int>(trigger_.StartHour, 23), std::min<int>(trigger_.StartMinute, 59)));
    repeat_->setChecked(trigger_.MinutesInterval != 0 || trigger_.MinutesDuration != 0);
    // The limit is applied while the value is still unsigned, since a very large one could turn
    // negative as an int. A stored 0 is raised by the spin boxes to their minimums, 1 and 2.
    minInterval_->setValue(static_cast<int>(std::min<std::uint32_t>(trigger_.MinutesInterval, 999999)));
    minDuration_->setValue(static_cast<int>(std::min<std::uint32_t>(trigger_.MinutesDuration, 999999)));
    type_->setCurrentIndex(std::clamp(TypeToIndex(trigger_.TriggerType), 0, 6));
    // Called directly because setCurrentIndex emits nothing when the index stays the same, while
    // the day of month field also depends on the trigger just loaded.
    ShowTypePage(type_->currentIndex());
    runAs_->setText(Scheduler ? Scheduler->GetAccount(jobIndex) : QString());
    LoadTypeFields();
}

void TdlgTaskTimeDialog::ShowTypePage(int index)
{
    pages_->setCurrentIndex(index);
    // Only the calendar types have a start date and time.
    const bool calendar = index <= 3;
    date_->setEnabled(calendar);
    time_->setEnabled(calendar);
    // A job of type 4 (monthly on weekdays) has no day of the month.
    monthDay_->setEnabled(!(index == 3 && trigger_.TriggerType == scheduler::ttMonthlyDow));
}

// Fills only the page that belongs to the job's own type; the fields of the other pages keep their
// values.
void TdlgTaskTimeDialog::LoadTypeFields()
{
    switch (trigger_.TriggerType) {
    case scheduler::ttDaily:
        days_->setValue(trigger_.DaysInterval);
        break;
    case scheduler::ttWeekly:
        for (int day = 0; day < 7; ++day)
            weekDays_[day]->setChecked(trigger_.DaysOfTheWeek & WeekDayBit(day));
        weeks_->setValue(trigger_.WeeksInterval);
        break;
    case scheduler::ttMonthlyDate:
        // The scheduler keeps the day of the month as a mask. A result below 1 is raised to 1, the
        // lowest day the box accepts.
        monthDay_->setValue(std::max(1, scheduler::MonthDayMaskToDay(trigger_.DaysMask)));
        // Both monthly types use the month boxes, so the date based one goes on to load them too.
        [[fallthrough]];
    case scheduler::ttMonthlyDow:
        for (int month = 0; month < 12; ++month)
            months_[month]->setChecked((trigger_.MonthsMask >> month) & 1u);
        break;
    default:
        break;
    }
}

void TdlgTaskTimeDialog::RepeatToggled(bool on)
{
    repeatPanel_->setEnabled(on);
    if (on && minInterval_->value() == 1 && minDuration_->value() == 1)
        minDuration_->setValue(2);
}

bool TdlgTaskTimeDialog::eventFilter(QObject* watched, QEvent* event)
{
    // "Run as:" takes no typing: a key opens the account dialog instead.
    if (watched == runAs_ && event->type() == QEvent::KeyPress) {
        EditAccount();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgTaskTimeDialog::EditAccount()
{
    if (!Scheduler)
        return;
    TdlgAccountInfo account(shell_, this);
    // The dialog is given the task and the job's present account before it opens, so the user
    // edits the current setting.
    account.SetTaskId(TaskId);
    account.SetRunAccount(Scheduler->GetAccount(jobIndex_));
    if (account.Execute())
        ApplyRunAccount(account.GetRunAccount());
}

void TdlgTaskTimeDialog::ApplyRunAccount(const QString& account)
{
    if (!Scheduler)
        return;
    Scheduler->SetAccount(jobIndex_, account);
    // Reading the account back is how a refused name is noticed. The comparison is exact, and on a
    // difference the field keeps the old text.
    if (Scheduler->GetAccount(jobIndex_) != account) {
        ShowError(QStringLiteral("Can't set account information for user \"%1\". User name is not correct or user does "
                                 "not have account on this computer!")
                      .arg(account));
        return;
    }
    runAs_->setText(account);
}

QStringList TdlgTaskTimeDialog::Validate()
{
    QStringList failed;
    const int index = type_->currentIndex();
    // Each check sets the message as tooltip on its widgets or clears it when passed, so marks
    // from an earlier attempt disappear. No check stops the others, and all failures are reported
    // together.
    const auto check = [&failed](bool passes, const QString& message, std::initializer_list<QWidget*> widgets) {
        for (QWidget* widget : widgets)
            widget->setToolTip(passes ? QString() : message);
        if (!passes)
            failed << message;
    };
    // Only "Once" needs a start that is not past. The field has no seconds, so 59 are allowed: at
    // 10:15:40 the limit is 10:14:41, and a start at 10:15 still passes.
    check(index != 0 || QDateTime(date_->date(), time_->time()) >= QDateTime::currentDateTime().addSecs(-59),
          InvalidStartTime, {date_, time_});
    bool anyDay = false;
    for (QCheckBox* box : weekDays_)
        anyDay = anyDay || box->isChecked();
    check(index != 2 || anyDay, NoWeekDays, {pages_->widget(2)});
    bool anyMonth = false;
    for (QCheckBox* box : months_)
        anyMonth = anyMonth || box->isChecked();
    check(index != 3 || anyMonth, NoMonths, {pages_->widget(3)});
    check(!runAs_->text().isEmpty(), NoAccount, {runAs_});
    const int every = minInterval_->value();
    const int span = minDuration_->value();
    // The duration must be strictly longer, so every 10 for 10 minutes fails and every 10 for 11
    // passes. Without repetition the values do not matter.
    check(!repeat_->isChecked() || (every > 0 && span > 0 && span > every), BadRepeat, {repeatPanel_});
    return failed;
}

TTaskTrigger TdlgTaskTimeDialog::StoreTrigger() const
{
    // Working on a copy of the loaded trigger preserves whatever the dialog does not edit, such as
    // the weekday details of a monthly job.
    TTaskTrigger t = trigger_;
    t.TriggerSize = 48;
    t.SetBeginDate(date_->date());
    t.StartHour = static_cast<std::uint16_t>(time_->time().hour());
    t.StartMinute = static_cast<std::uint16_t>(time_->time().minute());
    // Zero in both fields means no repetition, which is the same test Load uses to set the check
    // box.
    t.MinutesInterval = repeat_->isChecked() ? static_cast<std::uint32_t>(minInterval_->value()) : 0;
    t.MinutesDuration = repeat_->isChecked() ? static_cast<std::uint32_t>(minDuration_->value()) : 0;
    const int index = type_->currentIndex();
    // Monthly on weekdays stays so while the list shows it as "Monthly".
    const bool keepsWeekdays = index == 3 && trigger_.TriggerType == scheduler::ttMonthlyDow;
    t.TriggerType = keepsWeekdays ? scheduler::ttMonthlyDow : static_cast<std::uint16_t>(IndexToType(index));
    // Only the fields of the chosen type are written. The idle time is not part of the trigger and
    // is stored separately by Accept.
    switch (index) {
    case 1:
        t.DaysInterval = static_cast<std::uint16_t>(days_->value());
        break;
    case 2:
        // The mask is emptied before the bits are added, or cleared days would survive from the
        // loaded job. Monday and Wednesday give 2 + 8 = 10.
        t.DaysOfTheWeek = 0;
        for (int day = 0; day < 7; ++day)
            if (weekDays_[day]->isChecked())
                t.DaysOfTheWeek |= WeekDayBit(day);
        t.WeeksInterval = static_cast<std::uint16_t>(weeks_->value());
        break;
    case 3:
        // Rebuilt from zero for the same reason, with January as bit 0, so January and March give
        // 1 + 4 = 5.
        t.MonthsMask = 0;
        for (int month = 0; month < 12; ++month)
            if (months_[month]->isChecked())
                t.MonthsMask |= 1u << month;
        // For a job kept on weekdays the day field is disabled and its value means nothing, so the
        // loaded mask stays.
        if (!keepsWeekdays)
            t.DaysMask = scheduler::DayToMonthDayMask(monthDay_->value());
        break;
    default:
        break;
    }
    return t;
}

// Unlike QDialog::accept, which closes the window, this may refuse. It returns false and leaves
// the dialog open when a check fails or the scheduler throws, so the entries can be corrected.
bool TdlgTaskTimeDialog::Accept()
{
    const QStringList failed = Validate();
    if (!failed.isEmpty()) {
        ShowError(failed.join(QLatin1Char('\n')));
        return false;
    }
    trigger_ = StoreTrigger();
    if (Scheduler) {
        try {
            // Both writes are in one try block, so if setting the idle wait throws, the trigger is
            // not written.
            Scheduler->SetIdleWait(jobIndex_, idle_->value());
            Scheduler->SetTrigger(jobIndex_, trigger_);
        } catch (const std::exception& e) {
            ShowError(QString::fromUtf8(e.what()));
            return false;
        }
    }
    accept();
    return true;
}

void TdlgTaskTimeDialog::ShowError(const QString& text)
{
    // The text is stored before the message box blocks, and also when boxes are switched off.
    lastError_ = text;
    if (ShowMessages)
        QMessageBox::critical(this, windowTitle(), text);
}
