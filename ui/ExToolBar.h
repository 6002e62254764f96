#pragma once
// A tool bar with a shaded background: a gradient between a light and a
// dark tint of the button face, in one of four directions; or a picture
// stretched over it; or, with none of these, its parent shows through.
#include "ui/ColorUtils.h"

#include <QPixmap>
#include <QToolBar>

enum TExToolBarShading { shNone = 0, shLeft = 1, shRight = 2, shDown = 3, shUp = 4 };

class TExToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit TExToolBar(QWidget* parent = nullptr);
    explicit TExToolBar(const QString& title, QWidget* parent = nullptr);

    // shLeft dark to light left to right, shRight light to dark left to
    // right, shDown light to dark top to bottom, shUp dark to light.
    TExToolBarShading Shading() const { return shading_; }
    void SetShading(TExToolBarShading shading);
    // Without a shading: the style's own tool-bar background.
    bool ThemedBackground() const { return themedBackground_; }
    void SetThemedBackground(bool on);
    // Without a shading or themed background: stretched over the bar.
    const QPixmap& Background() const { return background_; }
    void SetBackground(const QPixmap& picture);

    // MixColors(clBtnFace, clBtnHighlight, 50) and MixColors(clBtnFace,
    // clBtnShadow, 25); 35 and 30 for shDown and shUp.
    TColor LightShade() const { return light_; }
    TColor DarkShade() const { return dark_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateShades();

    TExToolBarShading shading_ = shNone;
    bool themedBackground_ = false;
    QPixmap background_;
    TColor light_ = clBtnFace;
    TColor dark_ = clBtnFace;
};
