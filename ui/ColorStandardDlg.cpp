/*
 * Runs the "Choose Color" popup: a row of recent colours, a fixed palette and buttons that open
 * four further choosers. Both grids share one cell numbering, recent cells first and palette cells
 * from kRecentCount on, which the hot cell, the keys and CellColor use. Mouse, Enter and the
 * further choosers all end in SelectColor, which stores the colour, updates the recent row and
 * emits colorChanged; closing then emits closed. The recent colours are one list shared by all
 * instances.
 */
#include "ui/ColorStandardDlg.h"

#include "ui/ColorHexagonDlg.h"
#include "ui/Colors255Dlg.h"
#include "ui/RGBColorDlg.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr std::array<TRgbValue, 48> kPalette = {
    0xFFFFFF, 0xFFC0C0, 0xFFE0C0, 0xFFFFC0, 0xC0FFC0, 0xC0FFFF, 0xC0C0FF, 0xFFC0FF,
    0xE0E0E0, 0xFF8080, 0xFFC080, 0xFFFF80, 0x80FF80, 0x80FFFF, 0x8080FF, 0xFF80FF,
    0xC0C0C0, 0xFF0000, 0xFF8000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF,
    0x808080, 0xC00000, 0xC04000, 0xC0C000, 0x00C000, 0x00C0C0, 0x0000C0, 0xC000C0,
    0x404040, 0x800000, 0x804000, 0x808000, 0x008000, 0x008080, 0x000080, 0x800080,
    0x000000, 0x400000, 0x804040, 0x404000, 0x004000, 0x004040, 0x000040, 0x400040,
};

// Built on first use and kept at kRecentCount entries: the constructor overwrites them in place
// and PushRecentColor removes one for each it adds.
QList<TRgbValue>& Recent()
{
    static QList<TRgbValue> recent(TColorStandardDlg::kRecentCount, 0);
    return recent;
}

// The layout makes the panel the parent of the content, so key presses that a grid does not handle
// travel through its panel up to the dialog.
QFrame* Panel(const QString& name, QWidget* content, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return panel;
}

} // namespace

TColorStandardDlg::TColorStandardDlg(QWidget* ownerControl) : QWidget(ownerControl, Qt::Popup), owner_(ownerControl)
{
    setWindowTitle(QStringLiteral("Choose Color"));
    // A press on the picker that closes the drop-down must not reopen it.
    setAttribute(Qt::WA_NoMouseReplay);

    // Each new dialog resets the shared list to its own initial colour followed by the palette
    // from index 1 on, so recent colours do not carry over from an earlier dialog.
    QList<TRgbValue>& recent = Recent();
    recent[0] = color_;
    for (int i = 1; i < kRecentCount; ++i)
        recent[i] = kPalette[std::size_t(i)];

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    recent_ = new TColorCellGrid(1, kRecentCount, this);
    recent_->setObjectName(QStringLiteral("pbxRecent"));
    palette_ = new TColorCellGrid(kPaletteRows, kPaletteColumns, this);
    palette_->setObjectName(QStringLiteral("pbxColors"));
    palette_->SetColors(QList<TRgbValue>(kPalette.begin(), kPalette.end()));
    palette_->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(Panel(QStringLiteral("pnlRecent"), recent_, this));
    layout->addWidget(Panel(QStringLiteral("pnlColors"), palette_, this));

    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    auto* buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(2);
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
        TSubDialog kind;
    } subDialogs[] = {{"cx256", "234", "", sd234},
                      {"cxRGB", "RGB", "", sdRGB},
                      {"cxHex", "Hex", "Hexadecimal", sdHex},
                      {"cxMore", "More", "More", sdMore}};
    for (const auto& sub : subDialogs) {
        auto* button = new QPushButton(QString::fromLatin1(sub.caption), bottom);
        button->setObjectName(QString::fromLatin1(sub.name));
        button->setToolTip(QString::fromLatin1(sub.hint));
        button->setFixedWidth(38);
        // The handler captures a copy, because the table is gone by the time a button is clicked.
        const TSubDialog kind = sub.kind;
        connect(button, &QPushButton::clicked, this, [this, kind] { OpenSubDialog(kind); });
        buttons->addWidget(button);
    }
    layout->addWidget(bottom);
    RefreshRecent();

    connect(recent_, &TColorCellGrid::hotChanged, this, [this](int cell) { SetHotCell(cell); });
    // Palette indices are shifted into the shared numbering; -1, no cell, must pass unshifted or
    // it would name the last recent cell.
    connect(palette_, &TColorCellGrid::hotChanged, this,
            [this](int cell) { SetHotCell(cell >= 0 ? kRecentCount + cell : -1); });
    connect(recent_, &TColorCellGrid::cellReleased, this, [this](int cell) { SelectColor(CellColor(cell)); });
    connect(palette_, &TColorCellGrid::cellReleased, this,
            [this](int cell) { SelectColor(CellColor(kRecentCount + cell)); });
}

TColorStandardDlg::~TColorStandardDlg() = default;

const std::array<TRgbValue, 48>& TColorStandardDlg::PaletteColors() { return kPalette; }

QList<TRgbValue> TColorStandardDlg::RecentColors() { return Recent(); }

// Moves a colour already listed to the front, or drops the last entry to make room for a new one.
// From A, B, C, pushing B gives B, A, C, while pushing D gives D, A, B. An empty list has no entry
// to give up and stays empty.
void TColorStandardDlg::PushRecentColor(QList<TRgbValue>& recent, TRgbValue color)
{
    if (recent.isEmpty())
        return;
    qsizetype at = recent.indexOf(color);
    if (at < 0)
        at = recent.size() - 1;
    recent.removeAt(at);
    recent.prepend(color);
}

void TColorStandardDlg::RefreshRecent() { recent_->SetColors(Recent()); }

// Takes the starting colour without emitting colorChanged. Red, 0x0000FF as a TColor, is stored as
// 0xFF0000. The push puts it first, which is why recent cell 0 becomes the selected one.
void TColorStandardDlg::SetColor(TColor systemColor)
{
    color_ = SwapRedBlue(quint32(ColorToRGB(systemColor)) & 0xFFFFFF);
    PushRecentColor(Recent(), color_);
    RefreshRecent();
    palette_->SetSelected(-1);
    recent_->SetSelected(0);
}

// The upper bound guards the palette array, which does no checking of its own; an index on no cell
// gives 0, the same value as black.
TRgbValue TColorStandardDlg::CellColor(int index) const
{
    if (index >= 0 && index < kRecentCount)
        return recent_->ColorAt(index);
    if (index >= kRecentCount && index < kCellCount)
        return kPalette[std::size_t(index - kRecentCount)];
    return 0;
}

// Passes a real index to at most one grid and -1 to the other, so two cells are never asked to be
// hot together. An index out of range counts as none.
void TColorStandardDlg::SetHotCell(int index)
{
    if (index < -1 || index >= kCellCount)
        index = -1;
    hot_ = index;
    recent_->SetHot(index >= 0 && index < kRecentCount ? index : -1);
    palette_->SetHot(index >= kRecentCount ? index - kRecentCount : -1);
}

int TColorStandardDlg::SelectedCell() const
{
    if (recent_->Selected() >= 0)
        return recent_->Selected();
    return palette_->Selected() >= 0 ? kRecentCount + palette_->Selected() : -1;
}

void TColorStandardDlg::SelectColor(TRgbValue color)
{
    color &= 0xFFFFFF;
    // Picking the colour already set emits nothing and leaves the recent row alone, but still
    // closes the popup.
    if (color != color_) {
        color_ = color;
        PushRecentColor(Recent(), color);
        RefreshRecent();
        palette_->SetSelected(-1);
        recent_->SetSelected(0);
        Q_EMIT colorChanged();
    }
    // While a further chooser runs, OpenSubDialog does the closing itself once it has finished.
    if (!inSubDialog_)
        close();
}

void TColorStandardDlg::OpenSubDialog(TSubDialog kind)
{
    inSubDialog_ = true;
    // The geometry is read before hiding, as the dialogs are placed by it. Hiding instead of
    // closing matters: a close would emit closed and, with WA_DeleteOnClose set, delete this
    // object while the dialog still runs.
    const QRect drop = geometry();
    hide();
    QWidget* owner = owner_ ? owner_->window() : nullptr;
    const QRect monitor = MonitorNearest(drop.topLeft());
    // The 234-colour dialog starts half the popup's width to its left with the tops level: a popup
    // at x = 400, 200 wide, puts it at 300. Centred dialogs share the popup's centre. Either is
    // then shifted to fit the monitor.
    auto place = [&](QDialog& dialog, bool centred) {
        dialog.adjustSize();
        QRect r(QPoint(), dialog.frameGeometry().size());
        if (centred)
            r.moveCenter(drop.center());
        else
            r.moveTopLeft(QPoint(drop.left() - drop.width() / 2, drop.top()));
        dialog.move(FitRectToMonitor(r, monitor).topLeft());
    };

    bool chosen = false;
    TRgbValue color = color_;
    switch (kind) {
    case sd234: {
        TColors255Dlg dialog(owner);
        dialog.SetCurrentColor(color_);
        place(dialog, false);
        chosen = dialog.exec() == QDialog::Accepted;
        color = dialog.CurrentColor();
        break;
    }
    case sdRGB: {
        TRGBColorDlg dialog(owner);
        dialog.SetColorRGB(color_);
        place(dialog, true);
        chosen = dialog.exec() == QDialog::Accepted;
        color = dialog.GetColorRGB();
        break;
    }
    case sdHex: {
        TColorHexagonDlg dialog(owner);
        dialog.SetCurrentColor(color_);
        place(dialog, true);
        chosen = dialog.exec() == QDialog::Accepted;
        color = dialog.SelectedColor();
        break;
    }
    case sdMore: {
        const QColor picked = QColorDialog::getColor(RgbValueColor(color_), owner);
        // A cancelled QColorDialog returns an invalid colour, so validity stands for acceptance
        // here. The mask below removes the alpha byte.
        chosen = picked.isValid();
        color = TRgbValue(picked.rgb()) & 0xFFFFFF;
        break;
    }
    }
    // The flag is still set at this point, so SelectColor reports the colour without closing; the
    // close below then happens once, whether or not a colour was chosen.
    if (chosen)
        SelectColor(color);
    inSubDialog_ = false;
    close();
}

void TColorStandardDlg::showEvent(QShowEvent* event)
{
    SetHotCell(-1);
    inSubDialog_ = false;
    // The palette takes the focus so that arrow keys reach keyPressEvent at once instead of going
    // to a button.
    palette_->setFocus();
    QWidget::showEvent(event);
}

void TColorStandardDlg::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Only an accepted close is reported. Hiding the popup sends no close event, so owners are not
    // told when it merely makes way for another dialog.
    if (event->isAccepted())
        Q_EMIT closed();
}

bool TColorStandardDlg::focusNextPrevChild(bool next)
{
    const bool moved = QWidget::focusNextPrevChild(next);
    // Tabbing onto the palette makes the first cell of the recent row hot, cell 0 of the shared
    // numbering; tabbing away leaves no cell hot.
    SetHotCell(palette_->hasFocus() ? 0 : -1);
    return moved;
}

void TColorStandardDlg::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        close();
        return;
    }
    // The arrows move the hot cell unless a button of the bottom panel has
    // the focus.
    if (qobject_cast<QPushButton*>(focusWidget())) {
        QWidget::keyPressEvent(event);
        return;
    }
    // With no hot cell, any arrow starts at cell 0. Left and Right run through both grids in
    // reading order and stop at the ends; Up and Down step by kPaletteColumns and stay put when
    // the step would leave the numbering. Enter without a hot cell is swallowed.
    int hot = hot_;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (hot >= 0)
            SelectColor(CellColor(hot));
        return;
    case Qt::Key_Left: hot = hot < 0 ? 0 : std::max(0, hot - 1); break;
    case Qt::Key_Right: hot = hot < 0 ? 0 : std::min(kCellCount - 1, hot + 1); break;
    case Qt::Key_Up: hot = hot < 0 ? 0 : hot >= kPaletteColumns ? hot - kPaletteColumns : hot; break;
    case Qt::Key_Down:
        hot = hot < 0 ? 0 : hot + kPaletteColumns < kCellCount ? hot + kPaletteColumns : hot;
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    SetHotCell(hot);
}
