#pragma once
// "Enter task properties": the four-page wizard that makes a task of one
// of the registered kinds or edits one: name and kind, the kind's page, the
// servers, the final options. It only fills task objects; its callers save,
// schedule and run, reading the final boxes afterwards.
//
// Kinds are named by their type ids. The kinds offered, their buttons,
// titles and pages come from the kind and page registries, in id order.
#include "tasks/TaskRegistry.h"
#include "tasks/forms/TaskKindPages.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class IKLShell;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class TFormViewer;
class TTaskBase;
class TTaskObject;
class TTaskOptionsForm;

class TdlgEditCommand : public QDialog {
    Q_OBJECT
public:
    enum Page { NamePage, CommandPage, ServersPage, DonePage };
    // shell: handed to the pages' and the server dialog's directory
    // pickers (may be null).
    TdlgEditCommand(TTaskBase& store, IKLShell* shell, QWidget* parent = nullptr);
    ~TdlgEditCommand() override;

    // The title of the registered kind; empty for another id.
    static QString KindTitle(int kind);
    static QString RemembersKey();

    // The kinds offered, one button each, in this order.
    QList<std::int32_t> KindIds() const;

    // Shows the wizard on a new task of the kind (the first kind offered
    // for one that is not); the new task on OK, else null.
    std::unique_ptr<TTaskObject> NewTask(int kind);
    // Shows it on the task from its options page; true on OK (the task
    // then holds the pages).
    bool Edit(TTaskObject& task);
    // NewTask and Edit without showing: the pages are set up as they are
    // when the window opens (tests and pictures drive them, then call
    // Finish or Cancel).
    void PrepareNew(int kind);
    void PrepareEdit(TTaskObject& task);
    std::unique_ptr<TTaskObject> MakeTask() const;

    void LoadTask(TTaskObject& task);
    void StoreTask(TTaskObject& task) const;
    void SetKind(int kind);
    int Kind() const { return kind_; }
    void FillServers();
    QString GetDefaultName() const;
    void ShowPage(int page);
    int CurrentPage() const;
    int NextPageIndex(bool forward) const;
    void Next();
    void Back();
    // A server typed in by hand: appended unticked.
    void AddServer(const QString& name);

    QLineEdit* NameEdit() const { return name_; }
    // Null for a kind not offered.
    QRadioButton* KindButton(int kind) const;
    TTaskOptionsForm* KindFrame() const;
    QRadioButton* ConnectedButton() const { return connected_; }
    QRadioButton* SelectedButton() const { return selected_; }
    QListWidget* ServersView() const { return servers_; }
    QCheckBox* AskBeforeRunBox() const { return askBeforeRun_; }
    QCheckBox* CloseWindowBox() const { return closeWindow_; }
    QCheckBox* ShowServersBox() const { return showServers_; }
    QCheckBox* SaveAsQuickTaskBox() const { return addToQuickTasks_; }
    QCheckBox* ScheduleBox() const { return schedule_; }
    QCheckBox* RunNowBox() const { return runNow_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* BackButton() const { return back_; }
    QPushButton* SaveButton() const { return save_; }
    QComboBox* GoToBox() const { return goTo_; }
    QLabel* HintLabel() const { return hint_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // One offered kind: its two registry rows, its button and, once shown,
    // its page.
    struct TKindSlot {
        TTaskKind kind;
        TTaskKindPage page;
        QRadioButton* button = nullptr;
        TTaskOptionsForm* frame = nullptr;
    };
    const TKindSlot* SlotOf(int kind) const;
    TKindSlot* SlotOf(int kind);

    void ShowKindFrame();
    void ServerChoiceChanged();
    void FinalOptionsChanged(bool fromPage);
    void UpdateHint();
    void FindOrAddServer(const QString& name);
    void RememberServers();

    TTaskBase& store_;
    IKLShell* shell_;
    int kind_ = 0;
    bool editMode_ = false;
    QStringList remembered_;
    QStringList attached_;
    std::vector<TKindSlot> slots_;
    QStackedWidget* pages_;
    QLabel* hint_;
    QLineEdit* name_;
    TFormViewer* frameHost_;
    QRadioButton* connected_;
    QRadioButton* selected_;
    QRadioButton* active_;
    QListWidget* servers_;
    QToolButton* add_;
    QCheckBox* showServers_;
    QCheckBox* askBeforeRun_;
    QCheckBox* closeWindow_;
    QCheckBox* addToQuickTasks_;
    QCheckBox* schedule_;
    QCheckBox* runNow_;
    QPushButton* back_;
    QPushButton* next_;
    QPushButton* cancel_;
    QPushButton* save_;
    QComboBox* goTo_;
};
