/*
 * Decides by the open mode's text alone: empty or exactly "(Read)" gives true.
 */
#include "console/pages/files/FileRelease.h"

#include "netware/OpenFiles.h"

bool IsReleasedForWriting(int connRef, const QString& serverPath)
{
    const QString mode = GetOwnOpenFileMode(static_cast<ConnRef>(connRef), serverPath);
    return mode.isEmpty() || mode == QLatin1String("(Read)");
}
