#pragma once
// The task kinds by type id. Each program registers the kinds it knows at
// its start (RegisterTaskKinds); a static library would drop registrations
// made by static initialisers.
#include <cstdint>
#include <functional>
#include <memory>

class TTaskObject;

using TTaskClass = std::function<std::unique_ptr<TTaskObject>()>;

// Adds the kind; throws EDuplicateRegistration for an id registered before.
void RegisterTaskClass(std::int32_t typeId, TTaskClass taskClass);
// The class registered under the id; empty when none.
TTaskClass FindTaskClass(std::int32_t typeId);
// A new object of the class; null for an empty class or when making it
// fails.
std::unique_ptr<TTaskObject> CreateTaskObject(const TTaskClass& taskClass);

// The kinds the console, the monitor and the executor share: 0 to 8 and
// the files-analyze report 1001.
// Registers them once however often it is called.
void RegisterTaskKinds();
