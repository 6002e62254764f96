// The skin: kinds and names, the per-window rules, fonts, and the menus
// the skin style draws.
#include "ui/MenuItemPainter.h"
#include "ui/OfficeColorScheme.h"
#include "ui/PopupMenuEx.h"
#include "ui/SkinManager.h"
#include "ui/SkinStyle.h"
#include "ui/TransparentContainers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplashScreen>
#include <QStyleOptionMenuItem>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

// Sets a skin, then looks at what reaches the application: the global skin name and window colour,
// the palette and font of polished widgets, and the pixels of grabbed menus. The skin,
// SkinFormsEnabled and TransparentBackgrounds are process-wide, so the fixture puts the first two
// back after each test, and each test sets the skin it needs before it measures. Widgets take the
// skin's palette and font when they are polished, which is why a changed setting is tried on a new
// widget.
class SkinTest : public ::testing::Test {
protected:
    // GoogleTest runs this even after a fatal assertion ended the test early, so a skin or a
    // disabled flag does not leak into the next one.
    void TearDown() override
    {
        SkinFormsEnabled = true;
        TCommonSkinManager::SetSkinKind(TCommonSkinManager::skBlue);
    }
};

TEST_F(SkinTest, KindsSelectTheSchemeNamePaletteAndWindowColour)
{
    // The rows depend on their order. Kind 3 selects nothing new, so it is expected to show the
    // black skin left by the row before. Kind 4 keeps the name as typed, while its scheme is found
    // although the case differs.
    const struct {
        int kind;
        const char* name;
        const char* expectedName;
        int scheme;
    } cases[] = {
        {0, "", "Office2007Blue", ocsBlue},
        {1, "", "Office2007Silver", ocsSilver},
        {2, "", "Office2007Black", ocsBlack},
        {3, "", "Office2007Black", ocsBlack},  // other kinds keep the skin
        {4, "office2007silver", "office2007silver", ocsSilver},
    };
    for (const auto& c : cases) {
        TCommonSkinManager::SetSkinKind(c.kind, QString::fromLatin1(c.name));
        EXPECT_EQ(CurrentSkinName, QString::fromLatin1(c.expectedName)) << "kind " << c.kind;
        EXPECT_EQ(OfficeColorScheme(), c.scheme) << "kind " << c.kind;
        EXPECT_NE(TCommonSkinManager::SkinStyle(), nullptr) << "kind " << c.kind;
        EXPECT_TRUE(TransparentBackgrounds);
        const QColor window = QApplication::palette().color(QPalette::Window);
        EXPECT_EQ(window, OfficeSchemeColors(c.scheme).window) << "kind " << c.kind;
        EXPECT_EQ(SkinWindowColor, QColorToColor(window)) << "kind " << c.kind;
    }
}

TEST_F(SkinTest, UnknownSkinKeepsTheButtonFaceAndPlainMenus)
{
    TCommonSkinManager::SetSkinKind(TCommonSkinManager::skNamed, QStringLiteral("Lilian"));
    EXPECT_EQ(CurrentSkinName, QStringLiteral("Lilian"));
    EXPECT_EQ(SkinWindowColor, clBtnFace);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    // The pointer is kept across the change of skin below, so the style object has to survive it
    // and merely gain painter data.
    TSkinStyle* style = TCommonSkinManager::SkinStyle();
    ASSERT_NE(style, nullptr);
    EXPECT_FALSE(style->MenuPainter().HasPainterData());
    TCommonSkinManager::SetSkinKind(TCommonSkinManager::skBlack);
    EXPECT_TRUE(style->MenuPainter().HasPainterData());
}

TEST_F(SkinTest, SplashWindowsAndDisabledSkinningKeepTheStandardLook)
{
    TCommonSkinManager::SetSkinKind(TCommonSkinManager::skBlue);
    const QColor skin = OfficeSchemeColors(ocsBlue).window;
    auto windowColour = [](QWidget& w) {
        // Polishing normally waits until a widget is first shown; forcing it applies the skin's
        // palette without opening a window.
        w.ensurePolished();
        return w.palette().color(QPalette::Window);
    };
    QWidget main;
    main.setObjectName(QStringLiteral("MainForm"));
    QWidget* child = new QWidget(&main);
    child->setObjectName(QStringLiteral("SplashPanel"));  // not a window: the rule is for forms
    EXPECT_EQ(windowColour(main), skin);
    EXPECT_EQ(windowColour(*child), skin);

    QWidget splash;
    splash.setObjectName(QStringLiteral("SplashForm"));
    EXPECT_NE(windowColour(splash), skin);
    EXPECT_TRUE(TSkinStyle::IsUnskinned(&splash));
    QWidget lower;
    lower.setObjectName(QStringLiteral("splashform"));  // the name test is case-sensitive
    EXPECT_EQ(windowColour(lower), skin);
    QSplashScreen screen;
    EXPECT_NE(windowColour(screen), skin);

    SkinFormsEnabled = false;
    // A new widget is needed because the ones above are already polished. No skin is set again, so
    // the flag has to be read when a form is polished.
    QWidget plain;
    EXPECT_NE(windowColour(plain), skin);
    EXPECT_FALSE(TCommonSkinManager::ShouldSkinForm(&plain));
}

TEST_F(SkinTest, WindowsFontNamesBecomeTheDesktopFont)
{
    TCommonSkinManager::SetSkinKind(TCommonSkinManager::skBlue);
    const QString desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    for (const char* name : {"Tahoma", "MS Sans Serif", "Segoe UI", "Default"}) {
        QWidget form;
        QFont font(QString::fromLatin1(name), 11);
        form.setFont(font);
        form.ensurePolished();
        EXPECT_EQ(form.font().family(), desktop) << name;
        EXPECT_EQ(form.font().pointSize(), 11) << name;
    }
    // Only the exact names: another font, or a name in other case, stays.
    for (const char* name : {"Courier New", "tahoma", "SEGOE UI", "default"}) {
        // QFont::family returns the requested family, not the font actually found, so the result
        // does not depend on which fonts are installed.
        QWidget other;
        other.setFont(QFont(QString::fromLatin1(name), 9));
        other.ensurePolished();
        EXPECT_EQ(other.font().family(), QString::fromLatin1(name)) << name;
    }
}

QStyleOptionMenuItem MenuOption(const QString& text)
{
    QStyleOptionMenuItem option;
    option.text = text;
    option.font = QApplication::font();
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.state = QStyle::State_Enabled;
    return option;
}

TEST_F(SkinTest, MenuItemsMeasureLikeTheirCaption)
{
    TCommonSkinManager::SetSkinKind(TCommonSkinManager::skSilver);
    QStyle* style = QApplication::style();
    QMenu menu;
    auto size = [&](const QString& text) {
        const QStyleOptionMenuItem option = MenuOption(text);
        return style->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(), &menu);
    };
    const QFontMetrics metrics(QApplication::font());
    EXPECT_EQ(size(QString()), size(QStringLiteral("(Empty)")));
    EXPECT_EQ(size(QStringLiteral("a")).width(), TMenuItemPainter::kMinimumItemWidth);
    EXPECT_EQ(size(QStringLiteral("a")).height(), metrics.height() + 9);
    const QString caption = QStringLiteral("Show the health monitor of every server");
    // Measured with mnemonics on, so an ampersand marker would add no width. The caption is long
    // enough to pass the minimum width, so the item is 26 for the icon column, the text, and 15
    // more.
    const int captionWidth = metrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, caption).width();
    EXPECT_EQ(size(caption).width(), 26 + captionWidth + 15);
    EXPECT_EQ(size(caption + QStringLiteral("\tCtrl+H")).width(), size(caption).width() + 72);

    TPopupMenuEx side;
    QImage picture(40, 100, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    side.SetSideBar(picture);
    // The column is the picture's width plus 2, so 40 gives 42. A menu without a picture keeps 26.
    EXPECT_EQ(TMenuItemPainter::IconColumn(&side), 42);
    EXPECT_EQ(TMenuItemPainter::IconColumn(&menu), 26);
}

// Pixels of the colour inside the rectangle.
int Count(const QImage& image, const QRect& rect, QRgb colour)
{
    // The mask drops the alpha byte and the rest must match exactly, so blended edge pixels do not
    // count. QRect's bottom and right are the last row and column inside, hence the <= in both
    // loops. The rectangle has to lie within the image.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

TEST_F(SkinTest, MenuBarCaptionsAreWhiteOnlyOnTheBlackScheme)
{
    // The loop variable serves both as skin kind and as scheme index, which requires the blue and
    // black kinds to have the same numbers as their schemes.
    for (int kind : {TCommonSkinManager::skBlue, TCommonSkinManager::skBlack}) {
        TCommonSkinManager::SetSkinKind(kind);
        QMenuBar bar;
        QFont font = bar.font();
        // Without antialiasing the letter strokes have the exact text colour, which Count needs;
        // the fixed pixel size keeps the counts independent of screen resolution.
        font.setStyleStrategy(QFont::NoAntialias);
        font.setPixelSize(16);
        bar.setFont(font);
        bar.addMenu(QStringLiteral("MMMM"));
        bar.addMenu(QStringLiteral("Help"));
        bar.resize(300, bar.sizeHint().height());
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        const QImage image = bar.grab().toImage();
        const QRect item = bar.actionGeometry(bar.actions().at(0));
        const int white = Count(image, item, qRgb(255, 255, 255));
        const int text = Count(image, item, OfficeSchemeColors(kind).menuBarText.rgb());
        if (kind == TCommonSkinManager::skBlack) {
            EXPECT_GT(white, 20);
            EXPECT_EQ(TMenuItemPainter::BarTextColor(false), QColor(Qt::white));
        } else {
            EXPECT_EQ(white, 0);
            EXPECT_GT(text, 20);
        }
        EXPECT_EQ(TMenuItemPainter::BarTextColor(true), OfficeSchemeColors(kind).selectedText);
        // The band right of the last item runs to the bar colour 2 at the right edge.
        const QColor edge = image.pixelColor(image.width() - 1, image.height() / 2);
        const QColor bar2 = OfficeSchemeColors(kind).menuBar2;
        // A gradient need not reach its end colour exactly in the last column, so the three
        // channel differences may add up to 6.
        EXPECT_LE(std::abs(edge.red() - bar2.red()) + std::abs(edge.green() - bar2.green())
                      + std::abs(edge.blue() - bar2.blue()),
                  6)
            << qPrintable(edge.name()) << " " << qPrintable(bar2.name());
    }
}

TEST_F(SkinTest, SidePictureFillsTheMenusLeftStrip)
{
    TCommonSkinManager::SetSkinKind(TCommonSkinManager::skBlue);
    TPopupMenuEx menu;
    QImage picture(20, 50, QImage::Format_ARGB32);
    picture.fill(qRgb(200, 0, 0));
    menu.SetSideBar(picture);
    for (const char* text : {"Restore", "Options", "Exit"})
        menu.addAction(QString::fromLatin1(text));
    QAction* pause = menu.addAction(QStringLiteral("Pause"));
    pause->setCheckable(true);
    pause->setChecked(true);
    menu.resize(menu.sizeHint());
    const QImage image = menu.grab().toImage();
    EXPECT_EQ(menu.ScaledSideBar(menu.height() - 2).height(), menu.height() - 2);
    // Column 10 is the middle of the 20 pixel wide picture; column 30 lies beyond its 22 pixel
    // strip. The source is 50 high, and rows near the top and bottom show that the scaled picture
    // covers the menu's height.
    for (int y : {2, image.height() / 2, image.height() - 3})
        EXPECT_EQ(image.pixel(10, y), qRgb(200, 0, 0)) << "row " << y;
    EXPECT_NE(image.pixel(30, image.height() / 2), qRgb(200, 0, 0));

    // The check of a checked item shows right of the picture.
    const QRect row = menu.actionGeometry(pause);
    // The strip is 20 + 2 = 22 wide, and the square for the check starts 2 further in.
    const QRect square(row.left() + 22 + 2, row.top() + 2, row.height() - 3, row.height() - 4);
    EXPECT_GT(Count(image, square, OfficeSchemeColors(ocsBlue).selectedFrame.rgb()), 4);
}

TEST_F(SkinTest, TransparentContainersPaintOnlyWhenAsked)
{
    TCommonSkinManager::SetSkinKind(TCommonSkinManager::skBlue);
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette red = parent.palette();
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    parent.setPalette(red);
    parent.resize(60, 30);
    auto* panel = new TTransparentPanel(&parent);
    panel->setFrameStyle(QFrame::NoFrame);
    panel->setGeometry(0, 0, 60, 30);
    QPalette green = panel->palette();
    green.setColor(QPalette::Window, QColor(0, 255, 0));
    panel->setPalette(green);

    // The panel covers its parent completely, so the middle pixel is red while the parent shows
    // through and green once the panel paints itself.
    EXPECT_EQ(parent.grab().toImage().pixel(30, 15), qRgb(255, 0, 0));
    panel->SetParentBackground(false);
    EXPECT_EQ(parent.grab().toImage().pixel(30, 15), qRgb(0, 255, 0));
    panel->SetParentBackground(true);
    // The global switch overrides the panel's own setting, which is still on here.
    TransparentBackgrounds = false;
    EXPECT_EQ(parent.grab().toImage().pixel(30, 15), qRgb(0, 255, 0));
    // TearDown does not reset this flag, so the test has to.
    TransparentBackgrounds = true;
}

} // namespace
