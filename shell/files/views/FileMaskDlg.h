#pragma once
// Asks for a file mask ("*.EXE"); the last mask and the mask history come
// back on the next use (stored under "Dialogs\FileMaskDlg").
// SelectByMaskDialog selects or unselects the matching rows of a file list
// with it.
#include <QDialog>

class TFileListView;
class TTovikComboBox;
class TxOvcComponentState;
class QPushButton;
class QToolButton;

class TFileMaskDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFileMaskDlg(QWidget* parent = nullptr);
    ~TFileMaskDlg() override;

    TTovikComboBox* FileMask() const { return fileMask_; }
    QString Mask() const;
    QToolButton* AllButton() const { return all_; }
    QPushButton* OkButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    TTovikComboBox* fileMask_;
    QToolButton* all_;
    QPushButton* ok_;
    TxOvcComponentState* state_;
};

// Asks for a mask and, on OK, selects the matching rows of view (and
// unselects the others) or, with select false, unselects the matching ones.
// True when the dialog closed with OK.
bool SelectByMaskDialog(TFileListView* view, bool select);
