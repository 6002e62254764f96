/*
 * Packs the child widgets into rows of equal cells and keeps their order in placed_. Changes of
 * cell size, margins or spacing, resizes and the outermost EnableAlign lead to AlignControls,
 * which sizes, sorts and places the children and chains their tab order. The disable count and the
 * aligning_ flag turn away calls that arrive during a batch of changes or from inside a running
 * layout.
 */
#include "console/performance/ControlMgr.h"

#include <QChildEvent>
#include <QTimer>

#include <algorithm>

TControlMgr::TControlMgr(QWidget* parent)
    : QWidget(parent)
{
}

void TControlMgr::SetCellSize(int width, int height)
{
    if (width == cellWidth_ && height == cellHeight_)
        return;
    cellWidth_ = width;
    cellHeight_ = height;
    DisableAlign();
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isHidden())
            w->resize(cellWidth_ - 1, cellHeight_ - 1);
    EnableAlign();
}

void TControlMgr::SetMargins(int left, int top)
{
    if (left == leftMargin_ && top == topMargin_)
        return;
    leftMargin_ = left;
    topMargin_ = top;
    AlignControls();
}

void TControlMgr::SetSpacing(int horizontal, int vertical)
{
    if (horizontal == hSpacing_ && vertical == vSpacing_)
        return;
    hSpacing_ = horizontal;
    vSpacing_ = vertical;
    AlignControls();
}

void TControlMgr::SortWith(const CompareProc& compare)
{
    CompareProc previous = onCompare_;
    onCompare_ = compare;
    AlignControls();
    // Without a standing compare the new order still lasts, because the next layout sorts the
    // visible children by the positions given to them here.
    onCompare_ = previous;
}

void TControlMgr::EnableAlign()
{
    if (alignDisabled_ > 0 && --alignDisabled_ == 0)
        AlignControls();
}

void TControlMgr::AlignControls()
{
    if (alignDisabled_ > 0 || aligning_)
        return;
    aligning_ = true;
    QList<QWidget*> visible;
    QList<QWidget*> hidden;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        if (w->isHidden()) {
            hidden << w;
        } else {
            w->resize(cellWidth_ - 1, cellHeight_ - 1);
            visible << w;
        }
    }
    if (onCompare_) {
        std::stable_sort(visible.begin(), visible.end(),
                         [this](QWidget* a, QWidget* b) { return onCompare_(*this, a, b) < 0; });
    } else {
        std::stable_sort(visible.begin(), visible.end(), [](QWidget* a, QWidget* b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
    }
    placed_ = visible + hidden;
    int x = leftMargin_;
    int y = topMargin_;
    for (int i = 0; i < placed_.size(); ++i) {
        QWidget* w = placed_[i];
        // A visible child advances x by cellWidth_ + hSpacing_. With cells 170 wide, no margin or
        // spacing and a panel 500 wide, the third cell would end at 510, so it wraps. The first
        // child never wraps, so a panel narrower than one cell still starts at the top margin.
        if (i > 0 && width() < x + cellWidth_ + hSpacing_) {
            x = leftMargin_;
            y += cellHeight_ + vSpacing_;
        }
        w->setGeometry(x, y, w->width(), w->height());
        x += w->width() + hSpacing_ + 1;
    }
    for (int i = 1; i < placed_.size(); ++i)
        QWidget::setTabOrder(placed_[i - 1], placed_[i]);
    const int needed = y + cellHeight_ + 20;
    // A new minimum height can cause a resizeEvent straight away; aligning_ is still set, so that
    // inner AlignControls returns.
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
    aligning_ = false;
    if (onControlsAligned)
        onControlsAligned();
}

void TControlMgr::resizeEvent(QResizeEvent*)
{
    AlignControls();
}

void TControlMgr::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // The child may already be in its destructor, so only addresses are compared.
    if (event->type() == QEvent::ChildRemoved)
        placed_.removeIf([event](QWidget* w) { return static_cast<QObject*>(w) == event->child(); });
}
