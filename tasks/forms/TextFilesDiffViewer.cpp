/*
 * Shows two texts side by side as aligned rows and lets the user step through their differences
 * and search them. FillDiff gets the alignment, gives each row its colour and source line number,
 * and keeps in diffStarts_ the rows where differences begin. Scroll coupling and difference
 * navigation use one row number for both panes, so the panes must be filled from the same
 * alignment. Navigation and search act on ActiveView, and caret moves lead back to UpdateButtons.
 */
#include "tasks/forms/TextFilesDiffViewer.h"

#include "tasks/TextSearch.h"
#include "ui/CodeEdit.h"
#include "ui/ComponentState.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

TCodeEdit* MakeView(QWidget* parent)
{
    auto* view = new TCodeEdit(parent);
    view->SetReadOnly(true);
    QFont font = view->font();
    font.setPointSize(9);
    view->setFont(font);
    view->SetAutoLineNum(false);
    view->HighlightFocusedGutter = false;
    // The number painted is the row's Tag, which FillDiff sets to the source line number, so it
    // can differ from the row's own index. Tag 0 leaves the gutter blank.
    view->OnPaintLeftMargin = [view](QPainter& painter, const QRect& cell, int, int tag) {
        if (tag == 0)
            return;
        painter.setPen(view->palette().color(QPalette::Text));
        painter.drawText(cell.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(tag));
    };
    return view;
}

QWidget* Column(QWidget* parent, QLabel*& caption, TCodeEdit*& view)
{
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    caption = new QLabel(panel);
    view = MakeView(panel);
    layout->addWidget(caption);
    layout->addWidget(view, 1);
    return panel;
}

} // namespace

QColor TTextFilesDiffViewer::KindColor(TDiffLineKind kind)
{
    switch (kind) {
    case TDiffLineKind::Deleted: return QColor(185, 211, 255);
    case TDiffLineKind::Changed: return QColor(255, 157, 157);
    case TDiffLineKind::Inserted: return QColor(188, 255, 121);
    case TDiffLineKind::Unchanged: break;
    }
    return QColor(255, 255, 255);
}

TTextFilesDiffViewer::TTextFilesDiffViewer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TextFilesDiffViewer"));
    setWindowTitle(QStringLiteral("Text Files Differences"));
    resize(900, 600);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    previous_ = new QPushButton(QStringLiteral("Previous Difference"), this);
    next_ = new QPushButton(QStringLiteral("Next Difference"), this);
    auto* find = new QPushButton(QStringLiteral("&Find"), this);
    tools->addWidget(previous_);
    tools->addWidget(next_);
    tools->addWidget(find);
    tools->addStretch(1);
    layout->addLayout(tools);
    splitter_ = new QSplitter(this);
    splitter_->addWidget(Column(splitter_, leftDescr_, left_));
    splitter_->addWidget(Column(splitter_, rightDescr_, right_));
    layout->addWidget(splitter_, 1);
    auto* status = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setMinimumWidth(100);
        // Without this a child label would not paint the Window colour that its palette gets
        // below.
        panels_[i]->setAutoFillBackground(true);
        status->addWidget(panels_[i], i == 3 ? 1 : 0);
    }
    // Same order as the counts FillDiff writes into panels 0 to 2, so each panel doubles as the
    // colour legend for its count.
    const TDiffLineKind kinds[] = {TDiffLineKind::Deleted, TDiffLineKind::Changed, TDiffLineKind::Inserted};
    for (int i = 0; i < 3; ++i) {
        QPalette palette = panels_[i]->palette();
        palette.setColor(QPalette::Window, KindColor(kinds[i]));
        panels_[i]->setPalette(palette);
    }
    layout->addLayout(status);

    connect(previous_, &QPushButton::clicked, this, &TTextFilesDiffViewer::GoToPrevious);
    connect(next_, &QPushButton::clicked, this, &TTextFilesDiffViewer::GoToNext);
    connect(find, &QPushButton::clicked, this, &TTextFilesDiffViewer::Find);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this, [this] { Find(); });
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { FindNext(); });
    // eventFilter casts the watched object to TCodeEdit, so the filter may be installed on such
    // views only.
    for (TCodeEdit* view : {left_, right_}) {
        connect(view, &TCodeEdit::Scrolled, this, [this, view] { FollowScroll(view); });
        connect(view, &TCodeEdit::CaretPtChanged, this, &TTextFilesDiffViewer::UpdateButtons);
        view->installEventFilter(this);
    }
    // Both callbacks can be replaced. Find and FindText test them before the call, and an empty
    // AskFind makes Find return without searching.
    AskFind = [this](TFindOptions& options) { return RunFindTextDlg(this, options); };
    ShowNotFound = [this](const QString& text) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Search string '%1' not found.").arg(text));
    };
    auto* state = new TxOvcComponentState(this);
    state->SetSection(QStringLiteral("Dialogs\\CfgFilesDiffDlg"));
    state->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state->SetStoresPlacement(true);
    state->SetActive(true);
    UpdateButtons();
}

void TTextFilesDiffViewer::SetLeftDescr(const QString& text)
{
    leftDescr_->setText(text);
}

void TTextFilesDiffViewer::SetRightDescr(const QString& text)
{
    rightDescr_->setText(text);
}

QString TTextFilesDiffViewer::StatusText(int panel) const
{
    return panels_[panel]->text();
}

void TTextFilesDiffViewer::FillDiff(const QString& leftText, const QString& rightText)
{
    const TDiffAlignment aligned = AlignTexts(leftText, rightText);
    diffStarts_ = aligned.diffStarts;
    auto fill = [](TCodeEdit* view, const QList<TAlignedLine>& lines, int count) {
        TLines& target = view->Lines();
        target.BeginUpdate();
        QStringList texts;
        texts.reserve(lines.size());
        for (const TAlignedLine& line : lines)
            texts << line.text;
        // The texts go in first because GetLineObj below needs the lines to exist before it can
        // colour and tag them.
        target.Assign(texts);
        for (int i = 0; i < lines.size(); ++i) {
            TLineObj& obj = target.GetLineObj(i);
            obj.Color = KindColor(lines[i].kind);
            obj.Tag = lines[i].lineNo;
        }
        target.SetModified(false);
        target.EndUpdate();
        // Leaves room for the digits of the highest line number plus one character: 120 gives 4
        // character widths, and 0 gives 2.
        view->SetGutterWidth((int(QString::number(count).size()) + 1) * view->CharWidth());
    };
    int leftCount = 0, rightCount = 0;
    for (const TAlignedLine& line : aligned.left)
        leftCount = std::max(leftCount, line.lineNo);
    for (const TAlignedLine& line : aligned.right)
        rightCount = std::max(rightCount, line.lineNo);
    fill(left_, aligned.left, leftCount);
    fill(right_, aligned.right, rightCount);
    panels_[0]->setText(QStringLiteral("Deleted: %1").arg(aligned.deleted));
    panels_[1]->setText(QStringLiteral("Changed: %1").arg(aligned.changed));
    panels_[2]->setText(QStringLiteral("Inserted: %1").arg(aligned.inserted));
    if (!diffStarts_.isEmpty())
        GoToLine(left_, diffStarts_.first());
    UpdateButtons();
}

int TTextFilesDiffViewer::ShowDiff(const QString& leftText, const QString& rightText)
{
    FillDiff(leftText, rightText);
    return exec();
}

// Clicking a button can take the focus from both panes, so the pane focused last stands in for it.
// The left one is the answer unless the right one was last.
TCodeEdit* TTextFilesDiffViewer::ActiveView() const
{
    if (left_->hasFocus())
        return left_;
    if (right_->hasFocus())
        return right_;
    return lastFocused_ == right_ ? right_ : left_;
}

void TTextFilesDiffViewer::GoToLine(TCodeEdit* view, int line)
{
    view->SetCaretPos(line, 0);
    view->SetTopLine(line - view->VisibleLines() / 2 + 1);
    UpdateButtons();
}

void TTextFilesDiffViewer::GoToPrevious()
{
    TCodeEdit* view = ActiveView();
    const int caret = view->CaretPos().y();
    // Scans from the end so that the first match is the nearest start above the caret, which needs
    // diffStarts_ in ascending order. With starts 4, 10 and 25 and the caret on 10, the strict
    // comparison passes over 10 and goes to 4.
    for (int i = int(diffStarts_.size()) - 1; i >= 0; --i)
        if (diffStarts_[i] < caret) {
            GoToLine(view, diffStarts_[i]);
            return;
        }
}

void TTextFilesDiffViewer::GoToNext()
{
    TCodeEdit* view = ActiveView();
    const int caret = view->CaretPos().y();
    for (int start : diffStarts_)
        if (start > caret) {
            GoToLine(view, start);
            return;
        }
}

// Uses the same strict comparisons as GoToPrevious and GoToNext, so with ascending starts a button
// is enabled just when its click would find a target. A caret on the last start disables Next.
void TTextFilesDiffViewer::UpdateButtons()
{
    const int caret = ActiveView()->CaretPos().y();
    previous_->setEnabled(!diffStarts_.isEmpty() && diffStarts_.first() < caret);
    next_->setEnabled(!diffStarts_.isEmpty() && diffStarts_.last() > caret);
}

void TTextFilesDiffViewer::FollowScroll(TCodeEdit* from)
{
    if (syncing_)
        return;
    // Moving the other pane can raise its own Scrolled signal; the flag stops that signal from
    // scrolling this pane in turn.
    syncing_ = true;
    TCodeEdit* other = from == left_ ? right_ : left_;
    other->SetTopLine(from->TopLine());
    other->SetLeftCol(from->LeftCol());
    syncing_ = false;
}

bool TTextFilesDiffViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        lastFocused_ = static_cast<TCodeEdit*>(watched);
        UpdateButtons();
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving a view collapses its selection to its start.
        auto* view = static_cast<TCodeEdit*>(watched);
        int line, column;
        // GetSelStart is a single offset that PositionOf turns into line and column. It is read
        // before SetCaretPos can change the selection.
        view->PositionOf(view->GetSelStart(), line, column);
        const QPoint caret = view->CaretPos();
        if (view->SelLength() > 0)
            view->SetCaretPos(line, column);
        else
            view->SetCaretPos(caret.y(), caret.x());
    }
    return QDialog::eventFilter(watched, event);
}

bool TTextFilesDiffViewer::FindText(const QString& text, bool wholeText, bool caseSensitive, bool forward)
{
    TCodeEdit* view = ActiveView();
    const QPoint caret = view->CaretPos();
    const TTextHit hit = FindInLines(view->Lines().Strings(), caret.y(), caret.x(), text, wholeText, caseSensitive, forward);
    if (hit.line < 0) {
        if (ShowNotFound)
            ShowNotFound(text);
        return false;
    }
    // For a four-character hit at column 8, a forward search sets the caret to 8 and the length to
    // 4, a backward one sets 12 and -4. The same characters are selected from opposite ends.
    if (forward) {
        view->SetCaretPos(hit.line, hit.column);
        view->SetSelLength(int(text.size()));
    } else {
        view->SetCaretPos(hit.line, hit.column + int(text.size()));
        view->SetSelLength(-int(text.size()));
    }
    return true;
}

void TTextFilesDiffViewer::Find()
{
    // Works on a copy, so cancelling the dialog leaves the search that FindNext repeats unchanged.
    TFindOptions options = lastSearch_;
    if (!AskFind || !AskFind(options))
        return;
    lastSearch_ = options;
    searched_ = true;
    if (!options.text.isEmpty())
        FindText(options.text, options.global, options.caseSensitive, !options.backward);
}

// Repeats the last accepted search in its direction, but passes false for wholeText even if the
// dialog chose a global search. Before a first search, or with an empty text, nothing happens.
void TTextFilesDiffViewer::FindNext()
{
    if (searched_ && !lastSearch_.text.isEmpty())
        FindText(lastSearch_.text, false, lastSearch_.caseSensitive, !lastSearch_.backward);
}

// Sets the split anew on each resize, so a dragged handle does not keep its place. With width 900
// and a handle of 4, half is 444 and the sizes are 444 and 456. The constructor calls resize
// before splitter_ exists, which works because Qt holds back a hidden widget's resize event until
// it is shown.
void TTextFilesDiffViewer::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int half = (width() - splitter_->handleWidth()) / 2 - 4;
    splitter_->setSizes({half, width() - half});
}
