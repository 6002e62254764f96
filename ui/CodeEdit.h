#pragma once
// TCodeEdit: a light plain-text control in a fixed-pitch font, painted by
// itself: lines with their own background colours and tags, a gutter with
// line numbers or owner-drawn marks, a caret and a selection kept as text
// offsets, keyboard and mouse navigation, the clipboard and simple
// editing. A tab is drawn as exactly four spaces.
//
// Offsets count a line break as two characters (CR LF), so an offset is
// the line's Offset plus the column.
#include <QAbstractScrollArea>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

struct TLineObj {
    int Length = 0;
    int Offset = 0;
    bool Modified = false;
    QColor Color;
    int Tag = 0;
};

// The control's lines, each with its TLineObj; offsets stay consistent
// after every change. Line objects cannot be supplied from outside.
class TLines {
public:
    int Count() const { return int(text_.size()); }
    const QString& operator[](int index) const { return text_[index]; }
    QStringList Strings() const { return text_; }
    // Lines joined with CR LF.
    QString Text() const;

    void Add(const QString& line);
    void Insert(int index, const QString& line);
    void Put(int index, const QString& line);
    void Delete(int index);
    void AddStrings(const QStringList& lines);
    // Replaces every line; Modified flags are cleared.
    void Assign(const QStringList& lines);
    // Also copies each line's Color and Tag.
    void Assign(const TLines& other);
    void Clear();
    // Throw: lines carry objects of their own.
    [[noreturn]] void AddObject(const QString& line, void* object);
    [[noreturn]] void InsertObject(int index, const QString& line, void* object);

    // Throws "TLines.GetLineObj() - index out of bounds." outside the list.
    TLineObj& GetLineObj(int index);
    const TLineObj& GetLineObj(int index) const;
    void SetLineColor(int index, const QColor& color);
    void SetLineTag(int index, int tag);

    bool Modified() const { return modified_; }
    // Sets the flag of every line and of the list.
    void SetModified(bool value);

    void BeginUpdate() { ++updating_; }
    void EndUpdate();
    bool Updating() const { return updating_ > 0; }

    // Whole-text length with line breaks counted two.
    int TextLength() const;
    // The line holding the offset (halving search).
    int LineOfOffset(int offset) const;

    // Called after each change outside an update, and at the end of one.
    std::function<void()> OnChange;
    // Colour of new lines.
    QColor DefaultColor = Qt::white;

private:
    friend class TCodeEdit;
    void Reindex(int from);
    void Changed();
    [[noreturn]] static void OutOfBounds();

    QStringList text_;
    QList<TLineObj> objects_;
    bool modified_ = false;
    int updating_ = 0;
    bool pending_ = false;
};

class TCodeEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int LeftMargin = 4;
    static constexpr int TopMargin = 4;
    static constexpr int TabWidth = 4;

    explicit TCodeEdit(QWidget* parent = nullptr);

    TLines& Lines() { return lines_; }
    const TLines& Lines() const { return lines_; }

    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    QColor ModifiedLineColor() const { return modifiedLineColor_; }
    void SetModifiedLineColor(const QColor& color);
    bool AutoLineNum() const { return autoLineNum_; }
    void SetAutoLineNum(bool on);
    int GutterWidth() const { return gutterWidth_; }
    void SetGutterWidth(int width);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool on) { wantTabs_ = on; }
    bool HighlightFocusedGutter = true;
    QColor GutterColor = QColor(208, 208, 208);

    // Draws one line's gutter when AutoLineNum is off: the cell less 3 px
    // on the right, the 1-based line number and the line's Tag.
    std::function<void(QPainter& painter, const QRect& cell, int lineNo, int tag)> OnPaintLeftMargin;
    // Fired with the first local file dropped on the control; accepted
    // answers the drop. Files are taken only while a handler is set.
    using TDropFilesEvent = std::function<void(const QString& fileName, bool& accepted)>;
    void SetOnDropFiles(TDropFilesEvent handler);

    QPoint CaretPos() const { return QPoint(caretCol_, caretLine_); } // x column, y line
    void SetCaretPos(int line, int column);
    int SelCaret() const { return selCaret_; }
    int SelAnchor() const { return selAnchor_; }
    int GetSelStart() const { return std::min(selCaret_, selAnchor_); }
    int SelLength() const { return std::abs(selCaret_ - selAnchor_); }
    void SetSelLength(int length);
    QString GetSelText() const;
    void SelectAll();

    int TopLine() const { return topLine_; }
    int LeftCol() const { return leftCol_; }
    void SetTopLine(int line);
    void SetLeftCol(int column);
    int VisibleLines() const { return visibleLines_; }
    int VisibleColumns() const { return visibleCols_; }
    int MaxLineLength() const { return maxLineLength_; }
    int CharWidth() const { return charWidth_; }
    int LineHeight() const { return lineHeight_; }

    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Replaces the selection with text that may hold CR, LF or CR LF.
    void InsertText(const QString& text);
    void DeleteSelection();

    // Offset of a caret position, and back (column clamped to the line).
    int OffsetOf(int line, int column) const;
    void PositionOf(int offset, int& line, int& column) const;
    // The caret position a point of the viewport falls on.
    void PositionAt(const QPoint& point, int& line, int& column) const;
    // The viewport point of a caret position (the caret's top left).
    QPoint PointOf(int line, int column) const;

Q_SIGNALS:
    void Scrolled();
    void SelectionChanged();
    void CaretPtChanged();

protected:
    virtual void HandleChar(QChar ch);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void LinesChanged();
    void FontChanged();
    void UpdateScrollBars();
    void UpdateVisibleCounts();
    void ScrollCaretIntoView();
    void MoveCaret(int line, int column, bool extend);
    void MoveCaretToOffset(int offset, bool extend);
    void Notify();
    void ReplaceRange(int from, int to, const QString& text);
    int DisplayColumn(int line, int column) const;
    void WordAt(int line, int column, int& start, int& end) const;
    bool InSelection(int offset) const;
    void AutoGutter();

    TLines lines_;
    QColor color_;
    QColor modifiedLineColor_ = QColor(224, 224, 224);
    bool autoLineNum_ = true;
    int gutterWidth_ = 0;
    bool readOnly_ = false;
    bool wantTabs_ = false;

    int caretLine_ = 0;
    int caretCol_ = 0;
    int selCaret_ = 0;
    int selAnchor_ = 0;
    int rememberedCol_ = 0;
    int topLine_ = 0;
    int leftCol_ = 0;
    int visibleLines_ = 0;
    int visibleCols_ = 0;
    int maxLineLength_ = 60;
    int charWidth_ = 8;
    int lineHeight_ = 16;
    bool settingScroll_ = false;

    // What listeners were told last.
    int notifiedCaretLine_ = 0, notifiedCaretCol_ = 0;
    int notifiedAnchor_ = 0, notifiedCaret_ = 0;

    bool selecting_ = false;
    bool movingText_ = false;
    TDropFilesEvent onDropFiles_;
};
