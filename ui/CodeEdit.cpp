/*
 * A plain text editor with a colour, a tag and a modified mark for each line. TLines keeps the
 * text and a parallel list of line objects, each with its offset in the text as joined by
 * two-character line breaks. TCodeEdit holds the caret as line and column and the selection as two
 * such offsets, which must be kept in step. Typing, pasting and moving text go through
 * ReplaceRange, which updates both lists, reindexes and reports the change; LinesChanged then
 * clamps positions, refreshes the scroll bars, repaints and sends signals. Caret movement goes
 * through MoveCaret.
 */
#include "ui/CodeEdit.h"

#include "foundation/Exception.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>

// --- TLines ---

QString TLines::Text() const
{
    // The two characters between lines are the 2 that Reindex adds; changing one without the other
    // breaks every offset.
    return text_.join(QStringLiteral("\r\n"));
}

// Rebuilds lengths and offsets from a line onwards, trusting those before it. Lines of length 2, 0
// and 3 start at 0, 4 and 6. A start past the end, as after deleting the last line, does nothing.
void TLines::Reindex(int from)
{
    for (int i = std::max(0, from); i < objects_.size(); ++i) {
        TLineObj& obj = objects_[i];
        obj.Length = int(text_[i].size());
        obj.Offset = i == 0 ? 0 : objects_[i - 1].Offset + objects_[i - 1].Length + 2;
    }
}

void TLines::Changed()
{
    modified_ = true;
    // Within an update the call is only noted, and EndUpdate sends one for all.
    if (updating_ > 0) {
        pending_ = true;
        return;
    }
    if (OnChange)
        OnChange();
}

void TLines::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored. The pending mark is cleared before the
    // call, so changes made by the handler are noted afresh.
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        pending_ = false;
        if (OnChange)
            OnChange();
    }
}

void TLines::Add(const QString& line)
{
    Insert(Count(), line);
}

void TLines::Insert(int index, const QString& line)
{
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > Count())
        OutOfBounds();
    text_.insert(index, line);
    // Length and offset are left to Reindex, which needs the object in the list first.
    TLineObj obj;
    obj.Color = DefaultColor;
    obj.Modified = true;
    objects_.insert(index, obj);
    Reindex(index);
    Changed();
}

// The line keeps its colour and tag; the offsets of the lines after it move with its new length.
void TLines::Put(int index, const QString& line)
{
    if (index < 0 || index >= Count())
        OutOfBounds();
    text_[index] = line;
    objects_[index].Modified = true;
    Reindex(index);
    Changed();
}

void TLines::Delete(int index)
{
    if (index < 0 || index >= Count())
        OutOfBounds();
    text_.removeAt(index);
    objects_.removeAt(index);
    Reindex(index);
    Changed();
}

// Reindexes and notifies once for the whole batch, where calling Add for each line would do so
// every time.
void TLines::AddStrings(const QStringList& lines)
{
    const int from = Count();
    for (const QString& line : lines) {
        text_.append(line);
        TLineObj obj;
        obj.Color = DefaultColor;
        obj.Modified = true;
        objects_.append(obj);
    }
    Reindex(from);
    Changed();
}

// Unlike added lines, these are not marked modified one by one, yet Changed still flags the list
// as a whole; SetModified(false) clears that.
void TLines::Assign(const QStringList& lines)
{
    text_ = lines;
    objects_.clear();
    objects_.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        TLineObj obj;
        obj.Color = DefaultColor;
        objects_.append(obj);
    }
    Reindex(0);
    Changed();
}

// Colours and tags come along with the text, but the modified marks of the lines do not.
void TLines::Assign(const TLines& other)
{
    text_ = other.text_;
    objects_ = other.objects_;
    for (TLineObj& obj : objects_)
        obj.Modified = false;
    Reindex(0);
    Changed();
}

void TLines::Clear()
{
    text_.clear();
    objects_.clear();
    Changed();
}

// Object pointers are refused, here and in InsertObject: what a line carries is held in its
// TLineObj.
void TLines::AddObject(const QString&, void*)
{
    throw Exception(QStringLiteral("TLines.AddObject - invalid method"));
}

void TLines::InsertObject(int, const QString&, void*)
{
    throw Exception(QStringLiteral("TLines.InsertObject - invalid method"));
}

// Must not return, because callers use the index straight after the check. The message names
// GetLineObj whichever method failed.
void TLines::OutOfBounds()
{
    throw Exception(QStringLiteral("TLines.GetLineObj() - index out of bounds."));
}

// The reference holds until lines are added or removed. Writing through it notifies nobody, which
// is why SetLineColor and SetLineTag call Changed themselves.
TLineObj& TLines::GetLineObj(int index)
{
    if (index < 0 || index >= Count())
        OutOfBounds();
    return objects_[index];
}

const TLineObj& TLines::GetLineObj(int index) const
{
    if (index < 0 || index >= Count())
        OutOfBounds();
    return objects_[index];
}

void TLines::SetLineColor(int index, const QColor& color)
{
    GetLineObj(index).Color = color;
    Changed();
}

void TLines::SetLineTag(int index, int tag)
{
    GetLineObj(index).Tag = tag;
    Changed();
}

void TLines::SetModified(bool value)
{
    for (TLineObj& obj : objects_)
        obj.Modified = value;
    // Does not go through Changed, which would set the flag back to true.
    modified_ = value;
    if (updating_ > 0)
        pending_ = true;
    else if (OnChange)
        OnChange();
}

int TLines::TextLength() const
{
    if (objects_.isEmpty())
        return 0;
    // No break is counted after the last line: "ab" and "c" give 4 + 1 = 5.
    return objects_.last().Offset + objects_.last().Length;
}

int TLines::LineOfOffset(int offset) const
{
    auto it = std::upper_bound(objects_.begin(), objects_.end(), offset,
                               [](int value, const TLineObj& obj) { return value < obj.Offset; });
    return std::max(0, int(it - objects_.begin()) - 1);
}

// --- TCodeEdit ---

TCodeEdit::TCodeEdit(QWidget* parent) : QAbstractScrollArea(parent)
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    setFont(font);
    color_ = palette().color(QPalette::Base);
    // Must equal color_, since SetColor recognises lines without a colour of their own by
    // comparing the two.
    lines_.DefaultColor = color_;
    lines_.OnChange = [this] { LinesChanged(); };
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    viewport()->setCursor(Qt::IBeamCursor);
    // Tells Qt not to clear the viewport; paintEvent has to cover all of it itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Bars that never hide keep the viewport size, and so the visible counts, from changing with
    // the text.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    resize(80, 200);
    FontChanged();
}

void TCodeEdit::SetColor(const QColor& color)
{
    // Lines still in the old background follow the new one, and lines given another colour keep
    // it. This must run before color_ is overwritten.
    for (int i = 0; i < lines_.Count(); ++i)
        if (lines_.objects_[i].Color == color_)
            lines_.objects_[i].Color = color;
    color_ = color;
    lines_.DefaultColor = color;
    viewport()->update();
}

void TCodeEdit::SetModifiedLineColor(const QColor& color)
{
    modifiedLineColor_ = color;
    viewport()->update();
}

void TCodeEdit::SetAutoLineNum(bool on)
{
    autoLineNum_ = on;
    // Switching numbers off leaves the gutter at its present width.
    AutoGutter();
    viewport()->update();
}

void TCodeEdit::SetGutterWidth(int width)
{
    // With automatic numbers on, the next change of text replaces this width.
    gutterWidth_ = std::max(0, width);
    UpdateVisibleCounts();
    UpdateScrollBars();
    viewport()->update();
}

void TCodeEdit::AutoGutter()
{
    if (!autoLineNum_)
        return;
    // Room for the digits, one more character and 6 pixels: 120 lines at 8 pixels a character give
    // (3 + 1) * 8 + 6 = 38.
    const int digits = int(QString::number(std::max(1, lines_.Count())).size());
    SetGutterWidth(lines_.Count() == 0 ? 20 : (digits + 1) * charWidth_ + 6);
}

void TCodeEdit::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        FontChanged();
    QAbstractScrollArea::changeEvent(event);
}

namespace {

// The first local file a drag carries; empty when it carries none.
QString FirstDroppedFile(const QMimeData* data)
{
    if (!data)
        return {};
    // Web addresses and other non-local entries are skipped, as are any files after the first.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

} // namespace

void TCodeEdit::SetOnDropFiles(TDropFilesEvent handler)
{
    onDropFiles_ = std::move(handler);
    // Tests the member, because the parameter has just been moved from. Without a handler, drops
    // are switched off for both the frame and the viewport.
    const bool accepts = bool(onDropFiles_);
    setAcceptDrops(accepts);
    viewport()->setAcceptDrops(accepts);
}

void TCodeEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (onDropFiles_ && !FirstDroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCodeEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (onDropFiles_ && !FirstDroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCodeEdit::dropEvent(QDropEvent* event)
{
    const QString file = FirstDroppedFile(event->mimeData());
    // Stays false unless the handler sets it, so a file it does not want is reported to the drag
    // source as refused.
    bool accepted = false;
    if (onDropFiles_ && !file.isEmpty())
        onDropFiles_(file, accepted);
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCodeEdit::FontChanged()
{
    const QFontMetrics metrics(font());
    // The width of one "x" stands for every character, which holds for a fixed-pitch font. Both
    // sizes are kept at 1 or more because they are used as divisors.
    charWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('x')));
    lineHeight_ = std::max(1, metrics.height() + metrics.leading());
    AutoGutter();
    // Repeated here because AutoGutter does nothing while automatic numbers are off.
    UpdateVisibleCounts();
    UpdateScrollBars();
    viewport()->update();
}

void TCodeEdit::LinesChanged()
{
    if (lines_.Count() == 0) {
        topLine_ = leftCol_ = caretLine_ = caretCol_ = selCaret_ = selAnchor_ = rememberedCol_ = 0;
        maxLineLength_ = 60;
    } else {
        // The widest length only grows here, so shortening a line does not narrow the scroll
        // range; it goes back to 60 when the text is emptied.
        for (int i = 0; i < lines_.Count(); ++i)
            maxLineLength_ = std::max(maxLineLength_, lines_.objects_[i].Length);
        // Lines may have been changed from outside the editor, so positions are brought back into
        // the text before anything uses them as an index.
        caretLine_ = std::clamp(caretLine_, 0, lines_.Count() - 1);
        caretCol_ = std::clamp(caretCol_, 0, lines_.objects_[caretLine_].Length);
        const int length = lines_.TextLength();
        selCaret_ = std::clamp(selCaret_, 0, length);
        selAnchor_ = std::clamp(selAnchor_, 0, length);
    }
    AutoGutter();
    UpdateScrollBars();
    viewport()->update();
    // Comes last, when caret, selection and scroll range agree, since slots may ask for any of
    // them.
    Notify();
}

void TCodeEdit::UpdateVisibleCounts()
{
    // One line less than fits: 160 pixels below the margin at 16 a line give 10 - 1 = 9.
    visibleLines_ = std::max(0, (viewport()->height() - TopMargin) / lineHeight_ - 1);
    visibleCols_ = std::max(0, (viewport()->width() - gutterWidth_ - LeftMargin) / charWidth_ - 1);
}

void TCodeEdit::UpdateScrollBars()
{
    // Setting range and value can call scrollContentsBy, which would copy a half-updated bar back
    // into topLine_ and leftCol_.
    settingScroll_ = true;
    const int maxTop = std::max(0, lines_.Count() - visibleLines_ + 1);
    verticalScrollBar()->setRange(0, maxTop);
    verticalScrollBar()->setPageStep(std::max(1, visibleLines_));
    verticalScrollBar()->setSingleStep(1);
    const int maxLeft = std::max(0, maxLineLength_ - visibleCols_ + 3);
    horizontalScrollBar()->setRange(0, maxLeft);
    horizontalScrollBar()->setPageStep(std::max(1, visibleCols_));
    horizontalScrollBar()->setSingleStep(1);
    // The old position may lie beyond the new range, and the bar would then disagree with the
    // field.
    topLine_ = std::clamp(topLine_, 0, maxTop);
    leftCol_ = std::clamp(leftCol_, 0, maxLeft);
    verticalScrollBar()->setValue(topLine_);
    horizontalScrollBar()->setValue(leftCol_);
    settingScroll_ = false;
}

void TCodeEdit::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateVisibleCounts();
    UpdateScrollBars();
}

// The bars drive the view: their values are copied to the fields and everything is repainted, with
// no shifting of pixels. Scrolled is sent from here, and so not for adjustments made by
// UpdateScrollBars.
void TCodeEdit::scrollContentsBy(int, int)
{
    if (settingScroll_)
        return;
    const int top = verticalScrollBar()->value(), left = horizontalScrollBar()->value();
    if (top == topLine_ && left == leftCol_)
        return;
    topLine_ = top;
    leftCol_ = left;
    viewport()->update();
    Q_EMIT Scrolled();
}

void TCodeEdit::SetTopLine(int line)
{
    const int clamped = std::clamp(line, 0, verticalScrollBar()->maximum());
    if (clamped == topLine_)
        return;
    // The field is not set here; the bar's change comes back through scrollContentsBy, which
    // updates it and sends the signal.
    verticalScrollBar()->setValue(clamped);
}

void TCodeEdit::SetLeftCol(int column)
{
    const int clamped = std::clamp(column, 0, horizontalScrollBar()->maximum());
    if (clamped == leftCol_)
        return;
    horizontalScrollBar()->setValue(clamped);
}

int TCodeEdit::OffsetOf(int line, int column) const
{
    if (lines_.Count() == 0)
        return 0;
    // A line past the end means the end of the text. The clamp below keeps a column from reaching
    // into the line break.
    if (line >= lines_.Count())
        return lines_.TextLength();
    line = std::max(0, line);
    const TLineObj& obj = lines_.objects_[line];
    return obj.Offset + std::clamp(column, 0, obj.Length);
}

void TCodeEdit::PositionOf(int offset, int& line, int& column) const
{
    if (lines_.Count() == 0) {
        line = column = 0;
        return;
    }
    line = lines_.LineOfOffset(offset);
    const TLineObj& obj = lines_.objects_[line];
    column = std::clamp(offset - obj.Offset, 0, obj.Length);
}

int TCodeEdit::DisplayColumn(int line, int column) const
{
    if (line < 0 || line >= lines_.Count())
        return column;
    const QString& text = lines_[line];
    int display = 0;
    // A tab takes a fixed TabWidth and does not run to a tab stop. PositionAt and paintEvent count
    // the same way, and the three must agree or the caret drifts from the text.
    for (int i = 0; i < column && i < text.size(); ++i)
        display += text[i] == QLatin1Char('\t') ? TabWidth : 1;
    return display;
}

QPoint TCodeEdit::PointOf(int line, int column) const
{
    const int x = gutterWidth_ + LeftMargin + (DisplayColumn(line, column) - leftCol_) * charWidth_;
    const int y = lineHeight_ * (line - topLine_) + TopMargin + 1;
    return QPoint(x, y);
}

void TCodeEdit::PositionAt(const QPoint& point, int& line, int& column) const
{
    line = 0;
    column = 0;
    if (lines_.Count() == 0)
        return;
    // A point above the margin gives row -1, the line before the top one, so that a drag can reach
    // upwards. A point left of the text is treated likewise below.
    const int row = point.y() < TopMargin ? -1 : (point.y() - TopMargin - 1) / lineHeight_;
    line = std::clamp(topLine_ + row, 0, lines_.Count() - 1);
    const int x = point.x() - gutterWidth_ - LeftMargin;
    const int target = leftCol_ + (x < 0 ? -1 : x / charWidth_);
    const QString& text = lines_[line];
    int display = 0;
    column = 0;
    // Stops at the first character boundary at or past the target, so a point beyond the line
    // gives its end. If a tab takes 4 cells, a target of 2 lands just after it.
    while (column < text.size() && display < target) {
        display += text[column] == QLatin1Char('\t') ? TabWidth : 1;
        ++column;
    }
}

void TCodeEdit::Notify()
{
    if (caretLine_ != notifiedCaretLine_ || caretCol_ != notifiedCaretCol_) {
        // Stored before the signal, so a slot that moves the caret again is compared with the new
        // position.
        notifiedCaretLine_ = caretLine_;
        notifiedCaretCol_ = caretCol_;
        Q_EMIT CaretPtChanged();
    }
    const bool wasEmpty = notifiedAnchor_ == notifiedCaret_;
    const bool isEmpty = selAnchor_ == selCaret_;
    // A caret moving with nothing selected is no change of selection: going from 5..5 to 6..6 is
    // silent here, while 5..5 to 5..6 is reported.
    if ((selAnchor_ != notifiedAnchor_ || selCaret_ != notifiedCaret_) && !(wasEmpty && isEmpty))
        Q_EMIT SelectionChanged();
    notifiedAnchor_ = selAnchor_;
    notifiedCaret_ = selCaret_;
}

// Sets the caret and the matching selection offset together. With extend the anchor stays, so the
// selection stretches. It neither scrolls nor touches rememberedCol_; callers do that as they
// need.
void TCodeEdit::MoveCaret(int line, int column, bool extend)
{
    if (lines_.Count() == 0) {
        line = column = 0;
    } else {
        line = std::clamp(line, 0, lines_.Count() - 1);
        column = std::clamp(column, 0, lines_.objects_[line].Length);
    }
    caretLine_ = line;
    caretCol_ = column;
    selCaret_ = OffsetOf(line, column);
    if (!extend)
        selAnchor_ = selCaret_;
    viewport()->update();
    Notify();
}

void TCodeEdit::MoveCaretToOffset(int offset, bool extend)
{
    int line = 0, column = 0;
    PositionOf(offset, line, column);
    MoveCaret(line, column, extend);
}

void TCodeEdit::ScrollCaretIntoView()
{
    if (caretLine_ < topLine_)
        SetTopLine(caretLine_);
    else if (caretLine_ >= topLine_ + std::max(1, visibleLines_))
        SetTopLine(caretLine_ - std::max(1, visibleLines_) + 1);
    // Horizontal scrolling counts display cells, so a tab must be widened before comparing.
    const int display = DisplayColumn(caretLine_, caretCol_);
    if (display < leftCol_)
        SetLeftCol(display);
    else if (display > leftCol_ + visibleCols_)
        SetLeftCol(display - visibleCols_);
}

void TCodeEdit::SetCaretPos(int line, int column)
{
    MoveCaret(line, column, false);
    rememberedCol_ = caretCol_;
    ScrollCaretIntoView();
}

void TCodeEdit::SetSelLength(int length)
{
    const int start = GetSelStart();
    // A negative length selects backwards: from 10, a length of -3 puts the caret end at 7 and
    // keeps the anchor at 10.
    const int end = std::clamp(start + length, 0, lines_.TextLength());
    selAnchor_ = start;
    int line = 0, column = 0;
    PositionOf(end, line, column);
    caretLine_ = line;
    caretCol_ = column;
    selCaret_ = end;
    ScrollCaretIntoView();
    viewport()->update();
    Notify();
}

QString TCodeEdit::GetSelText() const
{
    const int from = GetSelStart(), to = std::max(selCaret_, selAnchor_);
    // Also covers a text without lines, where both ends are 0 and there is no line to read below.
    if (from == to)
        return {};
    int l1, c1, l2, c2;
    PositionOf(from, l1, c1);
    PositionOf(to, l2, c2);
    if (l1 == l2)
        return lines_[l1].mid(c1, c2 - c1);
    // The tail of the first line, the whole lines between and the head of the last: in "ab", "cd",
    // "ef", offsets 1 to 9 give "b", "cd" and "e".
    QStringList parts{lines_[l1].mid(c1)};
    for (int l = l1 + 1; l < l2; ++l)
        parts << lines_[l];
    parts << lines_[l2].left(c2);
    return parts.join(QStringLiteral("\r\n"));
}

void TCodeEdit::SelectAll()
{
    if (lines_.Count() == 0)
        return;
    selAnchor_ = 0;
    caretLine_ = lines_.Count() - 1;
    caretCol_ = lines_.objects_[caretLine_].Length;
    // The caret goes to the end of the text, but the view is not scrolled to it.
    selCaret_ = lines_.TextLength();
    viewport()->update();
    Notify();
}

bool TCodeEdit::InSelection(int offset) const
{
    // The end is exclusive, so a click just behind the selected text places the caret and does not
    // start a move.
    return selAnchor_ != selCaret_ && offset >= GetSelStart() && offset < std::max(selAnchor_, selCaret_);
}

// Replaces the text between two offsets, which must be in ascending order, and leaves the caret
// behind the new text with nothing selected. An empty text deletes, and equal offsets insert. It
// does not look at readOnly_; callers must.
void TCodeEdit::ReplaceRange(int from, int to, const QString& text)
{
    // The steps below need a line to cut. It is added directly to both lists, without a
    // notification, so listeners do not see the half-done edit.
    if (lines_.Count() == 0)
        lines_.text_.append(QString()), lines_.objects_.append(TLineObj{0, 0, true, color_, 0});
    int l1, c1, l2, c2;
    PositionOf(from, l1, c1);
    PositionOf(to, l2, c2);
    const QString prefix = lines_[l1].left(c1);
    const QString suffix = lines_[l2].mid(c2);
    QStringList parts;
    qsizetype start = 0;
    // CR LF, a lone CR and a lone LF each count as one break, so pasted text with mixed endings is
    // split evenly.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        parts << text.mid(start, i - start);
        if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Adds the rest even when it is empty, so there is always a first and a last part.
    parts << text.mid(start);
    // Measured before the suffix is attached, or the caret would land behind the old text too.
    const int endColumn = int(parts.last().size());
    parts.first().prepend(prefix);
    parts.last().append(suffix);

    QList<TLineObj> objects;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The first line keeps its colour and tag, and further lines start with the background
        // colour and tag 0. All are marked modified.
        TLineObj obj = i == 0 ? lines_.objects_[l1] : TLineObj{0, 0, true, color_, 0};
        obj.Modified = true;
        objects << obj;
    }
    lines_.text_.remove(l1, l2 - l1 + 1);
    lines_.objects_.remove(l1, l2 - l1 + 1);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        lines_.text_.insert(l1 + i, parts[i]);
        lines_.objects_.insert(l1 + i, objects[i]);
    }
    // Offsets must be right again before OffsetOf is asked below.
    lines_.Reindex(l1);
    const int caretLine = l1 + int(parts.size()) - 1;
    // The prefix counts when the new text stays on one line: replacing "bc" in "abcd" by "XY" puts
    // the caret at 1 + 2 = 3.
    const int caretColumn = (parts.size() == 1 ? int(prefix.size()) : 0) + endColumn;
    caretLine_ = caretLine;
    caretCol_ = caretColumn;
    selCaret_ = selAnchor_ = OffsetOf(caretLine, caretColumn);
    // Runs after the caret is set, because LinesChanged clamps the positions it finds and signals
    // them.
    lines_.Changed();
    rememberedCol_ = caretCol_;
    ScrollCaretIntoView();
}

void TCodeEdit::InsertText(const QString& text)
{
    if (readOnly_)
        return;
    ReplaceRange(GetSelStart(), std::max(selAnchor_, selCaret_), text);
}

void TCodeEdit::DeleteSelection()
{
    if (readOnly_ || selAnchor_ == selCaret_)
        return;
    // Worked out first, since ReplaceRange collapses the selection. It would leave one empty line
    // where a wholly deleted text should have none.
    const bool all = GetSelStart() == 0 && std::max(selAnchor_, selCaret_) == lines_.TextLength();
    ReplaceRange(GetSelStart(), std::max(selAnchor_, selCaret_), QString());
    if (all)
        lines_.Clear(); // deleting everything leaves no line at all
}

void TCodeEdit::CopyToClipboard()
{
    // With nothing selected the clipboard keeps its content.
    if (selAnchor_ != selCaret_)
        QApplication::clipboard()->setText(GetSelText());
}

void TCodeEdit::CutToClipboard()
{
    CopyToClipboard();
    // Does nothing when the text is read-only, so a cut is then just a copy.
    DeleteSelection();
}

void TCodeEdit::PasteFromClipboard()
{
    if (readOnly_)
        return;
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        InsertText(text);
}

void TCodeEdit::HandleChar(QChar ch)
{
    if (readOnly_)
        return;
    const ushort code = ch.unicode();
    const bool printable = code >= 32 && code != 127;
    const bool enter = ch == QLatin1Char('\r');
    const bool backspace = ch == QLatin1Char('\b');
    const bool del = code == 127;
    if (lines_.Count() == 0) {
        if (backspace || del)
            return;
        // Enter in a text without lines makes a single empty line; going through ReplaceRange
        // would give two.
        if (enter) {
            lines_.Add(QString());
            MoveCaret(0, 0, false);
            return;
        }
    }
    const int from = GetSelStart(), to = std::max(selAnchor_, selCaret_);
    if (printable || ch == QLatin1Char('\t')) {
        ReplaceRange(from, to, QString(ch));
    } else if (enter) {
        ReplaceRange(from, to, QStringLiteral("\r\n"));
    } else if (backspace || del) {
        if (from != to) {
            DeleteSelection();
        } else if (backspace) {
            // At the start of a line the two offsets of the break are removed, which joins the
            // lines: in "ab" and "c", removing 2 to 4 gives "abc". Delete at the end of a line
            // does the same forwards.
            if (caretCol_ > 0)
                ReplaceRange(from - 1, from, QString());
            else if (caretLine_ > 0)
                ReplaceRange(from - 2, from, QString());
        } else {
            if (caretCol_ < lines_.objects_[caretLine_].Length)
                ReplaceRange(from, from + 1, QString());
            else if (caretLine_ + 1 < lines_.Count())
                ReplaceRange(from, from + 2, QString());
        }
    }
}

bool TCodeEdit::focusNextPrevChild(bool next)
{
    // Refusing to move the focus lets Tab arrive in keyPressEvent as a character.
    if (wantTabs_)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TCodeEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::AltModifier)
        return;
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const int count = lines_.Count();
    const QString line = count ? lines_[caretLine_] : QString();
    auto vertical = [&](int delta) {
        // Up and down do not update rememberedCol_: from column 20 through a line of 5 characters,
        // the caret stands at 5 and then returns to 20.
        const int column = std::max(rememberedCol_, caretCol_);
        MoveCaret(caretLine_ + delta, column, shift);
        ScrollCaretIntoView();
    };
    auto horizontal = [&](int newLine, int newColumn) {
        MoveCaret(newLine, newColumn, shift);
        rememberedCol_ = caretCol_;
        ScrollCaretIntoView();
    };
    // For Ctrl with the arrows, everything above the space character belongs to a word,
    // punctuation included; WordAt is stricter.
    auto isWord = [](QChar c) { return c.unicode() > 32; };
    switch (event->key()) {
    case Qt::Key_Left:
        if (ctrl) {
            int column = caretCol_;
            if (column == 0 && caretLine_ > 0) {
                horizontal(caretLine_ - 1, lines_.objects_[caretLine_ - 1].Length);
                return;
            }
            // Blanks first, then the word, so from the end of "foo bar" the caret stops at column
            // 4.
            while (column > 0 && !isWord(line[column - 1]))
                --column;
            while (column > 0 && isWord(line[column - 1]))
                --column;
            horizontal(caretLine_, column);
        } else if (caretCol_ == 0 && caretLine_ > 0) {
            horizontal(caretLine_ - 1, lines_.objects_[caretLine_ - 1].Length);
        } else {
            // At the very start this asks for column -1, which MoveCaret clamps to 0; moving right
            // at the very end relies on the same clamp.
            horizontal(caretLine_, caretCol_ - 1);
        }
        return;
    case Qt::Key_Right:
        if (ctrl) {
            int column = caretCol_;
            if (column >= line.size() && caretLine_ + 1 < count) {
                horizontal(caretLine_ + 1, 0);
                return;
            }
            // The reverse order of Ctrl+Left: from column 0 of "foo bar" it passes the word, then
            // the blank, and stops at 4.
            while (column < line.size() && isWord(line[column]))
                ++column;
            while (column < line.size() && !isWord(line[column]))
                ++column;
            horizontal(caretLine_, column);
        } else if (caretCol_ >= line.size() && caretLine_ + 1 < count) {
            horizontal(caretLine_ + 1, 0);
        } else {
            horizontal(caretLine_, caretCol_ + 1);
        }
        return;
    case Qt::Key_Up: vertical(-1); return;
    case Qt::Key_Down: vertical(1); return;
    case Qt::Key_PageUp: vertical(-std::max(1, visibleLines_)); return;
    case Qt::Key_PageDown: vertical(std::max(1, visibleLines_)); return;
    case Qt::Key_Home:
        if (ctrl)
            horizontal(0, 0);
        else
            horizontal(caretLine_, 0);
        return;
    case Qt::Key_End:
        // In a text without lines this asks for line -1, which MoveCaret turns into 0.
        if (ctrl)
            horizontal(count - 1, count ? lines_.objects_[count - 1].Length : 0);
        else
            horizontal(caretLine_, int(line.size()));
        return;
    case Qt::Key_Delete:
        if (!ctrl)
            HandleChar(QChar(127));
        return;
    case Qt::Key_Backspace: HandleChar(QLatin1Char('\b')); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: HandleChar(QLatin1Char('\r')); return;
    case Qt::Key_Tab: HandleChar(QLatin1Char('\t')); return;
    default: break;
    }
    if (ctrl) {
        switch (event->key()) {
        case Qt::Key_A: SelectAll(); return;
        case Qt::Key_C: CopyToClipboard(); return;
        case Qt::Key_X:
            if (readOnly_)
                CopyToClipboard();
            else
                CutToClipboard();
            return;
        case Qt::Key_V: PasteFromClipboard(); return;
        // Other Ctrl combinations end here, so they do not insert characters.
        default: return;
        }
    }
    // One key event can carry several characters. Control characters are dropped, as the keys that
    // matter are handled above.
    for (QChar ch : event->text())
        if (ch.unicode() >= 32 && ch.unicode() != 127)
            HandleChar(ch);
}

void TCodeEdit::WordAt(int line, int column, int& start, int& end) const
{
    const QString& text = lines_[line];
    // Double-click words are ASCII letters and digits: in "foo_bar" a click on the first part
    // selects "foo". The line must exist, and start equals end when no word touches the column.
    auto isWord = [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); };
    start = end = std::clamp(column, 0, int(text.size()));
    while (start > 0 && isWord(text[start - 1]))
        --start;
    while (end < text.size() && isWord(text[end]))
        ++end;
}

void TCodeEdit::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (readOnly_) {
        // Read-only text cannot be dragged, so any press, even in the gutter, drops the selection.
        selAnchor_ = selCaret_;
        viewport()->update();
    }
    if (event->position().x() < gutterWidth_ || event->button() != Qt::LeftButton)
        return;
    int line, column;
    PositionAt(event->position().toPoint(), line, column);
    const int offset = OffsetOf(line, column);
    // A press inside the selection may begin a move, so caret and selection stay until the button
    // is released.
    if (!readOnly_ && InSelection(offset)) {
        movingText_ = true;
        viewport()->setCursor(Qt::DragMoveCursor);
        return;
    }
    selecting_ = true;
    MoveCaret(line, column, event->modifiers() & Qt::ShiftModifier);
    rememberedCol_ = caretCol_;
}

void TCodeEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || lines_.Count() == 0 || event->position().x() < gutterWidth_)
        return;
    int line, column, start, end;
    PositionAt(event->position().toPoint(), line, column);
    WordAt(line, column, start, end);
    // Anchors at the start of the word and extends to its end, so the caret finishes behind it.
    MoveCaret(line, start, false);
    MoveCaret(line, end, true);
    rememberedCol_ = caretCol_;
}

void TCodeEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !(selecting_ || movingText_))
        return;
    const QPoint point = event->position().toPoint();
    // Near an edge each move event scrolls by one step. This comes before PositionAt, so the
    // selection takes in the line just shown.
    if (point.y() < lineHeight_)
        SetTopLine(topLine_ - 1);
    else if (point.y() > viewport()->height() - lineHeight_)
        SetTopLine(topLine_ + 1);
    if (point.x() < gutterWidth_ + LeftMargin)
        SetLeftCol(leftCol_ - 1);
    else if (point.x() > viewport()->width() - charWidth_)
        SetLeftCol(leftCol_ + 1);
    if (selecting_) {
        int line, column;
        PositionAt(point, line, column);
        MoveCaret(line, column, true);
    }
}

void TCodeEdit::mouseReleaseEvent(QMouseEvent* event)
{
    selecting_ = false;
    if (!movingText_)
        return;
    movingText_ = false;
    viewport()->setCursor(Qt::IBeamCursor);
    int line, column;
    PositionAt(event->position().toPoint(), line, column);
    int drop = OffsetOf(line, column);
    const int from = GetSelStart(), to = std::max(selAnchor_, selCaret_);
    // Dropped on itself, the text stays and the click just places the caret.
    if (drop >= from && drop <= to) {
        MoveCaret(line, column, false);
        return;
    }
    // Must be read before the removal, which clears the selection.
    const QString text = GetSelText();
    ReplaceRange(from, to, QString());
    // The removal shifts what follows: with 2 to 5 selected and a drop at 10, the text goes in at
    // 7.
    if (drop > to)
        drop -= to - from;
    ReplaceRange(drop, drop, text);
}

void TCodeEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Gutter, selection and caret are drawn differently with and without focus.
    viewport()->update();
}

void TCodeEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TCodeEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QRect area = viewport()->rect();
    const bool focused = hasFocus();
    painter.fillRect(area, color_);
    const QColor gutter = focused && HighlightFocusedGutter ? QColor(238, 238, 170) : GutterColor;
    if (gutterWidth_ > 0) {
        painter.fillRect(QRect(0, 0, gutterWidth_, area.height()), gutter);
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(gutterWidth_ - 2, 0, gutterWidth_ - 2, area.height());
        painter.setPen(QColor(192, 192, 192));
        painter.drawLine(gutterWidth_ - 3, 0, gutterWidth_ - 3, area.height());
    }
    const QRect text(gutterWidth_, 0, std::max(0, area.width() - gutterWidth_), area.height());
    // The strip above the first visible line takes the colour of the line scrolled off just above
    // it.
    if (topLine_ > 0 && topLine_ - 1 < lines_.Count())
        painter.fillRect(QRect(text.left(), 0, text.width(), TopMargin), lines_.objects_[topLine_ - 1].Color);
    const QFontMetrics metrics(font());
    const int selFrom = GetSelStart(), selTo = std::max(selAnchor_, selCaret_);
    const QColor selBack = focused ? palette().color(QPalette::Highlight) : QColor(192, 192, 192);
    const QColor selText = palette().color(QPalette::HighlightedText);
    // Goes two rows past the visible count, which was rounded down and reduced by one, so that a
    // partly visible last line is drawn too.
    for (int row = 0; row <= visibleLines_ + 1; ++row) {
        const int index = topLine_ + row;
        if (index >= lines_.Count())
            break;
        const TLineObj& obj = lines_.objects_[index];
        const int y = TopMargin + row * lineHeight_;
        const QRect cell(0, y, gutterWidth_, lineHeight_);
        // Automatic numbers take precedence; the callback paints the margin when they are off, and
        // gets the line number counted from 1.
        if (autoLineNum_) {
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(cell.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(index + 1));
        } else if (OnPaintLeftMargin) {
            OnPaintLeftMargin(painter, cell.adjusted(0, 0, -3, 0), index + 1, obj.Tag);
        }
        painter.save();
        // Keeps text scrolled to the left from being painted over the gutter; the restore at the
        // end of the row lifts the clip again.
        painter.setClipRect(text);
        // A modified line hides its own colour.
        painter.fillRect(QRect(text.left(), y, text.width(), lineHeight_), obj.Modified ? modifiedLineColor_ : obj.Color);
        QString shown = lines_[index];
        shown.replace(QLatin1Char('\t'), QString(TabWidth, QLatin1Char(' ')));
        const int x0 = gutterWidth_ + LeftMargin - leftCol_ * charWidth_;
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(x0, y + metrics.ascent(), shown);
        // The selection within this line: with offset 4, length 3 and a selection of 2 to 6, it
        // covers columns 0 to 2. Line breaks are not highlighted, so an empty line shows nothing.
        const int a = std::max(selFrom - obj.Offset, 0), b = std::min(selTo - obj.Offset, obj.Length);
        if (selFrom != selTo && a < b) {
            const int da = DisplayColumn(index, a), db = DisplayColumn(index, b);
            const QRect sel(x0 + da * charWidth_, y, (db - da) * charWidth_, lineHeight_);
            painter.fillRect(sel, selBack);
            painter.setPen(selText);
            // The selected part is drawn again over the highlight. It is cut by display cells
            // because the tabs in this copy have already been widened.
            painter.drawText(sel.left(), y + metrics.ascent(), shown.mid(da, db - da));
        }
        painter.restore();
    }
    // Drawn last, above text and selection. A caret left of the view is skipped, as it would
    // otherwise appear over the gutter.
    if (focused && caretLine_ >= topLine_ && DisplayColumn(caretLine_, caretCol_) >= leftCol_) {
        const QPoint at = PointOf(caretLine_, caretCol_);
        painter.fillRect(QRect(at.x(), at.y() - 1, 2, lineHeight_ - 2), palette().color(QPalette::Text));
    }
}
