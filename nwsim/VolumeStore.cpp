/*
 * Keeps the volumes of the simulated servers as folders on disk, fills them from the scenario and
 * finds entries in them. The constructor builds a Volume for each configured volume and, on a
 * fresh start, runs seed on it; bad scenario data ends the start with a ScenarioError. Later
 * requests look volumes up by server and name or number, while locate joins such a lookup with the
 * session's directory handles to resolve a workstation's path. The store owns the Volume objects,
 * and the pointers it hands out stay good while volumes_ grows.
 */
#include "nwsim/VolumeStore.h"

#include "nwsim/ScenarioNumbers.h"

#include "nwsim/DosNames.h"
#include "nwsim/FolderGenerator.h"
#include "nwsim/NetWareNames.h"
#include "platform/CodePages.h"
#include "platform/nwwire/Records.h"
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/DosDateTime.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QFile>

namespace nwsim {

namespace codes = nwwire::codes;

namespace {

// Does not return, so code after a failed check need not handle the bad value, and serverFolderOf
// needs no return after its catch.
[[noreturn]] void fail(const QString& text)
{
    throw ScenarioError(text.toStdString());
}

// Takes off one leading dot, so ".admin.org" becomes "admin.org"; further dots stay.
QString stripDot(QString name)
{
    if (name.startsWith(u'.'))
        name.remove(0, 1);
    return name;
}

// "RWCEMFAS" letters (any order) or a number.
std::uint16_t parseRights(const QJsonValue& v, const QString& where)
{
    if (v.isDouble())
        return std::uint16_t(scenarioNumber(v, QStringLiteral("%1: rights").arg(where), 0, 0xFFFF));
    // The two tables run in parallel: the letter at index i sets bits[i], so a change to one needs
    // the same change in the other. "RF" finds indexes 0 and 5 and gives 0x01 | 0x40 = 0x41.
    static const QString letters = QStringLiteral("RWCEMFAS");
    static const std::uint16_t bits[] = {0x01, 0x02, 0x08, 0x10, 0x80, 0x40, 0x20, 0x100};
    std::uint16_t r = 0;
    for (QChar c : v.toString().toUpper()) {
        qsizetype i = letters.indexOf(c);
        if (i < 0)
            fail(QStringLiteral("%1: unknown right %2").arg(where, c));
        r |= bits[i];
    }
    // Still 0 for an empty string or a value that is neither number nor text, such as a missing
    // "rights".
    return r;
}

// Attribute letters of a seed: R read-only, H hidden, S system, X
// execute-only, A archive.
std::uint32_t parseAttributes(const QString& letters, const QString& where)
{
    std::uint32_t bits = 0;
    for (QChar c : letters.toUpper()) {
        switch (c.unicode()) {
        case 'R': bits |= nwwire::attr::ReadOnly; break;
        case 'H': bits |= nwwire::attr::Hidden; break;
        case 'S': bits |= nwwire::attr::System; break;
        case 'X': bits |= nwwire::attr::ExecuteOnly; break;
        case 'A': bits |= nwwire::attr::Archive; break;
        default: fail(QStringLiteral("%1: unknown attribute %2").arg(where, c));
        }
    }
    return bits;
}

// Takes both separators and drops empty parts: "\ETC//HOSTS" gives ETC and HOSTS, while "/" gives
// an empty list.
QStringList splitNames(const QString& path)
{
    return QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
}

} // namespace

VolumeStore::VolumeStore(SimState& state) : state_(state)
{
    if (state_.dataFolder().isEmpty())
        return; // a state that is not saved has no volumes on disk
    QDir base(QDir(state_.dataFolder()).filePath(QStringLiteral("volumes")));
    // A fresh start clears the files of an earlier run before anything is seeded, so old entries
    // do not mix with the new ones. mkpath below then makes the folder again.
    if (state_.freshStart() && base.exists())
        base.removeRecursively();
    if (!QDir().mkpath(base.path()))
        fail(QStringLiteral("cannot make the folder %1").arg(base.path()));
    for (const Server& srv : state_.servers()) {
        const QString serverFolder = serverFolderOf(srv);
        const std::uint32_t owner = defaultOwnerOf(srv);
        for (int i = 0; i < srv.volumes.size(); ++i) {
            try {
                auto volume = std::make_unique<Volume>(state_, srv.name, i, serverFolder, owner);
                if (state_.freshStart()) {
                    seed(*volume, srv.volumes[i].seed);
                    volume->releaseMetadata();
                }
                volumes_.push_back(std::move(volume));
            } catch (const MetadataError& e) {
                // Metadata errors do not say which volume they came from, so they are thrown on as
                // a ScenarioError that names it.
                fail(
                    QStringLiteral("volume %1:%2: %3").arg(srv.name, srv.volumes[i].name, QString::fromUtf8(e.what())));
            }
        }
    }
    // Reached only when all volumes were built and seeded, because a failure leaves by exception.
    // A start that broke off is thus not marked as seeded.
    if (state_.freshStart())
        state_.markVolumesSeeded();
}

namespace {

// A seed file's text made of "lines", then the block "repeat" written
// "times" times, with "{n}" (the repetition, from 1) and the fields of a
// clock that moves 7 seconds per repetition in it: "{d}" (day 1 to 28),
// "{h}" (hour 1 to 12), "{mm}", "{ss}", "{ap}" (am or pm), and "{sev}"
// (n modulo 5), "{locus}" (n modulo 40). Long demo logs stay a few lines
// of the scenario.
QString generatedText(const QJsonObject& spec, const QString& where)
{
    QString text;
    for (const QJsonValue& line : spec.value(QLatin1String("lines")).toArray())
        text += line.toString() + QStringLiteral("\r\n");
    const QJsonArray block = spec.value(QLatin1String("repeat")).toArray();
    // A missing or non-integer "times" counts as 0, and the text is then just "lines".
    const int times = spec.value(QLatin1String("times")).toInt(0);
    if (times < 0 || times > 1000000 || (times > 0 && block.isEmpty()))
        fail(QStringLiteral("%1: a generated text needs \"repeat\" lines and 0 to 1000000 \"times\"").arg(where));
    QString pattern;
    for (const QJsonValue& line : block)
        pattern += line.toString() + QStringLiteral("\r\n");
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    for (int n = 1; n <= times; ++n) {
        // The clock starts at 1 o'clock am on day 1. For n = 1000 it stands at 7000 seconds: {h}
        // is 7000 / 3600 + 1 = 2, {mm} is 116 % 60 = 56 and {ss} is 40, with {ap} still am because
        // the half day of 43200 seconds is not over.
        const qint64 seconds = qint64(n) * 7;
        QString piece = pattern;
        piece.replace(QLatin1String("{n}"), QString::number(n))
            .replace(QLatin1String("{d}"), QString::number((seconds / 86400) % 28 + 1))
            .replace(QLatin1String("{h}"), QString::number((seconds / 3600) % 12 + 1))
            .replace(QLatin1String("{mm}"), two((seconds / 60) % 60))
            .replace(QLatin1String("{ss}"), two(seconds % 60))
            .replace(QLatin1String("{ap}"), (seconds / 43200) % 2 ? QStringLiteral("pm") : QStringLiteral("am"))
            .replace(QLatin1String("{sev}"), QString::number(n % 5))
            .replace(QLatin1String("{locus}"), QString::number(n % 40));
        text += piece;
    }
    return text;
}

} // namespace

// Applies the sections in a fixed order: files, entries, deleted files and generated trees first,
// then attributes, trustees, masks and limits. The later ones look their paths up with existing,
// which fails on a missing entry, so they must follow whatever makes entries. The first problem
// throws and ends the seeding.
void VolumeStore::seed(Volume& volume, const QJsonObject& seed)
{
    QString where = QStringLiteral("volume %1:%2").arg(volume.server(), volume.name());
    // The volume's server must be known to state_, since objectId dereferences this pointer.
    Server* srv = state_.findServer(volume.server());
    auto existing = [&](const QString& path) {
        Resolved r;
        if (volume.resolve(QString(), splitNames(path), nwwire::ns::Long, r) != 0 || !r.exists)
            fail(QStringLiteral("%1: no entry %2").arg(where, path));
        // The path as the volume resolved it, not as the seed spelled it; the metadata calls below
        // use this form.
        return r.path;
    };
    auto objectId = [&](const QString& name) {
        std::uint32_t id = state_.userId(*srv, stripDot(name));
        if (id == 0)
            fail(QStringLiteral("%1: unknown object %2").arg(where, name));
        return id;
    };
    // An object named, or a bare id ("ownerId": "0x0D00A001") that may
    // belong to no object any more (a removed user).
    auto objectOf = [&](const QJsonObject& e, const QString& key) {
        // For the key "owner" this is "ownerId", and it wins when both are given.
        const QString idKey = key + QStringLiteral("Id");
        if (e.contains(idKey)) {
            bool ok = false;
            // Base 0 lets the prefix choose the notation: "0x10" is 16, "10" is 10 and "010" is
            // octal 8. The id must be a JSON string, because toString gives an empty text for a
            // JSON number and the conversion then fails.
            const std::uint32_t id = e.value(idKey).toString().toUInt(&ok, 0);
            if (!ok)
                fail(QStringLiteral("%1: %2 is no number").arg(where, idKey));
            return id;
        }
        return objectId(e.value(key).toString());
    };

    QJsonObject files = seed.value(QLatin1String("files")).toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        QStringList names = splitNames(it.key());
        // The names are checked before any of them becomes part of a path on disk.
        for (const QString& n : names)
            if (!isValidLongName(n))
                fail(QStringLiteral("%1: invalid file name %2").arg(where, it.key()));
        if (names.isEmpty())
            fail(QStringLiteral("%1: empty file name").arg(where));
        QString rel = names.join(u'/');
        // A closing separator marks a folder: "LOGS/" makes just the folder and its value is
        // ignored, while "LOGS/A.TXT" makes LOGS and goes on to write the file.
        bool isFolder = it.key().endsWith(u'/') || it.key().endsWith(u'\\');
        QDir().mkpath(volume.absolute(isFolder ? rel : parentPath(rel)));
        if (isFolder)
            continue;
        QString text;
        // Empty for a text or a list, so those fall through to the branches below.
        const QJsonObject binary = it.value().toObject();
        if (binary.contains(QLatin1String("base64"))) {
            // Bytes as they are (binary files such as the scheduler's events).
            const auto decoded = QByteArray::fromBase64Encoding(binary.value(QLatin1String("base64")).toString().toLatin1(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            // Written without the OEM conversion that text files get. A character outside the
            // base64 alphabet makes the decoding fail instead of being skipped.
            QFile f(volume.absolute(rel));
            if (!decoded || !f.open(QIODevice::WriteOnly) || f.write(*decoded) != (*decoded).size())
                fail(QStringLiteral("%1: cannot write %2 from its base64").arg(where, it.key()));
            continue;
        }
        // Each line of a list gets a line end, the last one too: ["A","B"] is written as A, CR LF,
        // B, CR LF. A plain string is written with no line end added.
        if (it.value().isArray()) {
            for (const QJsonValue& line : it.value().toArray())
                text += line.toString() + QStringLiteral("\r\n");
        } else if (it.value().isString()) {
            text = it.value().toString();
        } else if (it.value().isObject()) {
            text = generatedText(it.value().toObject(), QStringLiteral("%1: %2").arg(where, it.key()));
        } else {
            fail(QStringLiteral("%1: %2 must be a text or a list of lines (or a generated text)").arg(where, it.key()));
        }
        QFile f(volume.absolute(rel));
        // The files hold text in the OEM code page. The write is checked against the converted
        // length, which need not equal the number of characters in text.
        QByteArray bytes = platform::codepages::toOem(text);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            fail(QStringLiteral("%1: cannot write %2").arg(where, it.key()));
    }

    // Entries with an owner, a size and a creation date of their own (a
    // file not among the seed's files is made with that many zero bytes).
    for (const QJsonValue& ev : seed.value(QLatin1String("entries")).toArray()) {
        const QJsonObject e = ev.toObject();
        const QString key = e.value(QLatin1String("path")).toString();
        const QStringList names = splitNames(key);
        if (names.isEmpty() || !std::all_of(names.begin(), names.end(), isValidLongName))
            fail(QStringLiteral("%1: invalid entry name %2").arg(where, key));
        const QString rel = names.join(u'/');
        QDir().mkpath(volume.absolute(parentPath(rel)));
        QFile f(volume.absolute(rel));
        // A missing size becomes -1 and leaves the file's length alone, whereas 0 empties it.
        const double size = e.value(QLatin1String("size")).toDouble(-1);
        if (size > 4294967295.0)
            fail(QStringLiteral("%1: %2 is larger than 4 GB").arg(where, key));
        // ReadWrite makes a missing file but keeps the contents of one written by "files";
        // WriteOnly would empty it. A size below the present length cuts the file, a larger one
        // extends it.
        if (!f.open(QIODevice::ReadWrite) || (size >= 0 && !f.resize(qint64(size))))
            fail(QStringLiteral("%1: cannot write %2").arg(where, key));
        f.close();
        const QString path = existing(key);
        EntryMeta m = volume.meta(path);
        // With neither key the creator already in the metadata stays.
        if (e.contains(QLatin1String("owner")) || e.contains(QLatin1String("ownerId")))
            m.creator = objectOf(e, QStringLiteral("owner"));
        if (e.contains(QLatin1String("created"))) {
            const QDateTime when = QDateTime::fromString(e.value(QLatin1String("created")).toString(), Qt::ISODate);
            if (!when.isValid())
                fail(QStringLiteral("%1: %2: \"created\" is no date (yyyy-MM-dd[THH:mm:ss])").arg(where, key));
            const auto stamp = nwwire::dosdate::fromDateTime(when);
            // Date in the high 16 bits, time in the low ones: date 0x246F and time 0x6000 make
            // 0x246F6000. A "created" without a time means midnight.
            m.created = (std::uint32_t(stamp.date) << 16) | stamp.time;
        }
        volume.putMeta(path, m);
    }

    // Deleted files kept for salvage: made, then deleted by the deletor at
    // the date given.
    for (const QJsonValue& dv : seed.value(QLatin1String("deleted")).toArray()) {
        const QJsonObject e = dv.toObject();
        const QString key = e.value(QLatin1String("path")).toString();
        const QStringList names = splitNames(key);
        if (names.isEmpty() || !std::all_of(names.begin(), names.end(), isValidLongName))
            fail(QStringLiteral("%1: invalid deleted name %2").arg(where, key));
        const QString rel = names.join(u'/');
        QDir().mkpath(volume.absolute(parentPath(rel)));
        QFile f(volume.absolute(rel));
        // WriteOnly drops earlier contents under this name; without a "size" the file is deleted
        // at length 0.
        if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(e.value(QLatin1String("size")).toDouble(0))))
            fail(QStringLiteral("%1: cannot write %2").arg(where, key));
        f.close();
        const QString path = existing(key);
        EntryMeta m = volume.meta(path);
        // The owner is stored while the file is still a live entry, before deleteFile below takes
        // it away.
        m.creator = objectOf(e, QStringLiteral("owner"));
        volume.putMeta(path, m);
        const QDateTime when = QDateTime::fromString(e.value(QLatin1String("deleted")).toString(), Qt::ISODate);
        if (!when.isValid())
            fail(QStringLiteral("%1: %2: \"deleted\" is no date (yyyy-MM-dd[THH:mm:ss])").arg(where, key));
        if (volume.deleteFile(path, objectOf(e, QStringLiteral("deletor"))) != 0)
            fail(QStringLiteral("%1: cannot delete %2").arg(where, key));
        const auto stamp = nwwire::dosdate::fromDateTime(when);
        // Follows deleteFile because it gives the deleted file the seed's date in place of the
        // moment the simulator started. The stamp is packed like "created" above.
        volume.metadata().setSalvageFacts(path, (std::uint32_t(stamp.date) << 16) | stamp.time, m.creator);
    }

    for (const QJsonValue& gv : seed.value(QLatin1String("generate")).toArray()) {
        QJsonObject g = gv.toObject();
        TreeShape shape;
        auto count = [&](const char* key) {
            // A missing count is 0 and a fraction is cut off, so 2.9 gives 2. The range is tested
            // on the double, since converting one that does not fit in 32 bits is undefined.
            double n = g.value(QLatin1String(key)).toDouble(0);
            if (n < 0 || n > 4294967295.0)
                fail(QStringLiteral("%1: generate %2 out of range").arg(where, QLatin1String(key)));
            return std::uint32_t(n);
        };
        shape.files = count("files");
        shape.folders = count("folders");
        shape.depth = count("depth");
        shape.bytes = count("bytes");
        QString why;
        if (!generateTree(volume, g.value(QLatin1String("path")).toString(), shape, why))
            fail(QStringLiteral("%1: %2").arg(where, why));
    }
    for (const QJsonValue& av : seed.value(QLatin1String("attributes")).toArray()) {
        QJsonObject a = av.toObject();
        QString path = existing(a.value(QLatin1String("path")).toString());
        EntryMeta m = volume.meta(path);
        // Adds to the attributes the entry already has; a seed cannot clear one this way.
        m.attributes |= parseAttributes(a.value(QLatin1String("attributes")).toString(), where);
        volume.putMeta(path, m);
    }
    for (const QJsonValue& tv : seed.value(QLatin1String("trustees")).toArray()) {
        QJsonObject t = tv.toObject();
        QString path = existing(t.value(QLatin1String("path")).toString());
        // The trustee must be a known object, as objectId fails on an id of 0. Unlike owners,
        // trustees cannot be given as a bare id.
        volume.metadata().setTrustee(path, objectId(t.value(QLatin1String("trustee")).toString()),
                                     parseRights(t.value(QLatin1String("rights")), where));
    }
    // Inherited rights masks: the rights that pass from above.
    for (const QJsonValue& mv : seed.value(QLatin1String("masks")).toArray()) {
        QJsonObject m = mv.toObject();
        QString path = existing(m.value(QLatin1String("path")).toString());
        EntryMeta meta = volume.meta(path);
        // Replaces the whole mask instead of adding to it. An entry without "rights" gets the mask
        // 0, which lets nothing pass from above.
        meta.inheritedRights = parseRights(m.value(QLatin1String("rights")), where);
        volume.putMeta(path, meta);
    }
    for (const QJsonValue& lv : seed.value(QLatin1String("dirLimits")).toArray()) {
        QJsonObject l = lv.toObject();
        QString path = existing(l.value(QLatin1String("path")).toString());
        EntryMeta m = volume.meta(path);
        // Below 0: no limit; a limit is counted in 4 KB blocks.
        const std::int64_t kb = scenarioNumber(l.value(QLatin1String("limitKB")),
                                               QStringLiteral("%1: dirLimits.limitKB").arg(where),
                                               -(std::int64_t(1) << 53), 4294967294LL * 4);
        // Whole blocks only: 10 KB gives 2 blocks, and 3 KB gives 0, which is a limit of no blocks
        // and not the absence of one. Any negative number gives NoSpaceLimit.
        m.maxSpace = kb < 0 ? Volume::NoSpaceLimit : std::uint32_t(kb / 4);
        volume.putMeta(path, m);
    }
    for (const QJsonValue& lv : seed.value(QLatin1String("userLimits")).toArray()) {
        QJsonObject l = lv.toObject();
        // Negative numbers are refused here, unlike for folders. The largest value allowed gives
        // 4294967295 blocks, the most 32 bits can hold.
        const std::int64_t kb = scenarioNumber(l.value(QLatin1String("limitKB")),
                                               QStringLiteral("%1: userLimits.limitKB").arg(where), 0,
                                               4294967295LL * 4);
        volume.metadata().setUserLimit(objectId(l.value(QLatin1String("user")).toString()), std::uint32_t(kb / 4));
    }
}

QString VolumeStore::serverFolderOf(const Server& srv) const
{
    // The server's name is a checked plain name; the folder is looked up
    // among the real entries, so nothing is made outside volumes/.
    try {
        return childFolder(QDir(state_.dataFolder()).filePath(QStringLiteral("volumes")), srv.name);
    } catch (const StorageError& e) {
        fail(QStringLiteral("server %1: %2").arg(srv.name, QString::fromUtf8(e.what())));
    }
}

// The id of the first manager, in list order, that has an object on the server; managers without
// one are passed over. It is 0 when none has.
std::uint32_t VolumeStore::defaultOwnerOf(const Server& srv)
{
    for (const QString& manager : srv.managers)
        if (std::uint32_t owner = state_.userId(srv, manager); owner != 0)
            return owner;
    return 0;
}

// Adds a volume while the simulator runs and does not seed it. Gives null when the state has no
// data folder, when the server already has a volume of that name, mounted or not, or when the
// volume cannot be built.
Volume* VolumeStore::addVolume(Server& srv, const VolumeConfig& config)
{
    if (state_.dataFolder().isEmpty() || find(srv.name, config.name))
        return nullptr;
    try {
        // Goes in before the Volume is made, which is given the index of its configuration: a
        // server's third volume gets 2.
        srv.volumes << config;
        volumes_.push_back(
            std::make_unique<Volume>(state_, srv.name, int(srv.volumes.size() - 1), serverFolderOf(srv), defaultOwnerOf(srv)));
        return volumes_.back().get();
    } catch (const std::exception&) {
        // Takes the configuration back out, so the server does not list a volume that the store
        // could not build.
        srv.volumes.removeLast();
        return nullptr;
    }
}

// Takes the volume name with or without its closing colon and ignores case, so "SYS:" and "sys"
// find the same volume. Dismounted volumes are found as well.
Volume* VolumeStore::find(const QString& server, const QString& volume)
{
    QString wanted = volume.endsWith(u':') ? volume.chopped(1) : volume;
    for (auto& v : volumes_)
        if (v->server().compare(server, Qt::CaseInsensitive) == 0 &&
            v->name().compare(wanted, Qt::CaseInsensitive) == 0)
            return v.get();
    return nullptr;
}

// Null stands for both an unknown and a dismounted volume; a caller that must tell them apart
// needs find.
Volume* VolumeStore::findMounted(const QString& server, const QString& volume)
{
    Volume* v = find(server, volume);
    return v && v->mounted() ? v : nullptr;
}

Volume* VolumeStore::findMounted(const QString& server, std::uint32_t number)
{
    for (auto& v : volumes_)
        if (v->server().compare(server, Qt::CaseInsensitive) == 0 && std::uint32_t(v->number()) == number)
            return v->mounted() ? v.get() : nullptr;
    return nullptr;
}

// Lists dismounted volumes too, in the order they were added. The pointers still belong to the
// store.
QList<Volume*> VolumeStore::volumesOf(const QString& server)
{
    QList<Volume*> out;
    for (auto& v : volumes_)
        if (v->server().compare(server, Qt::CaseInsensitive) == 0)
            out << v.get();
    return out;
}

// Collects the ids whose trustee rights the user can draw on: the user's own, those of tree groups
// and that of EVERYONE. An empty user name gives an Identity with nothing set.
Identity VolumeStore::identity(const Server& server, const QString& user)
{
    Identity who;
    if (user.isEmpty())
        return who;
    who.userId = state_.userId(server, user);
    // Set before the id is tested, so a listed manager without an object on the server still
    // counts as supervisor, though with no ids.
    who.supervisor = server.managers.contains(user, Qt::CaseInsensitive);
    if (who.userId == 0)
        return who;
    who.ids.insert(who.userId);
    // Applies only to a server in a tree. A class name need only contain "Group", and the Member
    // value is searched for the user name without its leading dot, ignoring case.
    if (!server.tree.isEmpty())
        if (DirTree* tree = state_.findTree(server.tree))
            for (const DirObject& o : tree->objects)
                if (o.className.contains(QLatin1String("Group")) &&
                    o.attributes.value(QStringLiteral("Member")).contains(stripDot(user), Qt::CaseInsensitive))
                    who.ids.insert(SimState::serverObjectId(server, o));
    // No member list is consulted: a user with an id gets this one whenever the bindery holds the
    // object.
    for (const BinderyObject& b : server.bindery)
        if (b.type == 0x0200 && b.name == QLatin1String("EVERYONE"))
            who.ids.insert(b.id);
    return who;
}

Identity VolumeStore::identity(const WorkstationConnection& conn)
{
    // A connection to a server the state does not know gets an empty Identity, hence no rights by
    // id.
    Server* srv = state_.findServer(conn.server);
    return srv ? identity(*srv, conn.user) : Identity{};
}

bool VolumeStore::objectExists(const Server& server, std::uint32_t id)
{
    // 0 is the mark for no object, so it is answered before the bindery and then the state's own
    // objects are searched.
    if (id == 0)
        return false;
    for (const BinderyObject& b : server.bindery)
        if (b.id == id)
            return true;
    return state_.findObjectById(server, id) != nullptr;
}

VolumeSession& VolumeStore::session(Session& session)
{
    // Keyed by this store, so the session's other modules keep their own state beside it. The slot
    // is made here on first use and always as a VolumeSession, which is what makes the cast below
    // valid.
    std::shared_ptr<void>& slot = session.moduleState[this];
    if (!slot)
        slot = std::make_shared<VolumeSession>();
    return *static_cast<VolumeSession*>(slot.get());
}

bool VolumeStore::isOpen(const Volume& volume, const QString& path)
{
    // An unknown server counts as having nothing open.
    Server* srv = state_.findServer(volume.server());
    return srv && openByLink(*srv, volume.name(), path);
}

// Resolves a path in one of two forms. With a colon the volume comes from the path, dirHandle is
// ignored and the names count from the volume's root; without one the handle supplies volume and
// starting folder. out may be partly filled on failure, so callers must go by the returned code.
std::int32_t VolumeStore::locate(Session& s, const WorkstationConnection& conn, std::uint8_t dirHandle,
                                 const QString& path, int nameSpace, Location& out)
{
    QString rest = path;
    QString start;
    qsizetype colon = path.indexOf(u':');
    if (colon >= 0) {
        QString volumePart = path.left(colon);
        rest = path.mid(colon + 1);
        // For "FS1\SYS:PUBLIC" volumePart is "FS1\SYS" and sep is 3, which leaves server FS1,
        // volume SYS and rest PUBLIC. Leading separators before the server name are dropped, and a
        // server other than the connection's is refused.
        qsizetype sep = std::max(volumePart.lastIndexOf(u'\\'), volumePart.lastIndexOf(u'/'));
        if (sep >= 0) {
            QString serverPart = volumePart.left(sep);
            while (serverPart.startsWith(u'\\') || serverPart.startsWith(u'/'))
                serverPart.remove(0, 1);
            if (serverPart.compare(conn.server, Qt::CaseInsensitive) != 0)
                return codes::INVALID_PATH;
            volumePart = volumePart.mid(sep + 1);
        }
        out.volume = findMounted(conn.server, volumePart);
        if (!out.volume)
            return codes::VOLUME_DOES_NOT_EXIST;
    } else {
        if (dirHandle == 0)
            return codes::INVALID_PATH; // no volume and nothing to be relative to
        VolumeSession& vs = session(s);
        // Handles are kept per session, so the ref must match too; otherwise a number allotted on
        // one connection would work on another.
        auto it = vs.dirHandles.find(dirHandle);
        if (it == vs.dirHandles.end() || it->ref != conn.ref)
            return codes::BAD_DIRECTORY_HANDLE;
        out.volume = findMounted(it->server, it->volume);
        // Tested at each use, because the volume can be dismounted or the folder deleted after the
        // handle was made.
        if (!out.volume || !QFileInfo(out.volume->absolute(it->path)).isDir())
            return codes::BAD_DIRECTORY_HANDLE;
        // A leading separator starts again at the volume's root. With a handle on PUBLIC/WIN,
        // "\ETC" means ETC and "ETC" means PUBLIC/WIN/ETC.
        bool fromRoot = rest.startsWith(u'\\') || rest.startsWith(u'/');
        start = fromRoot ? QString() : it->path;
    }
    if (!out.volume->hasNameSpace(nameSpace))
        return codes::INVALID_NAME_SPACE;
    return out.volume->resolve(start, splitNames(rest), nameSpace, out.entry);
}

} // namespace nwsim
