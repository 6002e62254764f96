#pragma once
// The file kinds 2 "Software", 6 "Cleanup files" and 7 "Purge files": their
// fields and task-file layout. Running them needs the file services of the
// disk manager; until those are in, a run reports that it cannot be done
// here and changes nothing.
#include "tasks/NWTaskObject.h"

// Reports, on each server, that the kind cannot run in this build.
class TFileTaskObject : public TNWTaskObject {
public:
    void Execute(ConnRef connection) override;
};

class TTaskSoftware : public TFileTaskObject {
public:
    static constexpr std::int32_t TypeId = 2;

    TTaskSoftware();

    void SaveToStream(TTaskWriter& stream) const override;
    void LoadFromStream(TTaskReader& stream, std::uint32_t signature) override;
    std::int32_t TaskTypeId() const override { return TypeId; }

    QStringList CommandsBefore;
    QStringList CommandsAfter;
    QString SourceFolder;
    QString DestinationFolder;
    QString FileMasks = QStringLiteral("*.*");
    bool IncludeSubdirectories = true;
    bool CreateDestination = true;
    bool ConvertNames = false;
    // 0 from the workstation to the server, 1 back.
    std::uint8_t Direction = 0;
    bool ShellOverSsh = false;
};

class TTaskCleanFiles : public TFileTaskObject {
public:
    static constexpr std::int32_t TypeId = 6;

    TTaskCleanFiles();

    void SaveToStream(TTaskWriter& stream) const override;
    void LoadFromStream(TTaskReader& stream, std::uint32_t signature) override;
    std::int32_t TaskTypeId() const override { return TypeId; }

    std::uint8_t Options = 0;
    std::uint8_t DateRelation = 0;
    std::int32_t DateKind = -1;
    std::int32_t FirstDate = 0;
    std::int32_t SecondDate = 0;
    QString Masks = QStringLiteral("*");
    QString Owner;
    QString Paths;
};

class TTaskPurgeFiles : public TFileTaskObject {
public:
    static constexpr std::int32_t TypeId = 7;

    TTaskPurgeFiles();

    void SaveToStream(TTaskWriter& stream) const override;
    void LoadFromStream(TTaskReader& stream, std::uint32_t signature) override;
    std::int32_t TaskTypeId() const override { return TypeId; }

    std::int32_t AgeOrDate = -1;
    QString Masks = QStringLiteral("*");
    QString Owner;
    QString Paths;
    std::uint8_t DateMode = 0;
};
