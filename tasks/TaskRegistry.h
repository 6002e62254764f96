#pragma once
// The task kinds by type id. Each program registers the kinds it knows at
// its start (RegisterTaskKinds); a static library would drop registrations
// made by static initialisers.
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TTaskObject;

using TTaskClass = std::function<std::unique_ptr<TTaskObject>()>;

// One task kind: its type id (the one its objects' TaskTypeId gives and
// its files carry), the title the task wizard shows it under (empty for a
// kind the wizard does not make), how an object of it is made, and the
// caption Quick Tasks' "New Task" list offers it under (empty for a kind
// that list does not offer).
struct TTaskKind {
    std::int32_t TypeId = 0;
    QString Title;
    TTaskClass Make;
    QString NewTaskCaption;
};

// The row of the kind class T, whose objects are made with its default
// constructor.
template <class T>
TTaskKind TaskKindOf(QString title = {}, QString newTaskCaption = {})
{
    return {T::TypeId, std::move(title), [] { return std::make_unique<T>(); }, std::move(newTaskCaption)};
}

// Adds the kind; throws EDuplicateRegistration for an id registered before.
void RegisterTaskKind(TTaskKind kind);
// A kind without a title.
void RegisterTaskClass(std::int32_t typeId, TTaskClass taskClass);
// The kind registered under the id; none when there is none.
std::optional<TTaskKind> FindTaskKind(std::int32_t typeId);
// Every kind, in ascending id order.
QList<TTaskKind> RegisteredTaskKinds();
// The class registered under the id; empty when none.
TTaskClass FindTaskClass(std::int32_t typeId);
// A new object of the class; null for an empty class or when making it
// fails.
std::unique_ptr<TTaskObject> CreateTaskObject(const TTaskClass& taskClass);

// The kinds the console, the monitor and the executor share: 0 to 8 and
// the files-analyze report 1001.
// Registers them once however often it is called.
void RegisterTaskKinds();
