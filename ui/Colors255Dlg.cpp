/*
 * Builds the colour table once by rule and lets the user take one cell by mouse or keyboard. The
 * grid holds the hot and selected cells; the dialog holds only the current colour and decides how
 * it ends. Mouse release and Return both lead to ChooseColor, which accepts a new colour and
 * rejects the current one. A caller therefore sets the current colour before running the dialog
 * and reads it back after OK.
 */
#include "ui/Colors255Dlg.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each half of the first 12 rows holds three blocks of six columns with a fixed red per block. Row
// 0, column 0 has red 0xCC, green 0x33 x 5 and blue 0, which makes 0xCCFF00.
std::array<TRgbValue, TColors255Dlg::kRows * TColors255Dlg::kColumns> BuildColors()
{
    std::array<TRgbValue, TColors255Dlg::kRows * TColors255Dlg::kColumns> colors{};
    for (int row = 0; row < 12; ++row) {
        const bool upper = row < 6;
        // Blue climbs from 0 to 0xFF over rows 0 to 5 and falls back to 0 over rows 6 to 11, so
        // the two halves meet at full blue.
        const TRgbValue blue = 0x33 * (upper ? row : 11 - row);
        for (int column = 0; column < 18; ++column) {
            const int block = column / 6;
            const int step = column % 6;
            static constexpr TRgbValue kRedUpper[3] = {0xCC, 0x99, 0x00};
            static constexpr TRgbValue kRedLower[3] = {0xFF, 0x66, 0x33};
            const TRgbValue red = upper ? kRedUpper[block] : kRedLower[block];
            // The middle block runs its green upwards and the outer two downwards, so green is
            // equal on both sides of each block border.
            const TRgbValue green = block == 1 ? 0x33 * step : 0x33 * (5 - step);
            colors[std::size_t(row * 18 + column)] = (red << 16) | (green << 8) | blue;
        }
    }
    // Two cells of the table break the rule.
    colors[9] = 0x996600;
    // The rule gives 0x66FFFF here: red 0x66, green 0x33 x 5, blue 0x33 x 5.
    colors[6 * 18 + 11] = 0x33FFFF;
    static constexpr TRgbValue kGreys[18] = {0xFFFFFF, 0xEEEEEE, 0xDDDDDD, 0xCCCCCC, 0xBFBFBF, 0xBBBBBB,
                                             0xAAAAAA, 0x999999, 0x888888, 0x777777, 0x666666, 0x555555,
                                             0x4F4F4F, 0x444444, 0x333333, 0x222222, 0x111111, 0x000000};
    for (int column = 0; column < 18; ++column)
        colors[std::size_t(12 * 18 + column)] = kGreys[column];
    return colors;
}

} // namespace

const std::array<TRgbValue, TColors255Dlg::kRows * TColors255Dlg::kColumns>& TColors255Dlg::Colors()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const auto colors = BuildColors();
    return colors;
}

TColors255Dlg::TColors255Dlg(QWidget* parent, bool asDialog) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Choose Color"));
    if (!asDialog)
        setWindowFlags(Qt::Popup);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    grid_ = new TColorCellGrid(kRows, kColumns, this);
    grid_->setObjectName(QStringLiteral("pbxColors"));
    grid_->SetColors(QList<TRgbValue>(Colors().begin(), Colors().end()));
    layout->addWidget(grid_);
    closeButton_ = new QPushButton(QStringLiteral("Close"), this);
    closeButton_->setObjectName(QStringLiteral("btnClose"));
    closeButton_->setVisible(asDialog);
    layout->addWidget(closeButton_, 0, Qt::AlignRight);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    // A press only marks the cell; the colour is taken on release.
    connect(grid_, &TColorCellGrid::cellPressed, this, [this](int cell) { grid_->SetSelected(cell); });
    connect(grid_, &TColorCellGrid::cellReleased, this, [this](int cell) { ChooseColor(grid_->ColorAt(cell)); });
    setFocusPolicy(Qt::StrongFocus);
}

// The mask matters because ChooseColor compares with table entries, which have nothing above the
// low 24 bits.
void TColors255Dlg::SetCurrentColor(TRgbValue color) { current_ = color & 0xFFFFFF; }

int TColors255Dlg::HotCell() const { return grid_->Hot(); }

int TColors255Dlg::SelectedCell() const { return grid_->Selected(); }

void TColors255Dlg::showEvent(QShowEvent* event)
{
    // A dialog shown again starts without a hot cell, so Return pressed straight away cancels
    // instead of taking a cell left from the last time.
    grid_->SetHot(-1);
    grid_->SetSelected(-1);
    setFocus();
    QDialog::showEvent(event);
}

void TColors255Dlg::ChooseColor(TRgbValue color)
{
    if (color == current_) {
        reject();
        return;
    }
    current_ = color;
    grid_->SetSelected(-1);
    accept();
}

void TColors255Dlg::keyPressEvent(QKeyEvent* event)
{
    const int last = kRows * kColumns - 1;
    int hot = grid_->Hot();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (hot >= 0)
            ChooseColor(grid_->ColorAt(hot));
        else
            reject();
        return;
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Without a hot cell, any arrow key starts at cell 0.
        if (hot < 0) {
            hot = 0;
        } else if (event->key() == Qt::Key_Left) {
            // Left and Right run across row ends (18 goes to 17) and stop at cells 0 and 233. Up
            // and Down stay put when there is no row to go to: from 220, Down would reach 238.
            hot = std::max(0, hot - 1);
        } else if (event->key() == Qt::Key_Right) {
            hot = std::min(last, hot + 1);
        } else if (event->key() == Qt::Key_Up) {
            if (hot >= kColumns)
                hot -= kColumns;
        } else if (hot + kColumns <= last) {
            hot += kColumns;
        }
        grid_->SetHot(hot);
        return;
    default: QDialog::keyPressEvent(event);
    }
}
