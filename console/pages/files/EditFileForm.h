#pragma once
// The disk manager's "Text Editor": a text file edited on QPlainTextEdit
// and saved with an optional ".BAK" copy of the old file, with find,
// replace, go to line, print, tabs, auto-indentation and the wrap options.
// Docks into its owner's details area or floats. The font and the insert
// mode are kept in the console's "Editor" section.
#include "ui/FindTextDlg.h"

#include <QMessageBox>
#include <QWidget>

#include <functional>
#include <memory>

class IDiskManForm;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QToolButton;
class TxOvcComponentState;

class TEditFileForm : public QWidget {
    Q_OBJECT
public:
    static const QString UntitledName; // "Untitled"
    // What the editor's replace operation is asked to do.
    enum SearchOption { Find = 1, Backward = 2, MatchCase = 4, Global = 8, ReplaceOne = 16, ReplaceAll = 32,
                        WholeWord = 64 };
    enum TabType { FixedTabs, RealTabs, SmartTabs };

    explicit TEditFileForm(IDiskManForm* owner, QWidget* parent = nullptr);
    ~TEditFileForm() override;

    void OpenFile(const QString& fileName);
    void New();
    void Open();
    bool Save();
    bool SaveAs();
    // Yes saves, No goes on, Cancel stops what asked (false).
    bool ConfirmClose();

    // Searching: the find dialog, Find Next (never global), the replace
    // dialog and the editor's own replace operation (the position found,
    // the number replaced for ReplaceAll, -1 when nothing was found).
    void FindText();
    void FindNext();
    void Replace();
    int ReplaceText(const QString& text, const QString& with, int options);
    QString SearchText() const { return findText_; }

    // The wrap options as the menu has them.
    void ToggleWordWrap();
    void ToggleWrapToWindow();
    void WrapAtColumn(int column);
    bool WordWrap() const { return wordWrap_; }
    bool WrapToWindow() const { return wrapToWindow_; }
    bool WrapAtColumnEnabled() const;
    void GoToLine(int line);

    // Tabs and indentation.
    void SetTabType(TabType type);
    TabType GetTabType() const { return tabType_; }
    void SetTabSize(int size);
    int TabSize() const { return tabSize_; }
    void SetAutoIndent(bool on);
    bool AutoIndent() const { return autoIndent_; }
    void SetFixedFont(const QFont& font);
    QFont FixedFont() const;
    void SetInsertMode(bool on);
    bool InsertMode() const;

    // Printing: the lines as printed (the selection only, when asked).
    QStringList PrintLines(bool selectionOnly) const;
    void Print();

    void Dock();
    void UnDock();
    bool Docked() const { return parentWidget() != nullptr; }
    QString PathText() const;

    QPlainTextEdit* Editor() const { return editor_; }
    QString FileName() const { return fileName_; }
    bool CreateBackup() const { return backup_; }
    void SetCreateBackup(bool on);
    QString StatusText(int panel) const;
    QAction* Action(const char* name) const;
    QMenuBar* MenuBar() const { return menuBar_; }
    // Brings every action's enabled state up to date.
    void UpdateActions();

    std::function<QMessageBox::StandardButton(const QString& text)> AskSave;
    // The file name Save As writes ("" to stop).
    std::function<QString(const QString& title, const QString& current)> AskSaveName;
    // The file Open reads ("" to stop).
    std::function<QString()> AskOpenName;
    std::function<void(const QString& text)> ShowError;
    std::function<void(const QString& text)> ShowInfo;
    std::function<bool(TFindOptions& options)> AskFind;
    // 0 cancelled, 1 OK, 8 "Replace All".
    std::function<int(TReplaceOptions& options)> AskReplace;
    // "Replace this occurrence?"
    std::function<QMessageBox::StandardButton(const QString& text)> AskReplaceOne;
    // An input box (title, prompt, value); false when cancelled.
    std::function<bool(const QString& title, const QString& prompt, QString& value)> AskValue;
    std::function<bool(QFont& font)> AskFont;
    // With a selection: whether only the selection is printed; false cancels.
    std::function<bool(bool& selectionOnly)> AskSelection;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateCaretWidth();
    void BuildActions();
    void BuildMenus();
    void WriteFile(const QString& fileName);
    void UpdateStatus();
    void UpdateDockState();
    void ApplyWrap();
    void Search(int options);
    void NotFound();
    void CollapseSelection(bool backward);
    bool InsertTab();
    void InsertIndentedBreak();
    // An input box for a whole number; apply runs only for one.
    void AskNumber(const QString& title, const QString& prompt, int current, const std::function<void(int)>& apply);

    IDiskManForm* owner_;
    QPlainTextEdit* editor_;
    QMenuBar* menuBar_;
    QWidget* topPanel_;
    QLabel* pathLabel_;
    QToolButton* tbDock_;
    QLabel* panels_[6];
    TxOvcComponentState* state_;
    QString fileName_;
    QString findText_;
    int searchOptions_ = 0;
    bool backup_ = true;
    bool wordWrap_ = true;
    bool wrapToWindow_ = false;
    int wrapColumn_ = 80;
    bool autoIndent_ = false;
    TabType tabType_ = RealTabs;
    int tabSize_ = 8;
};
