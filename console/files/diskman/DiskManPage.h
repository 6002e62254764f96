#pragma once
// Page 5, "Disk Manager": one server's volumes and folders in a tree (the
// shell moves it into its navigator), the selected folder's files in a
// list, and below it the details pane with its tabs (volume, the folder's
// and the file's attributes, trustees, erased files, search results, the
// viewer). The page follows the shell's server, keeps a history of the
// folders visited, and runs its commands through its actions; commands of
// later work join through the console's TDiskManExtensions, which the
// page is given and which outlives it.
#include "shell/files/NavigationHistory.h"
#include "netware/filescore/FileChanges.h"
#include "console/files/diskman/DiskManCommands.h"
#include "console/files/diskman/DiskManHooks.h"
#include "console/files/diskman/PropsHost.h"
#include "console/widgets/DiskManForm.h"
#include "shell/BasePage.h"

#include <QHash>
#include <QPointer>
#include <QRect>

class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class TDirPropsTab;
class TEditFileForm;
class TFilePropsTab;
class TLocalCopyOpener;
class TNWDisksView;
class TNWFileListView;
class TPageDescriptors;
class TViewFileForm;
class TxOvcComponentState;

class TDiskManForm : public TBasePage, public IDiskManForm, public IFileChangeSink, public IPropsHost {
    Q_OBJECT
public:
    TDiskManForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection,
                 const TDiskManExtensions& extensions);
    ~TDiskManForm() override;

    // --- page operations ---------------------------------------------------
    void ReloadData() override;
    void Refresh(bool periodic) override;
    bool CanPrint() override;
    bool CanExport() override;
    void OptionsChanged() override;
    void Print(QObject* sender) override;
    void Export(QObject* sender, bool sendTo) override;
    void Stop() override;
    void ApplyStyles() override;

    // Follows the connection's server: reloads the tree when the server
    // changed and opens the folder that was current before where the new
    // server has it.
    void UpdateServer();

    // --- IDiskManForm --------------------------------------------------------
    void UpdateCommands() override;
    bool GetQuickView() const override;
    void SetQuickView(bool on) override;
    QWidget* GetInfoPages() override;
    void ShowLastInfoPage() override;
    void ManageVolRestrictions() override;
    void RefreshSelection() override;
    void GoToFile(const QString& dir, const QString& fileName) override;
    void ViewFile(const QString& path) override;
    void EditFile(const QString& path) override;
    bool CheckCurrentDir(bool warn) override;
    bool CheckDirectoryExists(const QString& path, bool warn) override;
    bool CheckFileExists(const QString& path, bool warn) override;
    void GetTreePath(QString& path) override;
    TConsoleOptions& Options() override { return TBasePage::Options(); }
    TOptionGlobals& OptionGlobals() override { return TBasePage::OptionGlobals(); }

    // --- IFileChangeSink -----------------------------------------------------
    void FileChanged(FileChangeKind change, const QString& path, const TNWEntryInfo* entry,
                     const QString& newName) override;

    // --- IPropsHost ----------------------------------------------------------
    ConnRef PropsConnRef() override { return ConnRef(ConnRefValue()); }
    QString PropsServerName() override { return ServerName(); }
    TDiskManHooks& Hooks() override { return hooks_; }
    TVolumeFeatures VolumeFeatures(const QString& volume) override;
    bool CheckDirExists(const QString& path, bool warn) override { return CheckDirectoryExists(path, warn); }
    bool CheckFilePresent(const QString& path, bool warn) override { return CheckFileExists(path, warn); }
    void DirAttributesWritten(const QString& path, std::uint32_t attributes) override;
    void RefreshAfterFailure() override;

    // --- state -----------------------------------------------------------------
    // The selected folder in server form ("SYS:PUBLIC"); "" when none.
    QString GetCurrentDir() const { return currentDir_; }
    void SetCurrentDir(const QString& path);
    QString ResolvePath(const QString& typed) const;
    QString SelectedFile() const { return selectedFile_; }
    void SetSelectedFile(const QString& path);
    bool IsNetWarePage() const { return netWare_; }
    TCommandInputs CommandInputs() const;
    const TNavigationHistoryList& History() const { return history_; }
    // The folder the directory commands of a pop-up menu act on.
    QString PopupTarget() const { return popupTarget_; }
    // The names of the selected files of the list, in list order.
    QStringList SelectedFileNames() const;
    void SetPopupTarget(const QString& path) { popupTarget_ = path; }

    // --- commands ----------------------------------------------------------------
    void Mount();
    void Dismount();
    // The "DOSFAT_C:" button: enabled from NetWare 5.0 on, down while the
    // volume can be read.
    void UpdateDosFatButton();
    void ToggleDosFat();
    // A new folder below the current one, selected in the tree; its name,
    // "" when none was made.
    QString CreateDirectory();
    // The end of an in-place rename of the selected folder or of a file of
    // the list: false when the server refused (the old name stays).
    bool RenameDirectory(const QString& typed);
    bool RenameFile(const QString& oldName, const QString& typed);
    void SelectFiles(bool select);
    void InvertSelection();
    void RefreshFiles();
    void RefreshTree();
    void GoTo();
    void GoBack(int steps = 1);
    void GoForward(int steps = 1);
    void GoUp();
    void ViewSelected();
    void EditSelected();
    void ApplyAttributesInSubdirs();
    // A double click in the list.
    void OpenSelected();
    // The desktop's menu for the list's selection or the current folder.
    QMenu* BuildDesktopMenu(bool forList, bool fromExplorerItem);
    // A right click: the desktop's menu or the page's own, as the option
    // and Ctrl choose; the menu chosen (not shown when show is false).
    QMenu* ContextMenuFor(bool forList, bool ctrlHeld, bool fromExplorerItem);
    // A drop of source (a tree folder, or the list's files) on target.
    void DropOnTree(const QString& source, const QString& target, bool fromList, bool ctrlHeld);
    void SetActiveInfoTab(QWidget* tab);
    void SetDetailsPane(bool open);
    bool DetailsPaneOpen() const;

    // --- parts (tests and the later work reach them) -----------------------------
    TNWDisksView* DiskView() const { return diskView_; }
    TNWFileListView* FileView() const { return fileView_; }
    QTabWidget* InfoTabs() const { return infoPages_; }
    TDirPropsTab* DirTab() const { return dirTab_; }
    TFilePropsTab* FileTab() const { return fileTab_; }
    QWidget* Sheet(const QString& name) const { return sheets_.value(name); }
    QAction* Action(const QString& name) const { return actions_.value(name); }
    QMenu* PageMenu(const QString& name) const { return menus_.value(name); }
    QLabel* StatusLine() const { return filesInfo_; }
    TLocalCopyOpener* Opener() const { return opener_; }
    TViewFileForm* Viewer() const { return viewer_; }
    TEditFileForm* Editor() const { return editor_; }

Q_SIGNALS:
    // The current folder or the selected file changed (the tabs of later
    // work follow it).
    void CurrentItemChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void BuildActions();
    void BuildMenus();
    QAction* MakeAction(const QString& name, const QString& text, std::function<void()> run,
                        const QKeySequence& key = {}, const QString& hint = {});
    QAction* LaterAction(const QString& name, const QString& text, DiskCmd cmd, const QKeySequence& key = {},
                         const QString& hint = {});
    void TreeChanged(bool periodic = false);
    void FileSelectionChanged();
    void ListLoaded();
    void TabActivated();
    void SwitchAttributesTab(bool isFile);
    void SetSheetVisible(const QString& name, bool visible);
    bool SheetVisible(const QString& name) const;
    bool SheetActive(const QString& name) const;
    void ApplyServerKind();
    void LoadFileList();
    void UpdateFilesInfo();
    void UpdateHistoryCommands();
    void SelectInTree(const QString& path, bool historyMove);
    void CloseHandling();
    void OpenLocally(const QString& path);
    // The one selected file's path once it is found on the server; "".
    QString OneSelectedFile();
    // With external on, program opens a local copy of path; false when off.
    bool OpenWithProgram(const QString& path, bool external, const QString& program);
    QString UncOf(const QString& serverPath);
    QString DirTarget() const;
    bool LongNames(const QString& path);
    void StartDirRename();
    void ShowError(const std::exception& e);
    QString ListLayoutKey() const;
    void SaveListLayout();
    void RestoreListLayout();

    const TDiskManExtensions& extensions_;
    TDiskManHooks hooks_;
    TNavigationHistoryList history_{10};
    TNWDisksView* diskView_ = nullptr;
    TNWFileListView* fileView_ = nullptr;
    QWidget* headerPanel_ = nullptr;
    QWidget* navPanel_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QLabel* filesInfo_ = nullptr;
    QToolBar* selectBar_ = nullptr;
    QSplitter* infoSplitter_ = nullptr;
    QTabWidget* infoPages_ = nullptr;
    TDirPropsTab* dirTab_ = nullptr;
    TFilePropsTab* fileTab_ = nullptr;
    TViewFileForm* viewer_ = nullptr;
    TEditFileForm* editor_ = nullptr;
    TLocalCopyOpener* opener_ = nullptr;
    TxOvcComponentState* state_ = nullptr;
    QPointer<QLineEdit> renameEdit_;
    QHash<QString, QWidget*> sheets_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    QHash<QString, TVolumeFeatures> features_;

    QString currentDir_;
    QString selectedFile_;
    QString listKey_;
    QString popupTarget_;
    QString restorePath_;
    QRect viewerBounds_{0, 0, 300, 200};
    bool firstShowDone_ = false;
    bool forcedRefresh_ = false;
    bool inTreeChange_ = false;
    bool historyMove_ = false;
    bool netWare_ = true;
    bool disabled_ = false;
    bool checkingMissing_ = false;
};

// Registers page 5 with the console's page descriptors; its pages take the
// commands and tabs of the extensions, which outlive the registration.
void RegisterDiskManPage(TPageDescriptors& pages, const TDiskManExtensions& extensions);
