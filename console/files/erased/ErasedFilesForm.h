#pragma once
// The content of the disk manager's "Deleted" tab: the erased files of the
// current folder with their count and size in a status line, salvage and
// purge of the selected (or all) entries, selection by mask and the list's
// export.
#include "console/files/diskman/DiskManCommands.h"
#include "console/files/erased/SalvageOrPurge.h"
#include "netware/Connections.h"
#include "netware/filescore/FileChanges.h"

#include <QWidget>

#include <functional>

class IDiskManForm;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class TNWErasedListView;

class TErasedFilesForm : public QWidget, public IDiskTabWindow, public IFileChangeBatch, public IFileChangeSink {
    Q_OBJECT
public:
    // connRef: asked each time the form needs the page's connection.
    TErasedFilesForm(QWidget* parent, IDiskManForm* page, std::function<ConnRef()> connRef,
                     std::function<QString()> serverName);
    ~TErasedFilesForm() override;

    // How salvage and purge ask: message boxes and the rename dialog for
    // empty members.
    TSalvageQuestions Questions;

    void LoadDirectory(const QString& path);
    QString Path() const { return path_; }
    void UpdateStatus();
    void UpdateCommands();
    void StopScan();
    // The list's export ("Erased File List"): mailed with send, else to a
    // file the user picks.
    void ExportList(bool send) override;
    void FillCommandInputs(TCommandInputs& in) const override;
    // The page stops for good: the scan thread ends and the folder is no
    // longer listened to.
    void PageStopped() override;
    // The export the form would write (tests).
    QString ExportText();

    // Files and folders removed in the listed folder leave erased entries:
    // the shown list reads again, once per batch of changes.
    void BeginFileChanges() override;
    void EndFileChanges() override;
    void FileChanged(FileChangeKind change, const QString& path, const TNWEntryInfo* entry,
                     const QString& newName) override;

    void spb_PurgeClick();
    void spb_SalvageClick();
    void pm_PurgeAllClick();
    void pm_SalvageAllClick();

    TNWErasedListView* View() const { return view_; }
    QLabel* StatusLabel() const { return info_; }
    QLabel* PathLabel() const { return dirLabel_; }
    QProgressBar* Progress() const { return progress_; }
    QAction* Action(const QString& name) const;

Q_SIGNALS:
    // The tab was shown (the page's tab became current).
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectAll();
    void SelectByMaskDialog(bool select);
    // The sort ("ErasedView.Tag") and the list's columns.
    void SaveState();
    void RestoreState();
    void QueueReload();
    // Whether a salvaged file gets its creator back: the page's option (its
    // default without a page).
    bool RestoreCreator() const;

    IDiskManForm* page_;
    std::function<ConnRef()> connRef_;
    std::function<QString()> serverName_;
    TNWErasedListView* view_;
    QLabel* dirLabel_;
    QLabel* info_;
    QProgressBar* progress_;
    QToolButton* salvageButton_;
    QToolButton* purgeButton_;
    QMenu* popup_;
    QString path_;
    QString listened_;
    int changeBatches_ = 0;
    bool reloadPending_ = false;
    bool reloadQueued_ = false;
};
