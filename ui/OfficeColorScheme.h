#pragma once
// The three Office-like colour schemes of the bars, menus, status bars and
// forms: 0 blue, 1 silver, 2 black. Each scheme is a set of named colours
// (read by the skin's painters) and the QPalette the whole program takes.
#include <QColor>
#include <QPalette>
#include <QString>

enum TOfficeColorScheme { ocsBlue = 0, ocsSilver = 1, ocsBlack = 2 };

struct TOfficeColors {
    // Forms and controls.
    QColor window;          // form background: the skin's window colour
    QColor button;          // button face
    QColor text;            // text on forms and buttons
    QColor base;            // edit and list background
    QColor alternateBase;
    QColor highlight;
    QColor highlightedText;
    QColor disabledText;
    QColor link;
    QColor frame;           // frames of group boxes, panels and menus
    // Pop-up menus.
    QColor menuBackground;
    QColor menuText;
    QColor menuDisabledText;
    QColor menuSideStrip;   // the icon column
    QColor menuSeparator;
    // The menu bar, painted as a left-to-right gradient.
    QColor menuBar1;
    QColor menuBar2;
    QColor menuBarText;
    // Selected (hot) items of menus and bars.
    QColor selected1;       // top of the vertical gradient
    QColor selected2;       // bottom
    QColor selectedFrame;
    QColor selectedText;
    // Tool bars and status bars (vertical gradients, light to dark).
    QColor toolBarLight;
    QColor toolBarDark;
    QColor toolBarBorder;
    QColor statusBar1;
    QColor statusBar2;
    QColor statusBarText;
};

// The colours of a scheme; schemes outside 0..2 give blue.
const TOfficeColors& OfficeSchemeColors(int scheme);
// The scheme in use and its colours.
int OfficeColorScheme();
const TOfficeColors& OfficeColors();
// Remembers the scheme when it is one of the three and differs from the
// current one; other values are ignored. Never fails.
void SetOfficeColorScheme(int scheme);

// The palette of a scheme (all three colour groups filled).
QPalette OfficeSchemePalette(int scheme);
// The small style sheet of a scheme: status bars and tool tips.
QString OfficeSchemeStyleSheet(int scheme);
