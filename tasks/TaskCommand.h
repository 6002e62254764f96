#pragma once
// Kind 0, "Command": console commands run on a NetWare server, or shell
// commands over SSH on a Linux/OES server when the task allows it.
#include "tasks/NWTaskObject.h"

class TTaskCommand : public TNWTaskObject {
public:
    static constexpr std::int32_t TypeId = 0;

    TTaskCommand();

    void SaveToStream(TTaskWriter& stream) const override;
    void LoadFromStream(TTaskReader& stream, std::uint32_t signature) override;
    std::int32_t TaskTypeId() const override { return TypeId; }
    void Execute(ConnRef connection) override;

    QStringList Commands;
    bool ShellOverSsh = false;

protected:
    // Expands the lines and runs them on the server.
    void RunCommands(ConnRef connection, QStringList lines);
};
