#pragma once
// The Update text file page: the server file and its list of changes, one
// item per rule in the order they run (prepend first, append last).
#include "tasks/TaskUpdateText.h"
#include "tasks/forms/TaskOptionsForm.h"

class QAction;
class QComboBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TTaskUpdateText;

class TfrmTextFile : public TTaskOptionsForm {
    Q_OBJECT
public:
    explicit TfrmTextFile(QWidget* parent = nullptr);

    bool IsValid() const override;
    void LoadFrom(const TTaskUpdateText& task);
    void SaveTo(TTaskUpdateText& task) const;

    // "Prepend", "Append", "Replace", "Delete", "Insert before", "Insert
    // after" by type number; empty outside 0 to 5.
    static QString TypeName(int type);
    // Puts a rule where a new one of its type goes; false for a type
    // outside 0 to 5. options: "mode,ignore case,apply to all".
    bool AddRule(int type, const QString& match, const QString& options, const QStringList& lines);
    // Asks for a new rule of the type with its dialog.
    void NewRule(int type);
    // Edits the item with its type's dialog.
    void EditRule(QTreeWidgetItem* item);
    void RemoveSelected();
    // The server file through the directory chooser.
    void BrowseFile();

    // The type of each item in list order.
    QList<int> RuleTypes() const;
    static int ItemType(const QTreeWidgetItem* item);
    static QStringList ItemLines(const QTreeWidgetItem* item);

    QComboBox* PathBox() const { return path_; }
    QTreeWidget* RuleList() const { return list_; }
    // The new-rule menu's actions: Prepend, Append, Delete, Replace,
    // Insert Before, Insert After.
    QAction* NewRuleAction(int type) const;
    QAction* RemoveAction() const { return remove_; }
    QToolButton* NewRuleButton() const { return add_; }

private:
    int PositionFor(int type) const;
    int IndexOfType(int type) const;
    void FillItem(QTreeWidgetItem* item, int type, const QString& match, const QString& options,
                  const QStringList& lines);
    // Runs the dialog for a rule of the type from its current fields;
    // true with the fields changed on OK.
    bool RunDialog(int type, QString& match, QString& options, QStringList& lines);
    void UpdateActions();

    QComboBox* path_;
    QTreeWidget* list_;
    QToolButton* add_;
    QAction* remove_;
    QAction* newRule_[6] = {};
};
