/*
 * Keeps the logins of directory trees in a list sorted by tree name, and stores it as XML, sealed
 * with the credential key, in one registry value. SetTreeLogin and RemoveTree edit through Change,
 * which can store at once and takes the edit back when storing fails; listeners are told after
 * that. Store first rescues what the registry value holds and this object has not read, Load
 * replaces the list with the stored one. The functions at the end work on one shared database for
 * the process, guarded by a mutex of its own.
 */
#include "foundation/credentials/KlPassDB.h"

#include "foundation/credentials/CredentialKey.h"
#include "foundation/credentials/SecretBox.h"

#include "foundation/ActivityLog.h"
#include "foundation/Exception.h"
#include "foundation/HTMLParser.h"
#include "foundation/MessageLog.h"
#include "foundation/XCriticalSection.h"
#include "foundation/XMLWriter.h"
#include "platform/Registry.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

const QString LogSource = QStringLiteral("Password Database");
const QString ValueName = QStringLiteral("passdb");

// The one rule for equal names here: trees, users, contexts and the XML element names ignore case.
// Passwords are not compared with it.
bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The sealed text is XML, which cannot carry the control characters other
// than tab, CR and LF, nor lone surrogates.
bool XmlCanCarry(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A proper pair is one character beyond U+FFFF; both halves are stepped over. A half on
        // its own falls through to the test below and is refused.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        // The strict XML writer drops such characters, so a password with U+0001 in it would come
        // back shorter than it was set. SetTreeLogin refuses it instead.
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n'))
            return false;
    }
    return true;
}

} // namespace

class TKlPassDB::Impl {
public:
    // Must let the same thread enter again: Change holds it while Store takes it, and Load while
    // it calls Clear and FromXml.
    TXCriticalSection lock{QStringLiteral("KlPassDB.Lock")};
    // Sorted by tree ignoring case; guarded by lock.
    std::vector<TNdsPasswordData> entries;

    // False while "passdb" may hold entries this object has not read: before
    // Load, and after a Load that could not open it. A store then keeps
    // those entries (merged, or the value copied aside).
    bool inSync = false;

    // Separate from lock, so the list of listeners can change without waiting for a store to
    // finish.
    std::mutex listenersMutex;
    std::vector<std::shared_ptr<IKlPassDBListener>> listeners;

    // The entry of the tree, or where it would go.
    std::vector<TNdsPasswordData>::iterator Find(const QString& tree, bool& found)
    {
        // With "ACME" and "Corp" in the list, "beta" gives the position of "Corp" and found false.
        // Inserting there keeps the order this search depends on.
        auto it = std::lower_bound(entries.begin(), entries.end(), tree, [](const TNdsPasswordData& e, const QString& t) {
            return e.Tree.compare(t, Qt::CaseInsensitive) < 0;
        });
        found = it != entries.end() && SameText(it->Tree, tree);
        return it;
    }
};

TKlPassDB::TKlPassDB(QString registryKey, bool saveOnChange)
    : registryKey_(std::move(registryKey)), saveOnChange_(saveOnChange), impl_(std::make_unique<Impl>())
{
}

// Runs one edit under the lock and returns what the edit returned. With saveOnChange_ the list is
// stored before the lock is left, and if that throws, the copy taken beforehand is put back and
// the caller gets the exception, so memory does not keep a login that was not stored. Without it
// the edit stays in memory until Save or Store.
template <class F>
bool TKlPassDB::Change(F&& change)
{
    TXLocker guard(impl_->lock);
    const std::vector<TNdsPasswordData> before = impl_->entries;
    const bool changed = change();
    // Stores even when change() returned false, since that only says whether listeners should hear
    // of it: a new spelling of a user name returns false but is still written.
    if (saveOnChange_) {
        try {
            Store();
        } catch (...) {
            impl_->entries = before;
            throw;
        }
    }
    return changed;
}

TKlPassDB::~TKlPassDB() = default;

// Adds or replaces the login of a tree. Throws when the tree is empty, a text cannot be carried by
// the XML, or storing fails; in each case the list is as before and no listener is called.
void TKlPassDB::SetTreeLogin(const QString& tree, const QString& user, const QString& context, const QString& password)
{
    if (tree.isEmpty())
        throw credentials::ECredentialError(QStringLiteral("A tree login needs the tree's name."));
    for (const QString* text : {&tree, &user, &context, &password}) {
        if (!XmlCanCarry(*text))
            throw credentials::ECredentialError(
                QStringLiteral("The login of tree \"%1\" holds a control character that cannot be stored.")
                    .arg(XmlCanCarry(tree) ? tree : QStringLiteral("?")));
    }
    const bool changed = Change([&] {
        bool found = false;
        auto it = impl_->Find(tree, found);
        if (!found) {
            impl_->entries.insert(it, TNdsPasswordData{tree, user, context, password});
            return true;
        }
        // Names ignore case in eDirectory; passwords do not.
        const bool differs = !SameText(it->User, user) || !SameText(it->Context, context) || it->Password != password;
        it->User = user;
        it->Context = context;
        it->Password = password;
        return differs;
    });
    // Called after Change has left the lock, so a listener on another thread's data does not hold
    // up the database.
    if (changed)
        NotifyListeners(tree);
}

// An unknown tree clears all three texts, so nothing from an earlier lookup stays in them.
bool TKlPassDB::GetTreeLogin(const QString& tree, QString& user, QString& context, QString& password)
{
    TXLocker guard(impl_->lock);
    bool found = false;
    auto it = impl_->Find(tree, found);
    user = found ? it->User : QString();
    context = found ? it->Context : QString();
    password = found ? it->Password : QString();
    return found;
}

// Listeners are told even when the tree had no entry. If storing fails, the exception leaves
// before they are called.
void TKlPassDB::RemoveTree(const QString& tree)
{
    Change([&] {
        bool found = false;
        auto it = impl_->Find(tree, found);
        if (found)
            impl_->entries.erase(it);
        return found;
    });
    NotifyListeners(tree);
}

int TKlPassDB::Count()
{
    TXLocker guard(impl_->lock);
    return int(impl_->entries.size());
}

// An index outside the list gives four empty texts. Positions follow the sort order and shift when
// trees are added or removed.
void TKlPassDB::GetEntry(int index, QString& tree, QString& user, QString& context, QString& password)
{
    TXLocker guard(impl_->lock);
    const bool inside = index >= 0 && index < int(impl_->entries.size());
    const TNdsPasswordData empty;
    const TNdsPasswordData& entry = inside ? impl_->entries[size_t(index)] : empty;
    tree = entry.Tree;
    user = entry.User;
    context = entry.Context;
    password = entry.Password;
}

// Lets a caller keep the list unchanged over several calls, such as Count followed by GetEntry for
// each index. Every Lock needs its Unlock; the calls in between take the lock again on the same
// thread.
void TKlPassDB::Lock()
{
    impl_->lock.Acquire();
}

void TKlPassDB::Unlock()
{
    impl_->lock.Release();
}

void TKlPassDB::AddListener(const std::shared_ptr<IKlPassDBListener>& listener)
{
    if (!listener)
        return;
    std::lock_guard guard(impl_->listenersMutex);
    impl_->listeners.push_back(listener);
}

// Compares by pointer and removes one registration: a listener added twice needs two calls.
void TKlPassDB::RemoveListener(const std::shared_ptr<IKlPassDBListener>& listener)
{
    std::lock_guard guard(impl_->listenersMutex);
    auto& list = impl_->listeners;
    auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end())
        list.erase(it);
}

// Each listener is copied out under the mutex and called outside it, so it may add or remove
// listeners without blocking itself, and the copy keeps it alive during the call. With three
// listeners the walk calls index 2 first; if that one removes itself, next and the size are both 2
// and index 1 follows.
void TKlPassDB::NotifyListeners(const QString& tree)
{
    // Last to first; a listener that removes itself (or another) meanwhile
    // makes the walk go on from the list's new end.
    size_t next;
    {
        std::lock_guard guard(impl_->listenersMutex);
        next = impl_->listeners.size();
    }
    for (;;) {
        std::shared_ptr<IKlPassDBListener> listener;
        {
            std::lock_guard guard(impl_->listenersMutex);
            next = std::min(next, impl_->listeners.size());
            if (next == 0)
                return;
            listener = impl_->listeners[--next];
        }
        listener->TreeChanged(tree);
    }
}

// Empties the list in memory only; the stored value is not touched and listeners are not told.
void TKlPassDB::Clear()
{
    TXLocker guard(impl_->lock);
    impl_->entries.clear();
}

QString TKlPassDB::ToXml()
{
    TXMLProducer xml;
    // Every character of a password is data: no "&" is taken for an entity.
    xml.Escaping = TXmlEscaping::Strict;
    xml.OpenTag(QStringLiteral("passwords"));
    {
        // The lock covers the walk over the entries. Store already holds it, so the text it seals
        // matches the list.
        TXLocker guard(impl_->lock);
        for (const TNdsPasswordData& entry : impl_->entries) {
            xml.AddAttr(QStringLiteral("tree"), entry.Tree);
            xml.AddAttr(QStringLiteral("user"), entry.User);
            xml.AddAttr(QStringLiteral("usrctx"), entry.Context);
            xml.AddAttr(QStringLiteral("pass"), entry.Password);
            xml.OpenTag(QStringLiteral("ctx"), true);
        }
    }
    xml.CloseTag();
    return xml.GetText();
}

// Replaces the whole list, leaving it empty when the text has no "passwords" element. Parsing
// comes before the lock and the clearing, so an exception from Parse leaves the entries alone.
void TKlPassDB::FromXml(const QString& text)
{
    THTMLParser parser;
    parser.Parse(text);
    TXLocker guard(impl_->lock);
    impl_->entries.clear();
    const TTagNode& root = parser.Root();
    for (int i = 0; i < root.ChildCount(); ++i) {
        const THierarchyNode* top = root.GetChild(i);
        if (top->Kind() != TagKind::Element || !SameText(top->Name(), QStringLiteral("passwords")))
            continue;
        for (int j = 0; j < top->ChildCount(); ++j) {
            const THierarchyNode* node = top->GetChild(j);
            if (node->Kind() != TagKind::Element || !SameText(node->Name(), QStringLiteral("ctx")))
                continue;
            const TParamList& attributes = node->Attributes();
            // The parser has decoded the values already.
            TNdsPasswordData entry{attributes.GetValue(QStringLiteral("tree")),
                                   attributes.GetValue(QStringLiteral("user")),
                                   attributes.GetValue(QStringLiteral("usrctx")),
                                   attributes.GetValue(QStringLiteral("pass"))};
            // SetTreeLogin accepts no empty tree either, so the list never holds one.
            if (entry.Tree.isEmpty())
                continue;
            bool found = false;
            auto it = impl_->Find(entry.Tree, found);
            if (!found)   // the first entry of a tree wins
                impl_->entries.insert(it, std::move(entry));
        }
        return;   // the first "passwords" element only
    }
}

// For callers that cannot deal with a failure: it is logged and swallowed. Change calls Store
// itself because it needs the exception to undo the edit.
void TKlPassDB::Save()
{
    try {
        Store();
    } catch (const std::exception& e) {
        LogMessage(tmsError, LogSource, ExceptionMessage(e));
    }
}

void TKlPassDB::Store()
{
    const QString activity = QStringLiteral("Saving %1").arg(LogSource);
    LogActivityBegin(LogSource, activity);
    // Ends the activity on every way out, exceptions included. Declared before the lock guard, it
    // is destroyed after it, so the end is logged with the lock released.
    struct End {
        const QString& activity;
        ~End() { LogActivityEnd(LogSource, activity); }
    } end{activity};
    TXLocker guard(impl_->lock);
    platform::Registry::writeTogether(platform::RegRoot::CurrentUser, [&] {
        platform::RegistryKey key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, registryKey_);
        // Has to come before ToXml: a merge adds entries to the list, and they must be in the text
        // that is sealed.
        if (key.valueExists(ValueName))
            KeepStoredEntries(key, !impl_->inSync);
        LogActivityStep();
        // Sealed before anything is written over, so a failure here leaves the stored value as it
        // was.
        const QByteArray box = credentials::SealSecret(ToXml().toUtf8());
        LogActivityStep();
        key.writeBinary(ValueName, box);
        LogActivityStep();
    });
    // Reached only when all went through. After an exception the flag keeps its value, and a store
    // that still had to merge will merge again.
    impl_->inSync = true;
}

// Before the stored value is written over: one that does not open with
// the key at hand (sealed under another key, damaged) is copied aside, and
// with merge (it holds entries this object never read) those of a value
// that opens join the entries, the ones set here winning. An unfit key
// file raises: nothing is written then.
void TKlPassDB::KeepStoredEntries(platform::RegistryKey& key, bool merge)
{
    const QByteArray stored = key.readBinary(ValueName);
    QString why;
    if (const auto plain = credentials::OpenSecret(stored, &why)) {
        // In step with the registry: the list already accounts for these entries, and merging
        // would bring back trees removed here. Opening the value only showed that it is readable.
        if (!merge)
            return;
        // A scratch database, used for its parser and sorted list; FromXml never stores.
        TKlPassDB earlier(registryKey_);
        earlier.FromXml(QString::fromUtf8(*plain));
        for (const TNdsPasswordData& entry : earlier.impl_->entries) {
            bool found = false;
            auto it = impl_->Find(entry.Tree, found);
            // If "ACME" was set here and the value holds "acme" and "Corp", the login set here
            // stays and only "Corp" is added.
            if (!found)
                impl_->entries.insert(it, entry);
        }
        return;
    }
    QString aside = ValueName + QStringLiteral(".unreadable");
    // Takes the first free name: "passdb.unreadable", then "passdb.unreadable-2", "-3" and so on,
    // so an earlier copy is not written over.
    for (int n = 2; key.valueExists(aside); ++n)
        aside = ValueName + QStringLiteral(".unreadable-%1").arg(n);
    key.writeBinary(aside, stored);
    LogMessage(tmsWarning, LogSource,
               QStringLiteral("The stored passwords could not be read (%1); they are kept in \"%2\" and the "
                              "logins stored from now on are saved beside them.").arg(why, aside));
}

// Replaces the list with the stored one and does not throw for a failed read: it logs a warning
// and leaves inSync false, which makes the next Store keep the stored value's entries.
void TKlPassDB::Load()
{
    const QString activity = QStringLiteral("Loading %1").arg(LogSource);
    LogActivityBegin(LogSource, activity);
    TXLocker guard(impl_->lock);
    Clear();
    impl_->inSync = false;
    try {
        QString text;
        // Stays true when there is no stored value: nothing is unread then, and the next Store has
        // nothing to rescue.
        bool read = true;
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, registryKey_);
            key && key->valueExists(ValueName)) {
            QString why;
            if (const auto plain = credentials::OpenSecret(key->readBinary(ValueName), &why)) {
                text = QString::fromUtf8(*plain);
            } else {
                read = false;
                LogMessage(tmsWarning, LogSource,
                           QStringLiteral("The stored passwords cannot be read: %1. They are kept aside when the "
                                          "next login is stored.").arg(why));
            }
        }
        if (!text.isEmpty())
            FromXml(text);
        // Skipped when something above threw, so the flag stays false as set before the read.
        impl_->inSync = read;
    } catch (const std::exception& e) {
        LogMessage(tmsWarning, LogSource, ExceptionMessage(e));
    }
    LogActivityEnd(LogSource, activity);
}

// The process-wide database.

namespace {

// A local static is built on first use, so the database can also be reached while other static
// objects are being constructed.
std::mutex& GlobalMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<IKlPassDB>& GlobalDatabase()
{
    static std::shared_ptr<IKlPassDB> database;
    return database;
}

// Null when no database is set or when the one set does not offer IKlPassDBStore; loading and
// saving then do nothing.
std::shared_ptr<IKlPassDBStore> GlobalStore()
{
    return std::dynamic_pointer_cast<IKlPassDBStore>(GetPasswordDatabase());
}

} // namespace

QString PasswordDatabaseKey()
{
    return QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\");
}

// Makes a database that stores every change at once, but does not load it. Until
// LoadPasswordDatabase runs, lookups find only what was set since; a store before that merges the
// entries already in the registry.
void CreatePasswordDatabase()
{
    try {
        SetPasswordDatabase(std::make_shared<TKlPassDB>(PasswordDatabaseKey(), true));
    } catch (const std::exception& e) {
        LogMessage(tmsError, LogSource, ExceptionMessage(e));
    }
}

// The caller gets its own share, so the database stays alive while in use even if another thread
// replaces or frees it.
std::shared_ptr<IKlPassDB> GetPasswordDatabase()
{
    std::lock_guard guard(GlobalMutex());
    return GlobalDatabase();
}

void SetPasswordDatabase(std::shared_ptr<IKlPassDB> database)
{
    std::lock_guard guard(GlobalMutex());
    GlobalDatabase().swap(database);
    // The old one goes after the lock is left (below, with `database`).
}

void LoadPasswordDatabase()
{
    if (auto store = GlobalStore())
        store->Load();
}

void SavePasswordDatabase()
{
    if (auto store = GlobalStore())
        store->Save();
}

// Lets go of the shared database without saving. It is destroyed once the last caller holding it
// is done.
void FreePasswordDatabase()
{
    try {
        SetPasswordDatabase(nullptr);
    } catch (const std::exception& e) {
        LogMessage(tmsWarning, LogSource, ExceptionMessage(e));
    }
}

// With no database the texts are cleared and the answer is false, the same as for an unknown tree.
bool LookupTreeCredentials(const QString& tree, QString& user, QString& context, QString& password)
{
    if (auto database = GetPasswordDatabase())
        return database->GetTreeLogin(tree, user, context, password);
    user.clear();
    context.clear();
    password.clear();
    return false;
}

// Without a database the login is dropped silently. With one, the exceptions of SetTreeLogin reach
// the caller.
void StoreCredentials(const QString& tree, const QString& user, const QString& context, const QString& password)
{
    if (auto database = GetPasswordDatabase())
        database->SetTreeLogin(tree, user, context, password);
}

// " fs1 " becomes "\\FS1": trimming and upper case give one key for all spellings, and the two
// leading backslashes set it apart from a plain name.
QString BinderyLoginKey(const QString& serverName)
{
    return QStringLiteral("\\\\") + serverName.trimmed().toUpper();
}
