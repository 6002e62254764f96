#pragma once
// The Cleanup files page: where (all volumes or a list of paths), whose,
// how old (by a date of a kind, or older or newer than a period) and the
// clean options.
#include "tasks/forms/TaskOptionsForm.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QSpinBox;
class TTaskCleanFiles;
class TTaskPathsArea;

class TfrmCleanupFiles : public TTaskOptionsForm {
    Q_OBJECT
public:
    explicit TfrmCleanupFiles(QWidget* parent = nullptr);

    bool IsValid() const override;
    void SetShell(IKLShell* shell) override;
    void LoadFrom(const TTaskCleanFiles& task);
    void SaveTo(TTaskCleanFiles& task) const;

    TTaskPathsArea* Paths() const { return paths_; }
    QComboBox* DateKindBox() const { return dateKind_; }
    QComboBox* RelationBox() const { return relation_; }
    QDateTimeEdit* FirstDateEdit() const { return first_; }
    QDateTimeEdit* SecondDateEdit() const { return second_; }
    QComboBox* PeriodBox() const { return period_; }
    QSpinBox* PeriodSpin() const { return count_; }
    QCheckBox* ReadOnlyBox() const { return readOnly_; }
    QCheckBox* PurgeBox() const { return purge_; }
    QCheckBox* FilesOnlyBox() const { return filesOnly_; }

private:
    void ShowDateControls();

    TTaskPathsArea* paths_;
    QComboBox* dateKind_;
    QComboBox* relation_;
    QDateTimeEdit* first_;
    QDateTimeEdit* second_;
    QComboBox* period_;
    QSpinBox* count_;
    QCheckBox* readOnly_;
    QCheckBox* purge_;
    QCheckBox* filesOnly_;
};

// A DOS-packed local date-time (date in the high 16 bits) and back.
std::int32_t PackDosDateTime(const QDateTime& dateTime);
QDateTime UnpackDosDateTime(std::int32_t value);
