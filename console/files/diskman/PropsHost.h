#pragma once
// What the properties tabs need of the page that holds them.
#include "console/files/diskman/AttributeBoxes.h"
#include "console/files/diskman/DiskManHooks.h"
#include "netware/Connections.h"

#include <QString>

class IPropsHost {
public:
    virtual ~IPropsHost() = default;
    virtual ConnRef PropsConnRef() = 0;
    virtual QString PropsServerName() = 0;
    virtual TDiskManHooks& Hooks() = 0;
    // The features of the volume ("SYS:") that gate the boxes.
    virtual TVolumeFeatures VolumeFeatures(const QString& volume) = 0;
    virtual bool CheckDirExists(const QString& path, bool warn) = 0;
    virtual bool CheckFilePresent(const QString& path, bool warn) = 0;
    // The directory's attributes changed (the tree repaints its node).
    virtual void DirAttributesWritten(const QString& path, std::uint32_t attributes) = 0;
    // A write failed: the tree reloads and the page refreshes.
    virtual void RefreshAfterFailure() = 0;
};
