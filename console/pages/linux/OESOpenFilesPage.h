#pragma once
// Page 8, "Opened...", of a Linux/OES server: every open file,
// memory-mapped file and IP socket of the server's processes, grouped by
// process or user, shown by kind and, with "Owned by me", only the
// connecting account's.
#include "console/pages/linux/LinuxFilters.h"
#include "console/pages/linux/LinuxListPage.h"

#include <memory>

class QCheckBox;
class QHideEvent;
class QShowEvent;
class TGridView;
class TLinuxListLink;
class TLinuxTextModel;
class TObjDataSet;
class TRadioGroup;

class TOESOpenFilesPage : public TLinuxListPage {
    Q_OBJECT
public:
    enum Column {
        cPid, cProcessName, cProcess, cFileName, cType, cProtocol, cConnState, cSize, cUser, cDescriptor, cFileId,
        ColumnCount
    };
    enum GroupBy { gNone = 0, gProcess = 1, gUser = 2 };

    TOESOpenFilesPage(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection);
    ~TOESOpenFilesPage() override;

    void ReloadData() override;
    void Refresh(bool periodic) override;
    void ApplyStyles() override;

    TObjDataSet& OpenedFilesData() const { return *data_; }
    TLinuxTextModel* TextModel() const { return text_; }
    TGridView* Grid() const { return grid_; }
    TRadioGroup* GroupByBox() const { return groupBy_; }
    TRadioGroup* ShowBox() const { return show_; }
    QCheckBox* OwnedByMe() const { return owned_; }
    TLinuxListLink& List() const { return *list_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void BindLists(const std::shared_ptr<IRemoteClient>& link, qint32 serverId) override;
    void UnbindLists() override;
    QString AskUserName() override;
    void ApplyFilters() override;

private:
    void GroupChanged(int index);
    void ShowChanged();

    TObjDataSet* data_;
    std::unique_ptr<TLinuxListLink> list_;
    TLinuxTextModel* text_ = nullptr;
    TRadioGroup* groupBy_ = nullptr;
    TRadioGroup* show_ = nullptr;
    QCheckBox* owned_ = nullptr;
    TGridView* grid_ = nullptr;
};

// "%s (PID: %d)" with name and process number, at most 20 characters.
QString ProcessCaptionText(const QString& processName, qint64 processId);

// Registers page 8 with the page descriptors.
void RegisterOESOpenFilesPage(TPageDescriptors& pages);
