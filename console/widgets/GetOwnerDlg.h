#pragma once
// The directory-object picker for owners, modifiers and archivers: the
// object browser in directory mode ([Public] and [Root] left out, one
// object at a time), the path the choice is for, and for directories "Set
// for all subdirectories and files". Its window and the browser's layout
// are kept under "Dialogs\SelectObjectDlg".
#include "netware/Connections.h"

#include <QDialog>

#include <cstdint>

class IKLShell;
class QCheckBox;
class QLabel;
class TNDSObjectwin;
class TxOvcComponentState;

class TGetOwnerDlg : public QDialog {
    Q_OBJECT
public:
    // shell: whose pictures and options the object browser takes (may be
    // null).
    explicit TGetOwnerDlg(IKLShell* shell, QWidget* parent = nullptr);

    // The chosen object's id, -1 when cancelled or nothing is chosen.
    std::int64_t Show(ConnRef ref, const QString& caption, bool hideSubdirsBox, const QString& currentName,
                      const QString& path);
    // Show without path and subdirectory box; name is the chosen object's
    // name, or the shown current name when cancelled.
    bool Execute(ConnRef ref, const QString& caption, QString& name, std::int64_t& id, const QString& currentName);
    bool ForSubdirectories() const;

    // The parts of Show around its modal loop (tests drive them).
    void Prepare(ConnRef ref, const QString& caption, bool hideSubdirsBox, const QString& currentName,
                 const QString& path);
    std::int64_t TakeChoice();

    // "[Public]" stays; any other name becomes the leading part of the full
    // name of the object it names (the name itself when none is found).
    static QString ShownName(ConnRef ref, const QString& currentName);

    TNDSObjectwin* Browser() const { return browser_; }
    QCheckBox* SubdirsBox() const { return subdirs_; }
    QLabel* PathLabel() const { return path_; }
    QString ChosenName() const { return name_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ConnRef ref_ = 0;
    QString name_;
    TNDSObjectwin* browser_;
    QLabel* path_;
    QCheckBox* subdirs_;
    TxOvcComponentState* state_;
};
