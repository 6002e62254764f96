#pragma once
// A plain shape with a pen and a brush, as forms place under headers and
// around groups ("InfoHeader" colours one).
#include "ui/ColorUtils.h"

#include <QWidget>

class TShape : public QWidget {
    Q_OBJECT
public:
    enum TShapeType { stRectangle, stRoundRect, stEllipse };

    explicit TShape(QWidget* parent = nullptr);

    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType shape);
    TColor BrushColor() const { return brushColor_; }
    void SetBrushColor(TColor color);
    TColor PenColor() const { return penColor_; }
    void SetPenColor(TColor color);
    int PenWidth() const { return penWidth_; }
    void SetPenWidth(int width);

    QSize sizeHint() const override { return QSize(65, 65); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TShapeType shape_ = stRectangle;
    TColor brushColor_ = clWhite;
    TColor penColor_ = clBlack;
    int penWidth_ = 1;
};
