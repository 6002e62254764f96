#pragma once
// A read-only view of a text file of any size over a byte source: it
// scrolls by byte offset, reads only the lines it shows, and learns line
// numbers from a line index counted in the background. The first and the
// last screen come without reading the rest of the file.
#include <QAbstractScrollArea>
#include <QString>

#include <memory>

class QTimer;
class TByteSource;
class TLineIndex;

class TTextFileView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int MaxLineBytes = 4096;

    explicit TTextFileView(QWidget* parent = nullptr);
    ~TTextFileView() override;

    void SetSource(std::unique_ptr<TByteSource> source);
    // Sixteen bytes a row as hexadecimal and characters, or text lines.
    void SetHexMode(bool on);
    bool HexMode() const { return hex_; }
    void Close();
    bool IsOpen() const { return source_ != nullptr; }
    TByteSource* Source() const { return source_.get(); }
    TLineIndex* Index() const { return index_.get(); }

    void MoveToStart();
    // The caret on the last line, column 1; the last screen shown.
    void MoveToEnd();
    // The lines the view shows for rows rows from its top.
    QStringList ScreenLines(int rows) const;
    int VisibleRows() const;

    qint64 CaretOffset() const { return caret_; }
    int CaretColumn() const { return column_; }
    // 1-based; 0 while the lines are being counted.
    qint64 CaretLine() const;
    bool HasSelection() const { return selEnd_ > selStart_; }
    qint64 SelectionStart() const { return selStart_; }
    qint64 SelectionEnd() const { return selEnd_; }
    void SetSelection(qint64 start, qint64 end);

    // The next match from the selection (or the caret); global starts at
    // the file's start (its end when backward). Selects it.
    bool Search(const QString& text, bool backward, bool caseSensitive, bool global);

Q_SIGNALS:
    void statusChanged(qint64 line, int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QString LineText(qint64 start) const;
    qint64 RowStart(qint64 offset) const;
    qint64 NextRow(qint64 start) const;
    void SetTop(qint64 offset);
    void MoveCaretLines(int lines);
    void EnsureCaretVisible();
    void SyncScrollBar();
    void Notify();

    std::unique_ptr<TByteSource> source_;
    std::unique_ptr<TLineIndex> index_;
    QTimer* countTimer_;
    qint64 top_ = 0;
    qint64 caret_ = 0; // start of the caret's line
    int column_ = 0;
    qint64 selStart_ = 0;
    qint64 selEnd_ = 0;
    bool syncing_ = false;
    bool hex_ = false;
};
