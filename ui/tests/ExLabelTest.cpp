// Path and name marks of the link label, its selected text and drawing.
#include "ui/ExLabel.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Drives a TExLabel inside a small active window with hand-made mouse events, then checks which
// part of the caption is marked, what Selected() returns and how the label is painted. A test sets
// the track style and caption first, because XOf measures the caption and font as they stand at
// that moment. MoveTo then delivers a move at that x, after which the test reads Mark() and
// Selected(). Each test gets a fresh window and label. The window has to be active, since a move
// over an inactive one sets no mark.
class ExLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(form_.get());
        label_ = new TExLabel(form_.get());
        // The margin shifts the text to the right, so XOf has to add it to hit the intended part.
        label_->SetLeftMargin(3);
        layout->addWidget(label_);
        layout->addStretch();
        form_->resize(400, 80);
        form_->show();
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }

    // The x of the middle of the first occurrence of part in the caption.
    int XOf(const QString& part) const
    {
        const QFontMetrics metrics(label_->font());
        const QString text = label_->text();
        const qsizetype at = text.indexOf(part);
        // For part "b" in "a.b.c", at is 2, left is the width of "a." and right that of "a.b", so
        // their mean falls inside "b". The part has to occur in the caption: an index of -1 would
        // measure the wrong prefix.
        const int left = metrics.horizontalAdvance(text.left(at));
        const int right = metrics.horizontalAdvance(text.left(at + part.size()));
        return label_->contentsRect().left() + label_->LeftMargin() + (left + right) / 2;
    }

    void MoveTo(int x)
    {
        const QPointF pos(x, label_->height() / 2);
        QMouseEvent move(QEvent::MouseMove, pos, label_->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // sendEvent delivers the event before it returns, so the mark can be read right after
        // MoveTo.
        QApplication::sendEvent(label_, &move);
    }

    std::unique_ptr<QWidget> form_;
    // Owned by form_ through Qt's parent link, so it must not be deleted here.
    TExLabel* label_ = nullptr;
};

TEST_F(ExLabelTest, MarksOfThePartUnderTheMouse)
{
    // The path style selects from the start through the hovered part and the separator after it,
    // the name style from the hovered part to the end. exl_TrackNameLeft selects the prefix with
    // its dot, while the last two styles give the whole caption.
    const struct {
        TTrackStyle style;
        const char* caption;
        const char* hovered;
        const char* selected;
    } cases[] = {
        {exl_TrackPath, "C:\\Data\\Logs", "Data", "C:\\Data\\"},
        {exl_TrackPath, "C:\\Data\\Logs", "Logs", "C:\\Data\\Logs"},
        {exl_TrackPath, "C:\\Data\\Logs", "C", "C:"},
        {exl_TrackName, "a.b.c", "b", "b.c"},
        {exl_TrackName, "a.b.c", "c", "c"},
        {exl_TrackName, "a.b.c", "a", "a.b.c"},
        {exl_TrackNameLeft, "a.b.c", "b", "a.b."},
        {exl_TrackSimple, "a.b.c", "b", "a.b.c"},
        {exl_TrackNone, "a.b.c", "b", "a.b.c"},
    };
    for (const auto& c : cases) {
        label_->SetTrackStyle(c.style);
        label_->setText(QString::fromLatin1(c.caption));
        MoveTo(XOf(QString::fromLatin1(c.hovered)));
        EXPECT_EQ(label_->Selected(), QString::fromLatin1(c.selected))
            << "style " << c.style << " over " << c.hovered << " of " << c.caption;
        EXPECT_EQ(label_->GetSelected(), label_->Selected());
    }
}

TEST_F(ExLabelTest, NameSeparatorAndPastTheText)
{
    label_->SetTrackStyle(exl_TrackName);
    label_->SetNameSeparator(QLatin1Char('/'));
    label_->setText(QStringLiteral("tree/org/unit"));
    MoveTo(XOf(QStringLiteral("unit")));
    EXPECT_EQ(label_->Selected(), QStringLiteral("unit"));
    // The mark is the length of the text before the split: "tree/org/" has 9 characters, and the
    // name style selects what follows them.
    EXPECT_EQ(label_->Mark(), 9);
    MoveTo(label_->width() - 2);  // beyond the caption: no part
    EXPECT_EQ(label_->Mark(), 0);
    EXPECT_EQ(label_->Selected(), QStringLiteral("tree/org/unit"));
}

TEST_F(ExLabelTest, LeavingClearsTheMarkAndAnInactiveWindowSetsNone)
{
    label_->SetTrackStyle(exl_TrackPath);
    label_->setText(QStringLiteral("C:\\Data\\Logs"));
    // Hot() follows enter and leave events, which are sent by hand so that the real cursor does
    // not matter.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), label_->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(label_, &enter);
    EXPECT_TRUE(label_->Hot());
    MoveTo(XOf(QStringLiteral("Data")));
    EXPECT_EQ(label_->Mark(), 8);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label_, &leave);
    EXPECT_FALSE(label_->Hot());
    EXPECT_EQ(label_->Mark(), 0);

    // Activating a second window makes form_ inactive. The same move that gave mark 8 above now
    // leaves it at 0, and Selected() falls back to the whole caption.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    MoveTo(XOf(QStringLiteral("Data")));
    EXPECT_EQ(label_->Mark(), 0);
    EXPECT_EQ(label_->Selected(), QStringLiteral("C:\\Data\\Logs"));
}

TEST_F(ExLabelTest, ClickReportsTheSelectedPart)
{
    label_->SetTrackStyle(exl_TrackPath);
    label_->setText(QStringLiteral("SYS:\\SYSTEM\\ETC"));
    QString clickedPart;
    QObject::connect(label_, &TExLabel::clicked, label_, [&] { clickedPart = label_->Selected(); });
    // The move sets the mark before the click, and the slot reads Selected() while clicked is
    // being emitted.
    MoveTo(XOf(QStringLiteral("SYSTEM")));
    const QPoint at(XOf(QStringLiteral("SYSTEM")), label_->height() / 2);
    QTest::mouseClick(label_, Qt::LeftButton, {}, at);
    EXPECT_EQ(clickedPart, QStringLiteral("SYS:\\SYSTEM\\"));
}

// Pixels of the colour left of x and from x on.
std::pair<int, int> CountColour(const QImage& image, QRgb colour, int split)
{
    int left = 0, right = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                (x < split ? left : right)++;
    return {left, right};
}

TEST_F(ExLabelTest, TrackedPartIsDrawnInTheTrackColour)
{
    QFont font = label_->font();
    font.setPixelSize(20);
    // Without smoothing, glyph pixels carry the exact pen colour, which the exact comparison in
    // CountColour depends on.
    font.setStyleStrategy(QFont::NoAntialias);
    label_->setFont(font);
    label_->SetTrackStyle(exl_TrackPath);
    label_->SetTrackColor(clRed);
    label_->SetTrackInactive(clLime);
    label_->setText(QStringLiteral("MMMM\\WWWW\\MMMM"));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), label_->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(label_, &enter);
    MoveTo(XOf(QStringLiteral("WWWW")));
    ASSERT_EQ(label_->Mark(), 10);
    const QImage image = label_->grab().toImage();
    // Where the marked prefix ends and the rest begins.
    const int split = label_->contentsRect().left() + label_->LeftMargin()
        + QFontMetrics(font).horizontalAdvance(QStringLiteral("MMMM\\WWWW\\"));
    // The splits are one pixel apart from the computed border on either side: red may still touch
    // the pixel at split, and lime may already begin at split - 1.
    const auto [redLeft, redRight] = CountColour(image, qRgb(255, 0, 0), split + 1);
    const auto [greenLeft, greenRight] = CountColour(image, qRgb(0, 255, 0), split - 1);
    EXPECT_GT(redLeft, 0);
    EXPECT_EQ(redRight, 0);
    EXPECT_EQ(greenLeft, 0);
    EXPECT_GT(greenRight, 0);
}

TEST_F(ExLabelTest, BordersAndMarginsWidenTheLabel)
{
    label_->setText(QStringLiteral("Name"));
    const int plain = label_->sizeHint().width();
    label_->SetBorderStyle(exl_topLeft | exl_bottomRight);
    label_->SetRightmargin(5);
    // The 2 comes from the borders and the 5 from the right margin; the left margin is already
    // part of plain.
    EXPECT_EQ(label_->sizeHint().width(), plain + 2 + 5);
}

} // namespace
