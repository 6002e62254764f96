/*
 * Joins a bullet and a caption into one link that reacts as a unit. Mouse signals of both children
 * and the keys Return, Enter and Space run through PartEntered, PartLeft and PartClicked, which
 * set the colours and emit the link's own signals. Setters that can change a child's size end in
 * RealignControls, which places the children from their size hints and, with auto size on, resizes
 * the link too.
 */
#include "ui/GraphicLink.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace {

constexpr int kLabelGap = 4;
constexpr int kAutoSizeExtra = 108;

} // namespace

TActiveLink::TActiveLink(QWidget* parent) : TBox(parent)
{
    SetBevelOuter(bvNone);
    // Focus comes by the Tab key; a mouse click doesn't move it here.
    setFocusPolicy(Qt::TabFocus);
    textLabel_ = new TExLabel(this);
    textLabel_->setObjectName(QStringLiteral("TextLabel"));
    textLabel_->setCursor(Qt::PointingHandCursor);
    bullet_ = new TActiveGraphic(this);
    bullet_->setObjectName(QStringLiteral("Bullet"));
    bullet_->SetAutoSize(true);
    bullet_->SetImageIndex(0);
    SetLabelColor(inactiveTextColor_);

    connect(textLabel_, &TExLabel::mouseEntered, this, [this] { PartEntered(textLabel_); });
    connect(bullet_, &TActiveGraphic::mouseEntered, this, [this] { PartEntered(bullet_); });
    connect(textLabel_, &TExLabel::mouseLeft, this, &TActiveLink::PartLeft);
    connect(bullet_, &TActiveGraphic::mouseLeft, this, &TActiveLink::PartLeft);
    connect(textLabel_, &TExLabel::clicked, this, &TActiveLink::PartClicked);
    connect(bullet_, &TActiveGraphic::clicked, this, &TActiveLink::PartClicked);
    RealignControls();
}

void TActiveLink::SetCaption(const QString& caption)
{
    textLabel_->setText(caption);
    RealignControls();
}

void TActiveLink::SetHint(const QString& hint)
{
    textLabel_->setToolTip(hint);
    bullet_->setToolTip(hint);
}

void TActiveLink::SetLayout(Qt::Alignment layout)
{
    // Horizontal flags are dropped, as the caption stays left-aligned next to the bullet.
    layout_ = layout & Qt::AlignVertical_Mask;
    textLabel_->setAlignment(Qt::AlignLeft | layout_);
    RealignControls();
}

void TActiveLink::SetActiveTextColor(TColor color) { activeTextColor_ = color; }

// Recolours the caption at once, even under the mouse; the active colour waits for the next enter.
void TActiveLink::SetInactiveTextColor(TColor color)
{
    inactiveTextColor_ = color;
    SetLabelColor(color);
}

void TActiveLink::SetLabelColor(TColor color)
{
    QPalette palette = textLabel_->palette();
    palette.setColor(QPalette::WindowText, ColorToQColor(color));
    textLabel_->setPalette(palette);
}

void TActiveLink::SetBitmaps(const QList<QImage>& bitmaps)
{
    bullet_->SetBitmaps(bitmaps);
    RealignControls();
}

void TActiveLink::SetImageIndex(int index)
{
    bullet_->SetImageIndex(index);
    RealignControls();
}

void TActiveLink::SetAutoCreateMask(bool on) { bullet_->SetAutoCreateMask(on); }

void TActiveLink::SetAutoSize(bool on)
{
    autoSize_ = on;
    textLabel_->setWordWrap(false);
    RealignControls();
}

void TActiveLink::SetAction(QAction* action)
{
    // Cuts the old action's connections to this link, so its later changes can't overwrite the
    // caption. Clearing the action leaves the last caption, hint and enabled state in place.
    if (action_)
        disconnect(action_, nullptr, this, nullptr);
    action_ = action;
    if (!action)
        return;
    auto sync = [this] {
        if (!action_)
            return;
        SetCaption(action_->text());
        SetHint(action_->toolTip());
        setEnabled(action_->isEnabled());
    };
    connect(action, &QAction::changed, this, sync);
    sync();
}

QSize TActiveLink::sizeHint() const
{
    const QSize label = textLabel_->sizeHint();
    const QSize bullet = bullet_->sizeHint();
    const int width = bullet.width() + kLabelGap + label.width() + (autoSize_ ? kAutoSizeExtra : 0);
    // The bullet normally sits one pixel down, hence the + 1. A 16 x 16 bullet and a 60 x 13 label
    // give 80 x 17, or 188 x 17 with auto size.
    return QSize(width, std::max(label.height(), bullet.height() + 1));
}

void TActiveLink::RealignControls()
{
    // The resize below can come back through resizeEvent; the flag stops that recursion.
    if (realigning_)
        return;
    realigning_ = true;
    const QSize bulletSize = bullet_->sizeHint();
    const QSize labelSize = textLabel_->sizeHint();
    int bulletTop = 1;
    int labelTop = 0;
    // A taller label stays at the top and the bullet is centred on it: heights 20 and 16 put the
    // bullet at 2. Otherwise the bullet stays at 1 and the label moves: a 13 high label beside a
    // 16 high bullet goes to 0 for top, 2 for centre and 4 for bottom, where both end on the same
    // pixel row.
    if (labelSize.height() > bulletSize.height()) {
        bulletTop = (labelSize.height() - bulletSize.height()) / 2;
    } else if (layout_ & Qt::AlignBottom) {
        labelTop = 1 + bulletSize.height() - labelSize.height();
    } else if (!(layout_ & Qt::AlignTop)) {
        labelTop = std::max(0, 1 + (bulletSize.height() - labelSize.height()) / 2);
    }
    bullet_->setGeometry(0, bulletTop, bulletSize.width(), bulletSize.height());
    const int labelLeft = bulletSize.width() + kLabelGap;
    textLabel_->setGeometry(labelLeft, labelTop, labelSize.width(), labelSize.height());
    if (autoSize_) {
        const int bottom = std::max(textLabel_->geometry().bottom(), bullet_->geometry().bottom()) + 1;
        // The width follows the caption both ways, but the height can grow and never shrinks here.
        resize(textLabel_->geometry().left() + textLabel_->width() + kAutoSizeExtra, std::max(height(), bottom));
    }
    updateGeometry();
    realigning_ = false;
}

void TActiveLink::resizeEvent(QResizeEvent* event)
{
    TBox::resizeEvent(event);
    RealignControls();
}

void TActiveLink::PartEntered(QObject* sender)
{
    SetLabelColor(activeTextColor_);
    // When the bullet itself reports the mouse its state is left alone; the label and the keyboard
    // have to light it from here.
    if (sender != bullet_)
        bullet_->SetMouseState(TActiveGraphic::msHot);
    Q_EMIT mouseEntered();
}

void TActiveLink::PartLeft()
{
    SetLabelColor(inactiveTextColor_);
    bullet_->SetMouseState(TActiveGraphic::msNormal);
    Q_EMIT mouseLeft();
}

void TActiveLink::PartClicked()
{
    if (action_)
        action_->trigger();
    Q_EMIT clicked();
}

void TActiveLink::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        // Pressing lights the link and releasing clicks it. Auto-repeat events are swallowed, so
        // holding a key down gives one click.
        if (!event->isAutoRepeat())
            PartEntered(this);
        return;
    }
    TBox::keyPressEvent(event);
}

void TActiveLink::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        if (!event->isAutoRepeat()) {
            // Back to the resting look first, because the action or a clicked handler may run for
            // long.
            PartLeft();
            PartClicked();
        }
        return;
    }
    TBox::keyReleaseEvent(event);
}

void TActiveLink::paintEvent(QPaintEvent* event)
{
    TBox::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // One pixel wider on each side, so the upright edges of the frame lie beside the label, which
    // as a child is painted over this widget.
    option.rect = textLabel_->geometry().adjusted(-1, 0, 1, 0);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void TActiveLink::focusInEvent(QFocusEvent* event)
{
    TBox::focusInEvent(event);
    // The focus frame is drawn in paintEvent, so gaining or losing focus needs a repaint.
    update();
}

void TActiveLink::focusOutEvent(QFocusEvent* event)
{
    TBox::focusOutEvent(event);
    update();
}
