#pragma once
// The console's navigator: a header naming the active group, the active
// group's control (where the shown page puts its navigation panel) and one
// button per visible group below. Each group carries a page number as its
// tag. A greyed group (the disabled style) cannot be activated.
#include "ui/FormUtils.h"

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QStackedWidget;
class QVBoxLayout;

// The strip above the navigator: grey, with the caption in white bold
// 10-point type, 8 pixels from the left.
class TNavPaneHeader : public QWidget {
    Q_OBJECT
public:
    explicit TNavPaneHeader(QWidget* parent = nullptr);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

class TKLNavBar : public QWidget, public INavBarState {
    Q_OBJECT
public:
    explicit TKLNavBar(QWidget* parent = nullptr);

    // Appends a group; returns its index. Its control is made with it.
    int AddGroup(const QString& name, const QString& caption, int tag, bool expandable = true,
                 bool visible = true);

    int GroupCount() const override { return int(groups_.size()); }
    QString GroupName(int group) const;
    QString GroupCaption(int group) const;
    int GroupTag(int group) const;
    // The index of the first group with the tag, -1 when none.
    int FindGroupByTag(int tag) const;
    // The container a page's navigation panel is put into.
    QWidget* GroupControl(int group) const;

    bool GroupVisible(int group) const override;
    void SetGroupVisible(int group, bool visible) override;
    // Whether the group is offered for customisation (follows visibility).
    bool GroupVisibleForCustomization(int group) const;
    void SetGroupVisibleForCustomization(int group, bool visible);
    bool GroupExpandable(int group) const override;
    bool GroupExpanded(int group) const override;
    void SetGroupExpanded(int group, bool expanded) override;
    // The disabled style: greyed and refused activation.
    bool GroupGreyed(int group) const;
    void SetGroupGreyed(int group, bool greyed);

    int PanelItemCount() const override { return panelItemCount_; }
    void SetPanelItemCount(int count) override { panelItemCount_ = count; }
    void BeginUpdate() override { ++updating_; }
    void EndUpdate() override;

    // -1 when no group is active.
    int ActiveGroup() const { return active_; }
    // Makes the group active; refused (false) for a greyed, hidden or
    // unknown group. Emits activeGroupChanged when the group changes.
    bool SetActiveGroup(int group);
    TNavPaneHeader* Header() const { return header_; }

Q_SIGNALS:
    void activeGroupChanged(int group);

private:
    struct Group {
        QString name;
        QString caption;
        int tag = 0;
        bool expandable = true;
        bool expanded = true;
        bool visible = true;
        bool visibleForCustomization = true;
        bool greyed = false;
        QWidget* control = nullptr;
        QAbstractButton* button = nullptr;
    };
    bool Valid(int group) const { return group >= 0 && group < groups_.size(); }
    void UpdateButtons();

    QList<Group> groups_;
    TNavPaneHeader* header_;
    QStackedWidget* controls_;
    QVBoxLayout* buttons_;
    int active_ = -1;
    int panelItemCount_ = 0;
    int updating_ = 0;
};
