// The drop-down popup: where it goes, its size rules, what closes it,
// what becomes of its content, and its size in the registry.
#include "testsupport/TestSupport.h"
#include "trendcommon/ui/PopupForm.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Checks the placement arithmetic on plain rectangles, then real TPopupForm windows dropped from a
// button on a small form. The fixture keeps a content widget inside a home widget; SetContent
// moves it into the popup, and closing hands it back hidden. A popup from Open deletes itself some
// time after closing, so the tests hold it in a QPointer and wait for that to become null. The
// size tests read the popup right after SetDropButton, which applies the stored size or the
// button's width.
TEST(PopupPlacement, StaysInsideTheWorkArea)
{
    const QRect area(0, 0, 1024, 768);
    // The limits are 1024 - 200 = 824 across and 768 - 150 = 618 down. For the popup wider than
    // the area, 1024 - 1200 = -176: the right limit has to have the last word over the left one.
    const struct {
        QPoint anchor;
        QSize size;
        QPoint expected;
    } cases[] = {
        {{100, 100}, {200, 150}, {100, 100}},    // fits
        {{900, 100}, {200, 150}, {824, 100}},    // right edge on the area's right edge
        {{100, 700}, {200, 150}, {100, 618}},    // bottom on the area's bottom
        {{950, 700}, {200, 150}, {824, 618}},    // both
        {{-30, -10}, {200, 150}, {0, 0}},        // left of and above the area
        {{100, 100}, {1200, 150}, {-176, 100}},  // wider than the area: right edge wins
        {{824, 618}, {200, 150}, {824, 618}},    // exactly touching
    };
    for (const auto& c : cases) {
        const QRect placed = PlacePopup(c.anchor, c.size, area);
        EXPECT_EQ(placed.topLeft(), c.expected) << c.anchor.x() << "," << c.anchor.y();
        EXPECT_EQ(placed.size(), c.size);
    }
    // A work area that does not start at the origin (a second monitor, a
    // panel at the top).
    EXPECT_EQ(PlacePopup({2100, 10}, {300, 100}, QRect(1024, 30, 1280, 994)).topLeft(), QPoint(2004, 30));
}

class PopupFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // form_ owns everything made here through Qt's parents, so there is no TearDown. A test
        // that deletes home_ or content_ sets the pointers to null.
        auto* layout = new QVBoxLayout(&form_);
        button_ = new QPushButton(QStringLiteral("Drop"), &form_);
        button_->setFixedWidth(120);
        layout->addWidget(button_);
        home_ = new QWidget(&form_);
        layout->addWidget(home_);
        content_ = new QWidget(home_);
        edit_ = new QLineEdit(content_);
        auto* inner = new QVBoxLayout(content_);
        inner->addWidget(edit_);
        inner->addStretch();
        // Hidden explicitly, as showing the form would otherwise show the content as well.
        content_->hide();
        form_.resize(300, 200);
        form_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    }

    // SetAutoWidth comes before SetDropButton, since the latter already sets the width. The popup
    // lives on the heap and goes away after closing, so the caller must not keep a plain pointer
    // to it.
    TPopupForm* Open(bool autoWidth = true)
    {
        auto* popup = new TPopupForm(&form_);
        popup->SetAutoWidth(autoWidth);
        popup->SetDropButton(button_);
        popup->SetContent(content_);
        popup->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
        return popup;
    }

    QWidget form_;
    QPushButton* button_ = nullptr;
    QWidget* home_ = nullptr;
    QWidget* content_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

TEST_F(PopupFormTest, WidthAndConstraintsFollowTheButton)
{
    TPopupForm popup(&form_);
    // The popup is not shown: SetDropButton alone has to set the limits. The width runs from the
    // button's 120 to twice that, 240, and the height from 100 to 600.
    popup.SetResizable(true);
    popup.SetDropButton(button_);
    EXPECT_EQ(popup.width(), 120);
    EXPECT_EQ(popup.minimumWidth(), 120);
    EXPECT_EQ(popup.maximumWidth(), 240);
    EXPECT_EQ(popup.minimumHeight(), 100);
    EXPECT_EQ(popup.maximumHeight(), 600);
}

TEST_F(PopupFormTest, EscapeInTheContentClosesAndGivesTheContentBack)
{
    QPointer<TPopupForm> popup = Open();
    EXPECT_EQ(content_->parentWidget(), popup.data());
    EXPECT_TRUE(content_->isVisible());
    // Below the button, as wide as it.
    EXPECT_EQ(popup->geometry().topLeft(), button_->mapToGlobal(QPoint(0, button_->height())));
    EXPECT_EQ(popup->width(), 120);

    QSignalSpy closed(popup.data(), &TPopupForm::ClosePopup);
    edit_->setFocus();
    QTest::keyClicks(edit_, QStringLiteral("abc"));
    EXPECT_TRUE(popup->isVisible()) << "typing does not close it";
    // The key goes to the line edit, not to the popup, which therefore has to notice keys pressed
    // inside its content.
    QTest::keyClick(edit_, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    // The signal comes during the key press, but the deletion needs the event loop, so it is
    // waited for.
    ASSERT_TRUE(testsupport::waitUntil([&] { return popup.isNull(); })) << "the popup deletes itself";
    EXPECT_EQ(content_->parentWidget(), home_);
    EXPECT_FALSE(content_->isVisible());
    // Asks for the content's own hidden state, so that showing home_ again does not bring it up.
    EXPECT_FALSE(content_->isVisibleTo(home_));
    EXPECT_EQ(edit_->text(), QStringLiteral("abc"));
}

TEST_F(PopupFormTest, EnterClosesAfterTheContentHasSeenIt)
{
    QPointer<TPopupForm> popup = Open();
    int returns = 0;
    // Exactly one returnPressed: the edit gets the key before the popup closes, and does not get
    // it twice.
    QObject::connect(edit_, &QLineEdit::returnPressed, [&] { ++returns; });
    edit_->setFocus();
    QTest::keyClick(edit_, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return popup.isNull(); }));
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(content_->parentWidget(), home_);
}

TEST_F(PopupFormTest, ClicksOnTheContentKeepItOpen)
{
    QPointer<TPopupForm> popup = Open();
    QTest::mouseClick(edit_, Qt::LeftButton);
    // Lets a close that was merely queued take effect, or it would go unnoticed by the next check.
    QApplication::processEvents();
    EXPECT_TRUE(popup && popup->isVisible());
    // A click on the popup's own surface (its border) closes it.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(0, 0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return popup.isNull(); }));
}

TEST_F(PopupFormTest, LosingActivationCloses)
{
    QPointer<TPopupForm> popup = Open();
    // What the platform reports when another program's window is activated.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    ASSERT_TRUE(testsupport::waitUntil([&] { return popup.isNull(); }));
    EXPECT_EQ(content_->parentWidget(), home_);
}

TEST_F(PopupFormTest, ContentFreedWhileShownIsForgotten)
{
    QPointer<TPopupForm> popup = Open();
    // While shown, the content is the popup's child. Deleting it must clear the popup's pointer,
    // or closing would hand back a freed widget.
    delete content_;
    content_ = nullptr;
    EXPECT_EQ(popup->Content(), nullptr);
    popup->close();
    ASSERT_TRUE(testsupport::waitUntil([&] { return popup.isNull(); }));
}

TEST_F(PopupFormTest, ContentWhoseParentWentIsFreed)
{
    QPointer<TPopupForm> popup = Open();
    QPointer<QWidget> content = content_;
    // The content is no longer a child of home_ at this point and survives it. On closing there is
    // no parent to return to, so the content has to go with the popup.
    delete home_;
    home_ = nullptr;
    content_ = nullptr;
    ASSERT_TRUE(content);
    popup->close();
    ASSERT_TRUE(testsupport::waitUntil([&] { return popup.isNull() && content.isNull(); }));
}

TEST_F(PopupFormTest, SecondShowKeepsThePlace)
{
    TPopupForm popup(&form_);
    // This popup is on the stack, where deletion on close must not happen.
    popup.setAttribute(Qt::WA_DeleteOnClose, false);
    popup.SetDropButton(button_);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    EXPECT_TRUE(popup.Shown());
    popup.hide();
    // The offset makes the place differ from the one below the button, so a second placement would
    // show.
    popup.move(popup.pos() + QPoint(17, 9));
    const QPoint moved = popup.pos();
    popup.show();
    EXPECT_EQ(popup.pos(), moved);
}

TEST_F(PopupFormTest, SizeKeptInTheRegistry)
{
    // The final backslash matters, since the name is appended directly to form the subkey. The
    // last check lists the subkeys, so nothing else may be left under this path.
    const QString key = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\PopupTest\\");
    {
        QPointer<TPopupForm> popup = new TPopupForm(&form_);
        // Key and name have to be set before SetDropButton, which looks up the stored size.
        popup->SetRegKey(key);
        popup->SetRegName(QStringLiteral("Dates"));
        popup->SetAutoWidth(false);
        popup->SetDropButton(button_);
        EXPECT_EQ(popup->width(), 120) << "nothing stored yet: the button's width";
        popup->resize(333, 222);
        popup->show();
        // Closing writes the size; SaveSize is not called here.
        popup->close();
        ASSERT_TRUE(testsupport::waitUntil([&] { return popup.isNull(); }));
    }
    const auto stored = platform::RegistryKey::open(platform::RegRoot::CurrentUser, key + QStringLiteral("Dates"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->readInteger(QStringLiteral("width")), 333);
    EXPECT_EQ(stored->readInteger(QStringLiteral("height")), 222);

    TPopupForm restored(&form_);
    restored.SetRegKey(key);
    restored.SetRegName(QStringLiteral("Dates"));
    restored.SetAutoWidth(false);
    restored.SetDropButton(button_);
    EXPECT_EQ(restored.size(), QSize(333, 222));

    // Values of the wrong type or missing ones give the defaults, never an
    // error.
    platform::RegistryKey broken =
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, key + QStringLiteral("Broken"));
    // The width is text and the height is missing, which covers both cases. The width falls back
    // to the button's 120, and the height stays at the 150 set by resize.
    broken.writeString(QStringLiteral("width"), QStringLiteral("wide"));
    TPopupForm defaults(&form_);
    defaults.resize(200, 150);
    defaults.SetRegKey(key);
    defaults.SetRegName(QStringLiteral("Broken"));
    defaults.SetAutoWidth(false);
    EXPECT_NO_THROW(defaults.SetDropButton(button_));
    EXPECT_EQ(defaults.size(), QSize(120, 150));

    // Without a name nothing is read or written.
    TPopupForm unnamed(&form_);
    unnamed.SetRegKey(key);
    unnamed.resize(210, 160);
    unnamed.SaveSize();
    // Without a name the size could have landed in the key itself, so its values are checked as
    // well as its subkeys.
    EXPECT_TRUE(platform::RegistryKey::open(platform::RegRoot::CurrentUser, key)->valueNames().isEmpty());
    EXPECT_EQ(platform::RegistryKey::open(platform::RegRoot::CurrentUser, key)->subKeyNames(),
              (QStringList{QStringLiteral("Broken"), QStringLiteral("Dates")}));
}

} // namespace
