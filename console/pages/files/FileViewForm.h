#pragma once
// One text file shown read-only with line and column, size, find, print
// and clearing of the file. The log viewer shows its local copy of a
// server log on its "Raw Text" tab with it and may veto the clearing.
#include "ui/FindTextDlg.h"

#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class TTextFileView;

class TFileViewForm : public QWidget {
    Q_OBJECT
public:
    // The options of the view's search.
    enum SearchOption { Find = 1, Backward = 2, MatchCase = 4, Global = 8 };
    explicit TFileViewForm(QWidget* parent = nullptr);

    void OpenFile(const QString& fileName);
    void LoadFile(const QString& fileName) { OpenFile(fileName); }
    QString FileName() const { return fileName_; }
    bool IsOpen() const;
    // The whole file as text (small files: the tests' view of it).
    QString Text() const;

    bool CanPrint() const { return IsOpen(); }
    // The print preview of the file or of the selection's lines.
    void Print();
    // What a print gives: every line, or the selection's lines.
    QStringList PrintLines(bool selectionOnly) const;
    // The printed pages' title (the file's name when empty).
    void SetPrintTitle(const QString& title) { printTitle_ = title; }
    void FindText();
    void FindNext();
    // "Do you want to clear log file?", BeforeClear, then the file is
    // deleted and made anew, empty.
    void ClearFile();
    void UpdateActions();

    TTextFileView* Viewer() const { return viewer_; }
    QString StatusText(int panel) const;
    int SearchOptions() const { return searchOptions_; }
    QAction* ClearAction() const { return acnClear_; }
    QAction* PrintAction() const { return acnPrint_; }
    QAction* FindAction() const { return acnFind_; }
    QAction* FindNextAction() const { return acnFindNext_; }

    // Called before the file is cleared; false stops it.
    std::function<bool()> BeforeClear;
    std::function<bool(const QString& question)> Confirm;
    std::function<bool(TFindOptions& options)> AskFind;
    std::function<void(const QString& text)> ShowInfo;
    std::function<void(const QString& text)> ShowError;
    // With a selection: whether only the selection is printed; false cancels.
    std::function<bool(bool& selectionOnly)> AskSelection;

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Search();
    void ShowStatus(qint64 line, int column);

    TTextFileView* viewer_;
    QLabel* panels_[5];
    QAction* acnClear_;
    QAction* acnPrint_;
    QAction* acnFind_;
    QAction* acnFindNext_;
    QString findText_;
    int searchOptions_ = 0;
    QString fileName_;
    QString printTitle_;
    bool closedByHide_ = false;
};
