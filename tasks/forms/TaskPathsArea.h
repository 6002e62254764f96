#pragma once
// The path area the Cleanup and Purge pages share: "All volumes" with its
// masks, or a list of paths (path, masks, subdirectories "Yes"/"No") added
// through "Add search path"; and the owner with its user picker. The task
// keeps the list as lines "path|masks|1".
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class IKLShell;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QTreeWidget;

class TTaskPathsArea : public QWidget {
    Q_OBJECT
public:
    // listCaption: "Enter paths:" or "Multiple Paths:"; pickerCaption:
    // the title of the user picker.
    TTaskPathsArea(const QString& listCaption, const QString& pickerCaption, QWidget* parent = nullptr);
    // Whose pictures and options the user picker takes (may be null).
    void SetShell(IKLShell* shell) { shell_ = shell; }

    bool IsComplete() const;
    // The lines of the list, "path|masks|1" each; empty for all volumes.
    QStringList PathLines() const;
    void SetPathLines(const QStringList& lines);
    QString Masks() const;
    void SetMasks(const QString& masks);
    void AddPath(const QString& path, const QString& masks, bool subDirs);
    // Asks for a path with "Add search path".
    void AddPathByDialog();
    void DeleteSelected();

    QRadioButton* AllVolumesButton() const { return allVolumes_; }
    QRadioButton* PathsButton() const { return paths_; }
    QLineEdit* MasksEdit() const { return masks_; }
    QTreeWidget* PathList() const { return list_; }
    QComboBox* OwnerBox() const { return owner_; }
    QToolButton* PickButton() const { return pick_; }

    // The user picker (the object picker on the primary connection).
    std::function<QString(QWidget* parent)> PickUserName;
    std::function<void()> OnChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IKLShell* shell_ = nullptr;
    void UpdateEnabled();
    void Changed();

    QRadioButton* allVolumes_;
    QRadioButton* paths_;
    QLineEdit* masks_;
    QTreeWidget* list_;
    QToolButton* add_;
    QToolButton* delete_;
    QComboBox* owner_;
    QToolButton* pick_;
};

// An age in days shown as months when it divides by 30, else weeks when it
// divides by 7, else days: the spin value and the period index (0 days,
// 1 weeks, 2 months).
std::pair<int, int> AgeToPeriod(int days);
int PeriodToAge(int value, int periodIndex);
