#pragma once
// The interface colour schemes of the viewer (0 blue, 1 silver, 2 black)
// and its status bar, drawn with the scheme's picture, a one-pixel frame
// and etched separators between its panels.
#include <QImage>
#include <QStatusBar>
#include <QString>

// The scheme in use; black until one is selected.
int CurrentColorScheme();
// Copies the scheme's colours to the program (palette), also when it is
// the current one; a new scheme also reloads the status-bar picture.
void SelectColorScheme(int scheme);
// "nbb_normal_blue", "nbb_normal_silver", "status_black".
QString StatusBarPictureName(int scheme);
// The current scheme's picture (loaded on first use), and how many times
// a picture was loaded.
QImage StatusBarPicture();
int StatusBarPictureLoads();
// How many times the scheme's colours were given to the program.
int ColorSchemeApplications();

class TSchemeStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TSchemeStatusBar(QWidget* parent = nullptr);

    // The separators' places: the right edges of all panels but the last.
    QList<int> SeparatorPositions() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
