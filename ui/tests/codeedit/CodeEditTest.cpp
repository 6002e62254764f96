// The text control: line offsets under editing, keys, mouse, clipboard,
// read-only rules and scrolling, on a real widget.
#include "ui/CodeEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives a real text control with key, mouse and drop events and compares its lines, caret,
// selection and scroll position with what is expected. The fixture shows a new control for each
// test. Random edits are mirrored in a plain string list, and this helper compares the two after
// each step, counting two characters for the line break: "first", "" and "third line" start at 0,
// 7 and 9. Mind the order of coordinates: SetCaretPos and PointOf take line then column, while
// CaretPos returns a point with the column as x and the line as y.
void ExpectOffsetsMatch(const TLines& lines, const QStringList& model)
{
    ASSERT_EQ(lines.Count(), model.size());
    int offset = 0;
    for (int i = 0; i < model.size(); ++i) {
        ASSERT_EQ(lines[i], model[i]) << i;
        ASSERT_EQ(lines.GetLineObj(i).Length, model[i].size()) << i;
        ASSERT_EQ(lines.GetLineObj(i).Offset, offset) << i;
        offset += int(model[i].size()) + 2;
    }
}

// The length runs from 0 to maxLength inclusive, as bounded() excludes its upper limit. The
// characters include a tab, CR and LF, so a text may hold lone CRs, lone LFs or CR LF pairs.
QString RandomText(QRandomGenerator& random, int maxLength)
{
    static const QString chars = QStringLiteral("ab c\t\r\nxyz");
    QString text;
    const int n = int(random.bounded(maxLength + 1));
    for (int i = 0; i < n; ++i)
        text += chars[int(random.bounded(chars.size()))];
    return text;
}

class CodeEditTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a window that
    // never appeared.
    void SetUp() override
    {
        edit.resize(400, 300);
        edit.show();
        edit.setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    }
    // Keys go to the control itself, while the mouse and drop events in the tests go to its
    // viewport.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&edit, Qt::Key(key), mods); }
    QString Text() const { return edit.Lines().Text(); }

    TCodeEdit edit;
};

TEST_F(CodeEditTest, OffsetsFollowSeededRandomEdits)
{
    // The list's own operations and the control's edits, checked after
    // every step against a plain list of strings.
    QRandomGenerator random(9124);
    QStringList model{"first", "", "third line"};
    edit.Lines().Assign(model);
    for (int step = 0; step < 600; ++step) {
        const int count = int(model.size());
        // Values 3 to 6 fall to the default branch, so about four steps in seven replace a
        // selection and one in seven each inserts, puts or deletes a line.
        switch (random.bounded(7)) {
        case 0: {
            // count + 1 lets the insertion point also be the end of the list, and keeps the limit
            // above zero when the list is empty.
            const int at = int(random.bounded(count + 1));
            // An entry is a single line, so breaks are taken out here. Only the typing branch
            // feeds them in.
            const QString line = RandomText(random, 8).remove('\r').remove('\n');
            edit.Lines().Insert(at, line);
            model.insert(at, line);
            break;
        }
        case 1:
            if (count > 0) {
                const int at = int(random.bounded(count));
                const QString line = RandomText(random, 12).remove('\r').remove('\n');
                edit.Lines().Put(at, line);
                model[at] = line;
            }
            break;
        case 2:
            if (count > 0) {
                const int at = int(random.bounded(count));
                edit.Lines().Delete(at);
                model.removeAt(at);
            }
            break;
        default: {
            // Select a random range and type over it through the control.
            const int length = edit.Lines().TextLength();
            // The limit is length + 1 so that the very end of the text can be picked as well.
            const int a = int(random.bounded(length + 1)), b = int(random.bounded(length + 1));
            int line, column;
            // The caret goes to the smaller offset because the selection is then extended forwards
            // by the distance between the two.
            edit.PositionOf(std::min(a, b), line, column);
            edit.SetCaretPos(line, column);
            edit.SetSelLength(std::abs(a - b));
            const QString typed = RandomText(random, 6);
            // The model: the same replacement on the joined text.
            const int from = edit.GetSelStart(), to = from + edit.SelLength();
            QString whole = model.join("\r\n");
            auto plain = [&](int offset) {
                // Offsets never point between CR and LF here: a selection
                // end in a line break is clamped to the line's end.
                int l, c;
                edit.PositionOf(offset, l, c);
                int pos = 0;
                for (int i = 0; i < l; ++i)
                    pos += int(model[i].size()) + 2;
                return pos + c;
            };
            // Both ends must be worked out before InsertText, since PositionOf reads the control's
            // current text and the model still holds the old lines.
            const int pf = plain(from), pt = plain(to);
            if (model.isEmpty())
                whole.clear();
            edit.InsertText(typed);
            whole = whole.left(pf) + typed + whole.mid(pt);
            // Pairs are replaced before lone CRs. The other way round, "a\r\nb" would become
            // "a\n\nb" and split into three lines instead of two.
            whole.replace("\r\n", "\n").replace('\r', '\n');
            model = whole.split('\n');
            break;
        }
        }
        ExpectOffsetsMatch(edit.Lines(), model);
        // An ASSERT inside the helper returns only from the helper. Without this check the loop
        // would go on editing two texts that already differ.
        if (HasFatalFailure())
            return;
    }
}

TEST_F(CodeEditTest, LineObjectsAreTheListsOwn)
{
    TLines& lines = edit.Lines();
    lines.Assign(QStringList{"a"});
    // The list holds one line, so index 1 is the first one past the end and -1 lies before the
    // start. The messages are compared word for word, so changing one in the control means
    // changing it here.
    const struct {
        const char* name;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"AddObject", [&] { lines.AddObject("x", nullptr); }, "TLines.AddObject - invalid method"},
        {"InsertObject", [&] { lines.InsertObject(0, "x", nullptr); }, "TLines.InsertObject - invalid method"},
        {"GetLineObj", [&] { lines.GetLineObj(1); }, "TLines.GetLineObj() - index out of bounds."},
        {"GetLineObj negative", [&] { lines.GetLineObj(-1); }, "TLines.GetLineObj() - index out of bounds."},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // ADD_FAILURE only records the failure and does not throw, so the handler below is not
            // entered and the remaining rows still run.
            ADD_FAILURE() << c.name << " did not throw";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
    // Assign from another list copies colours and tags and clears Modified.
    TCodeEdit other;
    other.Lines().Assign(QStringList{"x", "y"});
    other.Lines().SetLineColor(1, Qt::red);
    other.Lines().SetLineTag(1, 7);
    // The source is marked as modified first, so the false expected at the end cannot simply have
    // been copied from it.
    other.Lines().SetModified(true);
    lines.Assign(other.Lines());
    EXPECT_EQ(lines.GetLineObj(1).Color, QColor(Qt::red));
    EXPECT_EQ(lines.GetLineObj(1).Tag, 7);
    EXPECT_FALSE(lines.GetLineObj(1).Modified);
}

TEST_F(CodeEditTest, TabIsFourSpacesForTheMouse)
{
    edit.Lines().Assign(QStringList{"a\tb"});
    // The second of the four spaces: display column 2.
    const QPoint second = edit.PointOf(0, 0) + QPoint(2 * edit.CharWidth() + 1, edit.LineHeight() / 2);
    // The click lands inside the tab, which covers display columns 1 to 4. The caret cannot stand
    // there and goes behind the tab, to character column 2.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_EQ(edit.CaretPos(), QPoint(2, 0));
    // The tab starts at display column 1 and is still four wide. Tab stops at multiples of four
    // would make it only three wide here.
    EXPECT_EQ(edit.PointOf(0, 2).x() - edit.PointOf(0, 1).x(), 4 * edit.CharWidth());
}

TEST_F(CodeEditTest, SeventyThousandLinesScrollToTheEnd)
{
    QStringList many;
    for (int i = 0; i < 70000; ++i)
        many << QString::number(i);
    edit.Lines().Assign(many);
    QScrollBar* bar = edit.verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 70000 - edit.VisibleLines() + 1);
    bar->setValue(bar->maximum());
    EXPECT_EQ(edit.TopLine(), bar->maximum());
    Key(Qt::Key_End, Qt::ControlModifier);
    // The last line is the text "69999", so its end is column 5.
    EXPECT_EQ(edit.CaretPos(), QPoint(5, 69999));
    EXPECT_GE(69999, edit.TopLine());
    EXPECT_LE(69999, edit.TopLine() + edit.VisibleLines());
}

TEST_F(CodeEditTest, EditingKeys)
{
    edit.Lines().Assign(QStringList{"one two", "three"});
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit.GetSelText(), "one two\r\nthree");
    Key(Qt::Key_Delete);
    // Deleting everything leaves no lines at all, not one empty line.
    EXPECT_EQ(edit.Lines().Count(), 0);

    // Typing into an empty text makes its first line; Enter splits.
    QTest::keyClicks(&edit, "ab");
    Key(Qt::Key_Left);
    Key(Qt::Key_Return);
    EXPECT_EQ(edit.Lines().Strings(), QStringList({"a", "b"}));
    // The caret is at the start of the second line after the split, so Backspace removes the line
    // break and lands between the two letters.
    Key(Qt::Key_Backspace);
    EXPECT_EQ(edit.Lines().Strings(), QStringList({"ab"}));
    EXPECT_EQ(edit.CaretPos(), QPoint(1, 0));
    Key(Qt::Key_Delete);
    // The first Delete removes the "b". This one is pressed at the end of the text and must change
    // nothing.
    Key(Qt::Key_Delete);
    EXPECT_EQ(edit.Lines().Strings(), QStringList({"a"}));

    // Shift+End after Home selects the line; words by Ctrl+arrows.
    edit.Lines().Assign(QStringList{"alpha beta", "x"});
    edit.SetCaretPos(0, 3);
    Key(Qt::Key_Home);
    Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(edit.GetSelText(), "alpha beta");
    Key(Qt::Key_Home);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(edit.CaretPos(), QPoint(6, 0));
    // Two more presses pass the end of the line and reach the start of the next. One press back
    // stops at column 10, the end of "alpha beta", so a line end counts as a stop for word moves.
    Key(Qt::Key_Right, Qt::ControlModifier);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(edit.CaretPos(), QPoint(0, 1));
    Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(edit.CaretPos(), QPoint(10, 0));

    // Up to a short line and on to a long one returns to the column.
    edit.Lines().Assign(QStringList{"a long line here", "ab", "another long line"});
    // Column 12 does not exist in "ab", so the caret shows at 2 there, but the wanted column must
    // survive that stop for the second Up.
    edit.SetCaretPos(2, 12);
    Key(Qt::Key_Up);
    EXPECT_EQ(edit.CaretPos(), QPoint(2, 1));
    Key(Qt::Key_Up);
    EXPECT_EQ(edit.CaretPos(), QPoint(12, 0));

    // Clipboard: a multi-line paste lands inside a line.
    edit.Lines().Assign(QStringList{"head tail"});
    // The clipboard mixes CR LF and a lone LF, and both must count as one break. The caret ends
    // behind the pasted "3", in front of "tail".
    QApplication::clipboard()->setText("1\r\n2\n3");
    edit.SetCaretPos(0, 5);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.Lines().Strings(), QStringList({"head 1", "2", "3tail"}));
    EXPECT_EQ(edit.CaretPos(), QPoint(1, 2));
}

TEST_F(CodeEditTest, ReadOnlyKeepsTheText)
{
    edit.Lines().Assign(QStringList{"keep this", "and this"});
    edit.SetReadOnly(true);
    edit.SetCaretPos(0, 0);
    // With "keep" selected, each key below would visibly change the text if it got through.
    edit.SetSelLength(4);
    QApplication::clipboard()->setText("pasted");
    QTest::keyClicks(&edit, "xy");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Return);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.Lines().Strings(), QStringList({"keep this", "and this"}));
    // Selects the word again, since the keys above may have moved the caret or dropped the
    // selection.
    edit.SetCaretPos(0, 0);
    edit.SetSelLength(4);
    Key(Qt::Key_X, Qt::ControlModifier);
    // Cut on a read-only text still copies. The clipboard held "pasted" until now, so "keep" can
    // only come from this key.
    EXPECT_EQ(QApplication::clipboard()->text(), "keep");
    EXPECT_EQ(edit.Lines().Strings(), QStringList({"keep this", "and this"}));

    // Dragging the selection elsewhere moves nothing: the press collapses it.
    const QPoint inside = edit.PointOf(0, 1) + QPoint(2, edit.LineHeight() / 2);
    const QPoint target = edit.PointOf(1, 4) + QPoint(2, edit.LineHeight() / 2);
    QTest::mousePress(edit.viewport(), Qt::LeftButton, Qt::NoModifier, inside);
    QTest::mouseMove(edit.viewport(), target);
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, Qt::NoModifier, target);
    EXPECT_EQ(edit.Lines().Strings(), QStringList({"keep this", "and this"}));

    // Editable: the same drag moves the word.
    edit.SetReadOnly(false);
    edit.SetCaretPos(0, 0);
    // Five characters take the space after "keep" along, so the drop in front of "this" gives "and
    // keep this" and leaves "this" behind.
    edit.SetSelLength(5);
    QTest::mousePress(edit.viewport(), Qt::LeftButton, Qt::NoModifier, inside);
    // No move event is sent this time: the position of the release alone decides where the text
    // goes.
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, Qt::NoModifier, target);
    EXPECT_EQ(edit.Lines().Strings(), QStringList({"this", "and keep this"}));
}

TEST_F(CodeEditTest, EventsOnCaretSelectionAndScroll)
{
    int carets = 0, selections = 0, scrolls = 0;
    // The handlers are connected before the lines are assigned, so the counts below also require
    // that Assign raises none of these events while the caret, selection and top line stay put.
    QObject::connect(&edit, &TCodeEdit::CaretPtChanged, [&] { ++carets; });
    QObject::connect(&edit, &TCodeEdit::SelectionChanged, [&] { ++selections; });
    QObject::connect(&edit, &TCodeEdit::Scrolled, [&] { ++scrolls; });
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("line %1").arg(i);
    edit.Lines().Assign(many);
    edit.SetCaretPos(3, 2);
    EXPECT_EQ(carets, 1);
    EXPECT_EQ(selections, 0); // empty to empty
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(selections, 1);
    Key(Qt::Key_Right);
    EXPECT_EQ(selections, 2); // the selection collapsed
    edit.SetTopLine(50);
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(edit.TopLine(), 50);
    // A line far past the end is limited to the scroll bar's maximum: with 20 visible lines that
    // is 181.
    edit.SetTopLine(100000);
    EXPECT_EQ(edit.TopLine(), 200 - edit.VisibleLines() + 1);
}

TEST_F(CodeEditTest, DroppedFilesReachTheHandlerWhichAnswersTheDrop)
{
    // Plays a drag in two steps and names the outcome. The drop is sent only if the enter event
    // was accepted, so "refused" means that the drop stage was never reached, and "ignored" that
    // the drop itself was turned down. sendEvent returns after delivery, so the local data
    // outlives both events.
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at(20, 20);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.viewport(), &enter);
        if (!enter.isAccepted())
            return QStringLiteral("refused");
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.viewport(), &dropped);
        return dropped.isAccepted() ? QStringLiteral("accepted") : QStringLiteral("ignored");
    };
    const QList<QUrl> two{QUrl::fromLocalFile("/tmp/first.ncf"), QUrl::fromLocalFile("/tmp/second.ncf")};
    EXPECT_EQ(drop(two), "refused") << "no handler, no drops";

    QStringList seen;
    bool answer = false;
    // The handler reads answer by reference, so setting the variable later changes the reply
    // without installing a new handler.
    edit.SetOnDropFiles([&](const QString& file, bool& accepted) {
        seen << file;
        accepted = answer;
    });
    EXPECT_EQ(drop({QUrl("https://example.invalid/a.ncf")}), "refused") << "only local files";
    EXPECT_EQ(drop(two), "ignored");
    answer = true;
    EXPECT_EQ(drop(two), "accepted");
    // Two drops of two files leave two entries: the handler runs once for each drop, even when it
    // declines, and the web address never reached it.
    EXPECT_EQ(seen, QStringList({"/tmp/first.ncf", "/tmp/first.ncf"})) << "the first file only";
    EXPECT_EQ(Text(), "") << "a dropped file is not pasted as text";

    // An empty function takes the handler away, and drags are again refused on entry.
    edit.SetOnDropFiles({});
    EXPECT_EQ(drop(two), "refused");
}

} // namespace
