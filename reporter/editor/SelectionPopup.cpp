/*
 * Edits the period, analysis type and day/hour mask of the selected chart's definition. Load
 * copies the definition's Params into the controls, and Store writes the period and analysis
 * choices back, then has the chart manager refresh the chart and announce the change. The mask
 * handlers write Params.Mask themselves before calling Store. Handlers change other controls
 * inside a TPanelUpdate scope, and Store returns while IsUpdating() holds, so one user action ends
 * in one write after the scope closes.
 */
#include "reporter/editor/SelectionPopup.h"

#include "reporter/dialogs/DayTimeMaskDlg.h"
#include "reporter/model/ChartDesc.h"
#include "reporter/view/StyleEditor.h"
#include "trendcommon/ui/DateRangeFrame.h"
#include "trendcommon/ui/DateSelectionDialog.h"
#include "trendcommon/ui/PopupForm.h"
#include "trendcommon/ui/ListRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaskBits = 97;
// 97 bits need 13 bytes per day; the last byte uses just its lowest bit. Day 1, bit 10 is bit 2 of
// byte 1 * 13 + 10 / 8 = 14.
constexpr int kDayBytes = 13;

// The list index is stored as PeriodKind and compared with the pk constants, so the order must
// match them.
const char* const kDurations[] = {"Day", "Week", "Month", "Quarter", "Year"};
// The index is stored as PeriodMode and compared with the pm constants; keep their order.
const char* const kDateModes[] = {"Selected", "Report Current", "Report Previous"};

struct AnalysisItem {
    const char* caption;
    int kind;
    int fromDuration;  // offered for this duration and longer
};
const AnalysisItem kAnalysisItems[] = {
    {"Trends", akTrends, pkDay},
    {"Distribution by Hours", akByHours, pkDay},
    {"Distribution by Weekdays", akByWeekdays, pkWeek},
    {"Distribution by Days of Month", akByDaysOfMonth, pkMonth},
    {"Summary Comparison", akSummary, pkDay},
};

// The period numbers of a duration: months 1-12, quarter indexes 0-3 or
// years since 1900.
int PeriodNumber(int duration, const QDate& date)
{
    // August gives month 8 and quarter index (8 - 1) / 3 = 2; 2024 gives 124. Day and week have no
    // number and give 0.
    switch (duration) {
    case pkMonth: return date.month();
    case pkQuarter: return (date.month() - 1) / 3;
    case pkYear: return date.year() - 1900;
    default: return 0;
    }
}

} // namespace

TSelectionPopup::TSelectionPopup(QWidget* parent) : TToolPanel(parent)
{
    setObjectName(QStringLiteral("SelectionPopup"));
    setWindowTitle(tr("Analysis Type"));
    EditMask = [](QByteArray& mask, QWidget* parent) {
        TDayTimeMaskDlg dialog(parent);
        return dialog.Edit(mask);
    };
    duration_ = new QComboBox(this);
    for (const char* d : kDurations)
        duration_->addItem(tr(d));
    dateMode_ = new QComboBox(this);
    for (const char* m : kDateModes)
        dateMode_->addItem(tr(m));
    frame_ = new TDateRangeFrame(this);
    // The present of the chart definition shown, whose period it edits.
    frame_->SetClock([this] {
        // Looked up at each call, so the frame follows the selected chart.
        const TChartDesc* desc = ChartDesc();
        return desc ? desc->Clock().Now() : TPeriodClock().Now();
    });
    analysis_ = new QComboBox(this);
    maskEnabled_ = new QCheckBox(tr("Enable Day/Hour Mask"), this);
    maskEnabled_->setToolTip(tr("Enable filtering"));
    changeMask_ = new QPushButton(tr("Change Mask"), this);

    auto* form = new QFormLayout;
    form->addRow(tr("&Duration:"), duration_);
    form->addRow(tr("Da&te:"), dateMode_);
    form->addRow(QString(), frame_);
    form->addRow(tr("&Analysis Type:"), analysis_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(maskEnabled_);
    layout->addWidget(changeMask_);
    layout->addStretch();

    // The frame shows only the duration's own button.
    {
        TPanelUpdate update(*this);
        duration_->setCurrentIndex(pkDay);
        DurationChanged();
    }
    // Connected after the first setup, which is why DurationChanged is called by hand above.
    connect(duration_, &QComboBox::currentIndexChanged, this, &TSelectionPopup::DurationChanged);
    connect(dateMode_, &QComboBox::currentIndexChanged, this, &TSelectionPopup::DateModeChanged);
    connect(analysis_, &QComboBox::currentIndexChanged, this, &TSelectionPopup::Store);
    connect(frame_, &TDateRangeFrame::Changed, this, &TSelectionPopup::Store);
    connect(maskEnabled_, &QCheckBox::toggled, this, &TSelectionPopup::MaskToggled);
    connect(changeMask_, &QPushButton::clicked, this, &TSelectionPopup::ChangeMaskClicked);
    Load();
}

TSelectionPopup::~TSelectionPopup() = default;

// A set bit lets its slot through, so one clear bit among the 7 * 97 makes the mask a filter.
// Bytes beyond the end count as clear: an empty mask filters.
bool TSelectionPopup::MaskFilters(const QByteArray& mask)
{
    for (int day = 0; day < 7; ++day)
        for (int bit = 0; bit < kMaskBits; ++bit) {
            const int at = day * kDayBytes + bit / 8;
            if (at >= mask.size() || !(quint8(mask[at]) & (1u << (bit % 8))))
                return true;
        }
    return false;
}

// Removes the filtering by setting the bits, not by zeroing them. A short mask is first grown,
// since the last byte written is 6 * 13 + 12 = 90.
void TSelectionPopup::ClearMask(QByteArray& mask)
{
    if (mask.size() < kDayTimeMaskSize)
        mask.resize(kDayTimeMaskSize, '\0');
    for (int day = 0; day < 7; ++day)
        for (int bit = 0; bit < kMaskBits; ++bit)
            mask[day * kDayBytes + bit / 8] = char(quint8(mask[day * kDayBytes + bit / 8]) | (1u << (bit % 8)));
}

void TSelectionPopup::Load()
{
    IChartManager* manager = ChartManager();
    // The controls are refilled when another manager or definition is selected; for the same pair
    // just the enabling is renewed.
    if (manager != heldManager_ || ChartDesc() != heldDesc_) {
        heldManager_ = manager;
        heldDesc_ = ChartDesc();
        if (heldDesc_) {
            const TTrendParam& p = heldDesc_->Params;
            maskEnabled_->setChecked(MaskFilters(p.Mask));
            // The order matters: DurationChanged resets the date mode, the frame's dates and the
            // analysis list, so the stored values go in after it. p refers to the live Params, so
            // Store must be held off meanwhile, or it would overwrite PeriodMode, From and To
            // before they are read.
            duration_->setCurrentIndex(std::clamp(int(p.PeriodKind), 0, 4));
            DurationChanged();
            dateMode_->setCurrentIndex(std::clamp(int(p.PeriodMode), 0, 2));
            frame_->SetStartDate(p.From);
            frame_->SetEndDate(p.To);
            FillAnalysisKinds(p.AnalysisKind);
        } else {
            duration_->setCurrentIndex(pkDay);
            DurationChanged();
            dateMode_->setCurrentIndex(pmCurrent);
            analysis_->setCurrentIndex(0);
            maskEnabled_->setChecked(false);
        }
    }
    UpdateEnabling();
}

void TSelectionPopup::FillAnalysisKinds(int keepKind)
{
    // Clearing and refilling move the current index, which would otherwise call Store with a
    // passing choice.
    const QSignalBlocker block(analysis_);
    analysis_->clear();
    for (const AnalysisItem& item : kAnalysisItems)
        if (duration_->currentIndex() >= item.fromDuration)
            analysis_->addItem(tr(item.caption), item.kind);
    // A kind the duration doesn't offer falls back to the first entry: going from Month to Week
    // turns "Distribution by Days of Month" into "Trends".
    const int index = analysis_->findData(keepKind);
    analysis_->setCurrentIndex(index >= 0 ? index : 0);
}

void TSelectionPopup::DurationChanged()
{
    {
        TPanelUpdate update(*this);
        const int duration = std::max(0, duration_->currentIndex());
        // Date kinds lie one above the duration index: Month is index 2, kind 3, and its
        // visibility bit is 1 << 3 = 8.
        const auto kind = TDateKind(duration + 1);
        frame_->SetKind(kind);
        frame_->SetVisibleKinds(std::uint8_t(1u << kind));
        dateMode_->setCurrentIndex(pmCurrent);
        // Needed even after setting the mode, because an unchanged index sends no signal and
        // DateModeChanged would not run.
        frame_->SelectCurrentPeriod();
        const QVariant kept = analysis_->currentData();
        FillAnalysisKinds(kept.isValid() ? kept.toInt() : akTrends);
    }
    UpdateEnabling();
    Store();
}

void TSelectionPopup::DateModeChanged()
{
    {
        TPanelUpdate update(*this);
        // "Selected" keeps the dates already in the frame as the starting point for editing.
        if (dateMode_->currentIndex() == pmCurrent)
            frame_->SelectCurrentPeriod();
        else if (dateMode_->currentIndex() == pmPrevious)
            frame_->SelectPreviousPeriod();
    }
    UpdateEnabling();
    Store();
}

void TSelectionPopup::MaskToggled(bool checked)
{
    if (IsUpdating() || !ChartDesc())
        return;
    // Unticking discards the stored mask, and ticking again does not bring it back. Ticking alone
    // changes no bits, so the box loads unticked later unless a mask that filters was set.
    if (!checked)
        ClearMask(ChartDesc()->Params.Mask);
    UpdateEnabling();
    Store();
}

void TSelectionPopup::ChangeMaskClicked()
{
    TChartDesc* desc = ChartDesc();
    if (!desc || !EditMask)
        return;
    // A copy is edited, so a cancelled dialog leaves the definition as it was.
    QByteArray mask = desc->Params.Mask;
    if (!EditMask(mask, this))
        return;
    desc->Params.Mask = mask;
    Store();
}

void TSelectionPopup::Store()
{
    if (IsUpdating() || !ChartDesc())
        return;
    IChartManager* manager = ChartManager();
    TTrendParam& p = ChartDesc()->Params;
    {
        // Keeps control changes set off by the refresh or the notification from entering Store
        // again.
        TPanelUpdate update(*this);
        const QVariant kind = analysis_->currentData();
        p.AnalysisKind = quint8(kind.isValid() ? kind.toInt() : 0);
        const int duration = std::max(0, duration_->currentIndex());
        // Derived from the kind just stored, so AnalysisKind must be set first.
        p.Granularity = DefaultGranularity(p.AnalysisKind, duration);
        p.PeriodKind = quint8(duration);
        p.PeriodMode = quint8(std::max(0, dateMode_->currentIndex()));
        p.From = frame_->StartTime();
        p.To = frame_->EndTime();
        p.PeriodFromNumber = quint8(PeriodNumber(duration, p.From.date()));
        p.PeriodToNumber = quint8(PeriodNumber(duration, p.To.date()));
        manager->RefreshChart();
        manager->NotifyChanged();
    }
}

void TSelectionPopup::UpdateEnabling()
{
    // Sets the children as a whole first; the lines below then narrow single controls, so this
    // must stay in front.
    EnableChildControls(this, Editor() != nullptr, true);
    IChartManager* manager = ChartManager();
    // Period, analysis and mask are locked while the manager holds data.
    const bool editable = ChartDesc() && manager && !manager->HasData();
    duration_->setEnabled(editable);
    dateMode_->setEnabled(editable);
    analysis_->setEnabled(editable);
    maskEnabled_->setEnabled(editable);
    changeMask_->setEnabled(editable && maskEnabled_->isChecked());
    frame_->setEnabled(Editor() != nullptr && dateMode_->currentIndex() == pmFixed);
    if (!ChartDesc()) {
        // Without a definition the lists show no choice.
        for (QComboBox* box : {duration_, dateMode_, analysis_}) {
            // Unblocked, index -1 would run DurationChanged, which selects the current period
            // again and calls back into this method.
            const QSignalBlocker block(box);
            box->setCurrentIndex(-1);
        }
    }
}
