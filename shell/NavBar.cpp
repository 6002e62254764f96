/*
 * Shows one page group at a time: a header with its caption, its control in a stack, and a column
 * of buttons to switch with. A button click goes to SetActiveGroup, which swaps control and
 * caption, refreshes the buttons and then emits activeGroupChanged. A group is addressed by its
 * index, which stays fixed because groups are only appended. Changes to visibility and greying
 * reach the buttons through UpdateButtons, which does nothing while a BeginUpdate is open.
 */
#include "shell/NavBar.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The disabled style: a white to light-grey gradient with grey bold text.
const char* const GreyedStyle =
    "QToolButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 #d3d3d3);"
    " color: grey; font-family: Tahoma; font-weight: bold; border: 1px solid #c0c0c0; text-align: left; padding: 4px; }";
const char* const NormalStyle =
    "QToolButton { text-align: left; padding: 4px; border: 1px solid #c0c0c0; }"
    " QToolButton:checked { font-weight: bold; }";

// Shared by sizeHint and paintEvent, so the height reserved fits the text drawn.
QFont HeaderFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

} // namespace

TNavPaneHeader::TNavPaneHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NavigationPaneHeader"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TNavPaneHeader::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

QSize TNavPaneHeader::sizeHint() const
{
    // Leaves ten pixels beyond the text: a font height of 16 gives 26. The fixed vertical policy
    // holds the strip to this height.
    return {120, QFontMetrics(HeaderFont()).height() + 10};
}

void TNavPaneHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    painter.setPen(Qt::white);
    painter.setFont(HeaderFont());
    const QRect text = rect().adjusted(8, 0, 0, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption_);
}

TKLNavBar::TKLNavBar(QWidget* parent)
    : QWidget(parent), header_(new TNavPaneHeader(this)), controls_(new QStackedWidget(this)),
      buttons_(new QVBoxLayout)
{
    setObjectName(QStringLiteral("dxNavBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    // The stretch of 1 gives the spare height to the controls; header and buttons keep their own.
    layout->addWidget(controls_, 1);
    buttons_->setContentsMargins(0, 0, 0, 0);
    buttons_->setSpacing(0);
    layout->addLayout(buttons_);
}

int TKLNavBar::AddGroup(const QString& name, const QString& caption, int tag, bool expandable, bool visible)
{
    Group group;
    group.name = name;
    group.caption = caption;
    group.tag = tag;
    group.expandable = expandable;
    group.visible = visible;
    group.visibleForCustomization = visible;
    group.control = new QWidget(controls_);
    group.control->setObjectName(name + QStringLiteral("Control"));
    auto* controlLayout = new QVBoxLayout(group.control);
    controlLayout->setContentsMargins(0, 0, 0, 0);
    // QStackedWidget shows the first widget added at once, while active_ stays -1 and the caption
    // empty until SetActiveGroup runs.
    controls_->addWidget(group.control);
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    group.button = button;
    const int index = int(groups_.size());
    groups_.append(group);
    buttons_->addWidget(button);
    // setChecked does not emit clicked, so UpdateButtons cannot start another activation.
    connect(button, &QToolButton::clicked, this, [this, index] { SetActiveGroup(index); });
    UpdateButtons();
    return index;
}

// An index outside the list, such as the -1 ActiveGroup gives when no group is active, yields an
// empty string, -1 or null here.
QString TKLNavBar::GroupName(int group) const { return Valid(group) ? groups_[group].name : QString(); }
QString TKLNavBar::GroupCaption(int group) const { return Valid(group) ? groups_[group].caption : QString(); }
int TKLNavBar::GroupTag(int group) const { return Valid(group) ? groups_[group].tag : -1; }
QWidget* TKLNavBar::GroupControl(int group) const { return Valid(group) ? groups_[group].control : nullptr; }

int TKLNavBar::FindGroupByTag(int tag) const
{
    for (int i = 0; i < groups_.size(); ++i)
        if (groups_[i].tag == tag)
            return i;
    return -1;
}

bool TKLNavBar::GroupVisible(int group) const { return Valid(group) && groups_[group].visible; }

void TKLNavBar::SetGroupVisible(int group, bool visible)
{
    if (!Valid(group))
        return;
    // Hiding the active group leaves active_ and the shown control as they are.
    groups_[group].visible = visible;
    UpdateButtons();
}

bool TKLNavBar::GroupVisibleForCustomization(int group) const
{
    return Valid(group) && groups_[group].visibleForCustomization;
}

// AddGroup starts this flag at the group's visibility; after that SetGroupVisible does not touch
// it.
void TKLNavBar::SetGroupVisibleForCustomization(int group, bool visible)
{
    if (Valid(group))
        groups_[group].visibleForCustomization = visible;
}

bool TKLNavBar::GroupExpandable(int group) const { return Valid(group) && groups_[group].expandable; }
bool TKLNavBar::GroupExpanded(int group) const { return Valid(group) && groups_[group].expanded; }

void TKLNavBar::SetGroupExpanded(int group, bool expanded)
{
    // A group that cannot be expanded keeps its state.
    if (Valid(group) && groups_[group].expandable)
        groups_[group].expanded = expanded;
}

bool TKLNavBar::GroupGreyed(int group) const { return Valid(group) && groups_[group].greyed; }

void TKLNavBar::SetGroupGreyed(int group, bool greyed)
{
    if (!Valid(group))
        return;
    groups_[group].greyed = greyed;
    UpdateButtons();
}

void TKLNavBar::EndUpdate()
{
    // Updates nest: after two BeginUpdate calls the count goes 2, 1, 0 and only the last EndUpdate
    // refreshes. A surplus EndUpdate is ignored, so the count does not fall below 0.
    if (updating_ > 0 && --updating_ == 0)
        UpdateButtons();
}

bool TKLNavBar::SetActiveGroup(int group)
{
    if (!Valid(group) || groups_[group].greyed || !groups_[group].visible) {
        UpdateButtons(); // a refused click leaves the button as it was
        return false;
    }
    if (group == active_)
        return true;
    // State, control and caption are set before the signal, so a handler asking ActiveGroup gets
    // the new group. An open BeginUpdate delays the buttons but not the signal.
    active_ = group;
    controls_->setCurrentWidget(groups_[group].control);
    header_->SetCaption(groups_[group].caption);
    UpdateButtons();
    Q_EMIT activeGroupChanged(group);
    return true;
}

// Sets the buttons from the group records, so callers change the record first and then call this.
void TKLNavBar::UpdateButtons()
{
    if (updating_ > 0)
        return;
    for (int i = 0; i < groups_.size(); ++i) {
        Group& group = groups_[i];
        group.button->setVisible(group.visible);
        group.button->setChecked(i == active_);
        group.button->setStyleSheet(QString::fromLatin1(group.greyed ? GreyedStyle : NormalStyle));
    }
}
