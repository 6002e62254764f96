#pragma once
// "Mounting volume": the name of a volume to mount, with the last ten
// names confirmed kept under "Dialogs\MountVolDlg".
#include <QDialog>

class TTovikComboBox;
class TxOvcComponentState;

class TMountVolDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 100073;
    static constexpr int HistoryLength = 10;

    // storageKey: the console's registry key ("Software\Tovik\Kalmora\7.0").
    explicit TMountVolDlg(const QString& storageKey, QWidget* parent = nullptr);

    QString VolumeName() const;
    TTovikComboBox* VolumeBox() const { return volumes_; }
    // What OK does: the name joins the history, the dialog closes.
    void Confirm();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TTovikComboBox* volumes_;
    TxOvcComponentState* state_;
};
