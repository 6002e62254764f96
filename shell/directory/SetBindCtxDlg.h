#pragma once
// The "Change bindery context" dialog: the administrator checks the
// containers that make up the server's bindery context. The text is the
// checked containers' paths without the leading dot, each followed by ";",
// the later ones in tree order put in front of the earlier ones.
#include <QDialog>

#include "netware/Connections.h"

class ImageList;
class QCheckBox;
class QLineEdit;
class TNWObjectsTree;

class TSetBindCtxDlg : public QDialog {
    Q_OBJECT
public:
    // objectImages: the program's pictures of directory objects for the
    // tree; none shows none.
    explicit TSetBindCtxDlg(const ImageList* objectImages, QWidget* parent = nullptr);

    // Binds the tree to the server and reads every container level.
    void SetConnRef(ConnRef ref);
    // Checks the containers current names and shows the dialog; false when
    // it was not confirmed. result is the text of the edit.
    bool Execute(const QString& current, QString& result);
    // What Execute does before the dialog shows.
    void Prepare(const QString& current);
    // The edit rebuilt from the checked containers.
    void RebuildText();
    QString Text() const;
    bool SaveInAutoexec() const;

    TNWObjectsTree* Tree() const { return tree_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TNWObjectsTree* tree_;
    QLineEdit* edit_;
    QCheckBox* saveInAutoexec_;
};
