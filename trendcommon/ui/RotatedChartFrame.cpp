/*
 * Shows a chart either directly, as a child widget filling the frame, or turned by a quarter, as a
 * picture drawn by a paint box that covers the frame. SetRotated switches which of the two is
 * visible, and the resize handler keeps the bounds of both in step.
 */
#include "trendcommon/ui/RotatedChartFrame.h"

#include "ui/Chart.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTransform>
#include <QVBoxLayout>

// Stands in for the hidden chart while the frame is rotated; its paint event goes back to the
// frame, which is also its parent.
class TRotatedChartFrame::TPaintBox : public QWidget {
public:
    explicit TPaintBox(TRotatedChartFrame* frame) : QWidget(frame), frame_(frame)
    {
        setObjectName(QStringLiteral("ChartPaintBox"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        frame_->PaintRotated(painter);
    }

private:
    TRotatedChartFrame* frame_;
};

TRotatedChartFrame::TRotatedChartFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RotatedChartFrame"));
    setFocusPolicy(Qt::TabFocus);
    resize(427, 170);
    paintBox_ = new TPaintBox(this);
    paintBox_->hide();
    chart_ = new TChart(this);
    chart_->setObjectName(QStringLiteral("Chart"));
    chart_->SetTitleLines({QStringLiteral("TChart")});
    chart_->UpdateLook([](TChartLook& l) {
        l.Legend.Alignment = TLegendAlignment::laBottom;
        l.Legend.FrameVisible = false;
        l.Title.Font.Styles = TChartFont::fsBold;
        l.Title.Font.Size = 10;
        l.Chart3DPercent = 20;
        l.View3D = false;
        l.View3DOptions.Elevation = 353;
        l.View3DOptions.Orthogonal = false;
        l.View3DOptions.Perspective = 27;
        l.View3DOptions.Rotation = 325;
        l.View3DOptions.Zoom = 92;
        l.View3DOptions.ZoomText = false;
        l.Color = clWindow;
    });
    chart_->setGeometry(rect());
}

TRotatedChartFrame::~TRotatedChartFrame() = default;

void TRotatedChartFrame::SetRotated(bool rotated)
{
    if (rotated == rotated_)
        return;
    rotated_ = rotated;
    // Turned, the chart keeps the bounds it has until the frame is resized.
    chart_->setVisible(!rotated);
    paintBox_->setVisible(rotated);
    // Resizing while turned gives the chart swapped sides, so going back must fit it to the frame
    // again.
    if (!rotated)
        chart_->setGeometry(rect());
    else
        paintBox_->setGeometry(rect());
    update();
}

void TRotatedChartFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    paintBox_->setGeometry(rect());
    // A frame of 427 by 170 gives the turned chart 170 by 427, the size RotatedImage draws it at.
    if (rotated_)
        chart_->setGeometry(0, 0, height(), width());
    else
        chart_->setGeometry(rect());
}

QImage TRotatedChartFrame::RotatedImage()
{
    // The chart draws itself into an image of the turned size (frame
    // height by frame width), which is then turned clockwise: its pixel at
    // (x, y) goes to (width - 1 - y, x) of the frame-sized picture.
    QImage upright(QSize(height(), width()), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    upright.fill(Qt::white);
    // render() also works on a hidden widget, which the chart is while rotated.
    chart_->render(&upright, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // With a 427 by 170 frame, the chart's top-left pixel (0, 0) lands at (426, 0), the top right.
    rotatedImage_ = upright.transformed(QTransform().rotate(90));
    return rotatedImage_;
}

// The picture is made anew for each paint, so a repaint picks up changes to the chart.
void TRotatedChartFrame::PaintRotated(QPainter& painter) { painter.drawImage(QPoint(0, 0), RotatedImage()); }
