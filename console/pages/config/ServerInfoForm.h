#pragma once
// Page 1, "Configuration": a tree of what the selected server is and runs
// (information, statistics, tools, configuration, logs) and, beside it, the
// sub-page of the chosen leaf or the list of a branch's children. The page
// owns at most one sub-page at a time; which kind a leaf needs is chosen by
// its group, and a shown sub-page of that kind is reused.
#include "shell/ConfigSubPage.h"
#include "shell/BasePage.h"
#include "shell/ConsoleContext.h"
#include "tasks/ConfigFilesUtils.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMainWindow;
class QSplitter;
class TxOvcComponentState;
class QTreeWidget;
class QTreeWidgetItem;
class TFormViewer;

class TServerInfoForm : public TBasePage {
    Q_OBJECT
public:
    // Its sub-pages are made by the factories of subPages, which outlive it.
    TServerInfoForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection,
                    const TConfigSubPages& subPages);
    ~TServerInfoForm() override;

    void MergeToolbar(QObject* subPage) override;
    void UnmergeToolbar(QObject* subPage) override;
    void ReloadData() override;
    void Refresh(bool periodic) override;
    bool CanPrint() override;
    bool CanExport() override;
    void Print(QObject* sender) override;
    void Export(QObject* sender, bool sendTo) override;
    void ApplyStyles() override {}

    // Rebuilds the tree now when the page shows, else at its next show.
    void RefreshSubPageTree();
    // Selects the node of the "\"-joined captions (ignoring case), filling
    // branches on the way; false, and nothing selected, when a part is
    // missing.
    bool SelectNodeByPath(const QString& path);
    static QString NodePath(const QTreeWidgetItem* node);
    // The sub-page of the path ("" frees the current one).
    void ShowSubPage(const QString& path);

    QTreeWidget* NavigationTree() const { return tree_; }
    QLabel* PageHeader() const { return header_; }
    QListWidget* SubNodes() const { return subNodes_; }
    TFormViewer* ViewPanel() const { return viewPanel_; }
    TConfigSubPage* CurrentSubPage() const { return subPage_; }
    QString CurrentGroup() const { return group_; }
    // The node of a path, or null (no branch is filled).
    QTreeWidgetItem* FindNode(const QString& path) const;
    QTreeWidgetItem* ChildNamed(QTreeWidgetItem* parent, const QString& upperName) const;
    // The SET categories of a server, for the "Parameters" branch (none
    // while unset); the tree is filled again on its next refresh.
    void SetSetCategories(TSetCategoriesReader reader) { setCategories_ = std::move(reader); }
    // The "Files" and "System Logs" entries read when their branch opened.
    const TConfigFileList& ConfigFiles() const { return configFiles_; }
    const TConfigFileList& LogFiles() const { return logFiles_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

public:
    // Form state ("Configuration": the navigation tree's width), restored at
    // the first show and saved on every hide.
    void RestoreSettings();
    void SaveSettings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int CurrentConnRef();
    void RebuildTree();
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& caption, int image, bool bold = false);
    static bool HasPlaceholder(const QTreeWidgetItem* node);
    void NavigationTreeChange(QTreeWidgetItem* node);
    void FillFiles(QTreeWidgetItem* files);
    void FillLogs(QTreeWidgetItem* logs);
    void SetSubPage(TConfigSubPage* form);
    // A sub-page of kind: the current one when it is of that kind and
    // reuse is allowed, else a new one (null when none is registered).
    TConfigSubPage* SubPageOfKind(const QString& kind, bool reuse);
    // The node of path as the current sub-page is shown it.
    TConfigNode NodeToShow(const QString& path, const QString& caption);
    void RefreshSubPage(const QString& caption);
    void ShowSubNodes(bool show);
    void SetHeader(const QString& caption);
    QTreeWidgetItem* SelectedNode() const;
    void SyncPageBar();

    QLabel* header_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    TFormViewer* viewPanel_ = nullptr;
    QListWidget* subNodes_ = nullptr;
    QMainWindow* barHost_ = nullptr;

    const TConfigSubPages& subPages_;
    TSetCategoriesReader setCategories_;
    TConfigFileList configFiles_;
    TConfigFileList logFiles_;
    QPointer<TConfigSubPage> subPage_;
    bool periodicRefresh_ = false;
    QString group_;
    bool refreshOnShow_ = false;
    bool stateRestored_ = false;
    TxOvcComponentState* formState_ = nullptr;
    bool busy_ = false;
    QString headerFormat_ = QStringLiteral(" Server - %1");
    QString headerText_;
    int lastConnRef_ = 0;
    bool treeGuard_ = false;
    bool destroying_ = false;
    bool treeStale_ = false; // the tree shows another server's items
};

// Registers page 1 and its General and Devices sub-pages with the context;
// its pages make their sub-pages through the context's factories and list
// the SET categories the context reads.
void RegisterConfigurationPage(TConsoleContext& context);
