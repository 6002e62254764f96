#pragma once
// TSelectClosingFileOperationDlg, "Unlock Open Files": whether to clear the
// connections holding a file or to have the server close the file for
// them, and whether to remember the choice.
#include <QDialog>

class QCheckBox;
class QLabel;
class QRadioButton;

struct TCloseOperationChoice {
    bool ok = false;
    bool clearing = true;
    bool dontAskAgain = false;
};

class TSelectClosingFileOperationDlg : public QDialog {
    Q_OBJECT
public:
    // forConnection: the texts of a connection node, else of a file node.
    TSelectClosingFileOperationDlg(const QString& question, bool forConnection, QWidget* parent = nullptr);

    QLabel* Question() const { return question_; }
    QRadioButton* ClearConns() const { return clearConns_; }
    QRadioButton* CloseFile() const { return closeFile_; }
    QCheckBox* DontShowAgain() const { return default_; }
    TCloseOperationChoice Choice(bool accepted) const;

private:
    QLabel* question_;
    QRadioButton* clearConns_;
    QRadioButton* closeFile_;
    QCheckBox* default_;
};
