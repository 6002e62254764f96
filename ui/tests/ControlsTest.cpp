// The picture control, the graphic link, the shaded tool bar, the open
// dialog and the stored state of form controls.
#include "ui/ActiveGraphic.h"
#include "ui/ComponentState.h"
#include "ui/CustomOpenDialog.h"
#include "ui/ExToolBar.h"
#include "ui/GraphicLink.h"
#include "ui/TovikComboBox.h"

#include "platform/Registry.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// Exercises several custom controls through synthetic input and grabbed pixels, then saves form
// state to the registry and reads it back. Plain one-colour pictures such as this one make the
// painted result predictable, so that opacity, masks and shading can be read from single pixels.
// The state tests share one registry key, which is emptied before each of them; they write from
// one form and restore into a fresh one, so a value can only have come through the store.
QImage Solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A white picture over a black parent: the grey drawn is the alpha.
class GraphicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent_ = std::make_unique<QWidget>();
        parent_->setAutoFillBackground(true);
        QPalette black = parent_->palette();
        black.setColor(QPalette::Window, Qt::black);
        parent_->setPalette(black);
        parent_->resize(40, 40);
        graphic_ = new TActiveGraphic(parent_.get());
        graphic_->SetBitmaps({Solid(16, 16, Qt::white)});
        graphic_->SetImageIndex(0);
        // With automatic size the control takes the 16 x 16 of its picture. Moved to (10, 10) it
        // covers the pixels 10 to 25 of the parent, and the probe at (18, 18) lies well inside.
        graphic_->SetAutoSize(true);
        graphic_->move(10, 10);
    }
    // White at opacity a over black gives a * 255 / 255 = a, so an alpha of 200 is read back as
    // red 200. Grabbing the parent is necessary, because the blend needs its black background.
    int DrawnAlpha() const { return qRed(parent_->grab().toImage().pixel(18, 18)); }

    std::unique_ptr<QWidget> parent_;
    TActiveGraphic* graphic_ = nullptr;
};

TEST_F(GraphicTest, AlphaFollowsTheMouseState)
{
    EXPECT_EQ(graphic_->size(), QSize(16, 16));
    // With hot tracking the alpha depends on the state: 200 at rest, 255 under the mouse, 220
    // while pressed and 100 when disabled. Without hot tracking the picture is fully opaque, even
    // when it is disabled.
    const struct {
        bool enabled;
        bool hotTrack;
        TActiveGraphic::TMouseState state;
        int alpha;
    } cases[] = {{true, true, TActiveGraphic::msNormal, 200}, {true, true, TActiveGraphic::msHot, 255},
                 {true, true, TActiveGraphic::msDown, 220},   {false, true, TActiveGraphic::msNormal, 100},
                 {false, false, TActiveGraphic::msNormal, 255}, {true, false, TActiveGraphic::msNormal, 255}};
    for (const auto& c : cases) {
        graphic_->setEnabled(c.enabled);
        graphic_->SetHotTrack(c.hotTrack);
        graphic_->SetMouseState(c.state);
        EXPECT_EQ(graphic_->TrackAlpha(), c.alpha);
        EXPECT_NEAR(DrawnAlpha(), c.alpha, 2) << "enabled " << c.enabled << " state " << c.state;
    }
    graphic_->setEnabled(true);
    graphic_->SetHotTrack(true);
    // The handler gets the alpha by reference and has the last word; 50 is none of the built-in
    // values, so the drawn pixel proves that it was used.
    graphic_->SetOnGetTrackAlpha([](TActiveGraphic*, int& alpha) { alpha = 50; });
    EXPECT_NEAR(DrawnAlpha(), 50, 2);
}

// A click needs both the press and the release inside the control. The second press is released at
// (30, 30), outside the 16 x 16 area, so the state returns to normal and the click counter stays
// at 1.
TEST_F(GraphicTest, MouseStatesAndClicks)
{
    int changes = 0, clicks = 0;
    QObject::connect(graphic_, &TActiveGraphic::stateChanged, [&] { ++changes; });
    QObject::connect(graphic_, &TActiveGraphic::clicked, [&] { ++clicks; });
    parent_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent_.get()));
    QTest::mousePress(graphic_, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(graphic_->MouseState(), TActiveGraphic::msDown);
    QTest::mouseRelease(graphic_, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(graphic_->MouseState(), TActiveGraphic::msHot);
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(graphic_, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseRelease(graphic_, Qt::LeftButton, {}, QPoint(30, 30));  // released outside
    EXPECT_EQ(graphic_->MouseState(), TActiveGraphic::msNormal);
    EXPECT_EQ(clicks, 1);
    // The four changes are normal to down, down to hot, hot to down and down to normal. Setting a
    // state again that already holds must not be reported, or this count would differ.
    EXPECT_EQ(changes, 4);

    // The space bar shows the hot state and not the pressed one while it is held, and the click
    // comes with the release.
    QTest::keyPress(graphic_, Qt::Key_Space);
    EXPECT_EQ(graphic_->MouseState(), TActiveGraphic::msHot);
    QTest::keyRelease(graphic_, Qt::Key_Space);
    EXPECT_EQ(graphic_->MouseState(), TActiveGraphic::msNormal);
    EXPECT_EQ(clicks, 2);
}

// The pixel at the bottom left, here (0, 7), defines the transparent colour. As it is white, all
// the white area becomes transparent and only the three red pixels in row 3 remain.
TEST(ActiveGraphic, MaskMakesTheBottomLeftColourTransparent)
{
    QImage picture = Solid(8, 8, Qt::white);
    picture.setPixel(3, 3, qRgb(200, 0, 0));
    picture.setPixel(4, 3, qRgb(200, 0, 0));
    picture.setPixel(5, 3, qRgb(200, 0, 0));
    const QImage hard = TActiveGraphic::CreateMask(picture, false);
    EXPECT_EQ(qAlpha(hard.pixel(0, 7)), 0);
    EXPECT_EQ(qAlpha(hard.pixel(7, 0)), 0);
    EXPECT_EQ(hard.pixel(4, 3), qRgba(200, 0, 0, 255));
    // The smoothed mask lowers the alpha where the picture borders on transparency. Pixel (4, 3)
    // has red neighbours left and right but transparent ones above and below, and ends at 128.
    const QImage smooth = TActiveGraphic::CreateMask(picture, true);
    EXPECT_EQ(qAlpha(smooth.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(smooth.pixel(4, 3)), 128);  // an edge pixel is softened
}

TEST(ActiveLink, AutoSizeAddsRoomRightOfTheCaption)
{
    QWidget form;
    auto* link = new TActiveLink(&form);
    link->SetBitmaps({Solid(16, 16, Qt::blue)});
    link->SetCaption(QStringLiteral("Open health monitor"));
    link->SetAutoSize(true);
    const QRect label = link->TextLabel()->geometry();
    EXPECT_EQ(link->Bullet()->geometry(), QRect(0, link->Bullet()->y(), 16, 16));
    // The caption starts after the 16 pixel bullet and a gap of 4.
    EXPECT_EQ(label.left(), 16 + 4);
    EXPECT_EQ(label.width(), link->TextLabel()->sizeHint().width());
    // QRect::right() is the last column inside the rectangle, so 1 is added to get the end of the
    // label. The other 108 pixels are the room kept free to the right of it.
    EXPECT_EQ(link->width(), label.right() + 1 + 108);

    // A new caption must resize the link by itself; SetAutoSize is not called a second time.
    link->SetCaption(QStringLiteral("A much longer caption than before"));
    EXPECT_EQ(link->width(), link->TextLabel()->geometry().right() + 1 + 108);
}

TEST(ActiveLink, HoverLightsBothPartsAndClicksTriggerTheAction)
{
    QWidget form;
    auto* link = new TActiveLink(&form);
    link->SetBitmaps({Solid(16, 16, Qt::blue)});
    QAction action(QStringLiteral("Show trends"));
    action.setToolTip(QStringLiteral("Opens the trend viewer"));
    int triggered = 0, clicked = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++triggered; });
    QObject::connect(link, &TActiveLink::clicked, [&] { ++clicked; });
    // Assigning the action takes over its text as caption and its tool tip as hint.
    link->SetAction(&action);
    EXPECT_EQ(link->Caption(), QStringLiteral("Show trends"));
    EXPECT_EQ(link->Hint(), QStringLiteral("Opens the trend viewer"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // The pointer enters the label only, yet the bullet has to light up too: the two parts act as
    // one link. Leaving the label resets both.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->TextLabel()->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(link->TextLabel(), &enter);
    EXPECT_EQ(link->TextLabel()->palette().color(QPalette::WindowText), ColorToQColor(link->ActiveTextColor()));
    EXPECT_EQ(link->Bullet()->MouseState(), TActiveGraphic::msHot);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link->TextLabel(), &leave);
    EXPECT_EQ(link->TextLabel()->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(link->Bullet()->MouseState(), TActiveGraphic::msNormal);

    // Either part can be clicked, and one click must give exactly one signal and one trigger. A
    // click passed on twice between the parts would show up as a count above 2.
    QTest::mouseClick(link->TextLabel(), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(link->Bullet(), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(clicked, 2);
    EXPECT_EQ(triggered, 2);
}

TEST(ExToolBar, ShadesDependOnTheDirection)
{
    TExToolBar bar;
    // The vertical directions shDown and shUp use weaker light and stronger dark shades than the
    // others, 35 and 30 instead of 50 and 25.
    const struct {
        TExToolBarShading shading;
        int light;
        int dark;
    } cases[] = {{shNone, 50, 25}, {shLeft, 50, 25}, {shRight, 50, 25}, {shDown, 35, 30}, {shUp, 35, 30}};
    for (const auto& c : cases) {
        bar.SetShading(c.shading);
        // The expected colour is computed with MixColors from the current system colours, as this
        // test does not fix the palette.
        EXPECT_EQ(bar.LightShade(), MixColors(clBtnFace, clBtnHighlight, c.light)) << c.shading;
        EXPECT_EQ(bar.DarkShade(), MixColors(clBtnFace, clBtnShadow, c.dark)) << c.shading;
    }

    bar.SetShading(shDown);
    bar.resize(200, 30);
    const QImage image = bar.grab().toImage();
    // Shading downwards starts with the pure light shade in the top row and has to be darker in
    // the last row, 29 of a height of 30.
    EXPECT_EQ(QColorToColor(image.pixelColor(100, 0)), bar.LightShade());
    EXPECT_TRUE(IsLighter(QColorToColor(image.pixelColor(100, 0)), QColorToColor(image.pixelColor(100, 29))));
}

TEST(CustomOpenDialog, TypeChangesAndPlacement)
{
    TCustomOpenDialog dialog;
    dialog.setNameFilters({QStringLiteral("Task files (*.tsk)"), QStringLiteral("Logs (*.tlg)"),
                           QStringLiteral("All files (*)")});
    // The filter index counts from 1, so 2 selects the logs and not the last entry. It is set
    // before the signal is connected and is therefore not recorded in the list.
    dialog.SetFilterIndex(2);
    QList<int> types;
    int shown = 0;
    QObject::connect(&dialog, &TCustomOpenDialog::typeChanged, [&](int index) { types << index; });
    QObject::connect(&dialog, &TCustomOpenDialog::shown, [&] { ++shown; });
    dialog.SetControlText(QFileDialog::Accept, QStringLiteral("Load"));
    // open() returns at once, unlike exec(), so the test can go on to inspect the dialog and send
    // keys to it.
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.CurFilterIndex(), 2);
    EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("Logs (*.tlg)"));
    EXPECT_EQ(shown, 1);
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(dialog.frameGeometry().center().x(), free.center().x(), 2);
    // The dialog is centred sideways but stands higher than the middle: a third of the spare
    // height is above it. With 1000 pixels free and a dialog of 400 the top is at 200.
    EXPECT_NEAR(dialog.frameGeometry().top(), free.top() + (free.height() - dialog.frameGeometry().height()) / 3, 2);

    // This is the object name of the type box in Qt's own file dialog. A native system dialog
    // would have no such child, and the assertion would stop the test.
    auto* types_combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types_combo, nullptr);
    QTest::keyClick(types_combo, Qt::Key_Down);
    QTest::keyClick(types_combo, Qt::Key_Up);
    // Down moves from 2 to 3 and Up moves back, and both steps are reported. A signal sent while
    // opening would appear as an extra entry at the front.
    EXPECT_EQ(types, QList<int>({3, 2}));
    EXPECT_EQ(dialog.CurFilterIndex(), 2);
    dialog.reject();
}

class ComponentStateTest : public ::testing::Test {
protected:
    // Values left by an earlier test or run would make a restore succeed without a save. If the
    // key does not exist yet there is nothing to delete.
    void SetUp() override
    {
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, kKey))
            key->deleteSubKeyTree(QStringLiteral("Options"));
    }
    static constexpr const char* kKeyText = "Software\\Tovik\\Kalmora\\7.0";
    const QString kKey = QString::fromLatin1(kKeyText);

    // The controls are children of the widget and are deleted with it, so the raw pointers are
    // valid as long as the Form is.
    struct Form {
        QWidget widget;
        QCheckBox* check;
        QLineEdit* edit;
        QSpinBox* spin;
        TTovikComboBox* combo;
        TxOvcComponentState* state;
    };
    std::unique_ptr<Form> MakeForm()
    {
        auto form = std::make_unique<Form>();
        form->check = new QCheckBox(&form->widget);
        form->check->setObjectName(QStringLiteral("CB_ShowNSS"));
        form->edit = new QLineEdit(&form->widget);
        form->edit->setObjectName(QStringLiteral("TrendsPath"));
        form->spin = new QSpinBox(&form->widget);
        form->spin->setObjectName(QStringLiteral("CheckEveryDays"));
        form->combo = new TTovikComboBox(&form->widget);
        form->combo->setObjectName(QStringLiteral("FileMask"));
        form->state = new TxOvcComponentState(&form->widget);
        form->state->SetStorage(platform::RegRoot::CurrentUser, kKey);
        form->state->SetSection(QStringLiteral("Options"));
        // The list mixes in deliberate oddities: "cb_shownss" differs in case from the object
        // name, "Missing" names no control and "Nope" is no property. The first must work, and the
        // other two must be passed over without disturbing their neighbours.
        form->state->SetStoredProperties({"cb_shownss.Checked", "TrendsPath.Text", "CheckEveryDays.Value",
                                          "FileMask.Items", "FileMask.Text", "Missing.Text", "TrendsPath.Nope"});
        return form;
    }
};

TEST_F(ComponentStateTest, SavedValuesComeBackIntoANewForm)
{
    auto first = MakeForm();
    first->check->setChecked(true);
    first->edit->setText(QStringLiteral("/srv/trends"));
    first->spin->setValue(7);
    first->combo->addItems({QStringLiteral("*.*"), QStringLiteral("*.EXE")});
    first->combo->setEditText(QStringLiteral("*.NLM"));
    int before = 0;
    // beforeSaveState is sent before the values are collected, so the 8 set here is stored and not
    // the 7 from above.
    QObject::connect(first->state, &TxOvcComponentState::beforeSaveState, [&] {
        ++before;
        first->spin->setValue(8);  // a last change before saving is kept
    });
    first->state->SaveState();
    EXPECT_EQ(before, 1);

    auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, kKey + QStringLiteral("\\Options"));
    ASSERT_TRUE(key);
    // The value name is spelled as in the property list and not as in the object name. Booleans
    // and numbers are stored as text, and only the item list uses a multi-string value.
    EXPECT_EQ(key->readString(QStringLiteral("cb_shownss.Checked")), QStringLiteral("True"));
    EXPECT_EQ(key->readString(QStringLiteral("CheckEveryDays.Value")), QStringLiteral("8"));
    EXPECT_EQ(key->readString(QStringLiteral("TrendsPath.Text")), QStringLiteral("/srv/trends"));
    EXPECT_EQ(key->readMultiString(QStringLiteral("FileMask.Items")), QStringList({"*.*", "*.EXE"}));
    EXPECT_EQ(key->readString(QStringLiteral("FileMask.Text")), QStringLiteral("*.NLM"));
    EXPECT_FALSE(key->valueExists(QStringLiteral("Missing.Text")));
    EXPECT_FALSE(key->valueExists(QStringLiteral("TrendsPath.Nope")));

    // The second form starts with default values, so whatever it shows after RestoreState came
    // from the registry.
    auto second = MakeForm();
    int restored = 0;
    QObject::connect(second->state, &TxOvcComponentState::restoredState, [&] { ++restored; });
    second->state->RestoreState();
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(second->check->isChecked());
    EXPECT_EQ(second->edit->text(), QStringLiteral("/srv/trends"));
    EXPECT_EQ(second->spin->value(), 8);
    EXPECT_EQ(second->combo->Items(), QStringList({"*.*", "*.EXE"}));
    EXPECT_EQ(second->combo->currentText(), QStringLiteral("*.NLM"));
}

TEST_F(ComponentStateTest, BadStoredValuesAreSkippedAndActiveFormsRestoreAndSave)
{
    // The name differs in case from the one in the property list, and registry value names ignore
    // case, so this text is what the restore finds for the check box.
    platform::RegistryKey::create(platform::RegRoot::CurrentUser, kKey + QStringLiteral("\\Options"))
        .writeString(QStringLiteral("CB_ShowNSS.Checked"), QStringLiteral("perhaps"));
    auto form = MakeForm();
    // Checked is not the default state. If "perhaps" were read as false, the box would lose its
    // mark and the test would notice.
    form->check->setChecked(true);
    form->state->RestoreState();
    EXPECT_TRUE(form->check->isChecked());

    platform::RegistryKey::create(platform::RegRoot::CurrentUser, kKey + QStringLiteral("\\Options"))
        .writeString(QStringLiteral("TrendsPath.Text"), QStringLiteral("restored"));
    // An active component restores when its form is shown and saves when it is hidden, so
    // RestoreState and SaveState are not called from here on.
    form->state->SetActive(true);
    form->widget.show();
    EXPECT_EQ(form->edit->text(), QStringLiteral("restored"));
    form->edit->setText(QStringLiteral("edited"));
    form->widget.hide();
    auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, kKey + QStringLiteral("\\Options"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString(QStringLiteral("TrendsPath.Text")), QStringLiteral("edited"));
    // The unreadable text is gone: saving wrote the state that the check box had kept.
    EXPECT_EQ(key->readString(QStringLiteral("CB_ShowNSS.Checked")), QStringLiteral("True"));
}

// A dialog that keeps its placement reopens where it was left; a stored
// place off every screen (a monitor since removed) is ignored.
TEST_F(ComponentStateTest, PlacementIsKeptWhenAskedFor)
{
    auto first = MakeForm();
    first->state->SetStoresPlacement(true);
    first->widget.move(140, 90);
    first->state->SaveState();
    auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, kKey + QStringLiteral("\\Options"));
    ASSERT_TRUE(key);
    // The position is stored as integers beside the property values, under the same section key.
    EXPECT_EQ(key->readInteger(QStringLiteral("Left")), 140);
    EXPECT_EQ(key->readInteger(QStringLiteral("Top")), 90);

    auto second = MakeForm();
    second->state->SetStoresPlacement(true);
    second->state->RestoreState();
    EXPECT_EQ(second->widget.pos(), QPoint(140, 90));

    auto without = MakeForm(); // placement not asked for: left where it is
    without->widget.move(10, 10);
    // A position is in the registry at this point, so staying at (10, 10) shows that the switch is
    // respected and not that the data is missing.
    without->state->RestoreState();
    EXPECT_EQ(without->widget.pos(), QPoint(10, 10));

    // Only Left is overwritten and Top is still the valid 90. The form must keep both its own
    // coordinates, (20, 30), and not take over the usable half of the stored place.
    platform::RegistryKey::create(platform::RegRoot::CurrentUser, kKey + QStringLiteral("\\Options"))
        .writeInteger(QStringLiteral("Left"), -100000);
    auto offScreen = MakeForm();
    offScreen->state->SetStoresPlacement(true);
    offScreen->widget.move(20, 30);
    offScreen->state->RestoreState();
    EXPECT_EQ(offScreen->widget.pos(), QPoint(20, 30));
}

} // namespace
