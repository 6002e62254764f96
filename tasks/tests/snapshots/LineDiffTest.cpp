// The line difference and the side-by-side alignment built from it, and
// the search over the aligned lines.
#include "tasks/DiffAlignment.h"
#include "tasks/LineDiff.h"
#include "tasks/TextSearch.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Checks text comparison at each level: numbered line keys, the longest common lines, the changes
// between them, and the two columns built for side-by-side display. Random texts are measured
// against a simple table method, while fixed cases pin down the layout. The search tests stand
// apart and need only a list of lines and a caret. Kinds writes one letter per row, for unchanged,
// deleted, changed and inserted; it reads the left column alone, and its letters must stay in the
// order of the kind values that index them.
QString Kinds(const TDiffAlignment& a)
{
    QString text;
    for (const TAlignedLine& line : a.left)
        text += "UDCI"[int(line.kind)];
    return text;
}

// Line numbers count from 1, which leaves 0 free to mark a filler row.
QList<int> Numbers(const QList<TAlignedLine>& view)
{
    QList<int> numbers;
    for (const TAlignedLine& line : view)
        numbers << line.lineNo;
    return numbers;
}

// Rows are compared without regard to case, spacing or the style of line ends, and a final line
// end adds no row. In "insert then delete" a and b match, so "new" stands alone in row 1 and c in
// row 3, giving UIUD with starts 1 and 3. In "replace then insert" nothing matches: two lines pair
// up as changed and the third is inserted, which counts as a second difference starting at row 2.
TEST(DiffAlignment, TableOfCases)
{
    const struct {
        const char* name;
        QString left, right;
        QString kinds;
        int deleted, changed, inserted;
        QList<int> starts;
    } cases[] = {
        {"equal", "a\nb\nc", "a\r\nb\r\nc\r\n", "UUU", 0, 0, 0, {}},
        {"empty left", "", "x\ny", "II", 0, 0, 2, {0}},
        {"empty right", "x\ny\n", "", "DD", 2, 0, 0, {0}},
        {"both empty", "", "", "", 0, 0, 0, {}},
        {"three replaced", "a\nb\nc\nd\ne", "a\nX\nY\nZ\ne", "UCCCU", 0, 3, 0, {1}},
        {"indentation and case only", "  LOAD Monitor\n\tset x = 1", "load monitor\nSET X=1", "UU", 0, 0, 0, {}},
        {"insert then delete", "a\nb\nc", "a\nnew\nb", "UIUD", 1, 0, 1, {1, 3}},
        {"replace then insert", "a\nb", "x\ny\nz", "CCI", 0, 2, 1, {0, 2}},
    };
    for (const auto& c : cases) {
        const TDiffAlignment a = AlignTexts(c.left, c.right);
        EXPECT_EQ(Kinds(a), c.kinds) << c.name;
        EXPECT_EQ(a.left.size(), a.right.size()) << c.name;
        EXPECT_EQ(a.deleted, c.deleted) << c.name;
        EXPECT_EQ(a.changed, c.changed) << c.name;
        EXPECT_EQ(a.inserted, c.inserted) << c.name;
        EXPECT_EQ(a.diffStarts, c.starts) << c.name;
    }

    // Each side keeps its own numbers; fillers are 0 and empty.
    const TDiffAlignment replaced = AlignTexts("a\nb\nc\nd\ne", "a\nX\nY\nZ\ne");
    EXPECT_EQ(Numbers(replaced.left), QList<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(Numbers(replaced.right), QList<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(replaced.right[2].text, "Y");
    const TDiffAlignment inserted = AlignTexts("a\nb\nc", "a\nnew\nb");
    EXPECT_EQ(Numbers(inserted.left), QList<int>({1, 0, 2, 3}));
    // The inserted line has number 2 on the right, and the 0 stands opposite the deleted c.
    EXPECT_EQ(Numbers(inserted.right), QList<int>({1, 2, 3, 0}));
    EXPECT_EQ(inserted.left[1].text, "");
}

TEST(LineDiff, ShortestChangesAgainstRandomEdits)
{
    // Random texts over a small alphabet: the common part found must be a
    // real common subsequence as long as the dynamic-programming answer,
    // and the changes must rebuild the right text from the left one.
    QRandomGenerator random(55);
    // The fixed seed makes each run draw the same 300 pairs, so a failure can be repeated. Lengths
    // run from 0 to 24, which includes empty texts.
    for (int round = 0; round < 300; ++round) {
        QStringList a, b;
        const int n = int(random.bounded(25)), m = int(random.bounded(25));
        for (int i = 0; i < n; ++i)
            a << QString(QChar('a' + random.bounded(4)));
        for (int j = 0; j < m; ++j)
            b << QString(QChar('a' + random.bounded(4)));
        // lcs[i][j] is the longest common length of a from i on and b from j on. The extra row and
        // column of zeros stand for an exhausted side, and the loops run backwards because each
        // cell needs its neighbours at i + 1 and j + 1. The answer for both whole texts ends up in
        // lcs[0][0].
        std::vector<std::vector<int>> lcs(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
        for (int i = n - 1; i >= 0; --i)
            for (int j = m - 1; j >= 0; --j)
                lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        std::vector<int> ka, kb;
        // Equal lines get equal numbers across both lists, so the search below compares integers
        // only.
        NumberLineKeys(a, b, ka, kb);
        const auto matches = LongestCommonLines(ka, kb);
        // Only the length is compared, as the longest common part need not be unique: for ab and
        // ba, either letter will do.
        ASSERT_EQ(int(matches.size()), lcs[0][0]) << a.join("").toStdString() << " / " << b.join("").toStdString();
        for (size_t k = 0; k < matches.size(); ++k) {
            EXPECT_EQ(a[matches[k].left], b[matches[k].right]);
            if (k > 0) {
                // Strictly rising positions on both sides mean that order is kept and no line is
                // matched twice.
                EXPECT_GT(matches[k].left, matches[k - 1].left);
                EXPECT_GT(matches[k].right, matches[k - 1].right);
            }
        }
        QStringList rebuilt;
        int i = 0;
        // x is a position in the left text, y one in the right, and range the number of lines.
        // Lines before x are unchanged and copied from the left. Add takes lines from the right,
        // Delete skips lines on the left, and Modify does both over the same count.
        for (const TDiffChange& c : ChangesFromMatches(matches, n, m)) {
            while (i < c.x)
                rebuilt << a[i++];
            if (c.kind != TDiffChange::Delete)
                for (int k = 0; k < c.range; ++k)
                    rebuilt << b[c.y + k];
            if (c.kind != TDiffChange::Add)
                i += c.range;
        }
        // What follows the last change is common to both and has no entry of its own.
        while (i < n)
            rebuilt << a[i++];
        EXPECT_EQ(rebuilt, b);
    }
}

TEST(LineDiff, LinesEqualOnlyWhenTheirKeysAreEqual)
{
    // Two different lines whose CRC-32 values collide stay different.
    const QStringList left{"plumless", "same"}, right{"buckeroo", "same"};
    // If lines were compared by checksum alone, this list would come out empty.
    const QList<TDiffChange> changes = DiffLines(left, right);
    ASSERT_EQ(changes.size(), 1);
    // The values are kind, left position, right position and count. With three lines against two
    // below, the first two pair up as one Modify, and the third is a Delete at left 2, where the
    // right side has ended.
    EXPECT_EQ(changes[0], (TDiffChange{TDiffChange::Modify, 0, 0, 1}));
    // Nothing in common: one replacement, then the longer side's rest.
    EXPECT_EQ(DiffLines({"a", "b", "c"}, {"x", "y"}),
              (QList<TDiffChange>{{TDiffChange::Modify, 0, 0, 2}, {TDiffChange::Delete, 2, 2, 1}}));
}

// Going forward, a hit may start at the caret or later: from column 1, "alpha" is found at 11.
// Going backward, it must end at or before the caret: the hit at 11 ends at 16, so caret 16
// accepts it and caret 15 falls back to column 0. A global search ignores the caret and starts
// from the first line or, backward, from the last.
TEST(TextSearch, ForwardBackwardAndGlobal)
{
    const QStringList lines{"alpha beta alpha", "", "Beta gamma", "beta"};
    const struct {
        const char* name;
        int line, column;
        const char* text;
        bool whole, caseSensitive, forward;
        int hitLine, hitColumn;
    } cases[] = {
        {"forward from the caret column", 0, 1, "alpha", false, false, true, 0, 11},
        {"forward to a later line", 0, 12, "beta", false, false, true, 2, 0},
        {"case sensitive forward", 0, 12, "beta", false, true, true, 3, 0},
        {"global ignores the caret", 3, 2, "alpha", true, false, true, 0, 0},
        {"backward on the caret line", 0, 16, "alpha", false, true, false, 0, 11},
        {"backward before the caret only", 0, 15, "alpha", false, true, false, 0, 0},
        {"backward finds the last before the caret", 0, 16, "a", false, true, false, 0, 15},
        {"backward global from the end", 0, 0, "beta", true, false, false, 3, 0},
        {"backward case sensitive skips Beta", 3, 0, "Beta", false, true, false, 2, 0},
        {"not found", 0, 0, "delta", true, false, true, -1, -1},
        {"empty text", 0, 0, "", true, false, true, -1, -1},
    };
    for (const auto& c : cases) {
        // A miss gives -1 for both line and column, and so does an empty search text.
        const TTextHit hit = FindInLines(lines, c.line, c.column, c.text, c.whole, c.caseSensitive, c.forward);
        EXPECT_EQ(hit.line, c.hitLine) << c.name;
        EXPECT_EQ(hit.column, c.hitColumn) << c.name;
    }
}

} // namespace
