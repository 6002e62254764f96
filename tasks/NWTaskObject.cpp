/*
 * Looks up the server's connection for a run and passes it to the kind's Execute, once the base
 * class has done its part.
 */
#include "tasks/NWTaskObject.h"

#include "foundation/Exception.h"
#include "tasks/TaskExecutor.h"

#include <algorithm>

void TNWTaskObject::RunOnServer(const QString& serverName, TTaskExecutor* executor)
{
    TTaskObject::RunOnServer(serverName, executor);
    Execute(FindConnRefByServer(serverName, true));
}

void CheckPlainServerText(const QString& text)
{
    // Tabs and line breaks are refused too; simplified() turns them into spaces for the message.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        throw Exception(QStringLiteral("Invalid path: %1").arg(text.simplified()));
}
