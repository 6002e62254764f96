/*
 * Holds three fixed colour tables and the number of the one in use, and turns a table into a
 * QPalette or a style sheet. Lookups go through OfficeSchemeColors, which maps a number out of
 * range to blue, so the palette and style sheet functions accept any int. Setting the scheme only
 * changes the stored number: whoever switches it must fetch the palette and style sheet again and
 * apply them, and painters see the new colours at their next OfficeColors call.
 */
#include "ui/OfficeColorScheme.h"

#include <array>

namespace {

// Takes "#rrggbb". A string QColor can't parse gives an invalid colour without any error, so check
// new entries by eye.
QColor Hex(const char* name) { return QColor(QLatin1String(name)); }

// A field left out of a table would stay an invalid QColor, so a new member of TOfficeColors needs
// a line in all three functions.
TOfficeColors MakeBlue()
{
    TOfficeColors c;
    c.window = Hex("#d5e4f4");
    c.button = Hex("#e6f0fb");
    c.text = Hex("#1e395b");
    c.base = Hex("#ffffff");
    c.alternateBase = Hex("#eef4fc");
    c.highlight = Hex("#3d7fd4");
    c.highlightedText = Hex("#ffffff");
    c.disabledText = Hex("#8d99a8");
    c.link = Hex("#0b5cc6");
    c.frame = Hex("#8badd6");
    c.menuBackground = Hex("#fafafa");
    c.menuText = Hex("#000000");
    c.menuDisabledText = Hex("#a7a7a7");
    c.menuSideStrip = Hex("#e9eef6");
    c.menuSeparator = Hex("#c5d2e3");
    c.menuBar1 = Hex("#e3efff");
    c.menuBar2 = Hex("#b9d3f5");
    c.menuBarText = Hex("#15428b");
    c.selected1 = Hex("#fff4cf");
    c.selected2 = Hex("#ffd978");
    c.selectedFrame = Hex("#e3b65c");
    c.selectedText = Hex("#000000");
    c.toolBarLight = Hex("#eaf3ff");
    c.toolBarDark = Hex("#c0d8f6");
    c.toolBarBorder = Hex("#8badd6");
    c.statusBar1 = Hex("#dbe9fb");
    c.statusBar2 = Hex("#b5cff2");
    c.statusBarText = Hex("#15428b");
    return c;
}

TOfficeColors MakeSilver()
{
    TOfficeColors c;
    c.window = Hex("#e1e4e9");
    c.button = Hex("#f1f2f4");
    c.text = Hex("#222222");
    c.base = Hex("#ffffff");
    c.alternateBase = Hex("#f2f3f5");
    c.highlight = Hex("#6f7f99");
    c.highlightedText = Hex("#ffffff");
    c.disabledText = Hex("#999999");
    c.link = Hex("#2957a4");
    c.frame = Hex("#a5acb5");
    c.menuBackground = Hex("#fafafa");
    c.menuText = Hex("#000000");
    c.menuDisabledText = Hex("#a7a7a7");
    c.menuSideStrip = Hex("#eeeff2");
    c.menuSeparator = Hex("#c8ccd2");
    c.menuBar1 = Hex("#f5f6f8");
    c.menuBar2 = Hex("#cdd1d8");
    c.menuBarText = Hex("#303030");
    c.selected1 = Hex("#fff4cf");
    c.selected2 = Hex("#ffd978");
    c.selectedFrame = Hex("#e3b65c");
    c.selectedText = Hex("#000000");
    c.toolBarLight = Hex("#f8f9fa");
    c.toolBarDark = Hex("#d1d5db");
    c.toolBarBorder = Hex("#a5acb5");
    c.statusBar1 = Hex("#eceef1");
    c.statusBar2 = Hex("#c9cdd4");
    c.statusBarText = Hex("#303030");
    return c;
}

// Only the menu bar and status bar are dark here, with white text; forms, tool bars and pop-up
// menus stay light and keep dark text.
TOfficeColors MakeBlack()
{
    TOfficeColors c;
    c.window = Hex("#d3d5d9");
    c.button = Hex("#eceded");
    c.text = Hex("#101010");
    c.base = Hex("#ffffff");
    c.alternateBase = Hex("#efeff0");
    c.highlight = Hex("#4c5566");
    c.highlightedText = Hex("#ffffff");
    c.disabledText = Hex("#8a8a8a");
    c.link = Hex("#1f4e9a");
    c.frame = Hex("#7c7f85");
    c.menuBackground = Hex("#fafafa");
    c.menuText = Hex("#000000");
    c.menuDisabledText = Hex("#a7a7a7");
    c.menuSideStrip = Hex("#eeeeee");
    c.menuSeparator = Hex("#c5c5c5");
    c.menuBar1 = Hex("#595959");
    c.menuBar2 = Hex("#262626");
    c.menuBarText = Hex("#ffffff");
    c.selected1 = Hex("#fff4cf");
    c.selected2 = Hex("#ffd978");
    c.selectedFrame = Hex("#e3b65c");
    c.selectedText = Hex("#000000");
    c.toolBarLight = Hex("#e9eaec");
    c.toolBarDark = Hex("#b9bcc2");
    c.toolBarBorder = Hex("#6d7077");
    c.statusBar1 = Hex("#535353");
    c.statusBar2 = Hex("#2a2a2a");
    c.statusBarText = Hex("#ffffff");
    return c;
}

// The order must match TOfficeColorScheme, as the scheme number is the index. The tables are built
// on the first call, so code that runs during static initialisation can use them too, and
// references into them stay valid until the program ends.
const std::array<TOfficeColors, 3>& Schemes()
{
    static const std::array<TOfficeColors, 3> schemes = {MakeBlue(), MakeSilver(), MakeBlack()};
    return schemes;
}

// Stays within 0..2, because the setter is the only place that changes it.
int g_scheme = ocsBlue;

} // namespace

// For example, 2 gives black, while -1 and 3 give blue.
const TOfficeColors& OfficeSchemeColors(int scheme)
{
    return Schemes()[(scheme >= ocsBlue && scheme <= ocsBlack) ? scheme : ocsBlue];
}

int OfficeColorScheme() { return g_scheme; }

const TOfficeColors& OfficeColors() { return OfficeSchemeColors(g_scheme); }

// Unlike the lookup, a bad number does not fall back to blue here: after 1, a call with 7 leaves
// silver in use.
void SetOfficeColorScheme(int scheme)
{
    if (scheme >= ocsBlue && scheme <= ocsBlack)
        g_scheme = scheme;
}

QPalette OfficeSchemePalette(int scheme)
{
    const TOfficeColors& c = OfficeSchemeColors(scheme);
    // Shades are derived from the button face the way Fusion derives its
    // own, so bevels and frames stay in the scheme's hue.
    const QColor light = c.button.lighter(150);
    // darker() divides the HSV value: blue's face has 251, so mid gets about 193 and dark about
    // 167. lighter(150) above overshoots 255 and takes the excess from the saturation, which makes
    // light plain white in all three schemes.
    const QColor mid = c.button.darker(130);
    const QColor dark = c.button.darker(150);
    // This constructor and setColor without a group fill the active, inactive and disabled groups
    // alike, so the disabled colours must be set after them or they would be overwritten.
    QPalette p(c.text, c.window, light, dark, mid, c.text, c.base);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::Midlight, mid.lighter(110));
    p.setColor(QPalette::Shadow, dark.darker(135));
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, c.highlightedText);
    p.setColor(QPalette::Link, c.link);
    p.setColor(QPalette::LinkVisited, c.link.darker(130));
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, QColor(0, 0, 0));
    QColor placeholder = c.text;
    // About half opaque, so the hint takes on some of the field's background.
    placeholder.setAlpha(128);
    p.setColor(QPalette::PlaceholderText, placeholder);
    p.setColor(QPalette::Inactive, QPalette::Highlight, c.highlight);
    p.setColor(QPalette::Disabled, QPalette::Text, c.disabledText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.disabledText);
    // Disabled edit fields and lists take the form's colour and so blend into it.
    p.setColor(QPalette::Disabled, QPalette::Base, c.window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    p.setColor(QPalette::Disabled, QPalette::Shadow, dark.darker(135).lighter(150));
    return p;
}

QString OfficeSchemeStyleSheet(int scheme)
{
    const TOfficeColors& c = OfficeSchemeColors(scheme);
    // The arguments are filled in by number, not by position in the text: %4, the tool bar border,
    // serves both the status bar's top line and the tool tip's frame. For blue the gradient runs
    // from #dbe9fb at the top to #b5cff2 at the bottom. The tool tip's own colours are fixed and
    // match those in the palette.
    return QStringLiteral(
               "QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);"
               " border-top: 1px solid %4; }\n"
               "QStatusBar, QStatusBar QLabel { color: %3; }\n"
               "QToolTip { color: #000000; background: #ffffe1; border: 1px solid %4; padding: 1px; }\n")
        .arg(c.statusBar1.name(), c.statusBar2.name(), c.statusBarText.name(), c.toolBarBorder.name());
}
