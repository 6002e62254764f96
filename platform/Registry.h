#pragma once
// The registry of the suite: the roots HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE, each one SQLite file of the user in
// paths::configFolder() ("HKEY_CURRENT_USER.db", mode 0600), holding keys
// and typed values as the Windows registry does.
//
// Key paths are "\"-separated ("Software\Tovik\Kalmora\7.0\Servers\FS1"),
// compared ignoring letter case (Unicode case folding) and shown in the case
// they were created with. One leading and one trailing "\" are ignored; an
// empty segment ("a\\b") or an empty path where a key is named is an error.
// Value names ignore letter case too; the empty name is the key's default
// value.
//
// Several threads and programs may read and write at once: each write is
// one transaction and nothing is lost; a write that waits more than a few
// seconds for another program fails with a RegistryError. Every failure is
// a RegistryError naming the file: a damaged file (checked when it is
// opened) is never written and every read of it fails, so the program can
// tell the user and go on with its defaults; a file or folder the user made
// read-only is read, and writes say which of the two is read-only.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace platform {

namespace detail {
class RegistryStore;
}

enum class RegRoot { CurrentUser, LocalMachine };

// Value types, numbered as the Windows registry numbers them.
enum class RegType { None = 0, String = 1, Binary = 3, Integer = 4, MultiString = 7 };

class RegistryError : public std::runtime_error {
public:
    explicit RegistryError(const QString& message);
};

class Registry {
public:
    // "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
    static QString rootName(RegRoot root);
    // The root's file: <configFolder>/<rootName>.db.
    static QString filePath(RegRoot root);
    // A number that grows with every write to the root, by any program:
    // cheap to read, so pollers compare it before looking closer.
    static qint64 changeCounter(RegRoot root);
    // Closes the process's stores: the next use opens the files of the
    // current configFolder(). Handles opened before keep using their file.
    static void reopen();
    // Runs body with every write it makes to the root (from this thread) in
    // one transaction: all of them reach the file, or none does when body
    // throws or the program dies before it returns; and when it returns they
    // are on the disk, so a power cut loses none of them either (a plain
    // write survives a crash of the program, and may be lost with one of
    // the machine). Other threads' registry calls wait meanwhile, so body
    // only writes.
    static void writeTogether(RegRoot root, const std::function<void()>& body);
};

// A handle to one key. Copies share the key. A handle outlives the key: once
// the key is deleted (by any program) every operation on the handle throws
// a RegistryError, and a new key of the same name is a different key.
class RegistryKey {
public:
    // Opens the key, creating it and any missing parent keys.
    static RegistryKey create(RegRoot root, const QString& path);
    // Opens an existing key; nullopt when it does not exist. The empty path
    // opens the root key itself.
    static std::optional<RegistryKey> open(RegRoot root, const QString& path);
    static bool exists(RegRoot root, const QString& path);

    RegRoot root() const { return m_root; }
    // The key's path in the case it was created with ("" for the root key).
    QString path() const { return m_path; }
    // "HKEY_CURRENT_USER\Software\..." for messages.
    QString fullName() const;
    // False once the key has been deleted.
    bool exists() const;

    // Paths below this key.
    std::optional<RegistryKey> openSubKey(const QString& path) const;
    RegistryKey createSubKey(const QString& path);
    // Deletes a key that has no subkeys (a RegistryError when it has);
    // false when there is no such key.
    bool deleteSubKey(const QString& path);
    // Deletes a key with everything below it; false when there is no such key.
    bool deleteSubKeyTree(const QString& path);

    // Names of the direct subkeys and of the values, in the case they were
    // written, sorted ignoring letter case.
    QStringList subKeyNames() const;
    QStringList valueNames() const;
    // When the key's values last changed or a direct subkey was created or
    // deleted (UTC); it never moves backwards.
    QDateTime lastWriteTime() const;

    // RegType::None when there is no such value.
    RegType valueType(const QString& name) const;
    bool valueExists(const QString& name) const { return valueType(name) != RegType::None; }
    // False when there was no such value.
    bool deleteValue(const QString& name);

    // Typed reads. A value of another type throws "Invalid data type for
    // '<name>'" (with or without a default); a missing value throws
    // "Value '<name>' not found", or gives the default where one is passed.
    QString readString(const QString& name) const;
    QString readString(const QString& name, const QString& defaultValue) const;
    qint32 readInteger(const QString& name) const;
    qint32 readInteger(const QString& name, qint32 defaultValue) const;
    QByteArray readBinary(const QString& name) const;
    QByteArray readBinary(const QString& name, const QByteArray& defaultValue) const;
    QStringList readMultiString(const QString& name) const;
    QStringList readMultiString(const QString& name, const QStringList& defaultValue) const;

    // Typed writes; a value of another type under the name is replaced.
    // Writing a name in other letter case keeps the name as first written.
    void writeString(const QString& name, const QString& value);
    void writeInteger(const QString& name, qint32 value);
    void writeBinary(const QString& name, const QByteArray& value);
    // Unlike Windows, empty entries are kept: the list reads back exactly as
    // written, [""] included. Entries may not contain a NUL character.
    void writeMultiString(const QString& name, const QStringList& value);

private:
    RegistryKey(std::shared_ptr<detail::RegistryStore> store, qint64 id, QString path);

    // Opens or creates segments below base (the root key when null).
    static RegistryKey createBelow(const std::shared_ptr<detail::RegistryStore>& store, const RegistryKey* base,
                                   const QStringList& segments);
    std::optional<QVariant> readValue(const QString& name, RegType expected) const;
    void writeValue(const QString& name, RegType type, const QVariant& data);

    std::shared_ptr<detail::RegistryStore> m_store;
    RegRoot m_root;
    qint64 m_id;
    QString m_path;
};

} // namespace platform
