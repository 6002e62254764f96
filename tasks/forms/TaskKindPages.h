#pragma once
// The task wizard's side of the task kinds: for each kind it can make, the
// caption of its button, whether the kind also runs on Linux/OES servers,
// and its options page with the page's load and store. A kind is offered
// when it is registered here and in the headless kind registry; its title
// and how its objects are made come from there.
#include "tasks/forms/TaskOptionsForm.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class TTaskObject;

struct TTaskKindPage {
    std::int32_t TypeId = 0;
    QString Button;
    bool RunsOnLinux = false;
    std::function<TTaskOptionsForm*(QWidget* parent)> MakeFrame;
    // Only for a frame this row made and a task of this row's kind.
    std::function<void(TTaskOptionsForm& frame, const TTaskObject& task)> Load;
    std::function<void(const TTaskOptionsForm& frame, TTaskObject& task)> Store;
};

// The row of the kind class Task edited on the page Frame, which has
// LoadFrom(const Task&) and SaveTo(Task&) const. A task of another class
// is left alone.
template <class Task, class Frame>
TTaskKindPage TaskKindPageOf(QString button, bool runsOnLinux = false)
{
    TTaskKindPage page;
    page.TypeId = Task::TypeId;
    page.Button = std::move(button);
    page.RunsOnLinux = runsOnLinux;
    page.MakeFrame = [](QWidget* parent) -> TTaskOptionsForm* { return new Frame(parent); };
    page.Load = [](TTaskOptionsForm& frame, const TTaskObject& task) {
        if (const auto* kindTask = dynamic_cast<const Task*>(&task))
            static_cast<Frame&>(frame).LoadFrom(*kindTask);
    };
    page.Store = [](const TTaskOptionsForm& frame, TTaskObject& task) {
        if (auto* kindTask = dynamic_cast<Task*>(&task))
            static_cast<const Frame&>(frame).SaveTo(*kindTask);
    };
    return page;
}

// Adds the page; throws EDuplicateRegistration for an id registered before.
// The wizard's thread only.
void RegisterTaskKindPage(TTaskKindPage page);
std::optional<TTaskKindPage> FindTaskKindPage(std::int32_t typeId);
// Every page, in ascending id order.
QList<TTaskKindPage> RegisteredTaskKindPages();

// The pages of the kinds 0 to 8, after RegisterTaskKinds; once however
// often it is called.
void RegisterTaskKindPages();
