/*
 * Maps task names to files in one folder and starts the executor program on them. Operations that
 * take a task name pass through CheckTaskName before a path or an argument list is built. A file
 * starts with a signature and a type number: LoadTask uses the number to create the right task
 * object, then hands it the reader for the rest, and SaveTask writes the same two values ahead of
 * the task's own data. TaskStore and WorkStore differ in their folder and in the "/W" argument,
 * which tells the executor to use the work store.
 */
#include "tasks/TaskBase.h"

#include "platform/Paths.h"
#include "platform/Process.h"
#include "tasks/TaskObject.h"
#include "tasks/TaskRegistry.h"
#include "tasks/TaskStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>

namespace {

const QString TaskExtension = QStringLiteral(".tsk");

} // namespace

TTaskBase::TTaskBase(QString folder, bool workStore, QString executor)
    : folder_(std::move(folder)), workStore_(workStore), executor_(std::move(executor))
{
    // "/data/TASKS//" becomes "/data/TASKS", while the root "/" keeps its one slash.
    while (folder_.size() > 1 && folder_.endsWith(QLatin1Char('/')))
        folder_.chop(1);
}

QString TTaskBase::ExecutorProgram() const
{
    return executor_.isEmpty() ? platform::paths::programFolder() + QStringLiteral("/kltsk") : executor_;
}

bool TTaskBase::IsValidTaskName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The category test also catches the control characters U+0080 to U+009F, which the two number
    // tests let through.
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
    });
}

void TTaskBase::CheckTaskName(const QString& name)
{
    if (!IsValidTaskName(name))
        throw Exception(QStringLiteral("Invalid task name"));
}

QString TTaskBase::MakeTaskFileName(const QString& folder, const QString& taskName)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + taskName + TaskExtension;
}

QString TTaskBase::FileOf(const QString& taskName) const
{
    CheckTaskName(taskName);
    return MakeTaskFileName(folder_, taskName);
}

QStringList TTaskBase::GetTaskNames() const
{
    QStringList names;
    const QStringList files = QDir(folder_).entryList({QStringLiteral("*") + TaskExtension}, QDir::Files, QDir::NoSort);
    for (const QString& file : files) {
        // The name filter of QDir ignores case, so "A.TSK" gets this far. It is dropped because
        // FileOf would look for "A.tsk", a different file where case counts.
        if (!file.endsWith(TaskExtension) || file.startsWith(QLatin1Char('.')))
            continue;
        // Cuts at the last dot, so "a.b.tsk" is listed as "a.b".
        const QString name = file.left(file.lastIndexOf(QLatin1Char('.')));
        if (IsValidTaskName(name))
            names << name;
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

std::unique_ptr<TTaskObject> TTaskBase::LoadTask(const QString& taskName) const
{
    const QString path = FileOf(taskName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    if (file.size() > MaxTaskFileSize)
        throw TTaskFileError(QStringLiteral("Invalid task file: %1").arg(path));
    // One byte more than allowed is requested, so growth after the size check shows up as too much
    // data.
    const QByteArray data = file.read(MaxTaskFileSize + 1);
    if (data.size() > MaxTaskFileSize)
        throw TTaskFileError(QStringLiteral("Invalid task file: %1").arg(path));

    TTaskReader reader(data, path);
    std::uint32_t signature = 0;
    std::int32_t typeId = 0;
    if (data.size() < 4)
        throw TTaskFileError(QStringLiteral("Invalid task file signature"));
    reader.ReadUInt32(signature);
    // The subtraction is unsigned, so one comparison accepts TaskSignatureA and the two numbers
    // after it; a smaller signature wraps to a huge value and fails.
    if (signature - TaskSignatureA >= 3)
        throw TTaskFileError(QStringLiteral("Invalid task file signature"));
    // The signature is judged first, so a foreign file of five bytes reports a bad signature and a
    // cut-off task file reports damage.
    if (data.size() < 8)
        reader.Damaged();
    reader.ReadInt32(typeId);
    std::unique_ptr<TTaskObject> task = CreateTaskObject(FindTaskClass(typeId));
    if (!task)
        throw TTaskFileError(QStringLiteral("Invalid task type"));
    // The name comes from the caller and not from the file's content, which is why RenameTask can
    // just rename the file.
    task->SetName(taskName);
    task->LoadFromStream(reader, signature);
    return task;
}

void TTaskBase::SaveTask(const TTaskObject& task) const
{
    const QString path = FileOf(task.Name());
    // The whole task is built in memory first, so an exception from SaveToStream leaves the disk
    // untouched.
    TTaskWriter writer;
    writer.WriteUInt32(TaskSignatureC);
    writer.WriteInt32(task.TaskTypeId());
    task.SaveToStream(writer);

    platform::paths::ensureFolder(folder_);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(writer.Data()) != writer.Data().size() || !file.commit())
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
}

bool TTaskBase::DeleteTask(const QString& taskName) const
{
    return QFile::remove(FileOf(taskName));
}

bool TTaskBase::RenameTask(const QString& oldName, const QString& newName) const
{
    const QString from = FileOf(oldName);
    const QString to = FileOf(newName);
    // An existing target is refused, also when both names are equal.
    if (QFileInfo::exists(to))
        return false;
    return QFile::rename(from, to);
}

QString TTaskBase::GetFreeTaskName() const
{
    const QString base = QStringLiteral("WorkTask");
    QString name = base;
    // With "WorkTask" and "WorkTask1" present the result is "WorkTask2". No file is created, so a
    // second call before a save gives the same name.
    for (int n = 1; QFileInfo::exists(MakeTaskFileName(folder_, name)); ++n)
        name = base + QString::number(n);
    return name;
}

QStringList TTaskBase::RunTaskArguments(const QString& taskName, const QStringList& servers) const
{
    CheckTaskName(taskName);
    QStringList arguments{QStringLiteral("/E")};
    if (workStore_)
        arguments << QStringLiteral("/W");
    arguments << QStringLiteral("/name") << taskName;
    // The servers travel as one argument joined by commas; without servers the switch is left out
    // as well.
    if (!servers.isEmpty())
        arguments << QStringLiteral("/servers") << servers.join(QLatin1Char(','));
    return arguments;
}

QStringList TTaskBase::RunTaskOnArguments(const QString& servers, const QString& taskName) const
{
    CheckTaskName(taskName);
    QStringList arguments{servers};
    if (workStore_)
        arguments << QStringLiteral("/W");
    arguments << taskName;
    return arguments;
}

bool TTaskBase::RunTask(const QString& taskName, const QStringList& servers) const
{
    return RunTaskExecutor(RunTaskArguments(taskName, servers));
}

bool TTaskBase::RunTaskOn(const QString& servers, const QString& taskName) const
{
    return RunTaskExecutor(RunTaskOnArguments(servers, taskName));
}

bool TTaskBase::RunTaskExecutor(const QStringList& arguments) const
{
    // A failed start becomes false here. An invalid task name still raises, because RunTask and
    // RunTaskOn build the arguments before this call.
    try {
        platform::process::startProgram(ExecutorProgram(), arguments, platform::paths::programFolder());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TTaskBase& TaskStore()
{
    // Created on the first call, so the data folder is asked for then and stays fixed for the rest
    // of the process.
    static TTaskBase store(platform::paths::dataFolder() + QStringLiteral("/TASKS"));
    return store;
}

TTaskBase& WorkStore()
{
    static TTaskBase store(platform::paths::dataFolder() + QStringLiteral("/WORK"), true);
    return store;
}
