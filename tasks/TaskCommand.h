#pragma once
// Kind 0, "Command": console commands run on a NetWare server, or shell
// commands over SSH on a Linux/OES server when the task allows it.
#include "tasks/DescribedTask.h"
#include "tasks/NWTaskObject.h"

class TTaskCommand : public TDescribedTask<TTaskCommand, TNWTaskObject> {
public:
    static constexpr std::int32_t TypeId = 0;

    TTaskCommand();

    static const TTaskFields<TTaskCommand>& Fields();
    void Execute(ConnRef connection) override;

    QStringList Commands;
    bool ShellOverSsh = false;

protected:
    // Expands the lines and runs them on the server.
    void RunCommands(ConnRef connection, QStringList lines);
};

// The command step the Command and Software kinds share: the lines are
// expanded and run on the server's console, or over SSH on a Linux/OES
// server when shellOverSsh; "Executing: ..." goes first only when asked,
// and the console's answer lines come before the closing line.
void RunServerCommands(TTaskObject& task, ConnRef connection, QStringList lines, bool shellOverSsh,
                       bool reportExecuting);
