#pragma once
// The modal chooser of a server folder or file: a connection box, the
// server's volume tree, (for a file) the folder's file list, and a path
// box with history that shows and takes the choice.
#include "netware/Connections.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class TNWConnRefBox;
class TNWDisksView;
class TNWFileListView;
class TNWPathComboBox;
class TxOvcComponentState;

class TSelectServerDirDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSelectServerDirDlg(QWidget* parent = nullptr);
    ~TSelectServerDirDlg() override;

    // Opens the chooser on ref's server (0: the box's default server) at
    // initialPath; path is the choice after OK and initialPath otherwise.
    // With pickFile a file of a folder is chosen. True for OK.
    bool Execute(ConnRef ref, const QString& initialPath, QString& path, bool pickFile);
    // Without a preset connection.
    static bool SelectDir(const QString& initialPath, bool pickFile, QString& path, QWidget* parent = nullptr);

    // What Execute shows, before the modal loop (tests and Execute).
    void Prepare(ConnRef ref, const QString& initialPath, bool pickFile);
    QString ChosenPath() const;

    TNWConnRefBox* ConnectionBox() const { return connections_; }
    TNWDisksView* DisksView() const { return disks_; }
    TNWFileListView* FileList() const { return files_; }
    TNWPathComboBox* PathCombo() const { return pathCombo_; }
    QPushButton* OkButton() const { return ok_; }

protected:
    void done(int result) override;

private:
    void DisksChanged();
    void FileListChanged();
    void ConnectionPicked();
    void ShowServer(ConnRef ref);
    void ArrangeForMode();

    TNWConnRefBox* connections_;
    TNWDisksView* disks_;
    TNWFileListView* files_;
    TNWPathComboBox* pathCombo_;
    QPushButton* ok_;
    TxOvcComponentState* state_;
    QString mask_ = QStringLiteral("*.*");
    bool pickFile_ = false;
};
