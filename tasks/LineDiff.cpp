/*
 * Computes the line differences of two texts from their keys. DiffLines numbers the keys so that
 * lines compare as integers, finds a longest common subsequence with Myers' linear-space
 * algorithm, and turns the gaps between matches into Modify, Delete and Add changes. Matches are
 * produced in ascending order on both sides, and ChangesFromMatches depends on that.
 */
#include "tasks/LineDiff.h"

#include <QHash>

#include <algorithm>

void NumberLineKeys(const QStringList& left, const QStringList& right, std::vector<int>& a, std::vector<int>& b)
{
    // One table serves both sides, so equal keys get equal numbers wherever they occur: a, b, a
    // against b, c becomes 0, 1, 0 and 1, 2. The numbers run from 0 without gaps, which lets
    // LongestCommonLines use them as indexes.
    QHash<QString, int> numbers;
    numbers.reserve(left.size() + right.size());
    auto number = [&numbers](const QString& key) {
        auto it = numbers.constFind(key);
        if (it != numbers.constEnd())
            return *it;
        const int id = int(numbers.size());
        numbers.insert(key, id);
        return id;
    };
    a.clear();
    b.clear();
    a.reserve(size_t(left.size()));
    b.reserve(size_t(right.size()));
    for (const QString& key : left)
        a.push_back(number(key));
    for (const QString& key : right)
        b.push_back(number(key));
}

namespace {

// The divide-and-conquer search over sub-ranges of two number sequences.
class MyersSearch {
public:
    MyersSearch(const int* a, const int* b, size_t total, std::vector<TLineMatch>& out)
        : a_(a), b_(b), forward_(total + 2), backward_(total + 2), out_(out)
    {
    }

    // a[a0..a1) against b[b0..b1).
    void Run(int a0, int a1, int b0, int b1)
    {
        // Taking off the common start and end leaves ranges that differ at both ends, as
        // MiddleSnake requires. The common end is only measured now and emitted last, to keep the
        // matches in order.
        while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0])
            out_.push_back({a0++, b0++});
        int tailA = a1, tailB = b1;
        while (tailA > a0 && tailB > b0 && a_[tailA - 1] == b_[tailB - 1])
            --tailA, --tailB;
        if (a0 < tailA && b0 < tailB) {
            int x0, y0, x1, y1;
            MiddleSnake(a0, tailA, b0, tailB, x0, y0, x1, y1);
            // The recursive calls may reuse the two search buffers, because the snake's corners
            // are already held in local variables.
            Run(a0, x0, b0, y0);
            for (int x = x0, y = y0; x < x1; ++x, ++y)
                out_.push_back({x, y});
            Run(x1, tailA, y1, tailB);
        }
        for (int x = tailA, y = tailB; x < a1; ++x, ++y)
            out_.push_back({x, y});
    }

private:
    // Myers' middle snake of a[a0..a1) and b[b0..b1), both non-empty and
    // differing at their first and last elements: (x0, y0) to (x1, y1) in
    // absolute positions.
    void MiddleSnake(int a0, int a1, int b0, int b1, int& x0, int& y0, int& x1, int& y1)
    {
        const int n = a1 - a0, m = b1 - b0;
        const int delta = n - m;
        const bool odd = (delta & 1) != 0;
        const int max = (n + m + 1) / 2;
        // Diagonals k = x - y can be negative; the offset moves them, and the neighbours k - 1 and
        // k + 1, to indexes from 0 up.
        const int offset = max + 1;
        int* vf = forward_.data();
        int* vb = backward_.data();
        // These seeds make round 0 start at x = 0. Later rounds read only entries written by the
        // round before, so the buffers need no clearing between calls.
        vf[offset + 1] = 0;
        vb[offset + 1] = 0;
        for (int d = 0; d <= max; ++d) {
            for (int k = -d; k <= d; k += 2) {
                // Reaches diagonal k from the neighbour that got further: from k + 1 by a step in
                // b, from k - 1 by a step in a.
                int x = (k == -d || (k != d && vf[offset + k - 1] < vf[offset + k + 1])) ? vf[offset + k + 1]
                                                                                         : vf[offset + k - 1] + 1;
                int y = x - k;
                const int sx = x, sy = y;
                while (x < n && y < m && a_[a0 + x] == b_[b0 + y])
                    ++x, ++y;
                vf[offset + k] = x;
                // Forward diagonal k is diagonal delta - k counted from the end. The paths meet
                // once their x advances together cover n. An odd delta means an odd number of
                // edits, so the meeting shows in this forward pass, otherwise in the backward one.
                const int kb = delta - k;
                if (odd && kb >= -(d - 1) && kb <= d - 1 && x + vb[offset + kb] >= n) {
                    x0 = a0 + sx, y0 = b0 + sy, x1 = a0 + x, y1 = b0 + y;
                    return;
                }
            }
            for (int k = -d; k <= d; k += 2) {
                int x = (k == -d || (k != d && vb[offset + k - 1] < vb[offset + k + 1])) ? vb[offset + k + 1]
                                                                                         : vb[offset + k - 1] + 1;
                int y = x - k;
                const int sx = x, sy = y;
                while (x < n && y < m && a_[a1 - 1 - x] == b_[b1 - 1 - y])
                    ++x, ++y;
                vb[offset + k] = x;
                const int kf = delta - k;
                if (!odd && kf >= -d && kf <= d && x + vf[offset + kf] >= n) {
                    // Turns distances from the end into positions, which swaps start and end. For
                    // 1, 2 against 2, 1 the backward path in round 1 has sx = 0, x = 1, sy = 1, y
                    // = 2, giving (1, 0) to (2, 1): the match of the 2s.
                    x0 = a1 - x, y0 = b1 - y, x1 = a1 - sx, y1 = b1 - sy;
                    return;
                }
            }
        }
        // Unreachable for sequences that differ: the paths always meet.
        x0 = x1 = a0, y0 = y1 = b0;
    }

    const int* a_;
    const int* b_;
    std::vector<int> forward_;
    std::vector<int> backward_;
    std::vector<TLineMatch>& out_;
};

} // namespace

std::vector<TLineMatch> LongestCommonLines(const std::vector<int>& a, const std::vector<int>& b)
{
    // Lines found on one side only can never match: the search runs over
    // the others alone, so texts with little in common cost little.
    int numbers = 0;
    for (int v : a)
        numbers = std::max(numbers, v + 1);
    for (int v : b)
        numbers = std::max(numbers, v + 1);
    // Bit 1 marks a number seen on the left, bit 2 on the right; 3 means both.
    std::vector<unsigned char> seen(size_t(numbers), 0);
    for (int v : a)
        seen[size_t(v)] |= 1;
    for (int v : b)
        seen[size_t(v)] |= 2;
    std::vector<int> fa, fb, ia, ib;
    for (size_t i = 0; i < a.size(); ++i)
        if (seen[size_t(a[i])] == 3)
            fa.push_back(a[i]), ia.push_back(int(i));
    for (size_t j = 0; j < b.size(); ++j)
        if (seen[size_t(b[j])] == 3)
            fb.push_back(b[j]), ib.push_back(int(j));

    std::vector<TLineMatch> matches;
    if (fa.empty() || fb.empty())
        return matches;
    // Sized for the full ranges, which is enough for each smaller range of the recursion.
    MyersSearch search(fa.data(), fb.data(), 2 * (fa.size() + fb.size()) + 4, matches);
    search.Run(0, int(fa.size()), 0, int(fb.size()));
    // Maps back to the unfiltered positions: with 0, 1, 2 against 0, 3, 2 the filtered match (1,
    // 1) becomes (2, 2).
    for (TLineMatch& match : matches)
        match = {ia[size_t(match.left)], ib[size_t(match.right)]};
    return matches;
}

QList<TDiffChange> ChangesFromMatches(const std::vector<TLineMatch>& matches, int leftCount, int rightCount)
{
    QList<TDiffChange> changes;
    int i = 0, j = 0;
    auto gap = [&](int toLeft, int toRight) {
        const int deleted = toLeft - i, inserted = toRight - j;
        // Lines missing on one side pair up with new ones on the other as far as they go. Three
        // left lines against one right line from (4, 4) give Modify at (4, 4) for 1 and Delete at
        // (5, 5) for 2.
        const int replaced = std::min(deleted, inserted);
        if (replaced > 0)
            changes.append({TDiffChange::Modify, i, j, replaced});
        if (deleted > replaced)
            changes.append({TDiffChange::Delete, i + replaced, j + replaced, deleted - replaced});
        else if (inserted > replaced)
            changes.append({TDiffChange::Add, i + replaced, j + replaced, inserted - replaced});
    };
    for (const TLineMatch& match : matches) {
        // Must run before i and j move on, as gap reads them as the start of the unmatched
        // stretch.
        gap(match.left, match.right);
        i = match.left + 1;
        j = match.right + 1;
    }
    // Covers what follows the last match, or both texts entirely when nothing matched.
    gap(leftCount, rightCount);
    return changes;
}

QList<TDiffChange> DiffLines(const QStringList& leftKeys, const QStringList& rightKeys)
{
    std::vector<int> a, b;
    NumberLineKeys(leftKeys, rightKeys, a, b);
    return ChangesFromMatches(LongestCommonLines(a, b), int(a.size()), int(b.size()));
}
