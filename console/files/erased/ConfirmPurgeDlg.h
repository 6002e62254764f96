#pragma once
// "Purging directory": what the page's "Purge" command purges in a folder:
// the mask (with a history), the subfolders, and under "Advanced options"
// the age in days and the owner. Hidden advanced options never filter.
#include "netware/Connections.h"
#include "netware/filescore/ErasedPurge.h"

#include <QDialog>

class IKLShell;
class QCheckBox;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QPushButton;
class TTovikComboBox;
class TxOvcComponentState;

class TConfirmPurgeDlg : public QDialog {
    Q_OBJECT
public:
    // shell: handed to the owner picker (may be null).
    explicit TConfirmPurgeDlg(IKLShell* shell, QWidget* parent = nullptr);

    ConnRef ConnRefValue = 0;
    void SetDirectory(const QString& path);
    // The options as the page reads them after "Purge": one leading "." of
    // the owner's name dropped.
    TPurgeCtrl Ctrl() const;

    QLineEdit* PurgeDir() const { return purgeDir_; }
    TTovikComboBox* PurgeMask() const { return purgeMask_; }
    QCheckBox* IncludeSubdirectories() const { return subDirs_; }
    QToolButton* AdvancedButton() const { return advanced_; }
    QSpinBox* OlderThan() const { return olderThan_; }
    QLineEdit* OwnedBy() const { return ownedBy_; }
    QWidget* AdvancedPanel() const { return advancedPanel_; }
    void UpdateAdvancedPanel();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void OwnedByButtonClick();

    IKLShell* shell_;
    QLineEdit* purgeDir_;
    TTovikComboBox* purgeMask_;
    QCheckBox* subDirs_;
    QToolButton* advanced_;
    QWidget* advancedPanel_;
    QSpinBox* olderThan_;
    QLineEdit* ownedBy_;
    QPushButton* ok_;
    TxOvcComponentState* state_;
    bool save_ = false;
};
