#pragma once
// A connection handle opened on a reference for the length of a call and
// closed again in every case.
#include "netware/Connections.h"

class RefHandle {
public:
    explicit RefHandle(ConnRef ref)
    {
        if (ref == 0 || nwclient::OpenConnByReference(ref, 1, 0, handle_) != 0)
            handle_ = 0;
    }
    ~RefHandle()
    {
        if (handle_)
            nwclient::CloseConn(handle_);
    }
    RefHandle(const RefHandle&) = delete;
    RefHandle& operator=(const RefHandle&) = delete;

    explicit operator bool() const { return handle_ != 0; }
    ConnHandle get() const { return handle_; }

private:
    ConnHandle handle_ = 0;
};
