#pragma once
// Handles held for the length of one call and always given back: a
// connection handle opened on a reference (as every ...ByRef routine of the
// access layer does) and a temporary directory handle.
#include "platform/nwclient/NWClient.h"
#include "platform/nwclient/VolumeEntries.h"

class ConnHandleScope {
public:
    explicit ConnHandleScope(nwclient::ConnRef ref)
    {
        if (ref == 0 || nwclient::OpenConnByReference(ref, 1, 0, handle_) != 0)
            handle_ = 0;
    }
    ~ConnHandleScope()
    {
        if (handle_)
            nwclient::CloseConn(handle_);
    }
    ConnHandleScope(const ConnHandleScope&) = delete;
    ConnHandleScope& operator=(const ConnHandleScope&) = delete;

    bool isOpen() const { return handle_ != 0; }
    nwclient::ConnHandle handle() const { return handle_; }

private:
    nwclient::ConnHandle handle_ = 0;
};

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
