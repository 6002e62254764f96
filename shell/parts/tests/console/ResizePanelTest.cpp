/*
 * Exercises the panel on real windows, both placed by its own event filter and held by a vertical
 * layout. It checks the sizes given to the window, the height modes, dragging by the grip and the
 * click rule of the button. Mouse input is simulated at points taken from gripRect() and
 * buttonRect().
 */
#include "shell/parts/ResizePanel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

TEST(ResizePanel, GivesAWindowWithoutLimitsItsMinimums)
{
    QWidget form;
    auto* inner = new QWidget(&form);
    // The owner is a child widget, yet the panel has to become a child of the window around it.
    auto* panel = new TResizePanel(inner);
    const int h = form.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(panel->parentWidget(), &form);
    EXPECT_EQ(panel->height(), h);
    EXPECT_EQ(form.minimumHeight(), h);
    EXPECT_EQ(form.minimumWidth(), 2 * h);

    QWidget limited;
    limited.setMinimumSize(300, 200);
    // Declared after its window, so it is destroyed first and has left the parent before the
    // window deletes its children.
    TResizePanel keeps(&limited);
    EXPECT_EQ(limited.minimumSize(), QSize(300, 200));
}

TEST(ResizePanel, HeightFollowsTheScrollBarUnlessManual)
{
    QWidget form;
    TResizePanel panel(&form);
    const int h = panel.height();
    // A height set from outside lasts only until the next setAutoHeight, which fixes the height
    // anew.
    panel.setFixedHeight(40);
    panel.setAutoHeight(TResizePanel::AutoHeight::ScrollBar);
    EXPECT_EQ(panel.height(), h);
    panel.setAutoHeight(TResizePanel::AutoHeight::None);
    EXPECT_EQ(panel.height(), h); // the manual height is the scroll bar's too
}

TEST(ResizePanel, SitsAtTheBottomAndResizesItsWindowByTheGrip)
{
    QWidget form;
    form.resize(400, 300);
    TResizePanel panel(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // QRect::bottom() is top + height - 1, hence the last pixel row of the window.
    EXPECT_EQ(panel.geometry().bottom(), form.height() - 1);
    EXPECT_EQ(panel.width(), form.width());

    const QPoint grip = panel.gripRect().center();
    QTest::mousePress(&panel, Qt::LeftButton, {}, grip);
    // Built by hand so that it carries the held left button and the global position from which the
    // panel measures the drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(50, 30)),
                     QPointF(panel.mapToGlobal(grip + QPoint(50, 30))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&panel, &move);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, grip + QPoint(50, 30));
    EXPECT_EQ(form.size(), QSize(450, 330));
    // The bar has to follow the new bottom edge, which here depends on the event filter.
    EXPECT_EQ(panel.geometry().bottom(), form.height() - 1);
}

TEST(ResizePanel, ButtonClicksOnlyWhenReleasedOverIt)
{
    QWidget form;
    form.resize(300, 200);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(new QWidget);
    TResizePanel panel(&form);
    // Shows that the panel went into the layout and did not place itself.
    EXPECT_GE(layout->indexOf(&panel), 0);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QSignalSpy clicks(&panel, &TResizePanel::buttonClicked);
    const QPoint button = panel.buttonRect().center();
    QTest::mouseClick(&panel, Qt::LeftButton, {}, button);
    EXPECT_EQ(clicks.count(), 1);
    QTest::mousePress(&panel, Qt::LeftButton, {}, button);
    // The middle of the bar lies off the button, so this release ends the press without a click.
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(panel.width() / 2, 2));
    EXPECT_EQ(clicks.count(), 1);

    panel.setShowButton(false);
    // Uses the point saved earlier, as buttonRect() is empty once the button is hidden.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, button);
    EXPECT_EQ(clicks.count(), 1);
}
