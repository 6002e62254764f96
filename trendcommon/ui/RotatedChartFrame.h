#pragma once
// A frame that holds a chart upright or turned by 90 degrees clockwise.
// Turned, the chart stays hidden at the turned size (the frame's height by
// its width), is rendered into an image at every paint and shown turned:
// its top edge along the frame's right edge, its left edge along the top.
#include <QImage>
#include <QWidget>

class QPainter;
class TChart;

class TRotatedChartFrame : public QWidget {
    Q_OBJECT
public:
    explicit TRotatedChartFrame(QWidget* parent = nullptr);
    ~TRotatedChartFrame() override;

    TChart* Chart() const { return chart_; }
    bool Rotated() const { return rotated_; }
    void SetRotated(bool rotated);

    // The turned picture of the chart, frame-sized, drawn at (0, 0).
    void PaintRotated(QPainter& painter);
    // The same picture as an image.
    QImage RotatedImage();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class TPaintBox;
    bool rotated_ = false;
    TChart* chart_ = nullptr;
    TPaintBox* paintBox_ = nullptr;
    QImage rotatedImage_;
};
