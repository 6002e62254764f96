#pragma once
// The "Raw Text" tab of the log viewer: the log's local copy as read-only
// text, with find, print and clear. It stands where the file view page
// will go; the log viewer uses only what is declared here.
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QPlainTextEdit;

class TRawTextView : public QWidget {
    Q_OBJECT
public:
    explicit TRawTextView(QWidget* parent = nullptr);

    // The file's bytes, decoded from the server's code page; empty when it
    // cannot be read.
    void LoadFile(const QString& fileName);
    QString Text() const;
    QString FileName() const { return fileName_; }

    bool CanPrint() const;
    void Print();
    // Finds the text from the cursor on; false when it is not there.
    bool Find(const QString& text);
    bool FindNext();

    // Asks "Do you want to clear log file?", then BeforeClear, which
    // returns false to stop; then the text goes.
    void ClearFile();
    std::function<bool()> BeforeClear;
    std::function<bool(const QString& question)> Confirm;

    QAction* ClearAction() const { return clear_; }
    QAction* FindAction() const { return find_; }
    QAction* FindNextAction() const { return findNext_; }
    QPlainTextEdit* Editor() const { return editor_; }

private:
    QPlainTextEdit* editor_;
    QAction* clear_;
    QAction* find_;
    QAction* findNext_;
    QString fileName_;
    QString lastSearch_;
};
