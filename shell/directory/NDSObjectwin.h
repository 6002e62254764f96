#pragma once
// The object browser that dialogs embed to pick users, groups and other
// directory objects: a bindery server's objects, a split view (containers
// on the left, the objects of the selected one on the right) or a single
// tree with check boxes. The selection is kept per container.
#include "shell/directory/NWDSView.h"
#include "shell/directory/NWObjectsTree.h"
#include "shell/directory/SelectionList.h"
#include "ui/Boxes.h"

#include <QElapsedTimer>
#include <QStringList>

class IKLShell;
class ImageList;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolButton;
class QWidget;
class TExLabel;

enum class TDSDisplayMode { dsdmBindery, dsdmDirectory, dsdmTree };

class TNDSObjectwin : public TBox {
    Q_OBJECT
public:
    // shell: the program's shell, whose pictures of directory objects the
    // browser shows and under whose options' storage key the list keeps
    // its columns; null (a program without one) shows no pictures and
    // keeps them under the console's key.
    explicit TNDSObjectwin(IKLShell* shell, QWidget* parent = nullptr);
    ~TNDSObjectwin() override;

    void SetConnRef(ConnRef ref);
    ConnRef GetConnRef() const { return connRef_; }
    void SetExcludeObjects(const QStringList& list);
    QStringList ExcludeObjects() const { return exclude_; }
    QStringList& GetClassFilter() { return view_->DSClasses(); }
    bool GetShowAllObjects() const { return tree_->ShowAll(); }
    void SetShowAllObjects(bool on) { tree_->SetShowAll(on); }
    void BrowseContext(const QString& context, const QString& objectName);
    void SetPrefDisplayMode(TDSDisplayMode mode);
    TDSDisplayMode PrefDisplayMode() const { return prefMode_; }
    TDSDisplayMode DisplayMode() const { return mode_; }
    void SetMultiContainer(bool on) { multiContainer_ = on; }
    void SetMultiSelect(bool on);
    void SetSelectContainers(bool on);
    bool MultiSelect() const { return multiSelect_; }
    bool SelectContainers() const { return selectContainers_; }
    void SetShowDisplayBar(bool on);
    bool ShowDisplayBar() const { return showDisplayBar_; }
    // The bottom panel with the selection count, the mode buttons and the
    // long-scan progress (shown during a long scan whatever this says).
    void SetShowStatusLine(bool on);
    bool ShowStatusLine() const { return showStatusLine_; }
    // The tree's width; set only to values below the browser's width
    // minus 50. In the split view the tree goes back to a third of the
    // width whenever the browser's width changes.
    int SplitterPos() const;
    void SetSplitterPos(int pos);
    void SetSpecialObjects(bool on) { specialObjects_ = on; }
    bool SpecialObjects() const { return specialObjects_; }
    // The classes listed: the list's, and the tree's outside the single tree.
    void SetClassFilter(const QStringList& classes);
    // The pictures by object kind for tree and list.
    void SetObjectImages(const ImageList* images);
    const ImageList* ObjectImages() const { return view_->Images(); }
    // The connection handle of the bound connection: the tree's in the
    // directory modes; in bindery mode one the browser opens on first use
    // and closes when it is rebound or destroyed. 0 when none opens.
    ConnHandle GetConnHandle();
    // Names and paths of the objects chosen in all containers, with kinds.
    QList<std::pair<QString, int>> GetSelectedObjects();
    void SetSelectedObjects(const QList<std::pair<QString, int>>& objects);
    void SelectAllObjects();
    void ClearSelection();
    void StopScans();
    int SelectedCount() const;
    QString CurrentContext() const { return context_; }

    TNWObjectsTree* ObjectsTree() const { return tree_; }
    TNWDSView* ObjectsView() const { return view_; }
    TExLabel* ContextLabel() const { return contextLabel_; }
    QLabel* StatusLabel() const { return status_; }
    QLabel* ViewStatus() const { return viewStatus_; }
    QPushButton* CancelButton() const { return cancel_; }
    QProgressBar* ProgressBar() const { return progress_; }
    bool ToolBarShown() const;
    bool StatusLineShown() const;
    // The pop-up menus: the tree's ("Clear Selection"; in the single tree
    // also "Select All" and "Invert Selection") and the list's ("Select
    // All", "Clear Selection", "Invert Selection"). In the single tree the
    // commands act on the tree's check marks, otherwise on the list.
    QMenu* TreeMenu() const { return treeMenu_; }
    QMenu* ListMenu() const { return listMenu_; }
    void SelectAllCmd();
    void ClearSelectionCmd();
    void InvertSelectionCmd();

    std::function<void(TNDSObjectwin&)> OnChange;
    // A double click in the list; the list is the sender.
    std::function<void(QWidget& sender)> OnDblClick;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyDisplayMode(TDSDisplayMode mode);
    void buildMenus();
    void longScanStarted(int maximum);
    void nodeAdded();
    void longScanEnded();
    void closeHandle();
    void treeChanged();
    void saveViewSelection();
    void giveSelectionBack();
    void viewScanEnd();
    void updateViewStatus(bool fromUpdate);
    void updateStatus();
    void propagateCheck(TNWObjectsTree::Node* node);
    bool filter(const QString& objName);
    QString viewKey() const;

    TExLabel* contextLabel_;
    QSplitter* splitter_;
    TNWObjectsTree* tree_;
    QWidget* objectsPanel_;
    TNWDSView* view_;
    QLabel* viewStatus_;
    QLabel* status_;
    QPushButton* cancel_;
    QProgressBar* progress_;
    QWidget* toolBar_;
    QToolButton* btViewTree_;
    QToolButton* btViewDir_;
    QWidget* statusPanel_;
    QMenu* treeMenu_;
    QMenu* listMenu_;
    QAction* treeSelectAll_;
    QAction* treeInvert_;

    ConnRef connRef_ = 0;
    TDSDisplayMode mode_ = TDSDisplayMode::dsdmDirectory;
    TDSDisplayMode prefMode_ = TDSDisplayMode::dsdmDirectory;
    bool multiSelect_ = true;
    bool multiContainer_ = false;
    bool selectContainers_ = false;
    bool showDisplayBar_ = true;
    bool showStatusLine_ = true;
    bool specialObjects_ = false;
    QStringList exclude_;
    TSelectionList selection_;
    QString context_;
    QString pendingSelection_;
    int progressCount_ = 0;
    int progressMax_ = 0;
    QElapsedTimer progressTimer_;
    bool longScan_ = false;
    bool propagating_ = false;
    ConnHandle handle_ = 0; // opened by the browser in bindery mode
};
