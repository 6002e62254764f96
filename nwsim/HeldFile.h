#pragma once
// The descriptor of a file a link opened, kept from its open to its close,
// so that the reads, writes and copies of a handle open nothing of their
// own. Before each use the path is asked whether it still names the same
// file: a file renamed, deleted or replaced on disk since is not used
// through the old descriptor (the caller opens the path again, or fails
// as for a missing file). At most MaxHeld descriptors are held by all
// links together; a handle past them opens its file for each use, as an
// evicted one does.
#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace nwsim {

class HeldFile {
public:
    HeldFile(const QString& absolutePath, bool writable);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // The held descriptor while the path still names its file; else -1
    // (and the stale descriptor is closed).
    int current();
    // Opens the path again (never through a link in its last step; the
    // caller checked the steps above it): -1 when it names no regular file.
    int reopen();
    // Ends a use: a descriptor past the held ones is closed.
    void release();

    static constexpr int MaxHeld = 512;
    // Descriptors held by all files now (tests of their release).
    static int heldCount();

private:
    bool isCurrent() const;
    void drop();

    QByteArray path_;
    bool writable_ = false;
    int fd_ = -1;
    bool held_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace nwsim
