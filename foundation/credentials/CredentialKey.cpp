/*
 * Reads the key file after checking it on the open descriptor, or makes it when there is none.
 * ObtainCredentialKey reads, makes the file if it is missing, then reads again, so the key it
 * returns comes from the file and not from the bytes just generated. That is how two programs
 * starting together end up with the same key. A file that exists but fails a check ends in Unfit,
 * which throws and changes nothing on disk.
 */
#include "foundation/credentials/CredentialKey.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace credentials {

namespace {

QString SystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Closes a descriptor on every path out.
class FileDescriptor {
public:
    // Takes the raw result of open or mkostemp, so a negative value is allowed and means there is
    // nothing to close.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void Unfit(const QString& path, const QString& what)
{
    throw ECredentialError(QStringLiteral("The credential key file \"%1\" %2. It is left as it is: a new key would "
                                          "make every stored password unreadable. Restore the file from a backup "
                                          "of the settings, or remove it to start without stored passwords.")
                               .arg(QDir::toNativeSeparators(path), what));
}

// Reads exactly size bytes. A read may return fewer than asked, say 20 of 32, and the next one
// then asks for the other 12 at offset 20. An interrupted call is repeated; end of file before
// size counts as failure.
bool ReadAll(int fd, unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The counterpart of ReadAll: goes on after a partial write or an interruption until all bytes are
// out.
bool WriteAll(int fd, const unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::optional<TCredentialKey> ReadKeyFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a symbolic link.
    // O_NONBLOCK keeps it from waiting for a writer on a named pipe, which the plain-file test
    // below then refuses.
    const FileDescriptor fd(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        // Saved at once, since later calls may change errno.
        const int code = errno;
        // Only a missing file means "no key yet". Any other failure must throw, or
        // ObtainCredentialKey would go on to make a key.
        if (code == ENOENT)
            return std::nullopt;
        if (code == ELOOP)
            Unfit(path, QStringLiteral("is a symbolic link"));
        Unfit(path, QStringLiteral("cannot be read (%1)").arg(SystemError(code)));
    }
    struct stat st {};
    // The tests use the descriptor and not the path, so the file tested is the file read, even if
    // the name is given to another one meanwhile.
    if (::fstat(fd.get(), &st) != 0)
        Unfit(path, QStringLiteral("cannot be read (%1)").arg(SystemError(errno)));
    if (!S_ISREG(st.st_mode))
        Unfit(path, QStringLiteral("is not a plain file"));
    if (st.st_uid != ::geteuid())
        Unfit(path, QStringLiteral("belongs to another user (uid %1)").arg(st.st_uid));
    // The mask takes in the set-id and sticky bits, and the match is exact: 0400 is refused as
    // well as 0644. For the message, 0644 becomes "644" in octal and is padded to "0644".
    if ((st.st_mode & 07777) != 0600)
        Unfit(path, QStringLiteral("has mode %1; it must be 0600 (readable by its owner alone)")
                        .arg(QString::number(st.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0'))));
    if (st.st_size != KeySize)
        Unfit(path, QStringLiteral("holds %1 bytes; a key has %2").arg(qint64(st.st_size)).arg(KeySize));
    TCredentialKey key{};
    if (!ReadAll(fd.get(), key.data(), key.size()))
        Unfit(path, QStringLiteral("cannot be read to its end"));
    return key;
}

// Writes a new key into a private temporary file beside the key file and
// links it into place; link fails when another program was first, and
// that program's key is then the one.
void MakeKeyFile(const QString& path)
{
    // sodium_init returns 0 the first time and 1 when it was done before; only a negative value is
    // a failure. It has to come before randombytes_buf.
    if (sodium_init() < 0)
        throw ECredentialError(QStringLiteral("The cipher library cannot start."));
    const QString folder = QFileInfo(path).absolutePath();
    try {
        platform::paths::ensureFolder(folder);
    } catch (const std::exception& e) {
        throw ECredentialError(QStringLiteral("The credential key file \"%1\" cannot be made: %2")
                                   .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(e.what())));
    }
    // mkostemp replaces the six X in this buffer with the name it chose, so from then on pattern
    // is the temporary file's path.
    QByteArray pattern = QFile::encodeName(path + QStringLiteral(".new-XXXXXX"));
    const FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    // For use only once the temporary file exists, as it removes that file before it throws.
    auto fail = [&](int code) {
        ::unlink(pattern.constData());
        throw ECredentialError(QStringLiteral("The credential key file \"%1\" cannot be made (%2).")
                                   .arg(QDir::toNativeSeparators(path), SystemError(code)));
    };
    if (fd.get() < 0)
        throw ECredentialError(QStringLiteral("The credential key file \"%1\" cannot be made (%2).")
                                   .arg(QDir::toNativeSeparators(path), SystemError(errno)));
    TCredentialKey key{};
    randombytes_buf(key.data(), key.size());
    // Mode, bytes and fsync are all done before the link below, so the key's name never shows a
    // file that is half written or open to others.
    const bool written = ::fchmod(fd.get(), 0600) == 0 && WriteAll(fd.get(), key.data(), key.size())
                         && ::fsync(fd.get()) == 0;
    // Kept before the wipe and the unlink, which could change errno.
    const int writeError = errno;
    // The local copy is no longer needed, as the caller reads the key back from the file.
    // sodium_memzero is not optimised away as a plain memset could be.
    sodium_memzero(key.data(), key.size());
    if (!written)
        fail(writeError);
    // link never replaces an existing name. EEXIST is no error here: the other program's file
    // stays, and ours is dropped with its temporary name.
    if (::link(pattern.constData(), QFile::encodeName(path).constData()) != 0 && errno != EEXIST)
        fail(errno);
    ::unlink(pattern.constData());
}

} // namespace

QString KeyFilePath()
{
    return QDir(platform::paths::configFolder()).filePath(QStringLiteral("credentials.key"));
}

std::optional<TCredentialKey> ReadCredentialKey()
{
    return ReadKeyFile(KeyFilePath());
}

TCredentialKey ObtainCredentialKey()
{
    const QString path = KeyFilePath();
    if (auto key = ReadKeyFile(path))
        return *key;
    MakeKeyFile(path);
    // Passes the new file, or the one another program made first, through the same checks.
    if (auto key = ReadKeyFile(path))
        return *key;
    throw ECredentialError(QStringLiteral("The credential key file \"%1\" vanished as it was made.")
                               .arg(QDir::toNativeSeparators(path)));
}

} // namespace credentials
