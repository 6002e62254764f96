#pragma once
// "SALVAGE - Restoring deleted files": the name a salvaged file is to take
// when its own is in use. OK (Accepted) takes the typed name, Skip leaves
// the file erased, Cancel ends the salvage.
#include <QDialog>

class QLineEdit;

class TRenDlg : public QDialog {
    Q_OBJECT
public:
    enum Result { Cancel = QDialog::Rejected, Ok = QDialog::Accepted, Skip = 2 };

    explicit TRenDlg(QWidget* parent = nullptr);
    QLineEdit* FileNameEdit() const { return fileNameEdit_; }

private:
    QLineEdit* fileNameEdit_;
};
