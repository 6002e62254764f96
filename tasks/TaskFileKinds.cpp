#include "tasks/TaskFileKinds.h"

#include "tasks/TaskStream.h"

void TFileTaskObject::Execute(ConnRef)
{
    ReportStatus(QStringLiteral("This task can't be executed by this version: %1").arg(KindCaption()));
}

TTaskSoftware::TTaskSoftware()
{
    SetKindCaption(QStringLiteral("Software"));
}

void TTaskSoftware::SaveToStream(TTaskWriter& stream) const
{
    TFileTaskObject::SaveToStream(stream);
    stream.WriteStrings(CommandsBefore);
    stream.WriteStrings(CommandsAfter);
    stream.WriteString(SourceFolder);
    stream.WriteString(DestinationFolder);
    stream.WriteString(FileMasks);
    stream.WriteFlag(IncludeSubdirectories);
    stream.WriteFlag(CreateDestination);
    stream.WriteFlag(ConvertNames);
    stream.WriteByte(Direction);
    stream.WriteFlag(ShellOverSsh);
}

void TTaskSoftware::LoadFromStream(TTaskReader& stream, std::uint32_t signature)
{
    TFileTaskObject::LoadFromStream(stream, signature);
    stream.ReadStrings(CommandsBefore);
    stream.ReadStrings(CommandsAfter);
    stream.ReadString(SourceFolder);
    stream.ReadString(DestinationFolder);
    stream.ReadString(FileMasks);
    stream.ReadFlag(IncludeSubdirectories);
    stream.ReadFlag(CreateDestination);
    stream.ReadFlag(ConvertNames);
    stream.ReadByte(Direction);
    if (signature == TaskSignatureC)
        stream.ReadFlag(ShellOverSsh);
}

TTaskCleanFiles::TTaskCleanFiles()
{
    SetKindCaption(QStringLiteral("Cleanup files"));
}

void TTaskCleanFiles::SaveToStream(TTaskWriter& stream) const
{
    TFileTaskObject::SaveToStream(stream);
    stream.WriteByte(Options);
    stream.WriteByte(DateRelation);
    stream.WriteInt32(DateKind);
    stream.WriteInt32(FirstDate);
    stream.WriteInt32(SecondDate);
    stream.WriteString(Masks);
    stream.WriteString(Owner);
    stream.WriteString(Paths);
}

void TTaskCleanFiles::LoadFromStream(TTaskReader& stream, std::uint32_t signature)
{
    TFileTaskObject::LoadFromStream(stream, signature);
    stream.ReadByte(Options);
    stream.ReadByte(DateRelation);
    stream.ReadInt32(DateKind);
    stream.ReadInt32(FirstDate);
    stream.ReadInt32(SecondDate);
    stream.ReadString(Masks);
    stream.ReadString(Owner);
    stream.ReadString(Paths);
}

TTaskPurgeFiles::TTaskPurgeFiles()
{
    SetKindCaption(QStringLiteral("Purge files"));
}

void TTaskPurgeFiles::SaveToStream(TTaskWriter& stream) const
{
    TFileTaskObject::SaveToStream(stream);
    stream.WriteInt32(AgeOrDate);
    stream.WriteString(Masks);
    stream.WriteString(Owner);
    stream.WriteString(Paths);
    stream.WriteByte(DateMode);
}

void TTaskPurgeFiles::LoadFromStream(TTaskReader& stream, std::uint32_t signature)
{
    TFileTaskObject::LoadFromStream(stream, signature);
    stream.ReadInt32(AgeOrDate);
    stream.ReadString(Masks);
    stream.ReadString(Owner);
    stream.ReadString(Paths);
    stream.ReadByte(DateMode);
}
