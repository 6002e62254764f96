/*
 * Offers one page of controls per date kind and turns the choice made there into a start and an
 * end time, or an hour count. The setters store values and call LayOut, which writes them into the
 * controls of the current kind and fits the dialog to that page; Accept goes the other way and
 * reads the page back on OK. Until then edits live in the controls, so Cancel leaves the stored
 * values alone. It runs modally through Execute or SelectDateRange, or embedded in a host, where
 * done hides it and emits Closed.
 */
#include "trendcommon/ui/DateSelectionDialog.h"

#include "trendcommon/ui/ListRoutines.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>

// Does not return Invalid, which would block the key: on the way to 2024 in a year box, "2" and
// "202" are below the minimum but have to be typeable.
QValidator::State TClampedSpinBox::validate(QString& input, int& pos) const
{
    bool ok = false;
    const int value = input.trimmed().toInt(&ok);
    if (ok && value >= minimum() && value <= maximum())
        return QValidator::Acceptable;
    // Anything may be typed; fixup settles it when editing ends.
    return QValidator::Intermediate;
}

// Called by the spin box when editing ends on text that is not acceptable. It uses the same
// ValidateSpinText call as valueFromText, so the text left in the box and its value agree.
void TClampedSpinBox::fixup(QString& input) const
{
    input = QString::number(ValidateSpinText(input, minimum(), maximum()));
}

int TClampedSpinBox::valueFromText(const QString& text) const
{
    return ValidateSpinText(text, minimum(), maximum());
}

namespace {

// Limits of the year boxes. setValue is held to them too, so a start date in 1850 shows as 1900.
constexpr int kMinYear = 1900;
constexpr int kMaxYear = 3000;

// The buddy makes the caption's & shortcut move the focus to the control. The label has no parent
// here; the layout it is added to supplies one.
QLabel* Caption(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TDateSelectionDialog::TDateSelectionDialog(QWidget* parent, bool embedded)
    : QDialog(parent, embedded ? Qt::Widget : Qt::Dialog), modal_(!embedded)
{
    setObjectName(QStringLiteral("DateSelectionDialog"));
    // QDialog makes itself a window whatever the flags; an embedded one is
    // a plain child.
    if (embedded)
        setWindowFlags(Qt::Widget);
    setWindowTitle(QStringLiteral("Select Date"));
    const QDateTime now = QDateTime::currentDateTime();
    start_ = now;
    end_ = now;

    pages_ = new QStackedWidget(this);
    // The pages are added in the order of TDateKind, because LayOut uses the kind as the page
    // index. A new kind needs its page at the matching place.
    pages_->addWidget(BuildHoursPage());
    pages_->addWidget(BuildDayPage());
    pages_->addWidget(BuildWeekPage());
    pages_->addWidget(BuildMonthPage());
    pages_->addWidget(BuildQuarterPage());
    pages_->addWidget(BuildYearPage());
    pages_->addWidget(BuildCustomPage());

    btnOK_ = new QPushButton(QStringLiteral("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    // A failed Accept has already told the user what to select, and the dialog stays open for
    // another try.
    connect(btnOK_, &QPushButton::clicked, this, [this] {
        if (Accept())
            done(QDialog::Accepted);
    });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addSpacing(4);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);
    // Ties the dialog's size to its layout, so the fixed size LayOut gives to the stack decides
    // how big the dialog is.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Today everywhere; the current month and quarter selected.
    const QDate today = now.date();
    calendar_->setSelectedDate(today);
    edtWeekYear_->setValue(today.year());
    edtMonthYear_->setValue(today.year());
    edtQuarterYear_->setValue(today.year());
    edtYear_->setValue(today.year());
    edtStartDate_->setDate(today);
    edtEndDate_->setDate(today);
    const QStringList months = MonthNames();
    cbxWeekMonth_->addItems(months);
    lbxMonth_->addItems(months);
    lbxQuarter_->addItems(QuarterNames());
    // Lists count from 0 and months from 1, hence the shift by one here and its reverse in Accept
    // and FillWeekList.
    cbxWeekMonth_->setCurrentIndex(today.month() - 1);
    lbxMonth_->setCurrentRow(today.month() - 1);
    lbxQuarter_->setCurrentRow(QuarterIndexOf(today));
    // Connected after the first values are in, so that setting them does not fill the week list
    // over and over; the direct call below fills it once.
    connect(cbxWeekMonth_, &QComboBox::currentIndexChanged, this, [this] { FillWeekList(); });
    connect(edtWeekYear_, &QSpinBox::valueChanged, this, [this] { FillWeekList(); });
    FillWeekList();
    LayOut();
}

TDateSelectionDialog::~TDateSelectionDialog() = default;

QWidget* TDateSelectionDialog::BuildHoursPage()
{
    auto* page = new QWidget;
    edtHours_ = new TClampedSpinBox(page);
    edtHours_->setObjectName(QStringLiteral("edtHours"));
    edtHours_->setRange(1, 48);
    edtHours_->setValue(24);
    // Without keyboard tracking the value is not updated while typing, which is why Accept calls
    // interpretText before it reads it.
    edtHours_->setKeyboardTracking(false);
    auto* row = new QHBoxLayout(page);
    row->addWidget(Caption(QStringLiteral("&Last"), edtHours_));
    row->addWidget(edtHours_);
    row->addWidget(new QLabel(QStringLiteral("hours")));
    row->addStretch();
    return page;
}

QWidget* TDateSelectionDialog::BuildDayPage()
{
    auto* page = new QWidget;
    calendar_ = new QCalendarWidget(page);
    calendar_->setObjectName(QStringLiteral("Calendar"));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(calendar_);
    return page;
}

TClampedSpinBox* TDateSelectionDialog::NewYearEdit(const QString& name)
{
    auto* edit = new TClampedSpinBox;
    edit->setObjectName(name);
    edit->setRange(kMinYear, kMaxYear);
    // Holds back valueChanged until the year is finished; otherwise the week list would be rebuilt
    // for the partial numbers typed on the way.
    edit->setKeyboardTracking(false);
    return edit;
}

QListWidget* TDateSelectionDialog::NewList(const QString& name)
{
    auto* list = new QListWidget;
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QWidget* TDateSelectionDialog::BuildWeekPage()
{
    auto* page = new QWidget;
    edtWeekYear_ = NewYearEdit(QStringLiteral("edtWeekYear"));
    cbxWeekMonth_ = new QComboBox;
    cbxWeekMonth_->setObjectName(QStringLiteral("cbxWeekMonth"));
    lbxWeek_ = NewList(QStringLiteral("lbxWeek"));
    auto* grid = new QGridLayout(page);
    grid->addWidget(Caption(QStringLiteral("&Year:"), edtWeekYear_), 0, 0);
    grid->addWidget(edtWeekYear_, 0, 1);
    grid->addWidget(Caption(QStringLiteral("&Month:"), cbxWeekMonth_), 1, 0);
    grid->addWidget(cbxWeekMonth_, 1, 1);
    grid->addWidget(Caption(QStringLiteral("&Week:"), lbxWeek_), 2, 0, Qt::AlignTop);
    grid->addWidget(lbxWeek_, 2, 1);
    return page;
}

QWidget* TDateSelectionDialog::BuildMonthPage()
{
    auto* page = new QWidget;
    edtMonthYear_ = NewYearEdit(QStringLiteral("edtMonthYear"));
    lbxMonth_ = NewList(QStringLiteral("lbxMonth"));
    auto* grid = new QGridLayout(page);
    grid->addWidget(Caption(QStringLiteral("&Year:"), edtMonthYear_), 0, 0);
    grid->addWidget(edtMonthYear_, 0, 1);
    grid->addWidget(Caption(QStringLiteral("&Month:"), lbxMonth_), 1, 0, Qt::AlignTop);
    grid->addWidget(lbxMonth_, 1, 1);
    return page;
}

QWidget* TDateSelectionDialog::BuildQuarterPage()
{
    auto* page = new QWidget;
    edtQuarterYear_ = NewYearEdit(QStringLiteral("edtQuarterYear"));
    lbxQuarter_ = NewList(QStringLiteral("lbxQuarter"));
    lbxQuarter_->setMaximumHeight(90);
    auto* grid = new QGridLayout(page);
    grid->addWidget(Caption(QStringLiteral("&Year:"), edtQuarterYear_), 0, 0);
    grid->addWidget(edtQuarterYear_, 0, 1);
    grid->addWidget(Caption(QStringLiteral("&Quarter:"), lbxQuarter_), 1, 0, Qt::AlignTop);
    grid->addWidget(lbxQuarter_, 1, 1);
    return page;
}

QWidget* TDateSelectionDialog::BuildYearPage()
{
    auto* page = new QWidget;
    edtYear_ = NewYearEdit(QStringLiteral("edtYear"));
    auto* row = new QHBoxLayout(page);
    row->addWidget(Caption(QStringLiteral("&Year:"), edtYear_));
    row->addWidget(edtYear_);
    row->addStretch();
    return page;
}

QWidget* TDateSelectionDialog::BuildCustomPage()
{
    auto* page = new QWidget;
    auto picker = [](const QString& name) {
        auto* edit = new QDateEdit;
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        return edit;
    };
    edtStartDate_ = picker(QStringLiteral("edtStartDate"));
    edtEndDate_ = picker(QStringLiteral("edtEndDate"));
    auto* grid = new QGridLayout(page);
    grid->addWidget(Caption(QStringLiteral("StartDate:"), edtStartDate_), 0, 0);
    grid->addWidget(edtStartDate_, 0, 1);
    grid->addWidget(Caption(QStringLiteral("End Date"), edtEndDate_), 1, 0);
    grid->addWidget(edtEndDate_, 1, 1);
    // An empty row takes the spare height and keeps the two pickers at the top.
    grid->setRowStretch(2, 1);
    return page;
}

void TDateSelectionDialog::FillWeekList()
{
    // An empty combo box has index -1, which gives month 0 and leaves the list as it is.
    const int month = cbxWeekMonth_->currentIndex() + 1;
    if (month < 1)
        return;
    lbxWeek_->clear();
    const QLocale locale;
    for (const QDate& monday : WeekStartsOfMonth(edtWeekYear_->value(), month)) {
        auto* item = new QListWidgetItem(locale.toString(monday, QLocale::ShortFormat), lbxWeek_);
        // The row keeps the date itself, since its text depends on the locale. LayOut and Accept
        // read the date from here.
        item->setData(Qt::UserRole, monday);
    }
    if (lbxWeek_->count() > 0)
        lbxWeek_->setCurrentRow(0);
}

void TDateSelectionDialog::SetKind(TDateKind kind)
{
    // An unknown kind falls back to the last hours, which keeps the page index and the caption
    // index in LayOut within their seven entries.
    kind_ = kind <= dkCustom ? kind : dkLastHours;
    LayOut();
}

// A change rewrites the controls of the current page from the stored values, so edits not yet
// accepted there are lost. Set the values before the user starts.
void TDateSelectionDialog::SetStartDate(const QDateTime& start)
{
    if (start == start_)
        return;
    start_ = start;
    LayOut();
}

void TDateSelectionDialog::SetEndDate(const QDateTime& end)
{
    if (end == end_)
        return;
    end_ = end;
    LayOut();
}

void TDateSelectionDialog::SetHours(int hours)
{
    if (hours == hours_)
        return;
    hours_ = hours;
    LayOut();
}

// Fills the page of the current kind alone; the controls of the other pages keep what they had
// until their kind is set.
void TDateSelectionDialog::LayOut()
{
    const QDate start = start_.date();
    switch (kind_) {
    case dkLastHours: edtHours_->setValue(hours_); break;
    case dkDay: calendar_->setSelectedDate(start); break;
    case dkWeek: {
        edtWeekYear_->setValue(start.year());
        cbxWeekMonth_->setCurrentIndex(start.month() - 1);
        // The two lines above refill the list only when they change something, so it is filled
        // here in any case and starts from its first row.
        FillWeekList();
        // For Wednesday, 15 May 2024 this is 13 May, and the row holding that date gets selected.
        // If no row holds it, the first one stays selected.
        const QDate monday = StartOfWeek(start);
        for (int row = 0; row < lbxWeek_->count(); ++row)
            if (lbxWeek_->item(row)->data(Qt::UserRole).toDate() == monday)
                lbxWeek_->setCurrentRow(row);
        break;
    }
    case dkMonth:
        edtMonthYear_->setValue(start.year());
        lbxMonth_->setCurrentRow(start.month() - 1);
        break;
    case dkQuarter:
        edtQuarterYear_->setValue(start.year());
        lbxQuarter_->setCurrentRow(QuarterIndexOf(start));
        break;
    case dkYear: edtYear_->setValue(start.year()); break;
    case dkCustom:
        edtStartDate_->setDate(start);
        edtEndDate_->setDate(end_.date());
        break;
    }
    // Only the shown page counts for the dialog's size, measured as the
    // style draws its controls.
    pages_->setCurrentIndex(kind_);
    QWidget* page = pages_->currentWidget();
    // A page that was not shown yet has not been given its style and fonts, and its size hints
    // would be measured without them.
    page->ensurePolished();
    for (QWidget* child : page->findChildren<QWidget*>())
        child->ensurePolished();
    // Drops sizes the layout cached before the controls were polished.
    if (page->layout())
        page->layout()->invalidate();
    // A stacked widget asks for the room of its largest page; the fixed size replaces that with
    // the needs of the current one.
    pages_->setFixedSize(page->sizeHint().expandedTo(page->minimumSizeHint()));
    static const char* const captions[] = {"Select Date",    "Select Day",  "Select Week",      "Select Month",
                                           "Select Quarter", "Select Year", "Select Time Range"};
    setWindowTitle(QLatin1String(captions[kind_]));
    adjustSize();
}

// Reads the current page into the stored values. The selection checks come before the first
// assignment, so a false result leaves start_, end_ and hours_ untouched.
bool TDateSelectionDialog::Accept()
{
    switch (kind_) {
    case dkLastHours:
        // Takes over a number still being typed. This kind sets hours_ and leaves start_ and end_
        // as they are.
        edtHours_->interpretText();
        hours_ = edtHours_->value();
        break;
    case dkDay: {
        const QDate day = calendar_->selectedDate();
        start_ = StartOfDay(day);
        end_ = EndOfDay(day);
        break;
    }
    case dkWeek: {
        const int row = SelectedIndexOf(lbxWeek_);
        if (row < 0) {
            ShowError(QStringLiteral("Please select week"));
            return false;
        }
        const QDate monday = lbxWeek_->item(row)->data(Qt::UserRole).toDate();
        start_ = StartOfDay(monday);
        // Six days after Monday is Sunday: 13 May 2024 gives 13 May to the end of 19 May.
        end_ = EndOfDay(monday.addDays(6));
        break;
    }
    case dkMonth: {
        const int row = SelectedIndexOf(lbxMonth_);
        if (row < 0) {
            ShowError(QStringLiteral("Please select month"));
            return false;
        }
        edtMonthYear_->interpretText();
        // Row 1 with the year 2024 is 1 February, and EndOfMonth takes the range to the 29th.
        const QDate first(edtMonthYear_->value(), row + 1, 1);
        start_ = StartOfDay(first);
        end_ = EndOfDay(EndOfMonth(first));
        break;
    }
    case dkQuarter: {
        const int q = SelectedIndexOf(lbxQuarter_);
        if (q < 0) {
            ShowError(QStringLiteral("Please select quarter"));
            return false;
        }
        edtQuarterYear_->interpretText();
        const int year = edtQuarterYear_->value();
        // q counts from 0, so q = 1 gives months 4 and 6: from 1 April to the end of June.
        start_ = StartOfDay(QDate(year, 3 * q + 1, 1));
        end_ = EndOfDay(EndOfMonth(QDate(year, 3 * q + 3, 1)));
        break;
    }
    case dkYear: {
        edtYear_->interpretText();
        const int year = edtYear_->value();
        start_ = StartOfDay(QDate(year, 1, 1));
        end_ = EndOfDay(QDate(year, 12, 31));
        break;
    }
    case dkCustom:
        // The pickers choose the days; the times of day stay.
        start_ = QDateTime(edtStartDate_->date(), start_.time());
        end_ = QDateTime(edtEndDate_->date(), end_.time());
        break;
    }
    return true;
}

void TDateSelectionDialog::ShowError(const QString& text)
{
    QMessageBox::critical(this, windowTitle(), text);
}

// QDialog's accept and reject both lead here, so Escape in an embedded dialog also reaches the
// host through Closed.
void TDateSelectionDialog::done(int result)
{
    if (modal_) {
        QDialog::done(result);
        return;
    }
    // The result is stored before the signal, because the receiver reads result() to tell OK from
    // Cancel.
    setResult(result);
    hide();
    Q_EMIT Closed(this);
}

bool TDateSelectionDialog::Execute(bool noDialog)
{
    // Makes done take the QDialog path, even for a dialog that was built as embedded.
    modal_ = true;
    LayOut();
    if (noDialog)
        return Accept();
    return exec() == QDialog::Accepted;
}

// start and end go in as the preselection and are overwritten on success; on Cancel they keep
// their values. For dkLastHours they come back as given, because Accept changes just the hour
// count there and that is not returned.
bool TDateSelectionDialog::SelectDateRange(TDateKind kind, QDateTime& start, QDateTime& end, QWidget* control,
                                           bool noDialog)
{
    // Without a control the active window becomes the owner, so that the dialog still opens in
    // front of the window in use.
    QWidget* owner = control ? control->window() : QApplication::activeWindow();
    TDateSelectionDialog dialog(owner);
    dialog.SetKind(kind);
    dialog.SetStartDate(start);
    dialog.SetEndDate(end);
    dialog.SetHours(24);
    if (!dialog.Execute(noDialog))
        return false;
    start = dialog.StartDate();
    end = dialog.EndDate();
    return true;
}
