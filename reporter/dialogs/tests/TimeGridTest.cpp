// The day and hour grid: cells and their range checks, the column count and
// label steps that follow the interval, the layout arithmetic, painting,
// and marking with the mouse (drags, the hint, a release outside).
#include "reporter/dialogs/TimeGrid.h"

#include "DialogTestSupport.h"
#include "foundation/Exception.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// Mouse events straight to the grid, buttons held as a real mouse holds
// them (the offscreen platform moves no pointer).
void SendMouse(QWidget& widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, const QPoint& pos)
{
    // Both a local and a global position are given, the global one mapped from the widget.
    // sendEvent returns only after the grid has handled the event, so a test can check its state
    // on the next line.
    QMouseEvent event(type, QPointF(pos), QPointF(widget.mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}
// The pressed button counts among the held ones here, while Release passes an empty set, since a
// released button is no longer held.
void Press(QWidget& w, Qt::MouseButton b, const QPoint& p) { SendMouse(w, QEvent::MouseButtonPress, b, b, p); }
void Move(QWidget& w, Qt::MouseButtons held, const QPoint& p) { SendMouse(w, QEvent::MouseMove, Qt::NoButton, held, p); }
void Release(QWidget& w, Qt::MouseButton b, const QPoint& p) { SendMouse(w, QEvent::MouseButtonRelease, b, {}, p); }

// Shows a 700 by 300 grid for each test and offers helpers that turn cells into points and marks
// into text.
struct TimeGridTest : ::testing::Test {
    // Declared before the grid, so it is constructed first and destroyed last.
    PinnedLocale locale;
    TTimeGrid grid;

    TimeGridTest()
    {
        grid.resize(700, 300);
        grid.show();
        // Fatal assertions cannot be used in a constructor, so an unexposed window is recorded as
        // a failure and the test still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // Takes the column first, while GetCell and SetCell take the row first. With a grid at (75,
    // 19) and cells of 26 by 40, column 1, row 1 gives (75 + 26 + 13, 19 + 40 + 20) = (114, 79).
    QPoint CellCentre(int column, int row) const
    {
        // Asked for anew on each call, so the point stays right after a test changes the interval.
        const TSelectionGridLayout layout = grid.Layout();
        return {layout.grid.left() + column * layout.cellWidth + layout.cellWidth / 2,
                layout.grid.top() + row * layout.cellHeight + layout.cellHeight / 2};
    }

    // Rows of "0" and "1", one string a row.
    QStringList Marks() const
    {
        QStringList rows;
        for (int r = 0; r < grid.RowCount(); ++r) {
            QString row;
            for (int c = 0; c < grid.ColCount(); ++c)
                row += grid.GetCell(r, c) ? QLatin1Char('1') : QLatin1Char('0');
            rows << row;
        }
        return rows;
    }
};

// Returns the message of a thrown Exception, or "no error". Other exception types pass through and
// fail the test.
QString RangeError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

} // namespace

TEST_F(TimeGridTest, StartsFullyMarkedAndChecksItsRange)
{
    TTimeGrid fresh;
    EXPECT_EQ(fresh.size(), QSize(700, 300));
    EXPECT_EQ(grid.RowCount(), 7);
    EXPECT_EQ(grid.ColCount(), 24);
    EXPECT_EQ(grid.Interval(), 60);
    EXPECT_EQ(Marks(), QStringList(7, QString(24, QLatin1Char('1'))));

    // Indexes count from zero, so row 7 and column 24 are the first ones past the end. The message
    // gives the row before the column.
    EXPECT_EQ(RangeError([&] { grid.GetCell(7, 0); }), QStringLiteral("Column or row out of range (7, 0)"));
    EXPECT_EQ(RangeError([&] { grid.GetCell(0, 24); }), QStringLiteral("Column or row out of range (0, 24)"));
    EXPECT_EQ(RangeError([&] { grid.SetCell(-1, 3, true); }), QStringLiteral("Column or row out of range (-1, 3)"));
    // The last valid cell, which pins the limits from the inside.
    EXPECT_EQ(RangeError([&] { grid.GetCell(6, 23); }), QStringLiteral("no error"));

    grid.ClearAll();
    grid.SetCell(2, 5, true);
    EXPECT_TRUE(grid.GetCell(2, 5));
    EXPECT_FALSE(grid.GetCell(2, 6));
    grid.SelectAll();
    EXPECT_EQ(Marks(), QStringList(7, QString(24, QLatin1Char('1'))));
    // Even the rows that remain lose their marks, so marks have to be set after the row count.
    grid.SetRowCount(3);
    EXPECT_EQ(Marks(), QStringList(3, QString(24, QLatin1Char('0')))) << "resizing unmarks";
}

TEST_F(TimeGridTest, IntervalSetsColumnsAndLabelStepsWithSolidLines)
{
    // A day has 1440 minutes, so 30 minutes a column gives 48 columns. Column 17 starts at 17 * 30
    // = 510 minutes, which is 08:30.
    grid.SetInterval(30);
    EXPECT_EQ(grid.ColCount(), 48);
    // The grid started fully marked, so this shows that a new interval drops the marks as well.
    EXPECT_EQ(Marks(), QStringList(7, QString(48, QLatin1Char('0'))));
    EXPECT_EQ(grid.ColumnTime(17), QTime(8, 30));
    EXPECT_EQ(grid.ColumnTime(47), QTime(23, 30));
    // The value is in minutes and the step in columns: 120 / 30 = 4.
    grid.SetShowLabelOn(120);
    EXPECT_EQ(grid.LabelStep(), 4);
    EXPECT_EQ(grid.MajorStep(), 4);
    grid.SetShowLabelOn(0);
    EXPECT_EQ(grid.LabelStep(), -1) << "automatic";
    EXPECT_GE(grid.EffectiveLabelStep(), 1);
    // Back to a fixed step of 4 columns, which the pixel checks below count on.
    grid.SetShowLabelOn(120);

    // What is drawn: every fourth column line solid, the others dotted, and
    // a label above every fourth column only.
    grid.SetGridColor(clRed);
    // The interval change left every cell unmarked, so the cells are painted white and a red pixel
    // stands for a grid line.
    grid.SetClearColor(clWhite);
    const QImage image = grid.grab().toImage();
    const TSelectionGridLayout layout = grid.Layout();
    // Counts the red pixels down the line at the left edge of a column, leaving out the top and
    // bottom pixel rows of the grid.
    const auto gridPixels = [&](int column) {
        const int x = layout.grid.left() + column * layout.cellWidth;
        int count = 0;
        for (int y = layout.grid.top() + 1; y < layout.grid.bottom(); ++y)
            count += QColor(image.pixel(x, y)) == QColor(Qt::red);
        return count;
    };
    // The largest count gridPixels can return. For a grid 280 high it is 278, so a solid line
    // needs at least 270 red pixels and a dotted one must stay below 208.
    const int height = layout.grid.height() - 2;
    // Starts at 1 because the line of column 0 is the outer edge of the grid.
    for (int c = 1; c < 48; ++c) {
        if (c % 4 == 0)
            EXPECT_GE(gridPixels(c), height - 8) << "solid at " << c;
        else
            EXPECT_LT(gridPixels(c), height * 3 / 4) << "dotted at " << c;
    }
    const QColor back = ColorToQColor(grid.Color());
    // Counts the pixels that differ from the background in a strip five pixels wide, centred on
    // the column's left line, since that is where a label is centred. The strip ends short of the
    // grid's top line, which would count as ink.
    const auto labelInk = [&](int column) {
        const int centre = layout.grid.left() + column * layout.cellWidth;
        int ink = 0;
        for (int y = 0; y < layout.grid.top() - 1; ++y)
            for (int x = centre - 2; x <= centre + 2; ++x)
                ink += QColor(image.pixel(x, y)) != back;
        return ink;
    };
    EXPECT_GT(labelInk(4), 0);
    EXPECT_GT(labelInk(8), 0);
    // Labels are wider than a cell: half way between two labels is clear.
    EXPECT_EQ(labelInk(2), 0);
    EXPECT_EQ(labelInk(6), 0);
}

// Calls the layout function with a given label width and text height, so the expected numbers do
// not depend on a font.
TEST(SelectionGridLayout, CellsAndGridFollowTheControlSize)
{
    struct Case {
        QSize control;
        int rows, columns, labelWidth, textHeight;
        QRect grid;
        int cellWidth, cellHeight;
    };
    // The grid sits one pixel from the right and bottom edges, and what the division leaves over
    // goes to the label margins. In the third case (100 - 30 - 10) div 10 = 6 and (50 - 14 - 4)
    // div 7 = 4. With no rows or no columns the result is an empty rectangle and cell sizes of
    // zero.
    const Case cases[] = {
        // (700 - 60 - 10) div 24 = 26; (300 - 14 - 4) div 7 = 40.
        {{700, 300}, 7, 24, 60, 14, QRect(700 - 624 - 1, 300 - 280 - 1, 624, 280), 26, 40},
        // (700 - 60 - 10) div 48 = 13.
        {{700, 300}, 7, 48, 60, 14, QRect(700 - 624 - 1, 300 - 280 - 1, 624, 280), 13, 40},
        {{100, 50}, 7, 10, 30, 14, QRect(100 - 60 - 1, 50 - 28 - 1, 60, 28), 6, 4},
        {{700, 300}, 0, 24, 60, 14, QRect(), 0, 0},
        {{700, 300}, 7, 0, 60, 14, QRect(), 0, 0},
    };
    for (const Case& c : cases) {
        const TSelectionGridLayout layout =
            ComputeSelectionGridLayout(c.control, c.rows, c.columns, c.labelWidth, c.textHeight);
        EXPECT_EQ(layout.grid, c.grid) << c.rows << "x" << c.columns;
        EXPECT_EQ(layout.cellWidth, c.cellWidth);
        EXPECT_EQ(layout.cellHeight, c.cellHeight);
    }
}

TEST_F(TimeGridTest, SelectionStylesPaintMarkedCells)
{
    grid.ClearAll();
    grid.SetCell(3, 10, true);
    grid.SetSelectedColor(clBlue);
    grid.SetClearColor(clWhite);
    const TSelectionGridLayout layout = grid.Layout();
    // Two pixels inside the cell, clear of the grid line, yet near enough to the corner that a
    // circle does not cover it.
    const QPoint corner(layout.grid.left() + 10 * layout.cellWidth + 2, layout.grid.top() + 3 * layout.cellHeight + 2);
    const QPoint centre = CellCentre(10, 3);
    // Both styles colour the centre of the cell; only the corner tells a rectangle from a circle.
    for (auto [style, cornerColor] : {std::pair{tgssRect, QColor(Qt::blue)}, std::pair{tgssCircle, QColor(Qt::white)}}) {
        grid.SetSelectionStyle(style);
        const QImage image = grid.grab().toImage();
        EXPECT_EQ(QColor(image.pixel(centre)), QColor(Qt::blue)) << style;
        EXPECT_EQ(QColor(image.pixel(corner)), cornerColor) << style;
        // The neighbour must stay clear, so a mark does not spill over its cell.
        EXPECT_EQ(QColor(image.pixel(CellCentre(11, 3))), QColor(Qt::white)) << style;
    }
}

TEST_F(TimeGridTest, MouseDragsMarkClearFlipAndClipToTheGrid)
{
    struct Case {
        const char* name;
        bool invert;
        Qt::MouseButton button;
        QPoint from;                 // cell
        std::function<QPoint()> to;  // a point of the control
        QStringList expected;        // rows 0..3, columns 0..5
    };
    // The dragged cells are partly marked beforehand, so marking and flipping give different
    // results. From (1, 1) to (3, 2), row 1 holds 110 in columns 1 to 3: marking makes it 111 and
    // flipping 001.
    const QStringList halfMarked{"000000", "011000", "010100", "000000"};
    const Case cases[] = {
        {"a left drag marks", false, Qt::LeftButton, {1, 1}, [&] { return CellCentre(3, 2); },
         {"000000", "011100", "011100", "000000"}},
        {"an inverted drag flips each cell", true, Qt::LeftButton, {1, 1}, [&] { return CellCentre(3, 2); },
         {"000000", "000100", "001000", "000000"}},
        {"a right drag clears", false, Qt::RightButton, {1, 1}, [&] { return CellCentre(5, 3); },
         {"000000", "000000", "000000", "000000"}},
        {"a release outside applies to the clipped rectangle", false, Qt::LeftButton, {4, 2},
         [&] { return QPoint(grid.width() + 80, -60); }, {"000011", "011011", "010111", "000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.ClearAll();
        grid.SetInvertSelection(c.invert);
        // Only this corner gets a pattern; ClearAll has emptied the rest.
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 6; ++col)
                grid.SetCell(r, col, halfMarked[r][col] == QLatin1Char('1'));
        const QPoint to = c.to();
        Press(grid, c.button, CellCentre(c.from.x(), c.from.y()));
        ASSERT_TRUE(grid.Dragging());
        Move(grid, c.button, to);
        // The rectangle is normalised: its top left is the smaller column and the smaller row of
        // the start cell and the cell under the pointer, whichever way the drag runs.
        EXPECT_EQ(grid.DragRect().topLeft(), QPoint(std::min(c.from.x(), grid.CellAt(to).x()), std::min(c.from.y(), grid.CellAt(to).y())));
        Release(grid, c.button, to);
        EXPECT_FALSE(grid.Dragging());
        QStringList corner;
        for (int r = 0; r < 4; ++r) {
            QString row;
            for (int col = 0; col < 6; ++col)
                row += grid.GetCell(r, col) ? QLatin1Char('1') : QLatin1Char('0');
            corner << row;
        }
        // The case is picked by its name, so the word "outside" must stay in it for these checks
        // to run.
        if (QString(c.name).contains(QLatin1String("outside"))) {
            // Up to the last column, from row 0 to row 2.
            for (int col = 6; col < 24; ++col)
                EXPECT_TRUE(grid.GetCell(0, col) && grid.GetCell(2, col)) << col;
            // The drag started in row 2 and went up, so row 3 is left alone.
            EXPECT_FALSE(grid.GetCell(3, 23));
        }
        EXPECT_EQ(corner, c.expected);
    }
    // An inverted grid's right button ends nothing it did not start.
    grid.SetInvertSelection(true);
    // With every cell marked, a right button that cleared would show.
    grid.SelectAll();
    Press(grid, Qt::RightButton, CellCentre(2, 2));
    EXPECT_FALSE(grid.Dragging());
    Release(grid, Qt::RightButton, CellCentre(2, 2));
    EXPECT_TRUE(grid.GetCell(2, 2)) << "the right button does not clear with InvertSelection";
}

TEST_F(TimeGridTest, DragHintShowsTheSelectionBesideThePointer)
{
    // Column 16 now starts at 08:00, column 19 at 09:30 and column 47 at 23:30. The hint names the
    // start time of the last column, not its end.
    grid.SetInterval(30);
    struct Case {
        QPoint from, to;  // cells (column, row)
        const char* text;
    };
    // Row 0 is Sunday. The third case drags the second one backwards and must give the same text.
    const Case cases[] = {
        {{16, 2}, {16, 2}, "Tue, 08:00"},
        {{16, 1}, {19, 3}, "Mon-Wed, 08:00-09:30"},
        {{19, 3}, {16, 1}, "Mon-Wed, 08:00-09:30"},
        {{0, 0}, {47, 6}, "Sun-Sat, 00:00-23:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Press(grid, Qt::LeftButton, CellCentre(c.from.x(), c.from.y()));
        const QPoint pointer = CellCentre(c.to.x(), c.to.y());
        Move(grid, Qt::LeftButton, pointer);
        EXPECT_EQ(grid.SelectionText(), QLatin1String(c.text));
        ASSERT_NE(grid.HintWindow(), nullptr);
        EXPECT_EQ(grid.HintWindow()->text(), QLatin1String(c.text));
        // The hint is a window with a global position, so it is mapped into the grid before it is
        // compared with the pointer.
        const QPoint hint = grid.mapFromGlobal(grid.HintWindow()->pos());
        // A drag to the right, or within one column, puts the hint's left edge 15 pixels right of
        // the pointer. A drag to the left puts its right edge 15 pixels left of it.
        if (c.to.x() >= c.from.x())
            EXPECT_EQ(hint.x(), pointer.x() + 15);
        else
            EXPECT_EQ(hint.x() + grid.HintWindow()->width(), pointer.x() - 15);
        Release(grid, Qt::LeftButton, pointer);
        EXPECT_EQ(grid.HintWindow(), nullptr);
    }

    // Moving without a drag tells the day (1 = Sunday) and the column's time.
    QSignalSpy over(&grid, &TTimeGrid::mouseOver);
    // Row 1 is reported as day 2, since days count from 1, and column 17 as 17 * 30 minutes.
    Move(grid, Qt::NoButton, CellCentre(17, 1));
    ASSERT_FALSE(over.isEmpty());
    EXPECT_EQ(over.last().at(0).toInt(), 2);
    EXPECT_EQ(over.last().at(1).toTime(), QTime(8, 30));
}

TEST_F(TimeGridTest, WizardPresetAndAScreenshotDuringADrag)
{
    grid.ApplyWizardPreset();
    EXPECT_EQ(grid.Interval(), 30);
    EXPECT_EQ(grid.ColCount(), 48);
    EXPECT_EQ(grid.ShowLabelOn(), 120);
    EXPECT_TRUE(grid.InvertSelection());
    EXPECT_EQ(grid.SelectionStyle(), tgssRect);
    EXPECT_EQ(grid.Color(), 16767683);
    EXPECT_EQ(grid.ClearColor(), clWindow);
    EXPECT_EQ(grid.GridColor(), clGray);
    EXPECT_EQ(grid.SelectedColor(), 12615680);

    // At 30 minutes a column, columns 16 to 35 run from 08:00 to 18:00, and rows 1 to 5 are Monday
    // to Friday.
    for (int c = 16; c < 36; ++c)
        for (int r = 1; r < 6; ++r)
            grid.SetCell(r, c, true);
    // The drag starts in an unmarked cell and ends in a marked one, so the picture shows a
    // selection over both kinds.
    Press(grid, Qt::LeftButton, CellCentre(12, 2));
    const QPoint pointer = CellCentre(20, 4);
    Move(grid, Qt::LeftButton, pointer);
    ASSERT_NE(grid.HintWindow(), nullptr);
    // The hint is a window of its own: drawn onto the grid's picture where
    // it stands.
    QImage shot = grid.grab().toImage();
    {
        // The painter lives in its own block, so it has finished with the image before the image
        // is saved.
        QPainter painter(&shot);
        painter.drawPixmap(grid.mapFromGlobal(grid.HintWindow()->pos()), grid.HintWindow()->grab());
    }
    EXPECT_TRUE(shot.save(ShotPath(QStringLiteral("time_grid_drag"))));
    Release(grid, Qt::LeftButton, pointer);
}
