#pragma once
// The steps of one keyboard script, one row each, edited in place: a text
// edit, a screen name box (offering the screen names of every script
// loaded so far), a delay spin box (1 to 86400 s) or a key list (the 52
// key names, and a key read from the file that is not among them after
// them). Enter or leaving the editor stores, Esc cancels, scrolling and
// resizing close the editor without storing. Steps are moved by dragging
// them within the list; while a drag is over it, a placeholder row "." at
// the end takes a step to the end. The script is written back only when
// changed.
#include "netware/scriptformat/AceScript.h"
#include "netware/Connections.h"

#include <QListWidget>
#include <QStringList>

class QTimer;

class TScrList : public QListWidget {
    Q_OBJECT
public:
    static constexpr int ItemHeight = 20;
    static const QStringList& KeyNames(); // the 52, in the editor's order
    // The text a new step of the kind starts with.
    static QString NewStepText(TSCItem::Kind kind);

    explicit TScrList(QWidget* parent = nullptr);

    // Saves a changed script first (raising its write error), then shows
    // the steps of the file.
    void LoadScript(ConnRef ref, const QString& fileName);
    // Saves a changed script first, then empties the list.
    void ClearScript();
    // Writes the steps when they were changed; the flag is cleared only
    // once the write succeeded, so a failed save keeps the edits for the
    // next try. Raises the write error.
    void SaveIfModified();

    // Before step index (at 0 in an empty list); nothing when the list has
    // steps and index is not one of them. Selects the new row and, with
    // edit, opens its editor.
    void InsertItem(int index, TSCItem::Kind kind, bool edit);
    void DeleteItem(int index);
    void SetStepText(int index, const QString& text);
    // Opens the selected row's editor, or closes the open one (storing
    // nothing).
    void SetEditing(bool start);

    TSCList Steps() const;
    int StepCount() const;
    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }
    bool Editing() const { return editor_ != nullptr; }
    QWidget* Editor() const { return editor_; }
    QString FileName() const { return fileName_; }
    ConnRef Connection() const { return ref_; }
    QStringList ScreenNames() const { return screenNames_; }

    // Dragging, also for tests: the step at row dragged moves before the
    // step at target; the placeholder row moves it to the end.
    void BeginDrag(int row);
    void ShowPlaceholder(bool on);
    bool HasPlaceholder() const { return placeholder_; }
    void DropOn(int targetRow);
    int DropTarget() const { return dropTarget_; }
    // Auto-scroll: the next interval after a tick that began with the
    // counter at counter; 0 stops the acceleration (kept at the last).
    static int AutoScrollInterval(int counter);

Q_SIGNALS:
    void editingChanged(bool editing);
    // A text that cannot be stored as that kind of step.
    void stepRefused(const QString& reason);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TScrListDelegate;
    void AddRow(int at, const TSCItem& item);
    void CloseEditor(bool store);
    void CheckAutoScroll(const QPoint& pos);
    void AutoScrollTick();
    bool IsOwnDrag(const QMimeData* mime) const;

    ConnRef ref_ = 0;
    QString fileName_;
    QStringList screenNames_;
    QWidget* editor_ = nullptr;
    int editedRow_ = -1;
    int draggedRow_ = -1;
    int dropTarget_ = -1;
    bool placeholder_ = false;
    bool modified_ = false;
    bool closing_ = false;
    int scrollDirections_ = 0; // 1 left, 2 up, 4 right, 8 down
    int scrollCounter_ = 0;
    QTimer* scrollTimer_;
};
