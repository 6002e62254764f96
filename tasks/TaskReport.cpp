/*
 * Adds to the base task what a report needs: its own fields in the file, a folder named after the
 * task and a temporary file for each server's run. RunOnServer stores the executor, replaces the
 * temporary file and, for the server kinds, goes on to Execute. A task name must be set before
 * saving or running, since both make the folder.
 */
#include "tasks/TaskReport.h"

#include "platform/Paths.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskFields.h"
#include "tasks/TaskStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

TTaskReport::TTaskReport()
{
    SetKindCaption(QStringLiteral("Report"));
}

const TTaskFields<TTaskReport>& TTaskReport::ReportFields()
{
    static const auto fields = TTaskFields<TTaskReport>()
                                   .Flag("incremental", &TTaskReport::Incremental)
                                   .String("report file", &TTaskReport::ReportFile);
    return fields;
}

void TTaskReport::SaveToStream(TTaskWriter& stream) const
{
    TTaskObject::SaveToStream(stream);
    // An invalid task name throws here, before the report fields are written.
    EnsureFolder();
    ReportFields().Write(*this, stream);
}

void TTaskReport::LoadFromStream(TTaskReader& stream, std::uint32_t signature)
{
    TTaskObject::LoadFromStream(stream, signature);
    ReportFields().Read(*this, stream, signature);
}

void TTaskReport::RunOnServer(const QString& serverName, TTaskExecutor* executor)
{
    TTaskObject::RunOnServer(serverName, executor);
    // Each server's run gets a file of its own; the last one's goes with the report.
    if (!tempFile_.isEmpty())
        QFile::remove(tempFile_);
    tempFile_ = GetTempFile();
    EnsureFolder();
}

QString TTaskReport::EnsureFolder() const
{
    // Must come before the name is joined to the path, where a separator in it would lead to
    // another folder.
    TTaskBase::CheckTaskName(Name());
    const QString folder = QDir(platform::paths::dataFolder()).filePath(QStringLiteral("Reports/") + Name());
    return platform::paths::ensureFolder(folder) + QLatin1Char('/');
}

QString TTaskReport::GetTempFile()
{
    EnsureFolder();
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("REPXXXXXX")));
    // The object goes out of scope on return and would otherwise delete the file whose name is
    // handed back.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName();
}

void TTaskReport::ReportLine(const QString& text)
{
    if (OnReportLine)
        OnReportLine(text);
}

void TNWTaskReport::RunOnServer(const QString& serverName, TTaskExecutor* executor)
{
    // The temporary file has to be there before Execute starts to produce the report.
    TTaskReport::RunOnServer(serverName, executor);
    Execute(FindConnRefByServer(serverName, true));
}
