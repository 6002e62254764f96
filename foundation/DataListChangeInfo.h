#pragma once
// The answer of a remote data list's change query, 9 bytes on the wire:
// int32 deleted rows, int32 changed rows, byte full reload.
#include <QtGlobal>

struct TDataListChangeInfo {
    qint32 DeletedCount = -1;
    qint32 ChangedCount = -1;
    bool FullReload = false;
    // Whether the answer asks for any work.
    bool HasWork() const { return DeletedCount > 0 || ChangedCount > 0 || FullReload; }
};
