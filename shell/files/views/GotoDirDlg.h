#pragma once
// "Change directory to...": asks for the folder the disk manager goes to.
// Its path box keeps the folders the user came from (the start path goes
// into the history on OK, not the one typed), stored with the last text
// under "Disk Manager\Change Directory".
#include <QDialog>
#include <QString>

class TNWPathComboBox;
class TxOvcComponentState;
class QPushButton;

class TGotoDirDlg : public QDialog {
    Q_OBJECT
public:
    explicit TGotoDirDlg(QWidget* parent = nullptr);
    ~TGotoDirDlg() override;

    // Shows the dialog modally; the path entered on OK, else "". The caller
    // fills EdPath (connection, base folder, start text) before.
    QString Execute(const QString& startPath);

    TNWPathComboBox* EdPath() const { return edPath_; }
    QPushButton* OkButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void OkClicked();

    TNWPathComboBox* edPath_;
    QPushButton* ok_;
    TxOvcComponentState* state_;
    QString startPath_;
    QString result_;
};
