#pragma once
// TFileCopyDlg: where a copy or move of files or of a folder goes, with
// its choices (overwriting, attributes, trustees, properties, subfolders,
// contents only, masks); fills the copy job. Its destination, the mask
// history and three of its boxes are kept under "Dialogs\CopyDlg".
#include "netware/filescore/CopyJob.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TAttributePanel;
class TNWPathComboBox;
class TTovikComboBox;
class TxOvcComponentState;

class TFileCopyDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFileCopyDlg(QWidget* parent = nullptr);
    ~TFileCopyDlg() override;

    // Files of job.FileList from job.Source; pageServer names the page's
    // server for destinations typed without one. True when confirmed and
    // the destination passed the rules.
    bool ExecuteFiles(bool move, TCopyJob& job, bool alwaysAsDirectory, const QString& pageServer);
    // The folder job.Source.
    bool ExecuteDirs(bool move, TCopyJob& job, const QString& pageServer);

    // Whether a destination (job form) is an existing folder; the real
    // test by default.
    void SetFolderTest(std::function<bool(const QString&)> test) { folderExists_ = std::move(test); }
    // The error boxes; a test may answer them.
    using ErrorBox = std::function<bool(const QString& text, bool withCancel)>;
    void SetErrorBox(ErrorBox box) { errorBox_ = std::move(box); }

    TNWPathComboBox* EdDestPath() const { return dest_; }
    TTovikComboBox* EdCopyMask() const { return mask_; }
    QCheckBox* Box(const QString& name) const;
    TAttributePanel* Attributes() const { return attributes_; }
    QPushButton* OkButton() const { return ok_; }
    QLabel* SourceLabel() const { return source_; }

private:
    void Prepare(bool move, bool dirs, const TCopyJob& job, int fileCount);
    bool Finish(TCopyJob& job, bool dirs, bool alwaysAsDirectory, const QString& pageServer);
    void Browse();
    void DropProposedCompletion();

    TNWPathComboBox* dest_;
    TTovikComboBox* mask_;
    QLabel* source_;
    QLabel* maskLabel_;
    QLabel* note_;
    QPushButton* ok_;
    TAttributePanel* attributes_;
    QList<QCheckBox*> boxes_;
    TxOvcComponentState* state_;
    std::function<bool(const QString&)> folderExists_;
    ErrorBox errorBox_;
    bool asDirs_ = false;
};

// Whether a job path ("FS1/VOL:DIR" or a local one) is an existing folder.
bool CopyDestinationIsFolder(const QString& dest);
