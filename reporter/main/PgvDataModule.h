#pragma once
// What the reporter's windows share beyond the process state: the registry
// store of window and component state, the images of the window tabs and
// the colour of link-like labels.
#include "ui/ColorUtils.h"

#include <QIcon>
#include <QString>

class TPgvDataModule {
public:
    // The program body makes it and hands it to the main window.
    TPgvDataModule();

    // HKCU key of the reporter's saved state.
    static QString RegStorePath();
    // A tab's image: 0 a template window, 1 a report window.
    QIcon PageImage(int index) const;
    // Text colour of link-like labels: the highlight colour 30 % towards white.
    TColor HotLabelColor() const { return hotLabelColor_; }
    void UpdateColors();

private:
    QIcon pageImages_[2];
    TColor hotLabelColor_ = 0;
};
