/*
 * Shows a window onto a byte source as text lines or hexadecimal rows, with the top, caret and
 * selection all held as byte offsets. RowStart and NextRow hide the difference between the two
 * modes, so scrolling, caret moves and painting walk rows in the same way. Caret moves end in
 * SetTop or EnsureCaretVisible, which keep the scroll bar in step, and then in Notify. Line
 * numbers come from index_, which countTimer_ polls until the count is done.
 */
#include "console/pages/files/TextFileView.h"

#include "console/pages/files/ByteSource.h"
#include "console/pages/files/LineIndex.h"
#include "platform/CodePages.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace {
// A scroll bar holds int values, too small for the offsets of a very large file, so its range is
// fixed and stands for a share of the file.
constexpr int kScrollRange = 1000000;
constexpr qint64 kSearchBlock = 1 << 20;
} // namespace

TTextFileView::TTextFileView(QWidget* parent) : QAbstractScrollArea(parent)
{
    QFont font(QStringLiteral("Monospace"), 9);
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setRange(0, 0);
    countTimer_ = new QTimer(this);
    countTimer_->setInterval(100);
    connect(countTimer_, &QTimer::timeout, this, [this] {
        if (index_ && index_->Done()) {
            countTimer_->stop();
            Notify();
        }
    });
}

// Defined here, where TByteSource and TLineIndex are complete types: unique_ptr needs that to
// delete them, and the header only declares them.
TTextFileView::~TTextFileView() = default;

void TTextFileView::SetSource(std::unique_ptr<TByteSource> source)
{
    // Runs first, so the old index is gone before its source is replaced. A null source then
    // simply leaves the view closed.
    Close();
    source_ = std::move(source);
    if (!source_)
        return;
    index_ = std::make_unique<TLineIndex>(*source_);
    countTimer_->start();
    verticalScrollBar()->setRange(0, source_->Size() > 0 ? kScrollRange : 0);
    MoveToStart();
}

void TTextFileView::Close()
{
    countTimer_->stop();
    // The index was built over *source_, so it is released before the source.
    index_.reset();
    source_.reset();
    top_ = caret_ = selStart_ = selEnd_ = 0;
    column_ = 0;
    verticalScrollBar()->setRange(0, 0);
    viewport()->update();
}

int TTextFileView::VisibleRows() const
{
    // At least one row even in a viewport of no height, so loops and page moves have a usable
    // count.
    return std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
}

QString TTextFileView::LineText(qint64 start) const
{
    // MaxLineBytes limits what is asked for, so a file without line ends does not bring a huge
    // string into a single row.
    if (!hex_)
        return platform::codepages::fromOem(source_->LineAt(start, MaxLineBytes));
    const QByteArray bytes = source_->Read(start, 16);
    QString text = QStringLiteral("%1  ").arg(start, 8, 16, QLatin1Char('0')).toUpper();
    // A row at offset 32 begins "00000020  ". Missing bytes of a short last row become three
    // blanks each, which keeps the character column aligned.
    for (int i = 0; i < 16; ++i)
        text += i < bytes.size() ? QStringLiteral("%1 ").arg(quint8(bytes[i]), 2, 16, QLatin1Char('0')).toUpper()
                                 : QStringLiteral("   ");
    QString chars = platform::codepages::fromOem(bytes);
    for (QChar& c : chars)
        if (!c.isPrint())
            c = QLatin1Char('.');
    return text + QLatin1Char(' ') + chars;
}

qint64 TTextFileView::RowStart(qint64 offset) const
{
    // In hexadecimal mode offset 37 gives 37 - 5 = 32. Callers must have a source open.
    return hex_ ? offset - offset % 16 : source_->LineStart(offset);
}

qint64 TTextFileView::NextRow(qint64 start) const
{
    // The last row's successor is the file size, which ends the "at < size" loops of the callers.
    return hex_ ? std::min(start + 16, source_->Size()) : source_->NextLineStart(start);
}

void TTextFileView::SetHexMode(bool on)
{
    if (hex_ == on)
        return;
    hex_ = on;
    if (source_) {
        // A row start of one mode may lie inside a row of the other, so caret and top are both
        // aligned again; SetTop does it for top_.
        caret_ = RowStart(caret_);
        SetTop(top_);
    }
    viewport()->update();
}

QStringList TTextFileView::ScreenLines(int rows) const
{
    QStringList lines;
    if (!source_)
        return lines;
    qint64 at = top_;
    const qint64 size = source_->Size();
    for (int i = 0; i < rows && at < size; ++i) {
        lines << LineText(at);
        at = NextRow(at);
    }
    return lines;
}

qint64 TTextFileView::CaretLine() const
{
    if (!source_)
        return 0;
    if (!index_ || !index_->Done())
        return 0;
    return index_->LineOf(*source_, caret_) + 1;
}

void TTextFileView::SetTop(qint64 offset)
{
    top_ = source_ ? RowStart(offset) : 0;
    SyncScrollBar();
    viewport()->update();
}

void TTextFileView::SyncScrollBar()
{
    if (!source_ || source_->Size() == 0)
        return;
    // setValue calls scrollContentsBy, which would recompute top_ from the rounded bar value. In a
    // file of 10,000,000 bytes, top 12345 gives bar value 1234, and that leads back to 12340. The
    // flag keeps the exact offset.
    syncing_ = true;
    verticalScrollBar()->setValue(int(double(top_) / double(source_->Size()) * kScrollRange));
    syncing_ = false;
}

void TTextFileView::scrollContentsBy(int, int)
{
    if (syncing_ || !source_)
        return;
    const double share = double(verticalScrollBar()->value()) / kScrollRange;
    // The user's scrolling moves top_ alone; the caret stays where it was and may leave the
    // screen.
    top_ = RowStart(qint64(share * double(source_->Size())));
    viewport()->update();
}

void TTextFileView::MoveToStart()
{
    caret_ = 0;
    column_ = 0;
    SetTop(0);
    Notify();
}

void TTextFileView::MoveToEnd()
{
    if (!source_)
        return;
    const qint64 size = source_->Size();
    // The last line is the one the final byte belongs to (a final line end
    // ends it, it starts none).
    caret_ = size == 0 ? 0 : RowStart(size - 1);
    column_ = 0;
    // The byte before a row start belongs to the row above, so RowStart(top - 1) climbs one row.
    // In a 40-byte hexadecimal view the caret row is 32, then come 16 and 0.
    qint64 top = caret_;
    for (int i = 1; i < VisibleRows() && top > 0; ++i)
        top = RowStart(top - 1);
    SetTop(top);
    Notify();
}

void TTextFileView::MoveCaretLines(int lines)
{
    if (!source_)
        return;
    const qint64 size = source_->Size();
    for (; lines > 0; --lines) {
        // When the next row would start at the file size, the caret is on the last row and stays
        // there.
        const qint64 next = NextRow(caret_);
        if (next >= size)
            break;
        caret_ = next;
    }
    for (; lines < 0 && caret_ > 0; ++lines)
        caret_ = RowStart(caret_ - 1);
    column_ = 0;
    EnsureCaretVisible();
    Notify();
}

void TTextFileView::EnsureCaretVisible()
{
    if (caret_ < top_) {
        SetTop(caret_);
        return;
    }
    qint64 at = top_;
    const int rows = VisibleRows();
    // Caret and top are both row starts, so plain equality finds the caret if it is on screen.
    for (int i = 0; i < rows; ++i) {
        if (at == caret_)
            return;
        at = NextRow(at);
    }
    // A caret outside the screen is put near the middle: with 20 rows, top goes back 9, leaving
    // the caret in the tenth. Few rows are read, however far the jump.
    qint64 top = caret_;
    for (int i = 1; i < rows / 2 && top > 0; ++i)
        top = RowStart(top - 1);
    SetTop(top);
}

void TTextFileView::SetSelection(qint64 start, qint64 end)
{
    if (!source_)
        return;
    selStart_ = std::clamp<qint64>(start, 0, source_->Size());
    // The end is clamped to no less than the start, so a reversed pair gives an empty selection.
    selEnd_ = std::clamp<qint64>(end, selStart_, source_->Size());
    caret_ = RowStart(selStart_);
    column_ = hex_ ? 0 : int(selStart_ - caret_);
    EnsureCaretVisible();
    viewport()->update();
    Notify();
}

bool TTextFileView::Search(const QString& text, bool backward, bool caseSensitive, bool global)
{
    if (!source_ || text.isEmpty())
        return false;
    const qint64 size = source_->Size();
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Each block is read this much longer, so a match across two blocks is found. Four characters
    // need 3 more: a match can then start at any of the block's own bytes, and none is lost at the
    // seam.
    const qint64 overlap = text.size() - 1;
    // The OEM code page maps one byte to one character, so positions in
    // the decoded text are byte offsets.
    if (!backward) {
        // One past the selection's start, not past its end: searching "aa" in "aaa" finds offset
        // 0, then 1.
        qint64 from = global ? 0 : (HasSelection() ? selStart_ + 1 : caret_ + column_);
        for (qint64 at = from; at < size; at += kSearchBlock) {
            const QString block = platform::codepages::fromOem(source_->Read(at, kSearchBlock + overlap));
            const qsizetype found = block.indexOf(text, 0, cs);
            if (found >= 0) {
                SetSelection(at + found, at + found + text.size());
                return true;
            }
        }
        return false;
    }
    qint64 before = global ? size : (HasSelection() ? selStart_ : caret_ + column_);
    // Matches that start before "before".
    while (before > 0) {
        const qint64 from = std::max<qint64>(0, before - kSearchBlock);
        const QString block = platform::codepages::fromOem(source_->Read(from, before - from + overlap));
        qsizetype found = block.lastIndexOf(text, -1, cs);
        // A match may run past "before" but must start in front of it. Index 0 ends the loop by
        // hand, since a start of -1 would mean the end of the block again.
        while (found >= 0 && from + found >= before)
            found = found == 0 ? -1 : block.lastIndexOf(text, found - 1, cs);
        if (found >= 0) {
            SetSelection(from + found, from + found + text.size());
            return true;
        }
        before = from;
    }
    return false;
}

void TTextFileView::Notify()
{
    Q_EMIT statusChanged(CaretLine(), column_ + 1);
}

void TTextFileView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    if (!source_)
        return;
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.lineSpacing();
    // One row more than fits, for the partly visible line at the bottom.
    const int rows = VisibleRows() + 1;
    const qint64 size = source_->Size();
    qint64 at = top_;
    for (int row = 0; row < rows && at < size; ++row) {
        const QString line = LineText(at);
        const int y = row * lineHeight;
        const qint64 next = NextRow(at);
        if (!hex_ && HasSelection() && selStart_ < next && selEnd_ > at) {
            const int a = int(std::max<qint64>(selStart_, at) - at);
            // The end is cut to the shown text. If the selection starts beyond that text, b is
            // less than a, and the max below turns the width into the 2-pixel minimum.
            const int b = int(std::min<qint64>(selEnd_, at + line.size()) - at);
            const int x0 = metrics.horizontalAdvance(line.left(a));
            const int x1 = metrics.horizontalAdvance(line.left(std::max(a, b)));
            painter.fillRect(QRect(x0 + 2, y, std::max(2, x1 - x0), lineHeight), palette().highlight());
        }
        if (at == caret_ && hasFocus())
            painter.fillRect(QRect(2 + metrics.horizontalAdvance(line.left(column_)), y, 1, lineHeight),
                             palette().text());
        // Text is drawn after the highlight and the caret; otherwise the highlight would cover it.
        painter.setPen(palette().text().color());
        painter.drawText(2, y + metrics.ascent(), line);
        at = next;
    }
}

void TTextFileView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down: MoveCaretLines(1); break;
    case Qt::Key_Up: MoveCaretLines(-1); break;
    case Qt::Key_PageDown: MoveCaretLines(VisibleRows() - 1); break;
    case Qt::Key_PageUp: MoveCaretLines(-(VisibleRows() - 1)); break;
    // Home and End without Ctrl are taken here and do nothing; keys not named in the switch go to
    // the base class.
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier)
            MoveToStart();
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier)
            MoveToEnd();
        break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
}

void TTextFileView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A page step is a hundredth of the range, so in a file of 10,000,000 bytes it moves about
    // 100,000 bytes, whatever the window's height.
    verticalScrollBar()->setPageStep(kScrollRange / 100);
}
