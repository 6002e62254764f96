/*
 * Declares a viewer that is driven by OpenFile and can be asked afterwards which sheet, lines or
 * error it shows. The sheet, the parent widget and the file name are its state; title, bars and
 * enabled dock actions follow from them. Questions and messages go through function members, so a
 * caller can replace them.
 */
#pragma once
// The disk manager's "Viewer": a file shown read-only as text or
// hexadecimal, a picture, a NetWare module's header summary or a ZIP
// archive's entries. Docks into its owner's details area or floats.
#include "ui/FindTextDlg.h"

#include <QWidget>

#include <functional>

class IDiskManForm;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TTextFileView;
class TxOvcComponentState;

class TViewFileForm : public QWidget {
    Q_OBJECT
public:
    // The values are the page indexes of pages_, so their order must follow the order in which the
    // constructor adds the sheets.
    enum Sheet { TextSheet, GraphicSheet, NlmSheet, ZipSheet };

    explicit TViewFileForm(IDiskManForm* owner, QWidget* parent = nullptr);
    ~TViewFileForm() override;

    void OpenFile(const QString& fileName);
    void CloseFile();
    void ShowAsText();
    void SetHexMode(bool on);
    void Dock();
    void UnDock();
    // Being docked is not stored: a form with a parent widget is docked. A parent passed to the
    // constructor therefore makes it docked from the start.
    bool Docked() const { return parentWidget() != nullptr; }

    Sheet ActiveSheet() const;
    QString FileName() const { return fileName_; }
    QStringList NlmLines() const;
    QTreeWidget* ZipList() const { return zipList_; }
    QString ZipError() const;
    TTextFileView* FileViewer() const { return viewer_; }
    QAction* Action(const char* name) const;
    QString PathText() const;
    QToolBar* ToolBar() const { return toolBar_; }
    QMenuBar* MenuBar() const { return menuBar_; }

    // Set by the constructor to the real dialogs and called without a null check, so a replacement
    // must not be empty. The two Ask functions change their argument in place and return false for
    // cancel.
    std::function<void(const QString& text)> ShowError;
    std::function<void(const QString& text)> ShowInfo;
    std::function<bool(TFindOptions& options)> AskFind;
    std::function<bool(QFont& font)> AskFont;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ModuleView();
    void ArchiveView();
    void TextView();
    void SetFileActions(bool on);
    void UpdateDockState();
    void Search();
    void BuildBars();

    // Not owned, and may be null.
    IDiskManForm* owner_;
    // The path as given to OpenFile. After a failed open while docked it holds the error message
    // with the path.
    QString fileName_;
    QWidget* topPanel_;
    QLabel* pathLabel_;
    QStackedWidget* pages_;
    TTextFileView* viewer_;
    QLabel* image_;
    QPlainTextEdit* nlmInfo_;
    QTreeWidget* zipList_;
    QLabel* zipError_;
    QAction* aText_;
    QAction* aHex_;
    QAction* aClose_;
    QAction* aRefresh_;
    QAction* aDock_;
    QAction* aUnDock_;
    QAction* aFind_;
    QAction* aFindNext_;
    QAction* aFont_ = nullptr;
    QAction* showToolbar_ = nullptr;
    // The bars stay null until BuildBars has run.
    QMenuBar* menuBar_ = nullptr;
    QMenu* searchMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QToolButton* asHex_ = nullptr;
    TxOvcComponentState* state_ = nullptr;
    QString findText_;
    int searchOptions_ = 0; // as the file view's: 2 backward, 4 match case, 8 global
};
