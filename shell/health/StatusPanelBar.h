#pragma once
// The information panel's bar of collapsible groups: each group a header
// (a caption, optionally a picture; a click folds or unfolds an expandable
// group) above its control panel, stacked from the top. Which groups are
// visible and expanded is kept in the registry through INavBarState.
#include "ui/FormUtils.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <vector>

class QToolButton;
class QVBoxLayout;

class TStatusPanelBar : public QWidget, public INavBarState {
    Q_OBJECT
public:
    explicit TStatusPanelBar(QWidget* parent = nullptr);

    // Appends a group and returns its index; its control panel is made
    // with it.
    int AddGroup(const QString& name, const QString& caption, bool expandable, bool visible);
    QWidget* GroupControl(int group) const;
    QString GroupName(int group) const;
    QString GroupCaption(int group) const;
    void SetGroupCaption(int group, const QString& caption);
    // The control panel's height (the header not counted).
    int GroupHeight(int group) const;
    void SetGroupHeight(int group, int height);
    // The header's large picture; a null pixmap shows none.
    void SetGroupImage(int group, const QPixmap& image);
    bool GroupHasImage(int group) const;

    int GroupCount() const override { return int(groups_.size()); }
    bool GroupVisible(int group) const override;
    void SetGroupVisible(int group, bool visible) override;
    bool GroupExpandable(int group) const override;
    bool GroupExpanded(int group) const override;
    void SetGroupExpanded(int group, bool expanded) override;
    int PanelItemCount() const override { return 0; }
    void SetPanelItemCount(int) override {}

Q_SIGNALS:
    void groupExpandedChanged(int group, bool expanded);

private:
    struct Group {
        QString name;
        QToolButton* header = nullptr;
        QWidget* control = nullptr;
        bool expandable = true;
        bool expanded = true;
        bool visible = true;
        bool hasImage = false;
    };
    void Relayout(int group);

    std::vector<Group> groups_;
    QVBoxLayout* layout_;
};
