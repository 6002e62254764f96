#pragma once
// A chart that tells when the mouse enters and leaves it: entering counts
// only while the application is active, leaving only when no drag runs,
// and each fires once until the other has.
#include "ui/Chart.h"

class TExChart : public TChart {
    Q_OBJECT
public:
    explicit TExChart(QWidget* parent = nullptr);

    bool MouseInside() const { return mouseInside_; }

Q_SIGNALS:
    void MouseEnter();
    void MouseLeave();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The application's window is the active one (another program's is not).
    virtual bool AppActive() const;
    // A drag started on the chart runs while a button pressed on it is held.
    virtual bool Dragging() const;

private:
    bool mouseInside_ = false;
    Qt::MouseButtons pressed_;
};
