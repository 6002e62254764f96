#pragma once
// A titled group of radio buttons with an item index, as the page's
// option groups keep it in the registry ("rgGroupBy.ItemIndex").
#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ ItemIndex WRITE SetItemIndex NOTIFY itemIndexChanged)
public:
    TRadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int ItemIndex() const { return buttons_->checkedId(); }
    // -1 checks nothing.
    void SetItemIndex(int index);
    QAbstractButton* Button(int index) const { return buttons_->button(index); }

Q_SIGNALS:
    void itemIndexChanged(int index);

private:
    QButtonGroup* buttons_;
};
