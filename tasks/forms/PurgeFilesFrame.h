#pragma once
// The Purge files page: where, whose, and which deleted files by age
// (none, deleted more than a period ago, or before a date).
#include "tasks/forms/TaskOptionsForm.h"

class QComboBox;
class QDateEdit;
class QSpinBox;
class TTaskPathsArea;
class TTaskPurgeFiles;

class TfrmPurgeFiles : public TTaskOptionsForm {
    Q_OBJECT
public:
    explicit TfrmPurgeFiles(QWidget* parent = nullptr);

    bool IsValid() const override;
    void SetShell(IKLShell* shell) override;
    void LoadFrom(const TTaskPurgeFiles& task);
    void SaveTo(TTaskPurgeFiles& task) const;

    TTaskPathsArea* Paths() const { return paths_; }
    QComboBox* DateModeBox() const { return mode_; }
    QComboBox* PeriodBox() const { return period_; }
    QSpinBox* PeriodSpin() const { return count_; }
    QDateEdit* DateEdit() const { return date_; }

private:
    void ShowDateControls();

    TTaskPathsArea* paths_;
    QComboBox* mode_;
    QComboBox* period_;
    QSpinBox* count_;
    QDateEdit* date_;
};
