#pragma once
// "Maximum space for the directory": a limit in KB, a multiple of the
// volume's block size. OK with 0 means no space at all (-1); "No limit"
// removes the limit (0).
#include <QDialog>

class QSpinBox;

class TMaxDirSizeDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 62800;

    explicit TMaxDirSizeDlg(QWidget* parent = nullptr);

    // The volume's block size in KB (at least 1).
    void SetIncrement(int kb);
    void SetValue(int kb);
    // After the dialog: -1, 0 or a positive multiple of the increment.
    int Value() const;

    // value rounded up to the next multiple of increment.
    static int RoundUp(int value, int increment);

    QSpinBox* SizeBox() const { return size_; }
    // What OK and "No limit" do (the buttons call them).
    void ConfirmValue();
    void NoLimit();

private:
    QSpinBox* size_;
    int result_ = 0;
};
