#pragma once
// The "Parameters" sub-page of the Configuration page: the SET parameters
// of one category (or all) of the server, the help of the selected one,
// editing in place or in the "Set parameter" dialog, and the SET lines of
// AUTOEXEC.NCF (blue rows) and STARTUP.NCF (green rows) kept in step.
//
// Which files an edit touches:
// - a changed value is set on the running server; with Autosave up only
//   the lines the files already hold are rewritten, with Autosave down a
//   parameter in neither file gets a line in AUTOEXEC.NCF (one in
//   STARTUP.NCF keeps it there);
// - a start-up-only parameter is never set on the running server: after
//   "Yes" only STARTUP.NCF gets its line;
// - "Save" writes AUTOEXEC.NCF, and STARTUP.NCF when the parameter may go
//   there; "Remove" takes the lines out.
#include "shell/ConfigSubPage.h"
#include "netware/setparams/SetCmd.h"
#include "netware/Connections.h"

#include <QColor>
#include <functional>

class QAction;
class QHeaderView;
class QPlainTextEdit;
class QToolBar;
class IKLShell;
class TExportTable;
class TSendExportData;
class TSetList;

class TSetForm : public TConfigSubPage {
    Q_OBJECT
public:
    explicit TSetForm(QWidget* owner = nullptr, std::shared_ptr<IKLShell> shell = {},
                      std::shared_ptr<IKLConnection> connection = {});
    ~TSetForm() override;

    QString Kind() const override;
    // A SET category ("All" for every one).
    void Show(const TConfigNode& node) override { Load(node.connRef, node.caption); }
    void Load(int connRef, const QString& category);
    bool CanPrint() const override { return true; }
    void Print() override;
    bool CanExport() const override;
    void Export(bool sendTo) override;

    // Called each time the page is shown: the colours are read afresh.
    void PageShown();

    TSetList* ParamList() const { return list_; }
    QPlainTextEdit* SetInfo() const { return info_; }
    QToolBar* MergeBar() const { return bar_; }
    TExportTable* Exporter() const { return export_; }
    TSendExportData* Sender() const { return send_; }
    QAction* acnSave;
    QAction* acnSaveAutoexec;
    QAction* acnSaveStartup;
    QAction* acnRemove;
    QAction* acnRemoveAutoExec;
    QAction* acnRemoveStartup;
    QAction* acnSendTo;
    QAction* acnExport;
    QAction* cb_SaveChanges; // Autosave

    // Questions and messages (tests answer them).
    std::function<bool(const QString& question)> AskYesNo;
    std::function<void(const QString& message)> ShowError;
    // The bindery context dialog; the shell's when not set.
    std::function<QString(ConnRef)> ChangeBinderyContext;

    // Shows the help of the row and remembers it as the selected one.
    void SelectRow(int row);
    // The page's reaction to a closed editor and to the ellipsis button.
    void ParamListEdited();
    // Why a typed number is refused: not a number, or outside the
    // parameter's limits (both named); "" when it fits or has no limits.
    static QString LimitProblem(const TSetCmd& cmd, const QString& text);
    void ParamListElipsisButton();
    void UpdateActions();

    static QColor AutoexecColor() { return Qt::blue; }
    static QColor StartupColor() { return Qt::darkGreen; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SaveAfterChange(const TSetCmd& cmd, bool explicitSave);
    void WriteToNcf(const TSetCmd& cmd, bool toStartup, bool explicitSave);
    void WriteLine(const TSetCmd& cmd, bool startup);
    void RemoveLine(bool startup);
    QColor NameColor(const TSetCmd& cmd) const;
    bool Autosave() const;
    void RestoreState();
    void SaveState();
    void Fail(const QString& message);

    ConnRef ref_ = 0;
    QString category_;
    QString selectedName_;
    int lastClicked_ = -1;
    bool stateRestored_ = false;
    TSetList* list_;
    QHeaderView* header_;
    QPlainTextEdit* info_;
    QToolBar* bar_;
    TExportTable* export_;
    TSendExportData* send_;
};

// Registers the sub-page's factory under subpage::Parameters; the pages
// it makes run the bindery context dialog through binderyContext.
void RegisterSetSubPage(TConfigSubPages& subPages, std::function<QString(ConnRef, QWidget* owner)> binderyContext);
