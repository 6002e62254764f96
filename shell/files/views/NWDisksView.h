#pragma once
// The tree of one server's volumes and folders. It loads lazily and
// refreshes itself in the background (the updatable tree model) without
// losing what is expanded or selected. A folder shows an expand mark when
// a probe found a subfolder in it; once a probe took more than a second
// the server counts as slow and every folder shows the mark, which an
// expansion corrects.
#include "shell/files/UpdateableTreeModel.h"

#include <QString>
#include <QStringList>
#include <QTreeView>

#include <atomic>
#include <memory>

// What the tree reads from the server; tests hand in one of their own.
class TDiskTreeAccess {
public:
    virtual ~TDiskTreeAccess() = default;
    virtual QStringList Volumes(ConnHandle handle);
    // Sorted ignoring case.
    virtual QStringList Subdirectories(ConnHandle handle, const QString& path);
    virtual bool HasSubdirectories(ConnHandle handle, const QString& path);
};

class TDisksTreeModel : public TUpdateableTreeModel {
    Q_OBJECT
public:
    explicit TDisksTreeModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    std::shared_ptr<TDiskTreeAccess> access = std::make_shared<TDiskTreeAccess>();
    QString listVolume;
    std::shared_ptr<std::atomic<bool>> slowServer = std::make_shared<std::atomic<bool>>(false);

    // "SYS:" for {"SYS"}, "SYS:PUBLIC\NW" for {"SYS", "PUBLIC", "NW"}.
    static QString PathOf(const QStringList& texts);
    // Probes path for a subfolder, timing the probe against the slow mark.
    static bool Probe(TDiskTreeAccess& access, std::atomic<bool>& slow, ConnHandle handle, const QString& path);
    // A probe that took longer marks the server slow.
    static constexpr std::uint32_t SlowProbeMs = 1000;

protected:
    std::shared_ptr<ITreeSource> MakeSource() override;
    bool CanHaveChildren(int level, int kind) const override;
    std::optional<bool> ChildMark(int level, const TTreeRow& row) const override;
};

class TNWDisksView : public QTreeView {
    Q_OBJECT
public:
    explicit TNWDisksView(QWidget* parent = nullptr);
    ~TNWDisksView() override;

    TDisksTreeModel* TreeModel() const { return model_; }
    ConnRef GetConnRef() const { return model_->GetConnRef(); }
    // Shows the server of ref (-1: empties the tree), waits for its
    // volumes and selects the first.
    void SetConnection(ConnRef ref);
    void RefreshTree(bool wait);
    void RefreshNode(const QModelIndex& node);
    void StartUpdate(const QModelIndex& node);
    void StopUpdate();
    // Returns when no update runs; the event loop runs meanwhile.
    void WaitForUpdate();
    bool IsUpdating() const { return model_->IsLoading(); }

    // Selects the node of a server path ("SYS:PUBLIC\NW", "\\FS1\SYS\PUBLIC")
    // reading folders on the way; false when it is not in the tree.
    bool SelectPath(const QString& path);
    QModelIndex FindNodeByPath(const QString& path);
    QString NodePath(const QModelIndex& node) const;
    QString GetSelectedPath() const;
    QModelIndex SelectedNode() const;
    void ClearTree();
    bool ProbeSubdirectories(const QString& path);
    // Reads the node's folders on the main thread (a handle of its own);
    // with check, probes each for subfolders.
    void LoadChildren(const QModelIndex& node, bool check);

    bool FastExpand() const { return fastExpand_; }
    void SetFastExpand(bool on) { fastExpand_ = on; }
    QString ListVolume() const { return model_->listVolume; }
    // "" or "*": every volume.
    void SetListVolume(const QString& volume);
    bool SlowServer() const { return *model_->slowServer; }
    void SetAccess(std::shared_ptr<TDiskTreeAccess> access) { model_->access = std::move(access); }

Q_SIGNALS:
    // The selected node changed (not while the tree is emptied).
    void changed();
    void killFocus();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Expanding(const QModelIndex& index);
    void ExpandAll(const QModelIndex& index);
    QModelIndex FindChildIgnoringCase(const QModelIndex& parent, const QString& text) const;
    bool HasOnlyPlaceholder(const QModelIndex& index) const;

    TDisksTreeModel* model_;
    bool fastExpand_ = true;
    bool clearFirst_ = true;
    bool clearing_ = false;
    bool expanding_ = false;
};
