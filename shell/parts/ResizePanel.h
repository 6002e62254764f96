#pragma once
// A thin bar at the bottom of a window: a size grip at the right that
// resizes the window, an optional close button at the left and a caption.
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>

class TResizePanel : public QWidget {
    Q_OBJECT
public:
    enum class AutoHeight { None, ScrollBar };

    // The panel settles on the window that holds the given widget.
    explicit TResizePanel(QWidget* owner);

    AutoHeight autoHeight() const { return autoHeight_; }
    // ScrollBar keeps the height at the style's scroll bar width; None
    // leaves it to setFixedHeight.
    void setAutoHeight(AutoHeight mode);
    bool flatButton() const { return flatButton_; }
    void setFlatButton(bool flat);
    bool showButton() const { return showButton_; }
    void setShowButton(bool show);
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    // Moves the panel to the window holding the widget.
    void setOwner(QWidget* owner);

    // Replaces the drawing of the size grip.
    std::function<void(QPainter&, const QRect&)> OnDrawSizeGrip;

    QRect gripRect() const;
    QRect buttonRect() const;

Q_SIGNALS:
    void buttonClicked();

protected:
    virtual void DrawSizeGrip(QPainter& painter, const QRect& rect);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settleOn(QWidget* owner);
    void applyHeight();
    void placeAtBottom();

    AutoHeight autoHeight_ = AutoHeight::ScrollBar;
    bool flatButton_ = false;
    bool showButton_ = true;
    QString caption_;
    bool buttonPressed_ = false;
    bool resizing_ = false;
    QPoint pressPosition_;
    QSize sizeAtPress_;
    int manualHeight_ = 0;
};
