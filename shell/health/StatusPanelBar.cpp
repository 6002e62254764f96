/*
 * Stacks groups, each a header button over a control panel, and derives what is shown from flags
 * kept per group. Groups are appended and not removed, so the index from AddGroup stays good for
 * the bar's lifetime. Changes of visibility or expansion end in Relayout, which applies the flags
 * to both widgets. The methods for these flags accept an index out of range, while those for name,
 * caption, height and picture use at(), which throws on one.
 */
#include "shell/health/StatusPanelBar.h"

#include <QToolButton>
#include <QVBoxLayout>

TStatusPanelBar::TStatusPanelBar(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(2, 2, 2, 2);
    layout_->setSpacing(2);
    // The stretch stays the last layout item and takes the free space, which pushes the groups to
    // the top.
    layout_->addStretch(1);
}

int TStatusPanelBar::AddGroup(const QString& name, const QString& caption, bool expandable, bool visible)
{
    Group group;
    group.name = name;
    group.expandable = expandable;
    group.visible = visible;
    group.header = new QToolButton(this);
    group.header->setObjectName(name);
    group.header->setText(caption);
    group.header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    group.header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group.header->setAutoRaise(true);
    QFont bold = group.header->font();
    bold.setBold(true);
    group.header->setFont(bold);
    group.control = new QWidget(this);
    group.control->setObjectName(name + QStringLiteral("Control"));
    group.control->setAutoFillBackground(true);
    // Taken before push_back, so it is the position the new group is about to get. The click
    // handler keeps this number and not a pointer, because the vector may move its elements as it
    // grows.
    const int index = int(groups_.size());
    if (expandable)
        connect(group.header, &QToolButton::clicked, this,
                [this, index] { SetGroupExpanded(index, !GroupExpanded(index)); });
    // Before the closing stretch.
    layout_->insertWidget(layout_->count() - 1, group.header);
    // The header has raised count() by one, so the same expression now lands directly below it.
    layout_->insertWidget(layout_->count() - 1, group.control);
    // Has to come before Relayout, which looks the group up by its index.
    groups_.push_back(group);
    Relayout(index);
    return index;
}

QWidget* TStatusPanelBar::GroupControl(int group) const
{
    return groups_.at(size_t(group)).control;
}

QString TStatusPanelBar::GroupName(int group) const
{
    return groups_.at(size_t(group)).name;
}

QString TStatusPanelBar::GroupCaption(int group) const
{
    return groups_.at(size_t(group)).header->text();
}

void TStatusPanelBar::SetGroupCaption(int group, const QString& caption)
{
    groups_.at(size_t(group)).header->setText(caption);
}

int TStatusPanelBar::GroupHeight(int group) const
{
    // setFixedHeight sets minimum and maximum alike, so this returns the height asked for even
    // while the panel is folded or hidden, and 0 if none was set.
    return groups_.at(size_t(group)).control->minimumHeight();
}

void TStatusPanelBar::SetGroupHeight(int group, int height)
{
    groups_.at(size_t(group)).control->setFixedHeight(height);
}

void TStatusPanelBar::SetGroupImage(int group, const QPixmap& image)
{
    Group& g = groups_.at(size_t(group));
    g.hasImage = !image.isNull();
    // A null pixmap makes an empty icon, which also removes an earlier picture.
    g.header->setIcon(QIcon(image));
}

bool TStatusPanelBar::GroupHasImage(int group) const
{
    return groups_.at(size_t(group)).hasImage;
}

bool TStatusPanelBar::GroupVisible(int group) const
{
    return group >= 0 && group < GroupCount() && groups_[size_t(group)].visible;
}

void TStatusPanelBar::SetGroupVisible(int group, bool visible)
{
    if (group < 0 || group >= GroupCount() || groups_[size_t(group)].visible == visible)
        return;
    groups_[size_t(group)].visible = visible;
    Relayout(group);
}

bool TStatusPanelBar::GroupExpandable(int group) const
{
    return group >= 0 && group < GroupCount() && groups_[size_t(group)].expandable;
}

bool TStatusPanelBar::GroupExpanded(int group) const
{
    return group >= 0 && group < GroupCount() && groups_[size_t(group)].expanded;
}

void TStatusPanelBar::SetGroupExpanded(int group, bool expanded)
{
    if (group < 0 || group >= GroupCount())
        return;
    Group& g = groups_[size_t(group)];
    if (!g.expandable && !expanded)
        return; // a group without an expand button stays open
    // Leaving here when nothing changes keeps the signal to real changes, so a handler that sets
    // the same state again starts no loop.
    if (g.expanded == expanded)
        return;
    g.expanded = expanded;
    Relayout(group);
    // Comes last, so handlers already find the new flag and the panel shown or hidden.
    Q_EMIT groupExpandedChanged(group, expanded);
}

// Hiding a group leaves its expanded flag as it is, so a folded group that is hidden and shown
// again comes back folded. The index is not checked here; callers have done that.
void TStatusPanelBar::Relayout(int group)
{
    const Group& g = groups_[size_t(group)];
    g.header->setVisible(g.visible);
    g.control->setVisible(g.visible && g.expanded);
}
