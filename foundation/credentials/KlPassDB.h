#pragma once
// The password database: one eDirectory login (user, the user's context,
// password) per tree, shared by the monitor's threads, kept sealed in the
// registry value "passdb" of the monitor's key under HKEY_CURRENT_USER.
//
// The sealed text is the XML
//   <passwords>
//     <ctx tree="T" user="U" usrctx="C" pass="P"/>
//   </passwords>
// (CR LF, empty attributes left out, entries sorted by tree), in UTF-8, so
// every password comes back as it was stored.
#include <QString>

#include <memory>

namespace platform {
class RegistryKey;
}

// Told after a tree's login was changed or removed, outside the database's
// lock; it may add or remove listeners meanwhile.
class IKlPassDBListener {
public:
    virtual ~IKlPassDBListener() = default;
    virtual void TreeChanged(const QString& tree) = 0;
};

struct TNdsPasswordData {
    QString Tree;
    QString User;
    QString Context;
    QString Password;
};

class IKlPassDB {
public:
    virtual ~IKlPassDB() = default;

    // Replaces the tree's login or adds one. Listeners are told when the
    // entry is new, the user or context differs ignoring case, or the
    // password differs at all. An empty tree is an ECredentialError.
    virtual void SetTreeLogin(const QString& tree, const QString& user, const QString& context,
                              const QString& password) = 0;
    // False (and empty outputs) when the tree is not stored; trees compare
    // ignoring case.
    virtual bool GetTreeLogin(const QString& tree, QString& user, QString& context, QString& password) = 0;
    // Removes the tree's login; listeners are told even when there was none.
    virtual void RemoveTree(const QString& tree) = 0;
    virtual int Count() = 0;
    // The entry at index in tree order; all empty outside 0 .. Count() - 1.
    virtual void GetEntry(int index, QString& tree, QString& user, QString& context, QString& password) = 0;
    // Holds "KlPassDB.Lock" across several calls (Count and GetEntry).
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual void AddListener(const std::shared_ptr<IKlPassDBListener>& listener) = 0;
    virtual void RemoveListener(const std::shared_ptr<IKlPassDBListener>& listener) = 0;
};

// The database with its storage.
class IKlPassDBStore : public IKlPassDB {
public:
    virtual void Clear() = 0;
    // Replaces the entries with the stored ones. A value that does not open
    // or parse leaves the database empty with a Warning of "Password
    // Database"; nothing is thrown. Such a value is never written over: the
    // next store first copies it to "passdb.unreadable" (then
    // "passdb.unreadable-2" and so on, never replacing an earlier copy).
    virtual void Load() = 0;
    // Seals and stores the entries; a failure is logged as an Error of
    // "Password Database" and the stored value stays as it was.
    virtual void Save() = 0;
};

class TKlPassDB final : public IKlPassDBStore {
public:
    // registryKey: the key under HKEY_CURRENT_USER that holds "passdb".
    // saveOnChange: SetTreeLogin and RemoveTree store the entries before
    // they return, and raise (keeping the entries as they were) when that
    // fails -- a credential key file that is unfit, say.
    explicit TKlPassDB(QString registryKey, bool saveOnChange = false);
    ~TKlPassDB() override;
    TKlPassDB(const TKlPassDB&) = delete;
    TKlPassDB& operator=(const TKlPassDB&) = delete;

    const QString& KeyPath() const { return registryKey_; }

    void SetTreeLogin(const QString& tree, const QString& user, const QString& context,
                      const QString& password) override;
    bool GetTreeLogin(const QString& tree, QString& user, QString& context, QString& password) override;
    void RemoveTree(const QString& tree) override;
    int Count() override;
    void GetEntry(int index, QString& tree, QString& user, QString& context, QString& password) override;
    void Lock() override;
    void Unlock() override;
    void AddListener(const std::shared_ptr<IKlPassDBListener>& listener) override;
    void RemoveListener(const std::shared_ptr<IKlPassDBListener>& listener) override;

    void Clear() override;
    void Load() override;
    void Save() override;
    // Save, raising its failure.
    void Store();

    // The plain XML text of the entries, and the entries of such a text
    // (the first ctx of a tree wins); exposed for the tests.
    QString ToXml();
    void FromXml(const QString& text);

private:
    class Impl;
    void NotifyListeners(const QString& tree);
    // Runs change on the entries and stores them when saving on change;
    // a failed store puts the entries back and raises.
    template <class F>
    bool Change(F&& change);
    void KeepStoredEntries(platform::RegistryKey& key, bool merge);

    const QString registryKey_;
    const bool saveOnChange_;
    std::unique_ptr<Impl> impl_;
};

// The monitor's key of the database: "Software\Tovik\Kalmora\7.0\".
QString PasswordDatabaseKey();

// The process-wide database. CreatePasswordDatabase makes a TKlPassDB on
// PasswordDatabaseKey() (failures logged as an Error of "Password
// Database"); GetPasswordDatabase gives it (null before creation and after
// FreePasswordDatabase); Load/SavePasswordDatabase do nothing without one.
void CreatePasswordDatabase();
std::shared_ptr<IKlPassDB> GetPasswordDatabase();
// Installs a database of the caller's (tests, another key); null clears it.
void SetPasswordDatabase(std::shared_ptr<IKlPassDB> database);
void LoadPasswordDatabase();
void SavePasswordDatabase();
void FreePasswordDatabase();

// The tree logins of the process-wide database: false (and empty outputs)
// without a database or a stored login; Store does nothing without one.
bool LookupTreeCredentials(const QString& tree, QString& user, QString& context, QString& password);
void StoreCredentials(const QString& tree, const QString& user, const QString& context, const QString& password);

// The database keeps one login per tree; a server outside any tree keeps
// its bindery login under "\\" + the server's name in upper case
// ("\\LEGACY"), a key no tree name can take.
QString BinderyLoginKey(const QString& serverName);
