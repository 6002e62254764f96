#pragma once
// TOpenFilesMaskDlg, "Filtering list of opened files": edits the list of
// file-mask lines of the open files page and tells which one was chosen.
// "<no filter>" cannot be deleted.
#include <QDialog>
#include <QStringList>

#include <functional>

class QAction;
class QListWidget;
class QPushButton;

// The text of the filter line that shows every file.
inline const QString NoFilterText = QStringLiteral("<no filter>");

// The mask list a filter text stands for: "<no filter>" and blanks mean
// "*.*".
QString OpenFilesMask(const QString& filterText);

class TOpenFilesMaskDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOpenFilesMaskDlg(QWidget* parent = nullptr);

    // Shows the masks; on OK they become the list's entries and index the
    // chosen one (-1 none), true. Otherwise masks stay, index is -1, false.
    bool Execute(QStringList& masks, int& index);

    QListWidget* FilterList() const { return list_; }
    QPushButton* DeleteButton() const { return delete_; }
    void DeleteSelected();
    void UpdateActions();

    // Tests replace the modal run (null restores it).
    std::function<int(TOpenFilesMaskDlg&)> Runner;

private:
    QListWidget* list_;
    QPushButton* delete_;
    QAction* deleteAction_;
};
