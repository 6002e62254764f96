#pragma once
// The two small task windows of the advanced menu: "Execute task" (pick a
// saved task by name) and "Task logs" (the executor's run logs, ".tlg"
// files of the TASKS folder, read and cleared).
#include <QDialog>
#include <QString>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TTaskBase;

class TMoreTasksDlg : public QDialog {
    Q_OBJECT
public:
    explicit TMoreTasksDlg(TTaskBase& store, QWidget* parent = nullptr);
    // The chosen task after OK; empty when none is selected.
    QString SelectedTask() const;
    QListWidget* TaskList() const { return list_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TTaskBase& store_;
    QListWidget* list_;
};

class TdlgTasksLogs : public QDialog {
    Q_OBJECT
public:
    // folder: where the executor writes its logs (the TASKS folder).
    explicit TdlgTasksLogs(QString folder, QWidget* parent = nullptr);

    static QString StateKey();
    // One item per "<task>.tlg" (a bare ".tlg" is none): the task, the
    // file's time, and its path (hidden).
    void FillLogs();
    // Deletes the selected logs' files; no question asked.
    void ClearLogs();

    QTreeWidget* Logs() const { return logs_; }
    QPlainTextEdit* LogText() const { return text_; }
    QPushButton* ClearButton() const { return clear_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectionChanged();

    QString folder_;
    QTreeWidget* logs_;
    QPlainTextEdit* text_;
    QPushButton* clear_;
};
