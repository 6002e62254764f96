/*
 * Links a task to its scheduler job by name and reads, deletes or renames that job. Each operation
 * looks the job up anew and uses the index at once, and does nothing when none is found.
 */
#include "tasks/TaskSchedules.h"

#include "tasks/WinScheduler.h"

int TWinTaskSchedules::Find(const QString& taskName)
{
    QString error;
    const int index = FindTaskJob(&scheduler_, taskName, &error);
    // The error is passed on separately, as the callers see only the index.
    if (!error.isEmpty() && OnError)
        OnError(error);
    return index;
}

bool TWinTaskSchedules::FindJob(const QString& taskName, QString& triggerText)
{
    const int index = Find(taskName);
    if (index < 0)
        return false;
    triggerText = scheduler_.GetTriggerText(index);
    return true;
}

void TWinTaskSchedules::DeleteJob(const QString& taskName)
{
    const int index = Find(taskName);
    if (index >= 0)
        scheduler_.DeleteJob(index);
}

void TWinTaskSchedules::RenameJob(const QString& oldName, const QString& newName)
{
    const int index = Find(oldName);
    if (index >= 0)
        scheduler_.SetParameters(index, RenamedJobParameters(scheduler_.GetParameters(index), newName));
}

QString RenamedJobParameters(const QString& oldParameters, const QString& newName)
{
    // "/S FS1 Old" renamed to New: "FS1 Old" is left, its first blank is at 3, the server word is
    // "FS1 " and the result "/S FS1 New". Empty parameters give "/S  New", with two blanks around
    // the empty word.
    QString rest = oldParameters;
    if (rest.startsWith(QLatin1String("/S ")))
        rest.remove(0, 3);
    const int blank = rest.indexOf(QLatin1Char(' '));
    const QString serverWord = blank >= 0 ? rest.left(blank + 1) : rest + QLatin1Char(' ');
    return QStringLiteral("/S ") + serverWord + newName;
}

int FindQuickTaskJob(TWinScheduler& scheduler, const QString& taskName)
{
    scheduler.Refresh();
    const QString executor = TaskExecutorPath();
    for (int i = 0; i < scheduler.Count(); ++i) {
        if (scheduler.GetApplication(i) != executor)
            continue;
        QString rest = scheduler.GetParameters(i);
        // Words end at single blanks, so an empty server word still counts: "/S  Backup" loses
        // "/S", then the empty word, and leaves "Backup". Blanks inside a task name survive.
        for (int word = 0; word < 2; ++word) {
            const int blank = rest.indexOf(QLatin1Char(' '));
            rest = blank >= 0 ? rest.mid(blank + 1) : QString();
        }
        if (rest.trimmed() == taskName)
            return i;
    }
    return -1;
}
