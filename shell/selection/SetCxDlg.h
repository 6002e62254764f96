#pragma once
// TSetCxDlg: "Change NDS context", a tree of the containers of the
// connection's tree from which the user picks the current eDirectory
// context, and a combo box with the last 20 contexts chosen (kept under
// "Dialogs\ChangeCtx" of the console's registry key).
#include <QDialog>

#include "netware/Connections.h"

class ImageList;
class TNWObjectsTree;
class TTovikComboBox;

class TSetCxDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HistoryLength = 20;

    // registryKey: the console's key ("Software\Tovik\Kalmora\7.0"); empty
    // keeps nothing. objectImages: the program's pictures of directory
    // objects for the tree; none shows none.
    TSetCxDlg(const QString& registryKey, const ImageList* objectImages, QWidget* parent = nullptr);

    void SetConnRef(ConnRef ref);
    TNWObjectsTree* Tree() const { return tree_; }
    TTovikComboBox* ContextCombo() const { return combo_; }
    QString ContextText() const;
    void SetContextText(const QString& text);

    // OK: the text joins the history, which is stored.
    void accept() override;

private:
    void SelectionChanged();
    void LoadHistory();
    void SaveHistory();

    QString sectionKey_;
    TNWObjectsTree* tree_;
    TTovikComboBox* combo_;
};
