/*
 * Lines up two texts for a side-by-side view. AlignTexts splits both into lines, reduces each line
 * to a comparison key, lets DiffLines compute the changes on the keys, and has FillViews lay out
 * the original lines by that change list. Each row enters both views through Builder::Pair, which
 * keeps them equally long.
 */
#include "tasks/DiffAlignment.h"

QStringList SplitTextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add
        // an empty line.
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Only an unfinished last line is left here: "a\n\nb" gives "a", "" and "b", while "a\n" gives
    // just "a".
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString DiffLineKey(const QString& line)
{
    QString key;
    key.reserve(line.size());
    // "Set X = 1" and "SET X=1" both become "setx=1". A line of blanks gets the same empty key as
    // an empty line.
    for (QChar c : line)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            key.append(c.toLower());
    return key;
}

namespace {

class Builder {
public:
    Builder(const QStringList& left, const QStringList& right, TDiffAlignment& out) : left_(left), right_(right), out_(out) {}

    void Pair(int i, int j, TDiffLineKind kind)
    {
        // A negative index asks for a filler on that side. Both sides get the same kind, so a
        // filler is marked like the line opposite it.
        Add(out_.left, i < 0 ? TAlignedLine{{}, 0, kind} : TAlignedLine{left_[i], i + 1, kind}, true);
        Add(out_.right, j < 0 ? TAlignedLine{{}, 0, kind} : TAlignedLine{right_[j], j + 1, kind}, false);
    }

private:
    void Add(QList<TAlignedLine>& view, TAlignedLine line, bool leftView)
    {
        // Each row passes here twice, once per view; counting on the left only keeps the totals
        // and block starts from doubling.
        if (leftView) {
            // Read before the append, while size() is still the new row's index. An empty view
            // counts as Unchanged, so a difference in the first row starts a block at 0. Changed
            // rows followed directly by Deleted ones make two blocks.
            const TDiffLineKind previous = view.isEmpty() ? TDiffLineKind::Unchanged : view.last().kind;
            if (line.kind != previous && line.kind != TDiffLineKind::Unchanged)
                out_.diffStarts.append(int(view.size()));
            switch (line.kind) {
            case TDiffLineKind::Deleted: ++out_.deleted; break;
            case TDiffLineKind::Changed: ++out_.changed; break;
            case TDiffLineKind::Inserted: ++out_.inserted; break;
            case TDiffLineKind::Unchanged: break;
            }
        }
        view.append(std::move(line));
    }

    const QStringList& left_;
    const QStringList& right_;
    TDiffAlignment& out_;
};

} // namespace

TDiffAlignment FillViews(const QStringList& left, const QStringList& right, const QList<TDiffChange>& changes)
{
    TDiffAlignment out;
    Builder build(left, right, out);
    int i = 0, j = 0;
    for (const TDiffChange& change : changes) {
        // Lines between changes pair one to one, so reaching change.x also reaches change.y. For
        // a, b, c against a, x, c, d the changes Modify(1,1) and Add(3,3) give four rows, with
        // blocks starting at 1 and 3.
        for (; i < change.x && i < left.size() && j < right.size(); ++i, ++j)
            build.Pair(i, j, TDiffLineKind::Unchanged);
        switch (change.kind) {
        case TDiffChange::Add:
            for (int k = 0; k < change.range; ++k)
                build.Pair(-1, change.y + k, TDiffLineKind::Inserted);
            i = change.x;
            j = change.y + change.range;
            break;
        case TDiffChange::Modify:
            for (int k = 0; k < change.range; ++k)
                build.Pair(change.x + k, change.y + k, TDiffLineKind::Changed);
            i = change.x + change.range;
            j = change.y + change.range;
            break;
        case TDiffChange::Delete:
            for (int k = 0; k < change.range; ++k)
                build.Pair(change.x + k, -1, TDiffLineKind::Deleted);
            i = change.x + change.range;
            j = change.y;
            break;
        }
    }
    for (; i < left.size() && j < right.size(); ++i, ++j)
        build.Pair(i, j, TDiffLineKind::Unchanged);
    for (; i < left.size(); ++i)
        build.Pair(i, -1, TDiffLineKind::Deleted);
    for (; j < right.size(); ++j)
        build.Pair(-1, j, TDiffLineKind::Inserted);
    return out;
}

TDiffAlignment AlignTexts(const QString& leftText, const QString& rightText)
{
    const QStringList left = SplitTextLines(leftText);
    const QStringList right = SplitTextLines(rightText);
    // One key per line in the same order, so positions in the change list are valid for the
    // original lines too.
    QStringList leftKeys, rightKeys;
    leftKeys.reserve(left.size());
    rightKeys.reserve(right.size());
    for (const QString& line : left)
        leftKeys.append(DiffLineKey(line));
    for (const QString& line : right)
        rightKeys.append(DiffLineKey(line));
    return FillViews(left, right, DiffLines(leftKeys, rightKeys));
}
