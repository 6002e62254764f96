/*
 * Edits a weekly mask as a grid of half-hour cells. Edit drives the whole round trip: LoadMask
 * fills the grid, the dialog runs, and StoreMask builds a new mask from the grid. The two bit
 * helpers share one layout, so a change to it must be made in both.
 */
#include "reporter/dialogs/DayTimeMaskDlg.h"

#include "reporter/dialogs/TimeGrid.h"
#include "reporter/model/ChartSerie.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

constexpr int kDayRecord = 13;

// Day 2, bit 19 lies in byte 2 * 13 + 19 / 8 = 28, at bit 3. A byte past the end reads as unset,
// and the quint8 cast avoids sign extension in the shift.
bool MaskBit(const QByteArray& mask, int day, int bit)
{
    const int index = day * kDayRecord + bit / 8;
    return index < mask.size() && (quint8(mask[index]) >> (bit % 8)) & 1;
}

// Does not check the index: the mask must already reach the byte, which for day 6 and bit 103 is
// 90.
void SetMaskBit(QByteArray& mask, int day, int bit)
{
    const int index = day * kDayRecord + bit / 8;
    mask[index] = char(quint8(mask[index]) | (1 << (bit % 8)));
}

} // namespace

TDayTimeMaskDlg::TDayTimeMaskDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Day/Time mask"));
    auto* layout = new QVBoxLayout(this);
    grid_ = new TTimeGrid(this);
    grid_->setObjectName(QStringLiteral("DTMask"));
    // LoadMask and StoreMask count two quarter-hour bits per column, so this interval must stay at
    // 30 minutes.
    grid_->SetInterval(30);
    grid_->SetShowLabelOn(120);
    grid_->setMinimumSize(700, 300);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("MaskMenu"));
    connect(menu->addAction(QStringLiteral("Select All")), &QAction::triggered, grid_, &TTimeGrid::SelectAll);
    connect(menu->addAction(QStringLiteral("Clear All")), &QAction::triggered, grid_, &TTimeGrid::ClearAll);
    // The right button clears cells on the grid (the desktop asks for a
    // context menu as the button goes down), so the menu opens on the rest
    // of the dialog.
    grid_->setContextMenuPolicy(Qt::PreventContextMenu);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& pos) { menu->popup(mapToGlobal(pos)); });
    layout->addWidget(grid_);
    auto* hint = new QLabel(QStringLiteral("Left button - select     Right button - clear selection"), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    layout->addWidget(hint);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TDayTimeMaskDlg::LoadMask(const QByteArray& mask)
{
    for (int day = 0; day < 7; ++day)
        for (int c = 0; c < grid_->ColCount(); ++c)
            grid_->SetCell(day, c, MaskBit(mask, day, 2 * c));
}

QByteArray TDayTimeMaskDlg::StoreMask() const
{
    QByteArray mask(kDayTimeMaskSize, '\0');
    // 104 is the number of bits in a 13-byte record; the limit keeps a wide grid from spilling
    // into the next day.
    for (int day = 0; day < 7; ++day)
        for (int c = 0; c < grid_->ColCount() && 2 * c + 1 < 104; ++c)
            if (grid_->GetCell(day, c)) {
                // Column 9 sets bits 18 and 19, the half hour from 04:30.
                SetMaskBit(mask, day, 2 * c);
                SetMaskBit(mask, day, 2 * c + 1);
            }
    return mask;
}

bool TDayTimeMaskDlg::Edit(QByteArray& mask)
{
    LoadMask(mask);
    // Cancelling leaves the caller's mask untouched.
    if (exec() != QDialog::Accepted)
        return false;
    const QByteArray edited = StoreMask();
    // Bytes past the seven records stay as they were.
    if (mask.size() > edited.size())
        mask = edited + mask.mid(edited.size());
    else
        mask = edited;
    return true;
}
