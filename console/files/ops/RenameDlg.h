#pragma once
// TRenameDlg, "Rename or move": the new name or destination of the
// selected files; fills the copy job for a move.
#include "netware/filescore/CopyJob.h"

#include <QDialog>
#include <functional>

class QPushButton;
class TTovikComboBox;

class TRenameDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRenameDlg(QWidget* parent = nullptr);

    // job.FileList holds the selected names, job.Source their folder
    // ("FS1/VOL:DIR"). True when the job is ready for the move.
    bool Execute(TCopyJob& job);
    // The parts of Execute around its modal loop.
    void Prepare(const TCopyJob& job);
    bool Finish(TCopyJob& job);

    void SetFolderTest(std::function<bool(const QString&)> test) { folderExists_ = std::move(test); }
    void SetErrorBox(std::function<void(const QString&)> box) { errorBox_ = std::move(box); }
    TTovikComboBox* EdPath() const { return edPath_; }

private:
    void Browse();

    TTovikComboBox* edPath_;
    std::function<bool(const QString&)> folderExists_;
    std::function<void(const QString&)> errorBox_;
};
