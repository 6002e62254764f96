#pragma once
// A link made of a bullet picture (TActiveGraphic) and a caption
// (TExLabel): the mouse over either lights both, a click on either fires
// clicked() (and triggers the action, when one is set).
#include "ui/ActiveGraphic.h"
#include "ui/Boxes.h"
#include "ui/ColorUtils.h"
#include "ui/ExLabel.h"

#include <QPointer>

class QAction;

class TActiveLink : public TBox {
    Q_OBJECT
public:
    explicit TActiveLink(QWidget* parent = nullptr);

    TExLabel* TextLabel() const { return textLabel_; }
    TActiveGraphic* Bullet() const { return bullet_; }

    QString Caption() const { return textLabel_->text(); }
    void SetCaption(const QString& caption);
    QString Hint() const { return textLabel_->toolTip(); }
    void SetHint(const QString& hint);
    // Vertical alignment of the caption (centre by default).
    Qt::Alignment Layout() const { return layout_; }
    void SetLayout(Qt::Alignment layout);
    TColor ActiveTextColor() const { return activeTextColor_; }
    void SetActiveTextColor(TColor color);
    TColor InactiveTextColor() const { return inactiveTextColor_; }
    void SetInactiveTextColor(TColor color);

    const QList<QImage>& Bitmaps() const { return bullet_->Bitmaps(); }
    void SetBitmaps(const QList<QImage>& bitmaps);
    int ImageIndex() const { return bullet_->ImageIndex(); }
    void SetImageIndex(int index);
    bool AutoCreateMask() const { return bullet_->AutoCreateMask(); }
    void SetAutoCreateMask(bool on);
    // Width follows the caption: label left + label width + 108.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    // Caption and hint from the action; a click triggers it.
    QAction* Action() const { return action_; }
    void SetAction(QAction* action);

    // Free texts for the user of the control.
    QString Comment;
    QString Link;
    QString Parameter;

    // Places bullet and label (after caption, picture, layout and size
    // changes).
    void RealignControls();
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PartEntered(QObject* sender);
    void PartLeft();
    void PartClicked();
    void SetLabelColor(TColor color);

    TExLabel* textLabel_;
    TActiveGraphic* bullet_;
    QPointer<QAction> action_;
    Qt::Alignment layout_ = Qt::AlignVCenter;
    TColor activeTextColor_ = clBlue;
    TColor inactiveTextColor_ = 0x808080;
    bool autoSize_ = false;
    bool realigning_ = false;
};
