#pragma once
// The disk manager's "Backup" and "Restore" of the trustee assignments of
// a tree: TBackupTrusteesDlg scans the start folder and writes the backup
// file, TRestoreTrusteesDlg reads one and puts its masks and trustees back
// at the recorded place or under another folder.
#include "netware/Connections.h"
#include "netware/filescore/TrusteeBackup.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TCopyProgressDlg;
class TxOvcComponentState;

class TBackupTrusteesDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBackupTrusteesDlg(QWidget* parent = nullptr);
    ~TBackupTrusteesDlg() override;

    // Shows the start path (SERVER/VOL:PATH) and the dialog modally.
    int Execute(ConnRef ref, const QString& startPath);
    // "Backup": the scan into the file inside the progress window; false
    // when the file could not be written (the error was shown).
    bool RunBackup();

    QLineEdit* edBackupFile;
    QLineEdit* edStartFrom;
    QCheckBox* cbSubdirs;
    QCheckBox* cbIncludeFiles;
    QPushButton* btnBackup;
    QPushButton* btnCancel;

    // The error of the last backup ("" when it was written).
    QString LastError() const { return lastError_; }

private:
    void StopBackup();

    std::shared_ptr<TTrusteeScanner> scanner_;
    ConnRef ref_ = 0;
    TxOvcComponentState* state_;
    TCopyProgressDlg* progress_ = nullptr;
    QString lastError_;
};

class TRestoreTrusteesDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRestoreTrusteesDlg(QWidget* parent = nullptr);
    ~TRestoreTrusteesDlg() override;

    // alternatePath: VOL:PATH offered as the alternate location. True
    // unless cancelled.
    bool Execute(ConnRef ref, const QString& alternatePath);
    // Prepares the dialog as Execute does, without showing it.
    void Prepare(ConnRef ref, const QString& alternatePath);
    // Reads the chosen file; raises its error ("Invalid file format").
    void LoadFileInfo();
    // "Restore" inside the progress window.
    void RunRestore();

    QLineEdit* edBackupFile;
    QLabel* lbFileInfo;
    QRadioButton* cbOriginal;
    QRadioButton* cbAlternateDest;
    QLineEdit* dstLocation;
    QPushButton* btnBrowse;
    QPushButton* btnRestore;
    QPushButton* btnCancel;

    QString RecordedLocation() const { return backup_.Location(); }
    QString AlternateLocation() const { return alternate_; }

    // Answers a restore's questions (OK true); the default shows them.
    std::function<bool(const QString& message)> OnQuestion;

private:
    void FileChosen();
    void ShowDestination();

    ConnRef ref_ = 0;
    TTrusteeBackupFile backup_;
    QString alternate_;
    TxOvcComponentState* state_;
};
