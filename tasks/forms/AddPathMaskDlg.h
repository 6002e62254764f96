#pragma once
// "Add search path": a server path, its masks and whether subdirectories
// are searched. The lists of both boxes are kept for the user, so a path
// or masks given once are offered again.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class TxOvcComponentState;

class TAddPathMaskDLG : public QDialog {
    Q_OBJECT
public:
    explicit TAddPathMaskDLG(QWidget* parent = nullptr);

    bool Execute();
    QString Path() const;
    QString Masks() const;
    bool SearchSubdirectories() const;

    QComboBox* PathBox() const { return path_; }
    QComboBox* MasksBox() const { return masks_; }
    QCheckBox* SubdirsBox() const { return subdirs_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* BrowseButton() const { return browse_; }

    // What Execute does before and after the modal loop (tests).
    void Prepare();
    void Accept();
    void Browse();

    static const char* StorageKey;

private:
    void UpdateOk();

    QComboBox* path_;
    QComboBox* masks_;
    QCheckBox* subdirs_;
    QPushButton* browse_;
    QPushButton* ok_;
    TxOvcComponentState* state_;
};
