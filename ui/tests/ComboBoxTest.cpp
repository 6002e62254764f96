// Completion, history, drop-down width and the hover list of the combo
// boxes.
#include "ui/ComboBox98.h"
#include "ui/OfficeColorScheme.h"
#include "ui/PopUpListBox.h"
#include "ui/SkinManager.h"
#include "ui/TovikComboBox.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

namespace {

// Drives the combo boxes through real key, mouse and popup events and checks text completion,
// history, drop-down geometry and colours, and the list that opens on hovering. The fixture shows
// a focused editable box with two items, and the hover tests extend it with a simulated pointer
// entry. Typed text passes through the line edit, where the box may append a selected proposal
// that the next key replaces. The drop-down colour test builds its own forms, because it changes
// the process-wide skin and has to set it back at the end.
class ComboTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(form_.get());
        combo_ = new TTovikComboBox(form_.get());
        combo_->addItems({QStringLiteral("Server1"), QStringLiteral("Setup")});
        // Adding items to an empty combo box selects the first one. Index and text are cleared so
        // that typing starts in an empty field.
        combo_->setCurrentIndex(-1);
        combo_->setEditText(QString());
        layout->addWidget(combo_);
        form_->resize(240, 120);
        form_->show();
        // The keyboard focus is requested only after the window is really on screen; a failed wait
        // ends the test here and does not produce misleading key results later.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        combo_->setFocus();
    }

    // Sends one key event per character, so completion runs after each of them and not once for
    // the whole text.
    void Type(const QString& text) { QTest::keyClicks(combo_->lineEdit(), text); }
    void Key(Qt::Key key) { QTest::keyClick(combo_->lineEdit(), key); }
    QString Text() const { return combo_->lineEdit()->text(); }
    QString Selection() const { return combo_->lineEdit()->selectedText(); }

    std::unique_ptr<QWidget> form_;
    TTovikComboBox* combo_ = nullptr;
};

// After "s" the field reads "server1" with "erver1" selected; "e" overwrites that selection and
// the rest "rver1" is proposed anew. The typed part keeps its lower case although the item is
// written "Server1".
TEST_F(ComboTest, TypingCompletesFromTheFirstMatchingItemKeepingTheTypedCase)
{
    Type(QStringLiteral("se"));
    EXPECT_EQ(Text(), QStringLiteral("server1"));
    EXPECT_EQ(Selection(), QStringLiteral("rver1"));
    EXPECT_EQ(combo_->lineEdit()->completer(), nullptr);  // Qt's own completer is off

    // Typing on replaces the proposal and completes again.
    Type(QStringLiteral("t"));
    // "set" no longer fits Server1, so the search moves on to Setup and proposes its remainder
    // "up".
    EXPECT_EQ(Text(), QStringLiteral("setup"));
    EXPECT_EQ(Selection(), QStringLiteral("up"));
    EXPECT_EQ(combo_->LastKey(), Qt::Key_T);
    // Typing must not insert entries into the list, as an editable Qt combo box can do on its own.
    EXPECT_EQ(combo_->count(), 2);

    // No item begins so: the text stays as typed.
    Type(QStringLiteral("x"));
    EXPECT_EQ(Text(), QStringLiteral("setx"));
    EXPECT_EQ(Selection(), QString());
}

// If a deleting key triggered completion, the proposal would return at once and the user could
// never shorten the text. The second Backspace shows this without a selection: "se" becomes "s"
// and not "server1" again.
TEST_F(ComboTest, BackspaceAndDeleteNeverComplete)
{
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        combo_->setEditText(QString());
        Type(QStringLiteral("se"));
        ASSERT_EQ(Text(), QStringLiteral("server1"));
        Key(key);  // removes the proposal
        EXPECT_EQ(Text(), QStringLiteral("se")) << key;
        EXPECT_EQ(Selection(), QString()) << key;
        Key(Qt::Key_Backspace);
        EXPECT_EQ(Text(), QStringLiteral("s")) << key;
    }
}

TEST_F(ComboTest, MinimumLengthAndTheCompleteEvent)
{
    // The limit counts the characters typed: two are too few, and the third brings the proposal.
    combo_->SetMinLengthComplete(3);
    Type(QStringLiteral("se"));
    EXPECT_EQ(Text(), QStringLiteral("se"));
    Type(QStringLiteral("r"));
    EXPECT_EQ(Text(), QStringLiteral("server1"));

    combo_->SetMinLengthComplete(0);
    int calls = 0;
    // The handler receives the proposed remainder by reference and may replace it. After "S" the
    // field reads "Scret" with "cret" selected; "e" overwrites the selection and the handler
    // appends "cret" again, which gives "Secret". One call per key makes two.
    combo_->SetOnComplete([&](TComboBox98* sender, int, QString& completeWith, bool&) {
        ++calls;
        EXPECT_EQ(sender, combo_);
        EXPECT_FALSE(completeWith.isEmpty());
        completeWith = QStringLiteral("cret");
    });
    combo_->setEditText(QString());
    Type(QStringLiteral("Se"));
    EXPECT_EQ(Text(), QStringLiteral("Secret"));
    EXPECT_EQ(Selection(), QStringLiteral("cret"));
    EXPECT_EQ(calls, 2);

    // Refused after "e": the text stays as typed.
    combo_->SetOnComplete([&](TComboBox98*, int key, QString&, bool& doComplete) { doComplete = key != Qt::Key_E; });
    combo_->setEditText(QString());
    Type(QStringLiteral("se"));
    // The "s" was still completed to "server1". The "e" replaced the selected proposal, and as the
    // handler refused a new one, only the typed letters remain.
    EXPECT_EQ(Text(), QStringLiteral("se"));
}

// The result is the part of the item after the typed prefix, in the item's own spelling. The order
// of the list decides and not the alphabet: "SE" fits all three items and yields the rest of
// Setup.
TEST_F(ComboTest, FindCompletionTakesTheFirstItemInListOrder)
{
    const QStringList items = {QStringLiteral("Setup"), QStringLiteral("Server1"), QStringLiteral("SETTINGS")};
    EXPECT_EQ(TComboBox98::FindCompletion(items, QStringLiteral("SE")), QStringLiteral("tup"));
    EXPECT_EQ(TComboBox98::FindCompletion(items, QStringLiteral("SETT")), QStringLiteral("INGS"));
    EXPECT_EQ(TComboBox98::FindCompletion(items, QStringLiteral("X")), QString());
    // A text that equals an item leaves nothing to add, so the result is empty just as it is when
    // nothing matches. Callers cannot tell the two cases apart.
    EXPECT_EQ(TComboBox98::FindCompletion(items, QStringLiteral("SETUP")), QString());
}

TEST_F(ComboTest, HistoryKeepsTheNewestWithoutDuplicates)
{
    combo_->clear();
    combo_->SetHistoryLen(3);
    // New entries go to the front and the list is cut to three, so adding FS4 pushes FS1 out at
    // the end.
    for (const char* text : {"FS1", "FS2", "FS3", "FS4"}) {
        combo_->setEditText(QString::fromLatin1(text));
        combo_->AddToHistory();
    }
    EXPECT_EQ(combo_->Items(), QStringList({"FS4", "FS3", "FS2"}));
    EXPECT_EQ(combo_->currentText(), QStringLiteral("FS4"));

    combo_->setEditText(QStringLiteral("fs2"));  // already there, in other case
    combo_->AddToHistory();
    combo_->setEditText(QString());
    combo_->AddToHistory();
    // Neither call changes the list: "fs2" matches FS2 without regard to case and does not move it
    // to the front, and an empty text is not stored.
    EXPECT_EQ(combo_->Items(), QStringList({"FS4", "FS3", "FS2"}));

    // Length 0 stops the recording but does not clear what is already there, so the three entries
    // remain.
    combo_->SetHistoryLen(0);
    combo_->setEditText(QStringLiteral("FS9"));
    combo_->AddToHistory();
    EXPECT_EQ(combo_->count(), 3);
}

TEST_F(ComboTest, DroppedWidthDefaultsToTheBoxWidth)
{
    // The long entry makes sure that the width comes from the box and not from the widest item.
    combo_->addItem(QStringLiteral("A very long server name that is far wider than the box itself"));
    combo_->showPopup();
    ASSERT_TRUE(testsupport::waitUntil([&] { return combo_->view()->isVisible(); }));
    EXPECT_EQ(combo_->view()->window()->width(), combo_->width());
    int closed = 0;
    // The scope object is declared after the counter and so is destroyed before it, which
    // disconnects the lambda while the counter still exists. The later hidePopup call still
    // reaches the counter, but only after it was checked.
    QObject scope;  // the counter lives as long as this test
    QObject::connect(combo_, &TTovikComboBox::closeUp, &scope, [&] { ++closed; });
    combo_->hidePopup();
    EXPECT_EQ(closed, 1);

    combo_->SetDroppedWidth(combo_->width() + 60);
    combo_->showPopup();
    ASSERT_TRUE(testsupport::waitUntil([&] { return combo_->view()->isVisible(); }));
    EXPECT_EQ(combo_->view()->window()->width(), combo_->width() + 60);
    combo_->hidePopup();
}

// The drop-down list is a framed list in the scheme's colours, also under
// the skin that paints menus: no icon column, no menu colours, and an edge
// on a white form.
TEST(ComboDropDown, IsAFramedListInTheSchemesColours)
{
    for (const int kind : {TCommonSkinManager::skBlue, TCommonSkinManager::skSilver, TCommonSkinManager::skBlack}) {
        SCOPED_TRACE(kind);
        // The skin is chosen before the widgets are created, so that they are built under it from
        // the start.
        TCommonSkinManager::SetSkinKind(kind);
        QWidget form;
        QPalette white = form.palette();
        white.setColor(QPalette::Window, Qt::white);
        form.setPalette(white);
        form.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&form);
        auto* combo = new TTovikComboBox(&form);
        // A box that is not editable is the case in which a style may show the drop-down like a
        // menu, which is what the colour checks below rule out.
        combo->setEditable(false);
        combo->addItems({QStringLiteral("FS1"), QStringLiteral("FS2"), QStringLiteral("FS3")});
        combo->setCurrentIndex(1);
        layout->addWidget(combo);
        layout->addStretch();
        form.resize(220, 200);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

        combo->showPopup();
        ASSERT_TRUE(testsupport::waitUntil([&] { return combo->view()->isVisible(); }));
        // The view sits inside a popup container that carries the frame. Grabbing the view alone
        // would leave out the edge that is tested below.
        QWidget* popup = combo->view()->parentWidget();
        QApplication::processEvents();
        const QImage image = popup->grab().toImage();
        // The picture is kept beside the program's folder for viewing by eye, one file per skin
        // kind. Failing to write it fails the test as well.
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + QStringLiteral("/combo-drop-down-%1.png").arg(kind)));

        const QColor frame = OfficeColors().frame;
        const int w = image.width();
        const int h = image.height();
        // The middle of each side is probed, away from the corners. The comparison with white
        // makes sure that the frame stands out from the white form and not merely that it equals
        // the scheme's colour.
        for (const QPoint& p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)}) {
            EXPECT_NE(image.pixelColor(p), QColor(Qt::white)) << p.x() << "," << p.y();
            EXPECT_EQ(image.pixelColor(p), frame) << p.x() << "," << p.y();
    }
    // Rows as a list paints them: the list's background where a menu has
    // its icon column, the list's highlight behind the current item.
    QAbstractItemView* view = combo->view();
    // Row positions are relative to the viewport and the image shows the whole popup, so the
    // centre is mapped before a pixel is read. This takes one image pixel per widget unit.
    auto centre = [&](int row) {
        return view->viewport()->mapTo(popup, view->visualRect(view->model()->index(row, 0)).center());
    };
    const QColor base = view->palette().color(QPalette::Base);
    EXPECT_EQ(image.pixelColor(QPoint(4, centre(0).y())), base);
    EXPECT_EQ(image.pixelColor(QPoint(4, centre(2).y())), base);
    // The current row: one colour across, close to the list's highlight
    // (the style shades it a little), far from the menu's.
    const QColor current = image.pixelColor(QPoint(4, centre(1).y()));
    EXPECT_EQ(image.pixelColor(QPoint(w / 2, centre(1).y())), current);
    // The distance is the sum of the three channel differences. A shading of 8 per channel gives
    // 24 and passes the limit of 32; the menu colour has to be more than 48 away.
    auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    EXPECT_LT(distance(current, view->palette().color(QPalette::Highlight)), 32);
    EXPECT_GT(distance(current, OfficeColors().selected1), 48);
    combo->hidePopup();
    }
    // The skin kind outlives this test, so it is set back from the last one in the loop.
    TCommonSkinManager::SetSkinKind(TCommonSkinManager::skBlue);
}

class HoverListTest : public ComboTest {
protected:
    // Delivers the enter event directly, so the list opens even if the real pointer is elsewhere.
    void Enter()
    {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), combo_->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(combo_, &enter);
    }
    // The list must be open, since the item is looked up in it without a check. The point is in
    // viewport coordinates, which is why the mouse events go to the viewport.
    QPoint RowCentre(int row) const
    {
        TPopUpListBox* list = combo_->PopupList();
        return list->visualItemRect(list->item(row)).center();
    }
};

TEST_F(HoverListTest, ClickOnTheListPicksTheItemAndFreesTheList)
{
    // The pointer rests on the box, as it does when the user clicks there.
    QCursor::setPos(combo_->mapToGlobal(combo_->rect().center()));
    QApplication::processEvents();
    combo_->SetAutoPopUp(true);
    combo_->setCurrentIndex(0);
    Enter();
    TPopUpListBox* list = combo_->PopupList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->geometry().topLeft(), combo_->geometry().topLeft());
    EXPECT_EQ(list->width(), combo_->width());
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(combo_->PointerInside());

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(1));
    // The list is hidden at once but freed later by the event loop, hence the wait for PopupList()
    // to become null. After that wait the local pointer must not be used again.
    EXPECT_FALSE(list->isVisible());
    ASSERT_TRUE(testsupport::waitUntil([&] { return combo_->PopupList() == nullptr; }));
    EXPECT_EQ(combo_->currentIndex(), 1);

    // The pointer is still on the box: entering again does not reopen.
    Enter();
    // Without this rule the list would reappear over the box right after each choice, because
    // hiding it puts the pointer back on the box.
    EXPECT_EQ(combo_->PopupList(), nullptr);
}

TEST_F(HoverListTest, ReleaseOutsideTheListKeepsTheIndex)
{
    combo_->SetAutoPopUp(true);
    combo_->setCurrentIndex(0);
    Enter();
    TPopUpListBox* list = combo_->PopupList();
    ASSERT_NE(list, nullptr);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, RowCentre(1));
    // The release lies 40 pixels beyond the list in both directions. The press on row 1 alone does
    // not choose it; the list still closes and is freed.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(list->width() + 40, list->height() + 40));
    ASSERT_TRUE(testsupport::waitUntil([&] { return combo_->PopupList() == nullptr; }));
    EXPECT_EQ(combo_->currentIndex(), 0);
}

TEST_F(HoverListTest, HotItemFollowsTheMouseAndLeavingHidesTheList)
{
    // Opens the list directly, without automatic popup or an enter event, so only the tracking
    // itself is tested.
    combo_->ShowPopupList();
    TPopUpListBox* list = combo_->PopupList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->TrackStyle(), tptsUnderline);
    const int selected = list->currentRow();
    QTest::mouseMove(list->viewport(), RowCentre(1));
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->HotItem() == 1; }));
    EXPECT_EQ(list->currentRow(), selected);  // underline style: the selection stays

    // In the full style the selection follows the hot item, in contrast to the underline style
    // above where only HotItem changes.
    list->SetTrackStyle(tptsFull);
    QTest::mouseMove(list->viewport(), RowCentre(0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->HotItem() == 0; }));
    EXPECT_EQ(list->currentRow(), 0);

    QEvent leave(QEvent::Leave);
    // sendEvent works synchronously, and the checks follow before the event loop runs again. The
    // list can therefore still be read here even though it is already hidden.
    QApplication::sendEvent(list, &leave);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(list->HotItem(), -1);
}

} // namespace
