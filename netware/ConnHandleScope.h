#pragma once
// Handles held for the length of one call and always given back: a
// connection handle opened on a reference (ConnHandleScope, as every
// ...ByRef routine of the access layer does) and a temporary directory
// handle.
#include "netware/Connections.h"
#include "netware/client/NWClient.h"
#include "netware/client/VolumeEntries.h"

class DirHandleScope {
public:
    DirHandleScope(nwclient::ConnHandle handle, std::uint8_t dirHandle) : handle_(handle), dirHandle_(dirHandle) {}
    ~DirHandleScope()
    {
        if (dirHandle_)
            nwclient::DeallocDirHandle(handle_, dirHandle_);
    }
    DirHandleScope(const DirHandleScope&) = delete;
    DirHandleScope& operator=(const DirHandleScope&) = delete;

private:
    nwclient::ConnHandle handle_;
    std::uint8_t dirHandle_;
};
