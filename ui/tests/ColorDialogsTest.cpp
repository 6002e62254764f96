// The colour choosers: tables, the recent colours, keyboard and mouse
// rules, placement on the monitor and the picker's round trip.
#include "ui/ColorCells.h"
#include "ui/ColorHexagonDlg.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"
#include "ui/Colors255Dlg.h"
#include "ui/RGBColorDlg.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// Checks the tables cell by cell against a formula. The 234 entries lie row by row, 18 to a row:
// rows 0 to 11 are coloured, row 12 is grey, so a cell's index is row * 18 + column.
TEST(ColorTables, The234ColoursAndTheirTwoExceptions)
{
    const auto& colors = TColors255Dlg::Colors();
    // An ASSERT, since the loops below index up to 12 * 18 + 17 = 233 and must not run on a
    // shorter table.
    ASSERT_EQ(colors.size(), 234u);
    // Rows 0 to 5 (upper) and 6 to 11 (lower): red by block of six columns,
    // green down, up and down again, blue rising then falling by row.
    const int redUpper[3] = {0xCC, 0x99, 0x00};
    const int redLower[3] = {0xFF, 0x66, 0x33};
    const int greenDown[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
    // The middle block runs the other way so that green carries over at the block borders: columns
    // 5 and 6 both have 0x00, columns 11 and 12 both 0xFF.
    const int greenUp[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
    const int blue[12] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF, 0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
    int differing = 0;
    for (int row = 0; row < 12; ++row) {
        for (int column = 0; column < 18; ++column) {
            const int block = column / 6;
            const int red = row < 6 ? redUpper[block] : redLower[block];
            const int green = block == 1 ? greenUp[column % 6] : greenDown[column % 6];
            // Worked example: row 1, column 7 is in block 1, so red is 0x99, green greenUp[1] =
            // 0x33 and blue 0x33, which gives 0x993333.
            const TRgbValue rule = TRgbValue(red << 16 | green << 8 | blue[row]);
            const TRgbValue cell = colors[std::size_t(row * 18 + column)];
            // The rule gives 0x999900 for (0, 9) and 0x66FFFF for (6, 11), where the table has
            // 0x996600 and 0x33FFFF. Whoever edits the table must keep both departures.
            if (cell != rule) {
                ++differing;
                EXPECT_TRUE((row == 0 && column == 9) || (row == 6 && column == 11)) << row << "," << column;
            }
        }
    }
    EXPECT_EQ(differing, 2);
    EXPECT_EQ(colors[9], 0x996600u);
    EXPECT_EQ(colors[6 * 18 + 11], 0x33FFFFu);
    // Steps of 0x11 from white to black make 16 greys. BFBFBF and 4F4F4F are put in between to
    // fill the 18 columns, so this row can't be computed by one step.
    const TRgbValue greys[18] = {0xFFFFFF, 0xEEEEEE, 0xDDDDDD, 0xCCCCCC, 0xBFBFBF, 0xBBBBBB, 0xAAAAAA, 0x999999, 0x888888,
                                 0x777777, 0x666666, 0x555555, 0x4F4F4F, 0x444444, 0x333333, 0x222222, 0x111111, 0x000000};
    for (int column = 0; column < 18; ++column)
        EXPECT_EQ(colors[std::size_t(12 * 18 + column)], greys[column]);

    // The palette of the drop-down and the honeycomb's cell (8, 8).
    EXPECT_EQ(TColorStandardDlg::PaletteColors()[2 * 8 + 1], 0xFF0000u);
    EXPECT_EQ(TColorStandardDlg::PaletteColors()[47], 0x400040u);
    EXPECT_EQ(TColorHexagonDlg::CellColor({8, 8}), 0xFF3090u);
    EXPECT_EQ(TColorHexagonDlg::CellColor({6, 6}), 0xFFFFFFu);
    // The rows grow from 7 cells to 13 in row 6 and shrink back to 7, so the sum is 13 + 2 * (7 +
    // 8 + 9 + 10 + 11 + 12) = 127. The grey row is not counted.
    int cells = 0;
    for (int row = 0; row <= 12; ++row)
        cells += TColorHexagonDlg::RowLength(row);
    EXPECT_EQ(cells, 127);
    EXPECT_EQ(SwapRedBlue(0x123456), 0x563412u);
}

TEST(ColorCells, CellGeometry)
{
    // Cells are 16 pixels wide, start at 4 and repeat every 20, so column 2 begins at 4 + 2 * 20 =
    // 44 and row 1 at 4 + 20 = 24.
    EXPECT_EQ(ColorCellRect(2, 1), QRect(44, 24, 16, 16));
    // The points sit on the edges: 4 and 19 are the first and last pixel of cell 0, 3 is in the
    // margin, and 20 to 23 is the gap before the next cell. A negative point needs its own case
    // because integer division rounds toward zero and could turn -1 into column 0.
    const struct {
        QPoint point;
        bool on;
        int column, row;
    } cases[] = {{{4, 4}, true, 0, 0},  {{19, 19}, true, 0, 0}, {{3, 10}, false, 0, 0},
                 {{24, 44}, true, 1, 2}, {{24, 43}, false, 0, 0}, {{21, 30}, false, 0, 0}, {{-1, 5}, false, 0, 0}};
    for (const auto& c : cases) {
        int column = -1, row = -1;
        EXPECT_EQ(ColorCellAt(c.point, column, row), c.on) << c.point.x() << "," << c.point.y();
        // Column and row are compared just for hits; after a miss the test asks nothing of them.
        if (c.on) {
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(row, c.row);
        }
    }
}

TEST(ColorChoosers, ClampEditTable)
{
    // ClampEdit returns the value and also rewrites the edit, so both are checked. Text that is no
    // number becomes 0, "007" loses its zeros, and 99999999999, too large for a 32-bit int, must
    // still end at 255 and not be taken for a failed conversion.
    const struct {
        const char* text;
        const char* clamped;
        int value;
    } cases[] = {{"300", "255", 255}, {"abc", "0", 0}, {"-5", "0", 0}, {"", "0", 0},
                 {"42", "42", 42},    {"255", "255", 255}, {"007", "7", 7}, {"99999999999", "255", 255}, {"x99", "0", 0}};
    for (const auto& c : cases) {
        QLineEdit edit(QLatin1String(c.text));
        EXPECT_EQ(ClampEdit(edit), c.value) << c.text;
        EXPECT_EQ(edit.text(), QLatin1String(c.clamped)) << c.text;
    }
}

TEST(ColorChoosers, RecentColoursMoveToTheFront)
{
    // Eight entries are the full length. A known colour moves from its old place to the front, so
    // 4 leaves index 3 and nothing is lost or doubled.
    const QList<TRgbValue> start{1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        TRgbValue color;
        QList<TRgbValue> result;
    } cases[] = {
        {4, {4, 1, 2, 3, 5, 6, 7, 8}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8}},
        {8, {8, 1, 2, 3, 4, 5, 6, 7}},
        {9, {9, 1, 2, 3, 4, 5, 6, 7}},  // a new colour drops the last entry
    };
    for (const auto& c : cases) {
        // PushRecentColor changes the list it is given, so each case works on a fresh copy.
        QList<TRgbValue> recent = start;
        TColorStandardDlg::PushRecentColor(recent, c.color);
        EXPECT_EQ(recent, c.result) << c.color;
    }
}

TEST(ColorChoosers, MonitorPlacementTables)
{
    // The sums use the exclusive edges 1280 and 800. A form too far right moves to 1280 - 2 - 300
    // = 978, one too low to 800 - 24 - 200 = 576.
    const QRect monitor(0, 0, 1280, 800);
    const struct {
        QRect form;
        QPoint fitted;
    } fits[] = {
        {{100, 100, 300, 200}, {100, 100}},
        {{100, 700, 300, 200}, {100, 576}},   // bottom 24 above the monitor's
        {{100, -50, 300, 200}, {100, 2}},
        {{1100, 100, 300, 200}, {978, 100}},  // ends 2 before the right edge
        {{-40, 100, 300, 200}, {2, 100}},
    };
    for (const auto& c : fits)
        EXPECT_EQ(FitRectToMonitor(c.form, monitor).topLeft(), c.fitted) << c.form.x() << "," << c.form.y();

    // Below the button is the first choice: 100 + 25 = 125. At x 1250 the drop-down would end at
    // 1420, so it moves to 1250 + 25 - 170 = 1105. At y 700 it would end at 905, so it goes above,
    // to 700 - 180 = 520.
    const QSize drop(170, 180);
    const struct {
        QRect button;
        QPoint at;
    } drops[] = {
        {{100, 100, 25, 25}, {100, 125}},
        {{1250, 100, 25, 25}, {1105, 125}},  // right-aligned with the button
        {{100, 700, 25, 25}, {100, 520}},    // above the button
        {{1250, 700, 25, 25}, {1105, 520}},
    };
    for (const auto& c : drops)
        EXPECT_EQ(DropDownPosition(c.button, drop, monitor), c.at) << c.button.x() << "," << c.button.y();
}

TEST(ColorStandardDlg, CreationColourAndArrowKeys)
{
    TColorStandardDlg dlg;
    // Copied before SetColor() below, which puts its colour at the front of the list. The list is
    // read through the class and not through one dialog.
    const QList<TRgbValue> recent = TColorStandardDlg::RecentColors();
    ASSERT_EQ(recent.size(), 8);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(recent[i], TColorStandardDlg::PaletteColors()[std::size_t(i)]);
    dlg.SetColor(clRed);
    EXPECT_EQ(dlg.Color(), 0xFF0000u) << "inside the dialog colours are RRGGBB";
    EXPECT_EQ(TColorStandardDlg::RecentColors().first(), 0xFF0000u);
    // Red is also palette entry 17, which would be cell 8 + 17 = 25. The recent row comes first,
    // so cell 0 is the selected one.
    EXPECT_EQ(dlg.SelectedCell(), 0);

    dlg.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return dlg.isVisible(); }));
    // Cells are numbered through both grids: 0 to 7 are the recent colours, 8 to 55 the six
    // palette rows of eight, and -1 means none. Up and Down move by 8, so Down from 3 gives 11,
    // while Down from 50 would give 58, past the end, and the cell stays.
    const struct {
        const char* what;
        int from;
        QList<int> keys;
        int hot;
    } cases[] = {
        {"an arrow from nothing starts at recent 0", -1, {Qt::Key_Right}, 0},
        {"right runs on", 0, {Qt::Key_Right, Qt::Key_Right}, 2},
        {"left stops at recent 0", 1, {Qt::Key_Left, Qt::Key_Left}, 0},
        {"down from recent to palette row 0", 3, {Qt::Key_Down}, 11},
        {"up from palette row 0 to recent", 12, {Qt::Key_Up}, 4},
        {"up from recent stays", 2, {Qt::Key_Up}, 2},
        {"right wraps to the next row", 15, {Qt::Key_Right}, 16},
        {"left wraps back", 16, {Qt::Key_Left}, 15},
        {"right stops at the last cell", 55, {Qt::Key_Right}, 55},
        {"nothing below row 5", 50, {Qt::Key_Down}, 50},
    };
    for (const auto& c : cases) {
        dlg.SetHotCell(c.from);
        for (const int key : c.keys)
            QTest::keyClick(&dlg, Qt::Key(key));
        EXPECT_EQ(dlg.HotCell(), c.hot) << c.what;
    }
    // Enter takes the hot cell's colour, which closes the drop-down.
    int changes = 0;
    // Connected after SetColor(clRed), so the count starts with the choice made by Enter.
    QObject::connect(&dlg, &TColorStandardDlg::colorChanged, [&] { ++changes; });
    dlg.SetHotCell(8 + 2 * 8 + 6);  // palette row 2, column 6: 0000FF
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dlg.Color(), 0x0000FFu);
    EXPECT_EQ(TColorStandardDlg::RecentColors().first(), 0x0000FFu);
    EXPECT_FALSE(dlg.isVisible());
    // Taking the colour it already has fires nothing.
    dlg.SelectColor(0x0000FF);
    EXPECT_EQ(changes, 1);
}

// Runs Action on the next modal dialog of type T once it is up.
template <class T>
void WhenModal(std::function<void(T*)> action)
{
    // A modal dialog holds up its caller until it closes, so the action has to be set up before
    // the dialog is opened. The timer then ticks in the dialog's own event loop. It is captured by
    // value because this function has long returned by then.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, so that a tick during the action can't start it
            // twice. deleteLater() is used because the timer is still sending its signal here.
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

TEST(ColorPicker, DropDownTakesAColourByMouseAndBySubDialog)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* picker = new TColorPicker(&form);
    layout->addWidget(picker);
    form.show();
    // The placement check below uses global coordinates, so the window must really be on screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    int selected = 0;
    QObject::connect(picker, &TColorPicker::colorSelected, [&] { ++selected; });

    picker->OpenDropDown();
    TColorStandardDlg* drop = picker->DropDown();
    ASSERT_NE(drop, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return drop->isVisible(); }));
    EXPECT_TRUE(picker->isChecked()) << "pressed while open";
    // Where DropDownPosition puts it (the offscreen platform may add its
    // two-pixel window frame).
    const QPoint expected = DropDownPosition(QRect(picker->mapToGlobal(QPoint(0, 0)), picker->size()),
                                             drop->size(), MonitorNearest(picker->mapToGlobal(QPoint(0, 0))));
    EXPECT_LE((drop->pos() - expected).manhattanLength(), 4) << drop->pos().x() << "," << drop->pos().y();

    // A press and release on palette row 3, column 1 (C00000).
    auto* palette = drop->findChild<TColorCellGrid*>(QStringLiteral("pbxColors"));
    ASSERT_NE(palette, nullptr);
    QTest::mouseClick(palette, Qt::LeftButton, {}, ColorCellRect(1, 3).center());
    EXPECT_EQ(selected, 1);
    // The dialogs work in RRGGBB, the picker in the system order with red lowest, so C00000 comes
    // out as 0x0000C0.
    EXPECT_EQ(picker->SelectedColor(), TColor(0x0000C0)) << "the picker holds the system colour";
    // The drop-down goes away through the event loop, not within the click, hence the wait. The
    // old pointer must not be used afterwards; it is fetched anew after the next OpenDropDown().
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker->DropDown() == nullptr; }));
    EXPECT_FALSE(picker->isChecked());

    // The RGB chooser through the drop-down.
    picker->OpenDropDown();
    drop = picker->DropDown();
    ASSERT_NE(drop, nullptr);
    // Must come before OpenSubDialog(), which returns once the chooser is closed. Setting green to
    // 0x80 turns C00000 into C08000, which the picker holds as 0x0080C0.
    WhenModal<TRGBColorDlg>([](TRGBColorDlg* rgb) {
        EXPECT_EQ(rgb->InitialColor(), 0xC00000u);
        rgb->SetChannel(TRGBColorDlg::chGreen, 0x80);
        rgb->accept();
    });
    drop->OpenSubDialog(TColorStandardDlg::sdRGB);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(picker->SelectedColor(), TColor(0x0080C0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker->DropDown() == nullptr; }));

    // The honeycomb, accepted untouched, gives the current colour back:
    // nothing changes and nothing fires.
    picker->OpenDropDown();
    WhenModal<TColorHexagonDlg>([](TColorHexagonDlg* hex) { hex->accept(); });
    picker->DropDown()->OpenSubDialog(TColorStandardDlg::sdHex);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(picker->SelectedColor(), TColor(0x0080C0));
}

TEST(ColorPicker, GlyphSwatches)
{
    // Each chooser's glyph is sampled at a point inside each swatch; choosers 3 and 4 have two.
    const struct {
        int chooser;
        QList<QPoint> swatches;
    } cases[] = {{1, {{3, 7}}}, {2, {{3, 7}}}, {3, {{3, 7}, {14, 10}}}, {4, {{3, 7}, {10, 11}}}};
    for (const auto& c : cases) {
        const QImage glyph = TColorPicker::Glyph(c.chooser, clRed);
        for (const QPoint& at : c.swatches)
            EXPECT_EQ(glyph.pixelColor(at), QColor(255, 0, 0)) << c.chooser;
        // Opaque magenta marks the places to be filled with the colour, so one such pixel left
        // over means a swatch was missed.
        bool magentaLeft = false;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                magentaLeft = magentaLeft || glyph.pixel(x, y) == 0xFFFF00FF;
        EXPECT_FALSE(magentaLeft) << "every swatch filled, chooser " << c.chooser;
    }
    TColorPicker picker;
    picker.SetChooserIndex(3);
    // An index out of range is ignored and the earlier 3 stays.
    picker.SetChooserIndex(5);
    EXPECT_EQ(picker.ChooserIndex(), 3);
    EXPECT_EQ(picker.size(), QSize(25, 25));
}

TEST(Colors255Dlg, ChoosingAndKeys)
{
    TColors255Dlg same;
    same.SetCurrentColor(0x336699);
    same.ChooseColor(0x336699);
    EXPECT_EQ(same.result(), QDialog::Rejected) << "the current colour again cancels";

    TColors255Dlg other;
    other.SetCurrentColor(0x336699);
    other.ChooseColor(0xFFCC00);
    EXPECT_EQ(other.result(), QDialog::Accepted);
    EXPECT_EQ(other.CurrentColor(), 0xFFCC00u);

    TColors255Dlg keys(nullptr, true);
    // The cases build on each other, as the hot cell is not reset between them: 0, 0, 2, then 2 +
    // 18 = 20, then back up to 2, where the second Up finds no row above.
    const struct {
        QList<int> keys;
        int hot;
    } cases[] = {
        {{Qt::Key_Left}, 0},                  // from none: the first cell
        {{Qt::Key_Left}, 0},                  // stops at the first
        {{Qt::Key_Right, Qt::Key_Right}, 2},
        {{Qt::Key_Down}, 20},
        {{Qt::Key_Up, Qt::Key_Up}, 2},        // stops at row 0
    };
    for (const auto& c : cases) {
        for (const int key : c.keys)
            QTest::keyClick(&keys, Qt::Key(key));
        EXPECT_EQ(keys.HotCell(), c.hot);
    }
    // From cell 2 it takes 231 steps to reach 233, so 300 presses run well into the end.
    for (int i = 0; i < 300; ++i)
        QTest::keyClick(&keys, Qt::Key_Right);
    EXPECT_EQ(keys.HotCell(), 233) << "stops at the last cell";
    QTest::keyClick(&keys, Qt::Key_Down);
    EXPECT_EQ(keys.HotCell(), 233);
    // A current colour different from the hot cell's, since choosing the same colour would cancel.
    // Cell 233 is the last grey, black.
    keys.SetCurrentColor(0x123456);
    QTest::keyClick(&keys, Qt::Key_Return);
    EXPECT_EQ(keys.result(), QDialog::Accepted);
    EXPECT_EQ(keys.CurrentColor(), 0x000000u) << "the hot cell's colour";
}

TEST(RGBColorDlg, ChannelsEditsAndScrollBars)
{
    TRGBColorDlg dlg;
    dlg.SetColorRGB(0x102030);
    EXPECT_EQ(dlg.GetColorRGB(), 0x102030u);
    EXPECT_EQ(dlg.InitialColor(), 0x102030u);
    EXPECT_EQ(dlg.Edit(TRGBColorDlg::chRed)->text(), QStringLiteral("16"));
    EXPECT_EQ(dlg.ScrollBar(TRGBColorDlg::chBlue)->value(), 0x30);

    QLineEdit* green = dlg.findChild<QLineEdit*>(QStringLiteral("edGreen"));
    ASSERT_NE(green, nullptr);
    // setText() gets past a validator, which typing would not. The signal is sent by hand because
    // QLineEdit emits returnPressed only for acceptable input.
    green->setText(QStringLiteral("300"));
    Q_EMIT green->returnPressed();
    EXPECT_EQ(green->text(), QStringLiteral("255"));
    EXPECT_EQ(dlg.Channel(TRGBColorDlg::chGreen), 255);
    EXPECT_EQ(dlg.ScrollBar(TRGBColorDlg::chGreen)->value(), 255);

    // Typing letters is refused; only digits get in.
    green->clear();
    QTest::keyClicks(green, QStringLiteral("a1b2"));
    EXPECT_EQ(green->text(), QStringLiteral("12"));

    // The other direction: moving the scroll bar must update the channel and the edit, just as the
    // edit updated the scroll bar above.
    dlg.ScrollBar(TRGBColorDlg::chBlue)->setValue(200);
    EXPECT_EQ(dlg.Channel(TRGBColorDlg::chBlue), 200);
    EXPECT_EQ(dlg.Edit(TRGBColorDlg::chBlue)->text(), QStringLiteral("200"));

    auto* up = dlg.findChild<QWidget*>(QStringLiteral("udRedUp"));
    ASSERT_NE(up, nullptr);
    // One click adds one to red, from 0x10 = 16 to 17.
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(dlg.Channel(TRGBColorDlg::chRed), 17);
}

TEST(ColorHexagonDlg, StartsWithNothingSelected)
{
    TColorHexagonDlg dlg;
    dlg.SetCurrentColor(0x123456);
    EXPECT_FALSE(dlg.Selected().Valid());
    EXPECT_EQ(dlg.Hot(), (THexCell{6, 6}));
    EXPECT_EQ(dlg.SelectedColor(), 0x123456u) << "OK untouched keeps the current colour";
    dlg.SetSelected({8, 8});
    EXPECT_EQ(dlg.SelectedColor(), 0xFF3090u);
    // Set while (8, 8) is selected, so this shows that an impossible cell clears the selection and
    // doesn't leave the old one.
    dlg.SetSelected({20, 0});
    EXPECT_FALSE(dlg.Selected().Valid()) << "no such cell";
}

TEST(ColorHexagonDlg, ShapesTileAndHitTheirCells)
{
    TColorHexagonDlg dlg;
    QRegion all;
    int area = 0;
    // A QRegion is made of rectangles that don't overlap, so their areas can simply be added.
    auto areaOf = [](const QRegion& r) {
        int a = 0;
        for (const QRect& rect : r)
            a += rect.width() * rect.height();
        return a;
    };
    for (int row = 0; row <= 12; ++row) {
        for (int column = 0; column < TColorHexagonDlg::RowLength(row); ++column) {
            const QRegion shape = dlg.CellShape({row, column});
            // An empty shape would add nothing to either area and so slip through the comparison
            // below.
            ASSERT_FALSE(shape.isEmpty());
            area += areaOf(shape);
            all += shape;
            const QRect box = shape.boundingRect();
            EXPECT_EQ(dlg.HoneycombCellAt(box.center()), (THexCell{row, column})) << row << "," << column;
        }
    }
    // The union counts a shared pixel once, the sum counts it for each cell, so the two are equal
    // only if no cells overlap.
    EXPECT_EQ(area, areaOf(all)) << "neighbouring cells interlock without overlapping";
    EXPECT_FALSE(dlg.HoneycombCellAt(QPoint(1, 1)).Valid());
    for (int column = 0; column < 8; ++column) {
        const QRect box = dlg.CellShape({TColorHexagonDlg::kGreyRow, column}).boundingRect();
        EXPECT_EQ(TColorHexagonDlg::GreyCellAt(box.center()), (THexCell{TColorHexagonDlg::kGreyRow, column}));
    }
}

TEST(ColorHexagonDlg, ArrowKeys)
{
    const int grey = TColorHexagonDlg::kGreyRow;
    // Up goes to the upper right and Down to the lower left. Above the middle, the row over a cell
    // is one shorter and the column number stays; below it the row is one longer, so (8, 3) goes
    // up to (7, 4) and (7, 5) down to (8, 4). From (9, 0) Down would give column -1 and is held at
    // 0.
    const struct {
        const char* what;
        THexCell from;
        int key;
        THexCell to;
    } cases[] = {
        {"nothing selected: the white centre", {}, Qt::Key_Left, {6, 6}},
        {"left in the row", {3, 4}, Qt::Key_Left, {3, 3}},
        {"left from a row's start to the row above's end", {3, 0}, Qt::Key_Left, {2, 8}},
        {"nothing before the first cell", {0, 0}, Qt::Key_Left, {0, 0}},
        {"right from a row's end to the next row", {2, 8}, Qt::Key_Right, {3, 0}},
        {"right from row 12 to white", {12, 6}, Qt::Key_Right, {grey, 0}},
        {"right through the greys", {grey, 3}, Qt::Key_Right, {grey, 4}},
        {"nothing after black", {grey, 7}, Qt::Key_Right, {grey, 7}},
        {"up in the upper half", {4, 3}, Qt::Key_Up, {3, 3}},
        {"up into the lower half shifts right", {8, 3}, Qt::Key_Up, {7, 4}},
        {"up from the greys", {grey, 5}, Qt::Key_Up, {12, 0}},
        {"nothing above row 0", {0, 2}, Qt::Key_Up, {0, 2}},
        {"down in the upper half", {2, 5}, Qt::Key_Down, {3, 5}},
        {"down in the lower half shifts left", {7, 5}, Qt::Key_Down, {8, 4}},
        {"down at column 0 stays in it", {9, 0}, Qt::Key_Down, {10, 0}},
        {"down from row 12 to white", {12, 3}, Qt::Key_Down, {grey, 0}},
        {"nothing below the greys", {grey, 2}, Qt::Key_Down, {grey, 2}},
    };
    TColorHexagonDlg dlg;
    dlg.show();
    for (const auto& c : cases) {
        // Sets the start afresh for each case, as all share one dialog; the empty cell of the
        // first case clears the selection.
        dlg.SetSelected(c.from);
        QTest::keyClick(&dlg, Qt::Key(c.key));
        EXPECT_EQ(dlg.Selected(), c.to) << c.what;
    }
    // The arrows work with the focus on a button too.
    auto* ok = dlg.findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    dlg.SetSelected({3, 3});
    QTest::keyClick(ok, Qt::Key_Right);
    EXPECT_EQ(dlg.Selected(), (THexCell{3, 4}));
}

} // namespace
