#pragma once
// The disk manager's "Text Editor": a text file edited on QPlainTextEdit
// and saved with an optional ".BAK" copy of the old file, with find,
// replace, go to line, tabs and the wrap options. Docks into its owner's
// details area or floats.
#include <QMessageBox>
#include <QWidget>

#include <functional>

class IDiskManForm;
class QAction;
class QLabel;
class QPlainTextEdit;

class TEditFileForm : public QWidget {
    Q_OBJECT
public:
    static const QString UntitledName; // "Untitled"

    explicit TEditFileForm(IDiskManForm* owner, QWidget* parent = nullptr);

    void OpenFile(const QString& fileName);
    void New();
    bool Save();
    bool SaveAs();
    // Yes saves, No goes on, Cancel stops what asked (false).
    bool ConfirmClose();

    // The wrap options as the menu has them.
    void ToggleWordWrap();
    void ToggleWrapToWindow();
    void WrapAtColumn(int column);
    bool WordWrap() const { return wordWrap_; }
    bool WrapToWindow() const { return wrapToWindow_; }
    bool WrapAtColumnEnabled() const;
    void GoToLine(int line);

    QPlainTextEdit* Editor() const { return editor_; }
    QString FileName() const { return fileName_; }
    bool CreateBackup() const { return backup_; }
    void SetCreateBackup(bool on) { backup_ = on; }
    QString StatusText(int panel) const;
    QAction* Action(const char* name) const;

    std::function<QMessageBox::StandardButton(const QString& text)> AskSave;
    // The file name Save As writes ("" to stop).
    std::function<QString(const QString& title, const QString& current)> AskSaveName;
    std::function<void(const QString& text)> ShowError;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void WriteFile(const QString& fileName);
    void UpdateStatus();
    void ApplyWrap();

    IDiskManForm* owner_;
    QPlainTextEdit* editor_;
    QLabel* panels_[6];
    QAction* aSave_;
    QAction* aUndo_;
    QAction* aRedo_;
    QAction* aClose_;
    QString fileName_;
    bool backup_ = true;
    bool wordWrap_ = true;
    bool wrapToWindow_ = false;
    int wrapColumn_ = 80;
};
