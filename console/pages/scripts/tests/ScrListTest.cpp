// The step list against a script on a simulated server: moving steps by
// dropping them, the editors' Esc against leaving, the key editor's list,
// and a save that fails.
#include "console/pages/scripts/ScrList.h"
#include "console/pages/scripts/ScriptFiles.h"
#include "ScriptsTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

using namespace scriptstest;

namespace {

const QString Folder = QStringLiteral("\\\\APPS\\SYS\\SYSTEM\\");

QStringList Texts(const TScrList& list)
{
    QStringList out;
    for (const TSCItem& s : list.Steps().items)
        out << s.text;
    return out;
}

// A shown list holding the script's steps.
struct Fixture {
    explicit Fixture(const QByteArray& script, const QString& name = QStringLiteral("STEPS.ACE"))
        : ref(Connection(QStringLiteral("APPS"))), file(name)
    {
        // The file has to exist before LoadScript reads it at the end of the constructor.
        PutServerFile(Folder + name, script);
        window.resize(400, 300);
        list = new TScrList(&window);
        list->resize(400, 300);
        other = new QLineEdit(&window);
        other->move(0, 310);
        window.show();
        list->LoadScript(ref, name);
    }
    ConnRef ref;
    QString file;
    QWidget window;
    TScrList* list;
    QLineEdit* other;
};

} // namespace

TEST(ScrList, DroppingStepsMovesThem)
{
    Fixture f("\\@One\r\n\\Tab\r\n\\2\r\nfour\r\n");
    ASSERT_EQ(Texts(*f.list), QStringList({"One", "Tab", "2", "four"}));
    f.list->BeginDrag(0);
    f.list->ShowPlaceholder(true);
    // The placeholder takes a row but is no step: four steps make five rows.
    EXPECT_EQ(f.list->count(), 5);
    EXPECT_EQ(f.list->StepCount(), 4);
    f.list->DropOn(4); // the placeholder
    EXPECT_EQ(Texts(*f.list), QStringList({"Tab", "2", "four", "One"}));
    EXPECT_FALSE(f.list->HasPlaceholder());
    EXPECT_EQ(f.list->count(), 4);

    f.list->BeginDrag(0);
    f.list->ShowPlaceholder(true);
    // The steps are now Tab, 2, four, One. Taking Tab from row 0 moves "four" from row 2 to row 1,
    // so Tab lands at row 1 and pushes it back to 2.
    f.list->DropOn(2); // onto the third row: before it, so second
    EXPECT_EQ(Texts(*f.list), QStringList({"2", "Tab", "four", "One"}));
    EXPECT_EQ(f.list->currentRow(), 1);
    EXPECT_TRUE(f.list->Modified());
    f.list->SaveIfModified();
    // The bytes show how each kind of step is written: a backslash and @ before a screen name, a
    // backslash before a key or a delay, nothing before typed text.
    EXPECT_EQ(ServerBytes(Folder + f.file), QByteArray("\\2\r\n\\Tab\r\nfour\r\n\\@One\r\n"));

    // The auto-scroll speeds up from 92 ms down to 4 ms.
    EXPECT_EQ(TScrList::AutoScrollInterval(0), 92);
    // Each unit takes one millisecond off: 92 - 8 = 84 and 92 - 88 = 4; at 200 the floor of 4
    // holds.
    EXPECT_EQ(TScrList::AutoScrollInterval(8), 84);
    EXPECT_EQ(TScrList::AutoScrollInterval(88), 4);
    EXPECT_EQ(TScrList::AutoScrollInterval(200), 4);
}

TEST(ScrList, EscCancelsLeavingStores)
{
    Fixture f("\\@Monitor\r\ntyped\r\n\\5\r\n");
    f.list->setCurrentRow(0);
    f.list->SetEditing(true);
    auto* screen = qobject_cast<QComboBox*>(f.list->Editor());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isEditable());
    screen->setEditText(QStringLiteral("Other Screen"));
    // The key goes to the combo box's inner line edit, because that is where typing in an editable
    // combo box arrives.
    QTest::keyClick(screen->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(f.list->Editing());
    EXPECT_EQ(Texts(*f.list)[0], QStringLiteral("Monitor"));
    EXPECT_FALSE(f.list->Modified());

    f.list->setCurrentRow(0);
    f.list->SetEditing(true);
    screen = qobject_cast<QComboBox*>(f.list->Editor());
    ASSERT_NE(screen, nullptr);
    // Keyboard focus works only in the active window; without this, leaving the editor might send
    // no focus event.
    QApplication::setActiveWindow(&f.window);
    screen->lineEdit()->setFocus();
    screen->setEditText(QStringLiteral("Other Screen"));
    f.other->setFocus(); // leaving the editor counts as Enter
    // QTRY_VERIFY runs the event loop while it waits, so a close that is only queued still counts.
    QTRY_VERIFY(!f.list->Editing());
    EXPECT_EQ(Texts(*f.list)[0], QStringLiteral("Other Screen"));
    EXPECT_TRUE(f.list->Modified());

    // A delay outside 1 to 86400 cannot be stored; Enter stores the spin value.
    f.list->setCurrentRow(2);
    f.list->SetEditing(true);
    auto* delay = qobject_cast<QSpinBox*>(f.list->Editor());
    ASSERT_NE(delay, nullptr);
    delay->setValue(0);
    EXPECT_EQ(delay->value(), 1);
    delay->setValue(90000);
    EXPECT_EQ(delay->value(), 86400);
    QTest::keyClick(delay, Qt::Key_Return);
    EXPECT_EQ(Texts(*f.list)[2], QStringLiteral("86400"));

    // A text with a line end is refused, the step keeps its text.
    QString refused;
    // Enter gives no return value, so the refusal is caught through the list's signal.
    QObject::connect(f.list, &TScrList::stepRefused, [&](const QString& r) { refused = r; });
    f.list->setCurrentRow(1);
    f.list->SetEditing(true);
    auto* text = qobject_cast<QLineEdit*>(f.list->Editor());
    ASSERT_NE(text, nullptr);
    text->setText(QStringLiteral("a\nb"));
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_EQ(Texts(*f.list)[1], QStringLiteral("typed"));

    // Screen names of this script are offered in the next one.
    Fixture next("\\@Third\r\n", QStringLiteral("NEXT.ACE"));
    // This test never saves f, so its file still names Monitor. Loading it into a list that held
    // Third must add to the known screen names, not replace them.
    next.list->LoadScript(f.ref, f.file);
    EXPECT_TRUE(next.list->ScreenNames().contains(QStringLiteral("Monitor")));
    EXPECT_TRUE(next.list->ScreenNames().contains(QStringLiteral("Third")));
}

TEST(ScrList, UnknownKeyIsListedAfterTheFiftyTwo)
{
    Fixture f("\\Ctrl-Alt-Del\r\n\\Enter\r\n");
    EXPECT_EQ(TScrList::KeyNames().size(), 52);
    EXPECT_EQ(TScrList::KeyNames().first(), QStringLiteral("Enter"));
    EXPECT_EQ(TScrList::KeyNames().last(), QStringLiteral("PgDn"));
    f.list->setCurrentRow(0);
    f.list->SetEditing(true);
    auto* keys = qobject_cast<QComboBox*>(f.list->Editor());
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys->isEditable());
    // Ctrl-Alt-Del is not one of the 52 names, so this editor gets it as a 53rd entry, at index
    // 52; otherwise the box could not show the step's current key.
    ASSERT_EQ(keys->count(), 53);
    EXPECT_EQ(keys->itemText(52), QStringLiteral("Ctrl-Alt-Del"));
    EXPECT_EQ(keys->currentText(), QStringLiteral("Ctrl-Alt-Del"));
    f.list->SetEditing(false);

    f.list->setCurrentRow(1);
    f.list->SetEditing(true);
    keys = qobject_cast<QComboBox*>(f.list->Editor());
    ASSERT_NE(keys, nullptr);
    // Enter is a listed key, so the extra entry of the previous editor must not carry over.
    EXPECT_EQ(keys->count(), 52);
}

TEST(ScrList, FailedSaveKeepsTheEdits)
{
    Fixture f("\\@Monitor\r\n");
    f.list->setCurrentRow(0);
    // The new key step goes before row 0 and starts as Enter, as the bytes checked after the
    // second save show.
    f.list->InsertItem(0, TSCItem::Key, false);
    ASSERT_TRUE(f.list->Modified());
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::WriteFile, 0x8901, 0, false), 0);
    // The write fault makes the save throw. Modified must stay true, or the next SaveIfModified
    // would skip the steps and the edit would be lost.
    EXPECT_ANY_THROW(f.list->SaveIfModified());
    nwclient::SimClearFaults();
    EXPECT_TRUE(f.list->Modified());
    EXPECT_EQ(ServerBytes(Folder + f.file), QByteArray("\\@Monitor\r\n"));
    f.list->SaveIfModified();
    EXPECT_FALSE(f.list->Modified());
    EXPECT_EQ(ServerBytes(Folder + f.file), QByteArray("\\Enter\r\n\\@Monitor\r\n"));

    // Scrolling closes an editor without storing.
    f.list->setCurrentRow(0);
    f.list->SetEditing(true);
    ASSERT_TRUE(f.list->Editing());
    // A resize is enough to close the editor; the step keeps its saved text, so the list stays
    // unmodified.
    f.list->resize(380, 280);
    EXPECT_FALSE(f.list->Editing());
    EXPECT_FALSE(f.list->Modified());
}
