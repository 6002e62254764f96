#pragma once
// The Configuration page's editor for one text file of a server
// (AUTOEXEC.NCF, STARTUP.NCF, other NCF and CFG files) on QScintilla:
// load and save in the file's own encoding, read-only without the Write
// right, find and replace, print, and for NCF files the shell's
// "Load/Execute" dialog. Files of the server's DOS partition are reached
// through "DOSFAT_" paths, or through a copy the agent makes that is
// handed back to the agent after a save and deleted when the page moves
// on.
#include "shell/ConfigSubPage.h"
#include "ui/FindTextDlg.h"
#include "console/pages/files/TextFileWithBom.h"

#include <QMessageBox>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QsciScintilla;
class TNcfLexer;

class TFileEditForm : public TConfigSubPage {
    Q_OBJECT
public:
    explicit TFileEditForm(QWidget* owner = nullptr, std::shared_ptr<IKLShell> shell = {},
                           std::shared_ptr<IKLConnection> connection = {});
    ~TFileEditForm() override;

    QString Kind() const override { return subpage::FileEdit; }
    // The file of the node, in NCF mode (runnable when the user may) for
    // an NCF file.
    void Show(const TConfigNode& node) override;
    void SetNcfMode(bool on);
    bool NcfMode() const { return ncfMode_; }
    void SetMayExecute(bool on) { mayExecute_ = on; UpdateActions(); }
    void OpenFile(const QString& path, int connRef, bool onDosPartition);
    bool CanPrint() const override { return loaded_; }
    void Print() override;

    void Save();
    void Find();
    void FindNext();
    void Replace();
    // Asks to save a modified text, deletes the agent's copy, empties the
    // editor.
    void CloseFile();
    // The lines a print of everything (or of the selection) gives.
    QStringList PrintLines(bool selectionOnly) const;

    QsciScintilla* Editor() const { return editor_; }
    bool Loaded() const { return loaded_; }
    bool Modified() const;
    TTextEncoding Encoding() const { return encoding_; }
    QString WorkPath() const { return workPath_; }
    QString ServerPath() const { return serverPath_; }
    QString StatusText(int panel) const;
    QString FindText() const { return findText_; }
    QAction* Action(const QString& name) const;

    // What the page asks of the user; dialogs and message boxes unless
    // replaced (tests drive them).
    std::function<bool(TFindOptions& options)> AskFind;
    // 0 cancelled, 1 OK, 8 "Replace All".
    std::function<int(TReplaceOptions& options)> AskReplace;
    std::function<QMessageBox::StandardButton(const QString& text, QMessageBox::StandardButtons buttons)> Ask;
    std::function<void(const QString& text)> ShowError;
    std::function<void(const QString& text)> ShowInfo;
    // The caching warning: true for OK.
    std::function<bool(const QString& text)> Warn;
    // The shell's "Load/Execute" dialog.
    std::function<void()> ShowLoadDialog;
    // With a selection: whether only the selection is printed; false cancels.
    std::function<bool(bool& selectionOnly)> AskSelection;
    // How long the save waits for the workstation to let the agent's copy
    // go, in 500 ms steps.
    int releaseTries = 60;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetLoaded(bool value);
    void ConfirmSave();
    void DeleteAgentCopy();
    bool WaitForRelease();
    // A search from position (the anchor goes there).
    long SearchAt(long position, bool backward, int flags, const QByteArray& bytes);
    long SearchFirst(bool global, bool backward, int flags, const QString& text);
    long FindAgain(bool backward, int flags);
    bool ReplaceOne(bool prompt, const QString& replaceText);
    void NotFound();
    void UpdateActions();
    void UpdateStatus();
    QByteArray FindBytes() const;

    QsciScintilla* editor_;
    TNcfLexer* lexer_;
    QLabel* label_;
    QLabel* panels_[4];
    QAction* acnSave_;
    QAction* acnPrint_;
    QAction* acnFind_;
    QAction* acnFindNext_;
    QAction* acnReplace_;
    QAction* acnRun_;
    QAction* acnUndo_;
    QAction* acnRedo_;

    QString findText_;
    bool searchBackward_ = false;
    int searchFlags_ = 0;
    bool onDosPartition_ = false;
    int connRef_ = 0;
    bool mayExecute_ = false;
    bool ncfMode_ = false;
    bool loaded_ = false;
    TTextEncoding encoding_ = TTextEncoding::Ansi;
    QString filePath_;
    QString serverPath_;
    QString workPath_;
};
