#pragma once
// The directory object picker: a tree of the workstation's connections, the
// object browser on a connection of that tree, and (when the caller asks)
// a path and "Set for all subdirectories and files". Its window and the
// browser's layout are kept under "Dialogs\SelectObjectDlg".
#include "netware/Connections.h"

#include <QDialog>

class IKLShell;
class QCheckBox;
class QComboBox;
class QLabel;
class TNDSObjectwin;
class TxOvcComponentState;

class TGetUserDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 62700;

    // shell: whose pictures and options the object browser takes (null in
    // a program without one).
    explicit TGetUserDlg(IKLShell* shell, QWidget* parent = nullptr);
    ~TGetUserDlg() override;

    // The chosen object's id, -1 when cancelled or nothing was chosen.
    std::int64_t Execute(qint64 connRef, const QString& caption, bool hideSubdirOption, const QString& initialName,
                         const QString& path);
    // Execute without the subdirectory option and path; name gets the
    // chosen object's name (empty when none). False when cancelled.
    bool SelectObject(qint64 connRef, const QString& caption, QString& name, std::int64_t& objectId,
                      const QString& initialName);

    // What Execute shows before the modal loop, and takes after it (tests).
    void Prepare(qint64 connRef, const QString& caption, bool hideSubdirOption, const QString& initialName,
                 const QString& path);
    std::int64_t TakeChoice();
    // Binds the browser to the first connection of the tree.
    void ChooseTree(const QString& tree);

    TNDSObjectwin* Browser() const { return browser_; }
    QComboBox* TreeBox() const { return trees_; }
    QLabel* PathLabel() const { return path_; }
    QCheckBox* SubdirsBox() const { return subdirs_; }
    QString ChosenName() const { return name_; }
    // The context and name the browser was moved to.
    QString StartContext() const { return startContext_; }
    QString StartName() const { return startName_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    qint64 connRef_ = -1;
    QString name_;
    QString startContext_;
    QString startName_;
    QComboBox* trees_;
    TNDSObjectwin* browser_;
    QLabel* path_;
    QCheckBox* subdirs_;
    TxOvcComponentState* state_;
};
