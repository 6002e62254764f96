#pragma once
// "Unload NLM": the name of a module to unload, typed (in upper case) or
// chosen from the modules loaded on the server; OK only with a name.
#include <QDialog>

class QComboBox;
class QPushButton;

class TNLMUnloadDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNLMUnloadDlg(int connRef, QWidget* parent = nullptr);

    QComboBox* NlmCombo() const { return combo_; }
    QPushButton* OkButton() const { return ok_; }
    // Fills the list with the server's modules (also at show).
    void FillNames();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int connRef_;
    QComboBox* combo_ = nullptr;
    QPushButton* ok_ = nullptr;
};
