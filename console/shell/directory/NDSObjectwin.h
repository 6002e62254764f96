/*
 * Declares a box widget that puts an object tree and an object view behind one interface for
 * dialogs. The class filter and the show-all flag live in those two children and are forwarded to
 * them, while the exclusion list, the mode settings and the selection are kept in the widget
 * itself. A dialog sets the connection and options, then reads the choice back as pairs of name
 * and kind.
 */
#pragma once
// The object browser that dialogs embed to pick users, groups and other
// directory objects: a bindery server's objects, a split view (containers
// on the left, the objects of the selected one on the right) or a single
// tree with check boxes. The selection is kept per container.
#include "console/shell/directory/NWDSView.h"
#include "console/shell/directory/NWObjectsTree.h"
#include "console/shell/directory/SelectionList.h"
#include "ui/Boxes.h"

#include <QElapsedTimer>
#include <QStringList>

// These types appear only as pointers, so declaring them is enough. The tree, the view and the
// selection list need their headers, because inline methods call into the first two, Node is
// nested in the tree class, and selection_ is held by value.
class QLabel;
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
    explicit TNDSObjectwin(QWidget* parent = nullptr);
    ~TNDSObjectwin() override;

    void SetConnRef(ConnRef ref);
    ConnRef GetConnRef() const { return connRef_; }
    void SetExcludeObjects(const QStringList& list);
    QStringList ExcludeObjects() const { return exclude_; }
    // Gives out the view's own list, so a caller changes the filter in place. ExcludeObjects, by
    // contrast, returns a copy that has to be handed back through SetExcludeObjects.
    QStringList& GetClassFilter() { return view_->DSClasses(); }
    bool GetShowAllObjects() const { return tree_->ShowAll(); }
    void SetShowAllObjects(bool on) { tree_->SetShowAll(on); }
    void BrowseContext(const QString& context, const QString& objectName);
    void SetPrefDisplayMode(TDSDisplayMode mode);
    // The preferred mode and the mode in effect are separate fields, so the two getters may
    // differ.
    TDSDisplayMode PrefDisplayMode() const { return prefMode_; }
    TDSDisplayMode DisplayMode() const { return mode_; }
    // Only stores the flag; nothing is redrawn or reselected at this point. SetSpecialObjects
    // works the same way.
    void SetMultiContainer(bool on) { multiContainer_ = on; }
    void SetMultiSelect(bool on);
    void SetSelectContainers(bool on);
    void SetShowDisplayBar(bool on);
    void SetSpecialObjects(bool on) { specialObjects_ = on; }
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
    bool ToolBarShown() const;
    // Holds a single handler: assigning another replaces the first. It is empty until a dialog
    // sets it, and calling an empty std::function throws, so test it before the call.
    std::function<void(TNDSObjectwin&)> OnChange;

private:
    void applyDisplayMode(TDSDisplayMode mode);
    void treeChanged();
    void saveViewSelection();
    void giveSelectionBack();
    void viewScanEnd();
    void updateViewStatus(bool fromUpdate);
    void updateStatus();
    void propagateCheck(TNWObjectsTree::Node* node);
    bool filter(const QString& objName);
    QString viewKey() const;

    // The widget pointers have no initial values, so the constructor has to set each of them
    // before an inline method such as GetShowAllObjects can use it.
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

    // 0 stands for no connection until SetConnRef is called.
    ConnRef connRef_ = 0;
    TDSDisplayMode mode_ = TDSDisplayMode::dsdmDirectory;
    TDSDisplayMode prefMode_ = TDSDisplayMode::dsdmDirectory;
    bool multiSelect_ = true;
    bool multiContainer_ = false;
    bool selectContainers_ = false;
    bool showDisplayBar_ = true;
    bool specialObjects_ = false;
    QStringList exclude_;
    TSelectionList selection_;
    QString context_;
    QString pendingSelection_;
    int progressCount_ = 0;
    int progressMax_ = 0;
    QElapsedTimer progressTimer_;
    bool propagating_ = false;
};
