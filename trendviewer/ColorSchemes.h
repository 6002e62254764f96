#pragma once
// The interface colour schemes of the viewer (0 blue, 1 silver, 2 black)
// and its status bar, drawn with the scheme's picture, a one-pixel frame
// and etched separators between its panels.
#include "ui/OfficeColorScheme.h"

#include <QImage>
#include <QStatusBar>
#include <QString>

// "nbb_normal_blue", "nbb_normal_silver", "status_black".
QString StatusBarPictureName(int scheme);

// The scheme a main window selected and its status-bar picture. Each
// window keeps its own and hands it to its status bar.
class TColorSchemes {
public:
    // The scheme in use; black until one is selected.
    int Current() const { return scheme_; }
    // Copies the scheme's colours to the program (palette), also when it
    // is the current one; a new scheme also reloads the status-bar picture.
    void Select(int scheme);
    // The current scheme's picture (loaded on first use).
    const QImage& StatusBarPicture();
    // How many times a picture was loaded, and the scheme's colours were
    // given to the program.
    int PictureLoads() const { return loads_; }
    int Applications() const { return applications_; }

private:
    void LoadStatusBarPicture();

    int scheme_ = ocsBlack;
    bool selected_ = false;
    QImage picture_;
    int loads_ = 0;
    int applications_ = 0;
};

class TSchemeStatusBar : public QStatusBar {
    Q_OBJECT
public:
    // schemes outlives the bar.
    explicit TSchemeStatusBar(TColorSchemes& schemes, QWidget* parent = nullptr);

    // The separators' places: the right edges of all panels but the last.
    QList<int> SeparatorPositions() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColorSchemes& schemes_;
};
