#pragma once
// Kind 8, "Update server sets": SET lines (name=value) run as console
// commands; those that belong in STARTUP.NCF are written there too.
#include "tasks/TaskCommand.h"

class TTaskUpdateSets : public TTaskCommand {
public:
    static constexpr std::int32_t TypeId = 8;

    TTaskUpdateSets();

    void SaveToStream(TTaskWriter& stream) const override;
    void LoadFromStream(TTaskReader& stream, std::uint32_t signature) override;
    std::int32_t TaskTypeId() const override { return TypeId; }
    void Execute(ConnRef connection) override;

    // "set " in front unless the line already begins with it, ignoring case.
    static QString SetLine(const QString& line);

    // major * 100 + minor; 0: any version.
    std::int32_t ServerVersion = 0;
};
