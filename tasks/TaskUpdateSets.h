#pragma once
// Kind 8, "Update server sets": SET lines (name=value) run as console
// commands; those that belong in STARTUP.NCF are written there too.
#include "tasks/TaskCommand.h"

class TTaskUpdateSets : public TDescribedTask<TTaskUpdateSets, TTaskCommand> {
public:
    static constexpr std::int32_t TypeId = 8;

    TTaskUpdateSets();

    // After the command fields.
    static const TTaskFields<TTaskUpdateSets>& Fields();
    void Execute(ConnRef connection) override;

    // "set " in front unless the line already begins with it, ignoring case.
    static QString SetLine(const QString& line);

    // major * 100 + minor; 0: any version.
    std::int32_t ServerVersion = 0;
};
