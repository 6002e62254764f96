#pragma once
// Whether the workstation's own connection no longer holds a server file
// open for writing (not open, or open for reading only).
#include <QString>

bool IsReleasedForWriting(int connRef, const QString& serverPath);
