/*
 * Keeps a descriptor for one path and hands it out again while the path still leads to the same
 * device and inode. A use starts with current(), goes on to reopen() when that gives -1, and ends
 * with release(). The count of held descriptors is shared by all instances.
 */
#include "nwsim/HeldFile.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nwsim {

namespace {

int heldDescriptors = 0;

} // namespace

HeldFile::HeldFile(const QString& absolutePath, bool writable)
    : path_(QFile::encodeName(absolutePath)), writable_(writable)
{
}

HeldFile::~HeldFile()
{
    drop();
}

int HeldFile::heldCount()
{
    return heldDescriptors;
}

bool HeldFile::isCurrent() const
{
    struct stat st;
    // lstat does not follow a symbolic link put at the path, so such a link fails the regular file
    // test.
    return ::lstat(path_.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device_ &&
           st.st_ino == inode_;
}

void HeldFile::drop()
{
    if (fd_ >= 0) {
        ::close(fd_);
        // Only a descriptor that was counted gives its place back.
        if (held_)
            --heldDescriptors;
    }
    fd_ = -1;
    held_ = false;
}

int HeldFile::current()
{
    if (fd_ >= 0 && isCurrent())
        return fd_;
    drop();
    return -1;
}

int HeldFile::reopen()
{
    drop();
    // Non-blocking: a fifo put in its place must not hold the server up.
    fd_ = ::open(path_.constData(), (writable_ ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    // fstat describes the file really opened, even if the path was replaced meanwhile.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        drop();
        return -1;
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    held_ = heldDescriptors < MaxHeld;
    if (held_)
        ++heldDescriptors;
    return fd_;
}

void HeldFile::release()
{
    if (fd_ >= 0 && !held_)
        drop();
}

} // namespace nwsim
