#pragma once
// The Update server sets page: the SET lines to send (parameter and value
// rows), loaded from a server or a ".slt" file, edited, saved; and the
// server version the task is for.
#include "tasks/forms/TaskOptionsForm.h"

#include <QStringList>

class QComboBox;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;
class TTaskUpdateSets;

class TfrmUpdateSets : public TTaskOptionsForm {
    Q_OBJECT
public:
    explicit TfrmUpdateSets(QWidget* parent = nullptr);

    bool IsValid() const override;
    void LoadFrom(const TTaskUpdateSets& task);
    void SaveTo(TTaskUpdateSets& task) const;

    // The rows as lines, "name=value" each.
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    // Merges lines in (MergeSetLines).
    void MergeLines(const QStringList& lines);
    // The file's lines replace the list / the list is written to the file;
    // both throw with the reason.
    void LoadListFile(const QString& path);
    void SaveListFile(const QString& path) const;
    // Removes the selected rows, the last first.
    void DeleteSelected();
    // major * 100 + minor; 0 for all versions.
    int ServerVersion() const;
    void SetServerVersion(int version);

    // The tool buttons' actions, with their dialogs.
    void LoadFromServer();
    void RunListFileDialog(bool save);

    QTableWidget* SetsGrid() const { return grid_; }
    QPlainTextEdit* HelpMemo() const { return help_; }
    QComboBox* VersionBox() const { return version_; }
    QToolButton* DeleteButton() const { return delete_; }
    QToolButton* SaveButton() const { return save_; }

private:
    void AddRow(const QString& line);
    void ShowHelp();
    void RowsChanged();

    QTableWidget* grid_;
    QPlainTextEdit* help_;
    QComboBox* version_;
    QToolButton* fromServer_;
    QToolButton* fromFile_;
    QToolButton* delete_;
    QToolButton* save_;
};
