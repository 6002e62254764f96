#pragma once
// Keys and values of a registry subtree held in one XML document, for
// settings kept in a file instead of the registry:
//
//   <regxml>                       (a loaded file keeps its own root name)
//     <key name="Options">
//       <value name="Name" type="REG_SZ" value="FS1"/>
//     </key>
//   </regxml>
//
// Key and value names compare ignoring case; an empty string is never
// stored (writing one deletes the value). Saving writes a temporary file
// and renames it into place, so a failed save leaves the old file as it
// was; the failure is logged and the changes stay pending.
//
// Every operation takes the object's lock, which is re-entrant: a caller
// that needs several steps to stay together (open a key, read, close it)
// holds Lock() around them.
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <mutex>

class TRegXML {
public:
    // Registry value types by their number; the names in the file.
    static QString TypeName(int type);
    static int TypeOf(const QString& name);
    static constexpr int RegSz = 1;
    static constexpr int RegExpandSz = 2;

    TRegXML();
    // Opens the file at once.
    explicit TRegXML(const QString& fileName);
    TRegXML(const TRegXML&) = delete;
    TRegXML& operator=(const TRegXML&) = delete;
    // With a file name: Close.
    ~TRegXML();

    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(mutex_); }

    // Activates the document of the file: loaded when it exists, a new
    // empty one when it does not. A file that does not load leaves the
    // object inactive (logged), so it is never overwritten. True when active.
    bool Open(const QString& fileName);
    // Saves and deactivates.
    void Close();
    // Writes pending changes; false (logged, changes kept) when the file
    // cannot be written.
    bool Save();

    bool Active() const;
    QString FileName() const;
    QString RootName() const;
    bool Modified() const;
    QString CurrentPath() const;

    // Path of "\"-separated key names; a leading "\" (or no current key)
    // starts at the root, otherwise at the current key. With create,
    // missing keys are made. False leaves no current key.
    bool OpenKey(const QString& path, bool create);
    void CloseKey();

    // On the current key.
    QStringList GetValueNames() const;
    QString ReadString(const QString& name) const;
    void WriteString(const QString& name, const QString& text);
    bool DeleteValue(const QString& name);
    // A value or a subkey of that name.
    bool NameExists(const QString& name) const;

private:
    void Activate();
    void Deactivate();
    // The first child element named exactly tag whose name attribute equals
    // name ignoring case.
    static QDomElement FindChild(const QDomElement& parent, const QString& tag, const QString& name);

    mutable std::recursive_mutex mutex_;
    bool active_ = false;
    bool modified_ = false;
    QString fileName_;
    QString rootName_ = QStringLiteral("regxml");
    QString currentPath_;
    QDomElement currentKey_;
    QDomDocument document_;
};
