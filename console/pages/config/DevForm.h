#pragma once
// "Devices": the tree of the server's storage adapters, changers, devices
// and the objects below them as the media manager reports them, exported
// as "Devices List".
#include "shell/ConfigSubPage.h"

#include <QString>
#include <cstdint>

class QTreeWidget;
class QTreeWidgetItem;
class TExportTreeNT;

class TDevForm : public TConfigSubPage {
public:
    explicit TDevForm(QWidget* owner = nullptr, std::shared_ptr<IKLShell> shell = {},
                      std::shared_ptr<IKLConnection> connection = {});

    QString Kind() const override { return subpage::Devices; }
    void Show(const TConfigNode& node) override { Fill(node.connRef); }
    // Rebuilds the device tree.
    void Fill(int connRef);
    bool CanExport() const override { return true; }
    void Export(bool sendTo) override;

    // "[%s] %s" of the type's name (4 hexadecimal digits past the table)
    // and the object's name.
    static QString ObjectCaption(std::uint32_t objectType, const QString& name);
    static int ObjectImage(std::uint32_t objectType, std::uint32_t deviceType);
    static QString ObjectTypeName(std::uint32_t objectType);

    QTreeWidget* MediaTree() const { return tree_; }
    TExportTreeNT* Exporter() const { return exporter_; }

private:
    void AddChildObjects(std::uint32_t handle, QTreeWidgetItem* node, std::uint32_t id, std::uint32_t childCount,
                         int depth);
    QTreeWidgetItem* AddObject(std::uint32_t handle, QTreeWidgetItem* parent, std::uint32_t id, int depth);

    QTreeWidget* tree_ = nullptr;
    TExportTreeNT* exporter_ = nullptr;
    int connRef_ = 0;
};
