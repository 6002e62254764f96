#pragma once
// The modal "Add counters" dialog: the user picks an object of a counter
// source, counters and instances, optionally per second, and every "Add"
// hands the chosen counter paths to a receiver at once. The console opens
// it from the performance page's chart area, the monitor from its default
// counter list. The source and the receiver are the caller's.
#include "shell/addcounters/AddCounterPaths.h"
#include "counters/CounterSource.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QLineEdit;
class QVBoxLayout;
class QWidget;

class TAddCountersDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAddCountersDlg(QWidget* parent = nullptr);
    ~TAddCountersDlg() override;

    // Selects the source's current server; null selects nothing. An error
    // while switching restores the source's previous name and is passed on.
    void SetCounterSource(ICounterSource* source);
    ICounterSource* CounterSource() const { return source_; }
    void SetMultiSelect(bool on);
    void SetShowSource(bool on);
    void SetShowSample(bool on);
    void SetShowPerSec(bool on);
    void SetKeepOpen(bool on) { keepOpen_ = on; }
    // A path whose object, counter and instances are preselected.
    void SetInitialPath(const QString& path) { initialPath_ = path; }
    // Types a source name into the source box (as Enter does).
    void SelectSource(const QString& name);

    // Prepares the dialog as Execute does, without showing it.
    void Prepare(bool alarmMode, ICounterContainer* receiver);
    // Prepares, then runs modally.
    int Execute(bool alarmMode, ICounterContainer* receiver);
    // A picker's run (the monitor's default counters): each choice goes to
    // receiver and the add button reads "OK".
    int ExecuteFor(ICounterContainer* receiver);

    // "Add": hands the chosen paths to the receiver; closes the dialog
    // afterwards unless multi-select or KeepOpen is on.
    void AddCounters();
    bool CanAdd() const;
    bool Changed() const { return changed_; }

    // The question for a new instance name; tests replace it.
    std::function<QString(QWidget* parent)> askInstanceName;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void BuildLayout();
    void FillSources();
    void FillObjects();
    void FillCountersAndInstances();
    void ObjectChanged();
    void ShowCounterHelp();
    void UpdateActions();
    void AddInstance();
    void DeleteInstances();
    TCounterChoice Choice() const;
    QString CurrentObject() const;
    void SaveSourceChanges();

    ICounterSource* source_ = nullptr;
    ICounterContainer* receiver_ = nullptr;
    QString sourceName_;
    bool multiSelect_ = false;
    bool showSource_ = true;
    bool showSample_ = false;
    bool alarmMode_ = false;
    bool keepOpen_ = false;
    bool showPerSec_ = false;
    bool changed_ = false;
    bool saved_ = false;
    int instanceCount_ = 0;
    QString initialPath_;

    QWidget* sourcePanel_ = nullptr;
    QLabel* lbSource_ = nullptr;
    QComboBox* sourceBox_ = nullptr;
    QComboBox* objectsBox_ = nullptr;
    QRadioButton* rbAllCounters_ = nullptr;
    QRadioButton* rbSelectCounters_ = nullptr;
    QRadioButton* rbAllInstances_ = nullptr;
    QRadioButton* rbSelectInstances_ = nullptr;
    QListWidget* counterList_ = nullptr;
    QListWidget* instanceList_ = nullptr;
    QWidget* instanceContainer_ = nullptr;
    QVBoxLayout* instanceContainerLayout_ = nullptr;
    QList<QComboBox*> instanceBoxes_;
    QPlainTextEdit* desc_ = nullptr;
    QCheckBox* cbPerSec_ = nullptr;
    QWidget* samplePanel_ = nullptr;
    QSpinBox* edSample_ = nullptr;
    QLabel* lbSeconds_ = nullptr;
    QLabel* lbMinutes_ = nullptr;
    QWidget* alarmPanel_ = nullptr;
    QRadioButton* rbAlarmRaising_ = nullptr;
    QLineEdit* edUpperLimit_ = nullptr;
    QLineEdit* edLowerLimit_ = nullptr;
    QPushButton* addBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    QPushButton* helpBtn_ = nullptr;
    QAction* instAdd_ = nullptr;
    QAction* instDel_ = nullptr;
};
