/*
 * Builds the simulated network from JSON, answers lookups, attaches and logins on it, and keeps it
 * in a record store between runs. Whether the input is a scenario, an older whole-file state or
 * the saved records, servers pass through the same readServer checks, and trees have to be in
 * place before servers, servers before the workstation and the tables. A workstation connection
 * exists twice, as an entry of a local user's table and as an entry of the server's connection
 * list, tied by server name and connection number. Operations change both in memory first and then
 * write the affected records inside one store change. Without a store the same operations work in
 * memory and the save methods return at once.
 */
#include "nwsim/SimState.h"

#include "nwsim/ScenarioNumbers.h"

#include "nwsim/DirectorySchema.h"
#include "nwsim/NetWareNames.h"
#include "nwsim/ServerAddresses.h"
#include "nwsim/StandardModules.h"
#include "nwsim/StateStore.h"
#include "platform/nwwire/CompletionCodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace nwsim {

namespace codes = nwwire::codes;

namespace {

// Because it is declared not to return, functions with a result can end in a call of it without a
// return statement, as number() and the lambda in valueTexts do.
[[noreturn]] void fail(const QString& text)
{
    // toStdString gives UTF-8, and addServer decodes what() as UTF-8 again, so names with other
    // letters survive the trip through the exception.
    throw ScenarioError(text.toStdString());
}

// A number given as a JSON number or as a text ("0x89FC", "-601").
std::int64_t number(const QJsonValue& v, const QString& what, std::int64_t fallback = 0)
{
    // A missing key and a JSON null both give the fallback. Callers that need a number rely on
    // this: a connection without "number" becomes 0 and is then refused because numbers start at
    // 1.
    if (v.isUndefined() || v.isNull())
        return fallback;
    // The limits are plus and minus 2^53, the range in which a double, which is how JSON numbers
    // arrive here, holds every whole number exactly.
    if (v.isDouble())
        return scenarioNumber(v, what, -(std::int64_t(1) << 53), std::int64_t(1) << 53);
    if (v.isString()) {
        bool ok = false;
        // Base 0 lets the prefix choose the base: "0x89FC" gives 35324, "-601" is read as decimal,
        // and a leading zero means octal, so "010" gives 8.
        std::int64_t n = v.toString().toLongLong(&ok, 0);
        if (ok)
            return n;
    }
    fail(QStringLiteral("%1: not a number").arg(what));
}

// A missing key gives an empty text unless it is required. A key that is present must hold a text,
// so a JSON null fails here although number() takes it as missing. Being required says nothing
// about the content: an empty text passes and is left to the caller's own check.
QString text(const QJsonObject& o, const char* key, const QString& what, bool required = false)
{
    QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) {
        if (required)
            fail(QStringLiteral("%1: \"%2\" is missing").arg(what, QLatin1String(key)));
        return {};
    }
    if (!v.isString())
        fail(QStringLiteral("%1: \"%2\" must be a text").arg(what, QLatin1String(key)));
    return v.toString();
}

// A single text is accepted as a list of one, so "operators": "ADMIN" and "operators": ["ADMIN"]
// mean the same. A missing value is the empty list, while null or a list with one item of another
// kind fails.
QStringList texts(const QJsonValue& v, const QString& what)
{
    QStringList out;
    if (v.isUndefined())
        return out;
    if (v.isString())
        return {v.toString()};
    if (!v.isArray())
        fail(QStringLiteral("%1: must be a list of texts").arg(what));
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString())
            fail(QStringLiteral("%1: must be a list of texts").arg(what));
        out << e.toString();
    }
    return out;
}

// Attribute values: texts, or numbers and Booleans written as JSON ones.
QStringList valueTexts(const QJsonValue& v, const QString& what)
{
    // The texts made here are what encodeDirValue later checks against the attribute's syntax.
    // Booleans become "true" or "false", and a JSON number is cut to its whole part, so 12.0 gives
    // "12".
    auto one = [&](const QJsonValue& e) -> QString {
        if (e.isString())
            return e.toString();
        if (e.isBool())
            return e.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        if (e.isDouble())
            return QString::number(static_cast<qint64>(e.toDouble()));
        fail(QStringLiteral("%1: values must be texts, numbers or Booleans").arg(what));
    };
    if (!v.isArray())
        return {one(v)};
    QStringList out;
    for (const QJsonValue& e : v.toArray())
        out << one(e);
    return out;
}

// A missing list reads as empty, so callers loop over the result without asking first. The items
// are not checked here; each caller decides what an item has to be.
QJsonArray arrayOf(const QJsonObject& o, const char* key, const QString& what)
{
    QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        fail(QStringLiteral("%1: \"%2\" must be a list").arg(what, QLatin1String(key)));
    return v.toArray();
}

// A name as an error message shows it: control characters as '?'.
QString shown(const QString& name)
{
    // Limits what a bad name can do to an error message: at most 64 characters of it are kept,
    // followed by "..." when something was cut.
    QString out = name.left(64);
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'?';
    return name.size() > 64 ? out + QStringLiteral("...") : out;
}

// Names are stored without the leading dot and lookups strip it as well, so ".CN=X.O=Y" and
// "CN=X.O=Y" meet. One dot is removed, not a run of them.
QString stripDot(QString name)
{
    if (name.startsWith(u'.'))
        name.remove(0, 1);
    return name;
}

// The counterpart of parseVersion. The minor number is padded to two digits, so 4 and 2 give
// "4.02", which reads back as minor 2, while 4 and 10 give "4.10", which reads back as 10.
QString versionText(int major, int minor)
{
    return QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0'));
}

// The position in this list is the number kept in VolumeConfig::nameSpaces. parseNameSpaces turns
// names into positions and serverJson turns positions back into names, so reordering the list
// would change the meaning of the numbers in use. The search loop in parseNameSpaces counts to 6
// and has to follow the list's length.
const char* const nameSpaceNames[] = {"DOS", "MAC", "NFS", "FTAM", "LONG", "NAFS"};

// Without the key a server from major version 4 on gets DOS and LONG, an older one DOS alone. A
// given list may be in any order and letter case and may repeat a name: ["long", "DOS", "dos"]
// ends as {0, 4}. A list without DOS is refused rather than completed.
QList<int> parseNameSpaces(const QJsonValue& v, const QString& where, int major)
{
    if (v.isUndefined())
        return major >= 4 ? QList<int>{0, 4} : QList<int>{0};
    QList<int> out;
    for (const QString& t : texts(v, where + QStringLiteral(" nameSpaces"))) {
        int found = -1;
        for (int i = 0; i < 6; ++i)
            if (t.compare(QLatin1String(nameSpaceNames[i]), Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            fail(QStringLiteral("%1: unknown name space %2").arg(where, t));
        if (!out.contains(found))
            out << found;
    }
    if (!out.contains(0))
        fail(where + QStringLiteral(": the DOS name space is always loaded"));
    std::sort(out.begin(), out.end());
    return out;
}

VolumeConfig parseVolume(const QJsonObject& vo, const QString& server, int major)
{
    VolumeConfig v;
    // Upper-cased before the check and before any comparison. The duplicate test in readServer
    // compares names exactly and depends on it.
    v.name = text(vo, "name", server + QStringLiteral(" volume"), true).toUpper();
    QString where = QStringLiteral("volume %1:%2").arg(server, shown(v.name));
    if (!volumeNameError(v.name).isEmpty())
        fail(where + QStringLiteral(": a volume name has 2 to 15 letters, digits, '_', '$' or '-'"));
    // The fallbacks give a volume of 1024 MB in 4 KB blocks with nothing used, so a volume needs
    // no more than a name. The fallback 4 has to stay one of the block sizes accepted below.
    v.sizeMB = static_cast<int>(number(vo.value(QLatin1String("sizeMB")), where, 1024));
    v.blockKB = static_cast<int>(number(vo.value(QLatin1String("blockKB")), where, 4));
    v.usedMB = static_cast<int>(number(vo.value(QLatin1String("usedMB")), where, 0));
    if (v.sizeMB < 1 || v.sizeMB > 16 * 1024 * 1024)
        fail(where + QStringLiteral(": sizeMB must be 1 to 16777216"));
    if (v.blockKB != 4 && v.blockKB != 8 && v.blockKB != 16 && v.blockKB != 32 && v.blockKB != 64)
        fail(where + QStringLiteral(": blockKB must be 4, 8, 16, 32 or 64"));
    // Used space has to be strictly below the size, so a volume has at least 1 MB left: with
    // sizeMB 100 the highest usedMB is 99.
    if (v.usedMB < 0 || v.usedMB >= v.sizeMB)
        fail(where + QStringLiteral(": usedMB must be below sizeMB"));
    v.nameSpaces = parseNameSpaces(vo.value(QLatin1String("nameSpaces")), where, major);
    v.mounted = vo.value(QLatin1String("mounted")).toBool(true);
    v.sizeUnknown = vo.value(QLatin1String("sizeUnknown")).toBool(false);
    v.infoFails = vo.value(QLatin1String("infoFails")).toBool(false);
    // The content sections are carried along as raw JSON and not looked at here. serverJson does
    // not write them back, so a server read from the saved records has empty seeds; the "seeded"
    // record, through freshStart_, tells whether the volumes were already filled from them.
    for (const char* key : {"files", "entries", "trustees", "masks", "userLimits", "dirLimits", "attributes", "generate"})
        if (vo.contains(QLatin1String(key)))
            v.seed.insert(QLatin1String(key), vo.value(QLatin1String(key)));
    return v;
}

// An extension is either a plain name or an object. nextId is shared by the calls for one server
// and is moved on here, so the extensions of a server have to be read in one pass with the same
// counter.
NcpExtension parseExtension(const QJsonValue& ev, const QString& where, std::uint32_t& nextId)
{
    NcpExtension e;
    if (ev.isString()) {
        e.name = ev.toString();
    } else {
        QJsonObject eo = ev.toObject();
        e.name = text(eo, "name", where + QStringLiteral(" NCP extension"), true);
        // Missing parts of the version count as 0, since value() past the end gives an empty text
        // and toInt() turns that into 0: "2.1" gives 2, 1, 0, and no version at all gives 0, 0, 0.
        QStringList version = text(eo, "version", where).split(u'.');
        e.major = version.value(0).toInt();
        e.minor = version.value(1).toInt();
        e.revision = version.value(2).toInt();
        e.id = static_cast<std::uint32_t>(number(eo.value(QLatin1String("id")), where, 0));
    }
    if (e.name.isEmpty() || e.name.size() > 32)
        fail(where + QStringLiteral(": an NCP extension name has 1 to 32 characters"));
    // An id of 0 stands for none given. With nextId at 0x00010001, an extension without an id
    // takes that number, one that states 0x00010010 moves the counter to 0x00010011, and the next
    // one without an id takes 0x00010011. A stated id below the counter does not move it back.
    if (e.id == 0)
        e.id = nextId;
    nextId = std::max(nextId, e.id + 1);
    return e;
}

// Merges the files of the seed file ({"SERVER": {"VOLUME": {path: text}}})
// into the volumes' seeds.
void mergeSeedFiles(QList<Server>& servers, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the seed files %1: %2").arg(path, f.errorString()));
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        fail(QStringLiteral("%1: not a JSON object (%2)").arg(path, err.errorString()));
    QJsonObject root = doc.object();
    // {"volumes": {"SERVER": {"VOLUME": {sections}}}} or the files form.
    const bool sectioned = root.contains(QLatin1String("volumes"));
    // From here on both forms have the same outer shape, server names with volume names below
    // them. Only the innermost level still differs, and that is settled by wrapping further down.
    if (sectioned)
        root = root.value(QLatin1String("volumes")).toObject();
    for (auto s = root.begin(); s != root.end(); ++s) {
        Server* server = nullptr;
        for (Server& candidate : servers)
            if (candidate.name.compare(s.key(), Qt::CaseInsensitive) == 0)
                server = &candidate;
        // A server or volume that the scenario does not have is an error, not something to create,
        // so the servers have to be complete before any seed file is merged.
        if (!server)
            fail(QStringLiteral("%1: unknown server %2").arg(path, s.key()));
        QJsonObject vols = s.value().toObject();
        for (auto v = vols.begin(); v != vols.end(); ++v) {
            VolumeConfig* volume = nullptr;
            for (VolumeConfig& candidate : server->volumes)
                if (candidate.name.compare(v.key(), Qt::CaseInsensitive) == 0)
                    volume = &candidate;
            if (!volume)
                fail(QStringLiteral("%1: unknown volume %2:%3").arg(path, server->name, v.key()));
            // The sections form ({"files": {...}, "attributes": [...], ...})
            // or the files alone.
            QJsonObject sections = v.value().toObject();
            // The plain form holds just paths and texts. Wrapped as a "files" section, it goes
            // through the same loop as the sectioned form.
            if (!sectioned)
                sections = QJsonObject{{QStringLiteral("files"), sections}};
            for (auto sec = sections.begin(); sec != sections.end(); ++sec) {
                if (sec.key() == QLatin1String("files")) {
                    QJsonObject files = volume->seed.value(QLatin1String("files")).toObject();
                    QJsonObject more = sec.value().toObject();
                    // A path that is already there keeps its content: the scenario's own files win
                    // over a seed file, and an earlier seed file wins over a later one. The keys
                    // are compared as written, with regard to letter case.
                    for (auto it = more.begin(); it != more.end(); ++it)
                        if (!files.contains(it.key()))
                            files.insert(it.key(), it.value());
                    volume->seed.insert(QStringLiteral("files"), files);
                } else if (QStringList{"attributes", "generate", "trustees", "masks", "userLimits", "entries", "deleted"}.contains(sec.key())) {
                    // List sections are added to, not replaced: the scenario's items stay in front
                    // and those of the seed files follow in the order in which the files are
                    // named.
                    QJsonArray list = volume->seed.value(sec.key()).toArray();
                    for (const QJsonValue& item : sec.value().toArray())
                        list.append(item);
                    volume->seed.insert(sec.key(), list);
                } else {
                    fail(QStringLiteral("%1: unknown section %2 of %3:%4").arg(path, sec.key(), server->name, v.key()));
                }
            }
        }
    }
}

} // namespace

// Takes exactly two parts separated by one dot, with a minor part of one or two characters and a
// major number above 0; "4" and "4.11.2" are refused. major and minor may already be overwritten
// when the answer is false, so a caller must not use them then.
bool parseVersion(const QString& t, int& major, int& minor)
{
    QStringList parts = t.split(u'.');
    if (parts.size() != 2 || parts[1].isEmpty() || parts[1].size() > 2)
        return false;
    bool ok1 = false, ok2 = false;
    major = parts[0].toInt(&ok1);
    // The minor number as the text shows it: "4.10" -> 10, "5.00" -> 0.
    minor = parts[1].toInt(&ok2);
    return ok1 && ok2 && major > 0;
}

// One server of a scenario, checked against the trees and servers the
// state has so far.
Server SimState::readServer(const QJsonObject& so)
{
    // The result is returned and not yet added to servers_. The caller has to append it before
    // reading the next one, or the check for a name used twice would miss a repeat.
    SimState& s = *this;
    Server srv;
    srv.name = text(so, "name", QStringLiteral("server"), true).toUpper();
    QString where = QStringLiteral("server %1").arg(shown(srv.name));
    if (!serverNameError(srv.name).isEmpty())
        fail(where + QStringLiteral(": a server name has 1 to 47 letters, digits, '-' or '_'"));
    if (s.findServer(srv.name))
        fail(where + QStringLiteral(": named twice"));
    if (!parseVersion(text(so, "version", where, true), srv.major, srv.minor))
        fail(where + QStringLiteral(": the version must read like 4.11"));
    srv.revision = static_cast<int>(number(so.value(QLatin1String("revision")), where));
    srv.oes = so.value(QLatin1String("oes")).toBool();
    srv.tree = text(so, "tree", where);
    // findTree looks at the trees read so far, which is why callers read the trees first. A server
    // without a tree is allowed and knows its users from the bindery alone.
    if (!srv.tree.isEmpty() && !s.findTree(srv.tree))
        fail(where + QStringLiteral(": unknown tree %1").arg(srv.tree));
    srv.address = text(so, "address", where);
    srv.directoryName = stripDot(text(so, "directoryName", where));
    // The offset shifts the ids of the tree's objects as this server shows them; findObjectById
    // for a server subtracts it again. It has no use without a tree, so a non-zero offset on such
    // a server is refused. Bindery ids are not shifted.
    const std::int64_t idOffset = number(so.value(QLatin1String("idOffset")), where);
    if (idOffset < 0 || idOffset > 0x7FFFFFFF || (idOffset != 0 && srv.tree.isEmpty()))
        fail(where + QStringLiteral(": \"idOffset\" is 0 to 0x7FFFFFFF, on a server of a tree"));
    srv.idOffset = std::uint32_t(idOffset);
    srv.operators = texts(so.value(QLatin1String("operators")), where);
    srv.managers = texts(so.value(QLatin1String("managers")), where);
    // Has to come before the connections are read, because their numbers are checked against
    // maxConnections.
    srv.connSettings = ServerConnSettings::fromJson(so, where);
    if (so.contains(QLatin1String("portal"))) {
        const QJsonValue pv = so.value(QLatin1String("portal"));
        if (!pv.isObject())
            fail(where + QStringLiteral(": \"portal\" must be an object"));
        const QJsonObject po = pv.toObject();
        const QString pw = where + QStringLiteral(" portal");
        // The key being there is what turns the portal on, even with an empty object; ports and
        // forms that are not given stay as they are. serverJson relies on this and writes the key
        // only for an enabled portal.
        srv.portal.enabled = true;
        const double http = number(po.value(QLatin1String("http")), pw);
        const double https = number(po.value(QLatin1String("https")), pw);
        if (http < 0 || http > 65535 || https < 0 || https > 65535)
            fail(pw + QStringLiteral(": a port is 0 to 65535"));
        // The range check above makes the narrowing exact: 65535 is the highest port and also the
        // highest quint16.
        srv.portal.httpPort = static_cast<quint16>(http);
        srv.portal.httpsPort = static_cast<quint16>(https);
        const QString layout = text(po, "page", pw);
        // An empty or missing "page" leaves the layout at its default; just a text that is given
        // has to parse. "lockPage" is treated alike.
        if (!layout.isEmpty() && !parseHealthLayout(layout, srv.portal.layout))
            fail(pw + QStringLiteral(": \"page\" is standard, nomax, checkbox or services"));
        const QString lockPage = text(po, "lockPage", pw);
        if (!lockPage.isEmpty() && !parseLockPageForm(lockPage, srv.portal.lockForm))
            fail(pw + QStringLiteral(": \"lockPage\" is links or form"));
        const QJsonValue uv = po.value(QLatin1String("updates"));
        if (!uv.isUndefined() && !uv.isObject())
            fail(pw + QStringLiteral(": \"updates\" must be an object of edition tags and versions"));
        const QJsonObject updates = uv.toObject();
        for (auto it = updates.begin(); it != updates.end(); ++it) {
            static const QRegularExpression tag(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
            if (!tag.match(it.key()).hasMatch() || !it.value().isString())
                fail(pw + QStringLiteral(": an update is an edition tag (letters, digits) and a version text"));
            // Tags are stored in lower case, so code that looks one up has to ask in lower case
            // too.
            srv.portal.updates.insert(it.key().toLower(), it.value().toString());
        }
    }
    std::uint32_t nextBinderyId = 0x00000001;
    for (const QJsonValue& bv : arrayOf(so, "bindery", where)) {
        QJsonObject bo = bv.toObject();
        BinderyObject b;
        b.name = text(bo, "name", where + QStringLiteral(" bindery object"), true).toUpper();
        b.type = static_cast<std::uint16_t>(number(bo.value(QLatin1String("type")), b.name, 0x0100));
        // Objects without an id are numbered from 1 upwards, past the highest id seen so far: no
        // id, then 5, then no id gives 1, 5 and 6. The order in the file therefore decides the
        // numbers given out.
        b.id = static_cast<std::uint32_t>(number(bo.value(QLatin1String("id")), b.name, nextBinderyId));
        nextBinderyId = std::max(nextBinderyId, b.id + 1);
        b.members = texts(bo.value(QLatin1String("members")), b.name);
        const QJsonValue password = bo.value(QLatin1String("password"));
        const QJsonValue passwordHash = bo.value(QLatin1String("passwordHash"));
        // With both given it would be unclear which one holds, so neither is preferred. From here
        // on only the hash is kept, and serverJson writes it as "passwordHash", which is how a
        // saved object comes back through the second branch.
        if (!password.isUndefined() && !passwordHash.isUndefined())
            fail(where + QStringLiteral(" bindery object ") + b.name + QStringLiteral(": give \"password\" or \"passwordHash\", not both"));
        if (!password.isUndefined()) {
            b.password = PasswordHash::of(password.toString());
        } else if (!passwordHash.isUndefined()) {
            b.password = PasswordHash::fromText(passwordHash.toString());
            if (!b.password)
                fail(where + QStringLiteral(" bindery object ") + b.name + QStringLiteral(": \"passwordHash\" does not read"));
        }
        srv.bindery << b;
    }
    for (const QJsonValue& cv : arrayOf(so, "connections", where)) {
        QJsonObject co = cv.toObject();
        ServerConnection c;
        // Cast first and checked after: a missing number arrives as 0 and is caught by the next
        // test.
        c.number = static_cast<std::uint32_t>(number(co.value(QLatin1String("number")), where));
        if (c.number == 0)
            fail(where + QStringLiteral(": connection numbers start at 1"));
        if (c.number > srv.connSettings.maxConnections)
            fail(where + QStringLiteral(": connection %1 is above the maximum of %2")
                             .arg(c.number)
                             .arg(srv.connSettings.maxConnections));
        // The number identifies a connection within its server. The saved records are named by it
        // and the workstation tables refer to it, so two entries with one number could not be told
        // apart.
        if (findServerConnection(srv, c.number))
            fail(where + QStringLiteral(": connection %1 is listed twice").arg(c.number));
        c.user = stripDot(text(co, "user", where));
        c.address = text(co, "address", where);
        c.details = ConnectionDetails::fromJson(co, where + QStringLiteral(" connection %1").arg(c.number));
        srv.connections << c;
    }
    QJsonArray volumes = arrayOf(so, "volumes", where);
    if (volumes.size() > 64)
        fail(where + QStringLiteral(": at most 64 volumes"));
    for (const QJsonValue& vv : volumes) {
        VolumeConfig v = parseVolume(vv.toObject(), srv.name, srv.major);
        // An exact comparison is enough because parseVolume has upper-cased both names.
        for (const VolumeConfig& other : srv.volumes)
            if (other.name == v.name)
                fail(QStringLiteral("volume %1:%2: named twice").arg(srv.name, v.name));
        srv.volumes << v;
    }
    std::uint32_t nextExtensionId = 0x00010001;
    for (const QJsonValue& ev : arrayOf(so, "ncpExtensions", where))
        srv.ncpExtensions << parseExtension(ev, where, nextExtensionId);
    // Needs the version and whether the server belongs to a tree, so both have to be read by now.
    // The modules, search paths and SET parameters a server runs with come from here.
    srv.system = ServerSystem::fromJson(so, srv.major, srv.minor, !srv.tree.isEmpty(), where);
    // A server said to run the agent's processes runs the agent: its
    // services come from the loaded module like every other's.
    if (srv.connSettings.agent.present && !srv.system.nlms.findLoaded(QStringLiteral("KLAGENT"))) {
        // setLoaded takes the whole list of loaded modules, so the present ones are copied and the
        // agent is added at the end. The test above keeps a saved state, which already lists the
        // module, from getting it a second time.
        QList<SimNlm> modules = srv.system.nlms.loaded();
        modules << *knownModule(QStringLiteral("KLAGENT.NLM"));
        srv.system.nlms.setLoaded(modules);
    }
    return srv;
}

// Adds to what the state holds: start connections are appended, and an address is replaced only
// when one is given. fromStore runs it twice, first with the empty object that fromScenario passes
// when there is no "workstation" and then with the saved record; the first pass leaves no
// connections behind.
void SimState::readWorkstation(const QJsonObject& ws)
{
    SimState& s = *this;
    if (ws.contains(QLatin1String("address")))
        s.workstationAddress_ = text(ws, "address", QStringLiteral("workstation"));
    s.workstationTree_ = text(ws, "tree", QStringLiteral("workstation"));
    if (!s.workstationTree_.isEmpty() && !s.findTree(s.workstationTree_))
        fail(QStringLiteral("workstation: unknown tree %1").arg(s.workstationTree_));
    QJsonObject contexts = ws.value(QLatin1String("nameContexts")).toObject();
    for (auto it = contexts.begin(); it != contexts.end(); ++it) {
        DirTree* tree = s.findTree(it.key());
        if (!tree)
            fail(QStringLiteral("workstation name contexts: unknown tree %1").arg(it.key()));
        if (!it.value().isString())
            fail(QStringLiteral("workstation name contexts: the context of %1 must be a text").arg(it.key()));
        // The key is the tree's own spelling, not the one in the scenario, which may differ in
        // letter case or trailing underscores. nameContextOf compares with the tree's name without
        // undoing such padding.
        s.nameContexts_.insert(tree->name, stripDot(it.value().toString()));
    }
    for (const QJsonValue& cv : arrayOf(ws, "connections", QStringLiteral("workstation"))) {
        QJsonObject co = cv.toObject();
        QString server = text(co, "server", QStringLiteral("workstation connection"), true);
        if (!s.findServer(server))
            fail(QStringLiteral("workstation connection: unknown server %1").arg(server));
        // Kept as a recipe and not opened here. Each local user gets connections of its own from
        // it when table() is first asked for that user.
        s.startConnections_ << co;
    }
}

// The order of the sections matters: servers name trees, seed files name servers and volumes, and
// the workstation names both. Sections that are missing count as empty, which lets addServer and
// fromStore pass just the parts they have and still get the same checks. baseFolder is the folder
// that relative seed file paths start from.
SimState SimState::fromScenario(const QJsonObject& root, const QString& baseFolder)
{
    SimState s;
    // Declared outside the loop over the trees, so the ids given out go on from one tree to the
    // next and do not start again: a tree ending at 0x01000009 is followed by one that starts at
    // 0x0100000A.
    std::uint32_t nextDirId = 0x01000001;
    for (const QJsonValue& tv : arrayOf(root, "trees", QStringLiteral("scenario"))) {
        if (!tv.isObject())
            fail(QStringLiteral("trees: every tree must be an object"));
        QJsonObject to = tv.toObject();
        DirTree tree;
        tree.name = text(to, "name", QStringLiteral("tree"), true);
        QString where = QStringLiteral("tree %1").arg(shown(tree.name));
        if (!treeNameError(tree.name).isEmpty())
            fail(where + QStringLiteral(": a tree name has 1 to 32 letters, digits, '-' or '_'"));
        if (s.findTree(tree.name))
            fail(where + QStringLiteral(": named twice"));
        // Read before the objects, so that attributeSyntax finds the tree's own syntaxes in place
        // when the attribute values are checked.
        QJsonObject syntaxes = to.value(QLatin1String("syntaxes")).toObject();
        for (auto it = syntaxes.begin(); it != syntaxes.end(); ++it) {
            // A null is read as 0 and refused by the range check, so an entry cannot leave its
            // syntax open.
            std::int64_t id = number(it.value(), where + QStringLiteral(" syntax of ") + it.key());
            if (id <= 0 || id > 0xFFFF)
                fail(where + QStringLiteral(": syntax of %1 must be a syntax number").arg(it.key()));
            tree.syntaxes.insert(it.key(), static_cast<std::uint32_t>(id));
        }
        for (const QJsonValue& ov : arrayOf(to, "objects", where)) {
            if (!ov.isObject())
                fail(where + QStringLiteral(": every object must be a JSON object"));
            QJsonObject oo = ov.toObject();
            DirObject obj;
            obj.name = stripDot(text(oo, "name", where + QStringLiteral(" object"), true));
            QString what = where + QStringLiteral(", object ") + obj.name;
            if (obj.name.isEmpty())
                fail(where + QStringLiteral(": an object has an empty name"));
            obj.className = text(oo, "class", what, true);
            // An object without an id takes the next free number. A stated 0x01000010 moves the
            // counter to 0x01000011 if it was lower, so later numbers do not meet it; a stated id
            // that was already given out is caught in the loop below.
            obj.id = static_cast<std::uint32_t>(number(oo.value(QLatin1String("id")), what, nextDirId));
            nextDirId = std::max(nextDirId, obj.id + 1);
            // Names are compared without regard to letter case, as findObject does, so its first
            // hit is the only one. Ids have to be unique within the tree and not across trees,
            // because lookups by id name the tree. Each object is compared with those before it,
            // so the work grows with the square of their number.
            for (const DirObject& other : tree.objects) {
                if (other.name.compare(obj.name, Qt::CaseInsensitive) == 0)
                    fail(what + QStringLiteral(": named twice"));
                if (other.id == obj.id)
                    fail(what + QStringLiteral(": id 0x%1 is taken by %2")
                                    .arg(obj.id, 8, 16, QLatin1Char('0'))
                                    .arg(other.name));
            }
            QJsonValue password = oo.value(QLatin1String("password"));
            QJsonValue passwordHash = oo.value(QLatin1String("passwordHash"));
            if (!password.isUndefined() && !passwordHash.isUndefined())
                fail(what + QStringLiteral(": give \"password\" or \"passwordHash\", not both"));
            if (!password.isUndefined()) {
                if (!password.isString())
                    fail(what + QStringLiteral(": \"password\" must be a text"));
                // An object with neither key keeps an empty optional, which treeLogin reads as a
                // user whose password is the empty text.
                obj.password = PasswordHash::of(password.toString());
            } else if (!passwordHash.isUndefined()) {
                obj.password = PasswordHash::fromText(passwordHash.toString());
                if (!obj.password)
                    fail(what + QStringLiteral(": \"passwordHash\" does not read"));
            }
            QJsonValue attrsValue = oo.value(QLatin1String("attributes"));
            if (!attrsValue.isUndefined() && !attrsValue.isObject())
                fail(what + QStringLiteral(": \"attributes\" must map names to values"));
            QJsonObject attrs = attrsValue.toObject();
            for (auto it = attrs.begin(); it != attrs.end(); ++it) {
                QStringList values = valueTexts(it.value(), what + QStringLiteral(", ") + it.key());
                std::uint32_t syntax = attributeSyntax(tree, it.key());
                // The encoded value is thrown away; encoding is tried so that a value that does
                // not fit is reported with its object and attribute at loading time and not when a
                // client asks for it. What is stored is the text.
                for (const QString& v : values)
                    if (!encodeDirValue(syntax, v))
                        fail(what + QStringLiteral(", %1: \"%2\" does not suit syntax %3")
                                        .arg(it.key(), v)
                                        .arg(syntax));
                obj.attributes.insert(it.key(), values);
            }
            tree.objects << obj;
        }
        s.trees_ << tree;
    }

    for (const QJsonValue& sv : arrayOf(root, "servers", QStringLiteral("scenario"))) {
        if (!sv.isObject())
            fail(QStringLiteral("servers: every server must be an object"));
        s.servers_ << s.readServer(sv.toObject());
    }
    QJsonValue seedFiles = root.value(QLatin1String("seedFiles"));
    // "seedFiles" may be one path or a list of them. A missing key ends up as a list holding one
    // item that is not a text, which the loop passes over.
    const QJsonArray seedList = seedFiles.isArray() ? seedFiles.toArray() : QJsonArray{seedFiles};
    for (const QJsonValue& seedFile : seedList)
        if (seedFile.isString())
            mergeSeedFiles(s.servers_, QDir(baseFolder.isEmpty() ? QStringLiteral(".") : baseFolder)
                                           .filePath(seedFile.toString()));

    s.readWorkstation(root.value(QLatin1String("workstation")).toObject());

    // Faults are part of the starting scenario only: no record is written for them, so a start
    // from saved records has none until they are set again.
    for (const QJsonValue& fv : arrayOf(root, "faults", QStringLiteral("scenario"))) {
        QJsonObject fo = fv.toObject();
        auto role = static_cast<std::uint16_t>(number(fo.value(QLatin1String("role")), QStringLiteral("fault")));
        Fault f;
        f.code = static_cast<std::int32_t>(number(fo.value(QLatin1String("code")), QStringLiteral("fault")));
        f.delayMs = static_cast<std::uint32_t>(number(fo.value(QLatin1String("delayMs")), QStringLiteral("fault")));
        f.dropLink = fo.value(QLatin1String("drop")).toBool();
        f.remaining = static_cast<std::uint32_t>(number(fo.value(QLatin1String("times")), QStringLiteral("fault")));
        s.faults_.insert(role, f);
    }
    return s;
}

// Seed files named in the scenario are looked for beside it, since its own folder is passed on as
// the base.
SimState SimState::loadScenarioFile(const QString& path, int loopbackNet)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    if (loopbackNet < 0 || loopbackNet > 255)
        fail(QStringLiteral("loopback net %1 is not 0..255").arg(loopbackNet));
    QJsonParseError err{};
    // The addresses are moved in the text before it is parsed, so the offset in an error message
    // below counts in the moved text and can differ slightly from the file's.
    QJsonDocument doc = QJsonDocument::fromJson(MoveToLoopbackNet(f.readAll(), loopbackNet), &err);
    if (err.error != QJsonParseError::NoError)
        fail(QStringLiteral("%1: %2 at offset %3").arg(path, err.errorString()).arg(err.offset));
    if (!doc.isObject())
        fail(QStringLiteral("%1: the scenario must be a JSON object").arg(path));
    return fromScenario(doc.object(), QFileInfo(path).absolutePath());
}

// These are defaulted here and not in the class, because here StateStore is a complete type, which
// destroying one through a smart pointer needs.
SimState::SimState() = default;
SimState::~SimState() = default;
SimState::SimState(SimState&&) noexcept = default;
SimState& SimState::operator=(SimState&&) noexcept = default;

namespace {

// Record kinds of the saved state (StateStore).
const QString TreeRecord = QStringLiteral("tree"); // name: the tree
const QString ServerRecord = QStringLiteral("server"); // name: the server; its configuration
const QString SystemRecord = QStringLiteral("system"); // owner: the server; search paths, DOS files, load
const QString ModulesRecord = QStringLiteral("modules"); // owner: the server; its modules
const QString SetRecord = QStringLiteral("set"); // owner: the server; its SET categories
const QString SetParameterRecord = QStringLiteral("set-parameter"); // owner: the server, name: the position
const QString ConnectionRecord = QStringLiteral("connection"); // owner: the server, name: the number
const QString TableRecord = QStringLiteral("table"); // owner: the local user
const QString RefRecord = QStringLiteral("ref"); // owner: the local user, name: the reference
const QString MetaRecord = QStringLiteral("meta"); // name: "workstation", "seeded"

QByteArray bytesOf(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Turns a damaged record into a ScenarioError that says which record it was. A half-read state is
// thus not used: the exception ends the whole load.
QJsonObject objectOf(const QByteArray& body, const QString& what)
{
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        fail(QStringLiteral("saved state: %1 does not read (%2)").arg(what, err.errorString()));
    return doc.object();
}

QJsonObject connectionJson(const ServerConnection& c)
{
    // Unsigned 32-bit numbers are written as doubles throughout, since a JSON number is a double
    // and holds them exactly, while a conversion to int would turn the upper half negative.
    QJsonObject co{{"number", double(c.number)}, {"user", c.user}, {"address", c.address}};
    c.details.writeJson(co);
    return co;
}

QJsonObject refJson(const WorkstationConnection& c)
{
    QJsonObject o{{"ref", double(c.ref)}, {"server", c.server}, {"user", c.user}, {"number", double(c.connNumber)}};
    // Written just when true; readTables takes a missing key as false.
    if (c.licensed)
        o.insert(QStringLiteral("licensed"), true);
    return o;
}

// The saved table record is made with an empty list, because the references have records of their
// own. toJson passes the full list to get one complete document.
QJsonObject tableJson(const WorkstationTable& t, const QJsonArray& connections)
{
    return QJsonObject{{"nextRef", double(t.nextRef)}, {"connections", connections}};
}

} // namespace

// Writes the keys that fromScenario reads, so addServer and fromStore can send a tree through the
// same checks again. A key added on one side has to be added on the other, or it is lost at the
// next start.
QJsonObject SimState::treeJson(const DirTree& t) const
{
    QJsonArray objects;
    for (const DirObject& o : t.objects) {
        QJsonObject attrs;
        for (auto it = o.attributes.begin(); it != o.attributes.end(); ++it)
            attrs.insert(it.key(), QJsonArray::fromStringList(it.value()));
        QJsonObject object{{"name", o.name}, {"class", o.className}, {"id", double(o.id)}, {"attributes", attrs}};
        if (o.password) // never the password itself
            object.insert(QStringLiteral("passwordHash"), o.password->toText());
        objects << object;
    }
    QJsonObject syntaxes;
    for (auto it = t.syntaxes.begin(); it != t.syntaxes.end(); ++it)
        syntaxes.insert(it.key(), double(it.value()));
    return QJsonObject{{"name", t.name}, {"objects", objects}, {"syntaxes", syntaxes}};
}

// A server's own keys, without its connections and what it runs.
QJsonObject SimState::serverJson(const Server& s) const
{
    QJsonArray bindery;
    for (const BinderyObject& b : s.bindery) {
        QJsonObject object{{"name", b.name}, {"type", b.type}, {"id", double(b.id)},
                           {"members", QJsonArray::fromStringList(b.members)}};
        if (b.password)
            object.insert(QStringLiteral("passwordHash"), b.password->toText());
        bindery << object;
    }
    QJsonArray volumes, extensions;
    for (const VolumeConfig& v : s.volumes) {
        QJsonArray nameSpaces;
        // Indexing without a check relies on parseNameSpaces, which lets only positions of the
        // list into nameSpaces.
        for (int n : v.nameSpaces)
            nameSpaces << QLatin1String(nameSpaceNames[n]);
        volumes << QJsonObject{{"name", v.name},     {"sizeMB", v.sizeMB},       {"blockKB", v.blockKB},
                               {"usedMB", v.usedMB}, {"nameSpaces", nameSpaces}, {"mounted", v.mounted},
                               {"sizeUnknown", v.sizeUnknown}, {"infoFails", v.infoFails}};
    }
    // The id is written even where it was given out automatically, so an extension keeps its
    // number when others before it are added or removed later.
    for (const NcpExtension& e : s.ncpExtensions)
        extensions << QJsonObject{{"name", e.name},
                                  {"id", double(e.id)},
                                  {"version", QStringLiteral("%1.%2.%3").arg(e.major).arg(e.minor).arg(e.revision)}};
    QJsonObject so{{"name", s.name},
                   {"tree", s.tree},
                   {"version", versionText(s.major, s.minor)},
                   {"revision", s.revision},
                   {"oes", s.oes},
                   {"address", s.address},
                   {"directoryName", s.directoryName},
                   {"operators", QJsonArray::fromStringList(s.operators)},
                   {"managers", QJsonArray::fromStringList(s.managers)},
                   {"bindery", bindery},
                   {"volumes", volumes},
                   {"ncpExtensions", extensions}};
    if (s.idOffset != 0)
        so.insert(QLatin1String("idOffset"), double(s.idOffset));
    s.connSettings.writeJson(so);
    if (s.portal.enabled) {
        QJsonObject portal{{"http", s.portal.httpPort},
                           {"https", s.portal.httpsPort},
                           {"page", healthLayoutName(s.portal.layout)},
                           {"lockPage", lockPageFormName(s.portal.lockForm)}};
        if (!s.portal.updates.isEmpty()) {
            QJsonObject updates;
            for (auto it = s.portal.updates.begin(); it != s.portal.updates.end(); ++it)
                updates.insert(it.key(), it.value());
            portal.insert(QLatin1String("updates"), updates);
        }
        so.insert(QLatin1String("portal"), portal);
    }
    return so;
}

QJsonObject SimState::systemJson(const Server& s) const
{
    QJsonObject so;
    s.system.writeOthersJson(so);
    return so;
}

// Cheap stand-ins for the module and SET records: their documents are
// made (and compared) only when these change.
size_t SimState::modulesPrint(const Server& s)
{
    // The result depends on the order of the modules as well as on their fields. A field that
    // writeModulesJson writes has to be hashed here too; otherwise a change of that field alone
    // leaves the print equal and the old record in place.
    size_t h = qHash(s.system.moduleFilesGiven);
    auto add = [&](const QList<SimNlm>& modules) {
        for (const SimNlm& m : modules) {
            h = qHashMulti(h, m.fileName, m.description, m.copyright, m.major, m.minor, m.revision, m.date, m.type);
            h = qHashMulti(h, m.codeSize, m.dataSize, m.allocated, m.resourceTags, m.dependencies, m.id, m.loadedFrom);
            for (const SimService& v : m.services)
                h = qHashMulti(h, v.name, v.major, v.minor, v.revision);
        }
    };
    add(s.system.nlms.loaded());
    if (s.system.moduleFilesGiven)
        add(s.system.nlms.moduleFiles());
    return h;
}

QList<size_t> SimState::setPrints(const Server& s)
{
    // The first entry stands for the categories, so the print of parameter i is at i + 1; putSet
    // counts on that. As with the modules, a field of SetParameter left out here would not be
    // saved when it alone changes.
    QList<size_t> out{qHash(s.system.set.categories())};
    for (const SetParameter& p : s.system.set.parameters())
        out << qHashMulti(0, p.category, p.name, p.type, p.flags, p.value, p.text, p.minimum, p.maximum, p.description);
    return out;
}

// A parameter's record is named by its position, so that they read back
// in order.
static QString parameterName(qsizetype index)
{
    // Four digits with leading zeros make the order of the texts that of the numbers: 2 gives
    // "0002" and 10 gives "0010", where "10" would come before "2".
    return QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0'));
}

QJsonObject SimState::workstationJson() const
{
    QJsonArray start;
    for (const QJsonObject& c : startConnections_)
        start << c;
    QJsonObject contexts;
    for (auto it = nameContexts_.begin(); it != nameContexts_.end(); ++it)
        contexts.insert(it.key(), it.value());
    return QJsonObject{{"address", workstationAddress_},
                       {"tree", workstationTree_},
                       {"nameContexts", contexts},
                       {"connections", start}};
}

// Makes the whole state as one document, with connections inside their servers and references
// inside their tables, where the store keeps them as separate records. Faults are not part of it.
QJsonObject SimState::toJson() const
{
    QJsonArray trees;
    for (const DirTree& t : trees_)
        trees << treeJson(t);
    QJsonArray servers;
    for (const Server& s : servers_) {
        QJsonObject so = serverJson(s);
        s.system.writeJson(so);
        QJsonArray conns;
        for (const ServerConnection& c : s.connections)
            conns << connectionJson(c);
        so.insert("connections", conns);
        servers << so;
    }
    QJsonObject tables;
    for (auto it = tables_.begin(); it != tables_.end(); ++it) {
        QJsonArray conns;
        for (const WorkstationConnection& c : it->connections)
            conns << refJson(c);
        tables.insert(it.key(), tableJson(*it, conns));
    }
    return QJsonObject{{"trees", trees}, {"servers", servers}, {"workstation", workstationJson()}, {"tables", tables}};
}

// Expects a store and a change opened by the caller; the save methods provide both. The server's
// own record and its system record are written each time, the larger module and SET documents only
// when their prints differ.
void SimState::putServer(const Server& s)
{
    store_->put(ServerRecord, QString(), s.name, bytesOf(serverJson(s)));
    store_->put(SystemRecord, s.name, QString(), bytesOf(systemJson(s)));
    Prints& saved = prints_[s.name];
    // The print is taken over after put() returns. For a server saved for the first time prints_
    // has just made an empty entry, so there is nothing saved to match.
    if (size_t print = modulesPrint(s); print != saved.modules) {
        QJsonObject o;
        s.system.writeModulesJson(o);
        store_->put(ModulesRecord, s.name, QString(), bytesOf(o));
        saved.modules = print;
    }
    putSet(s);
    putConnections(s);
}

void SimState::putSet(const Server& s)
{
    // One record per SET parameter: a SET writes the one it changed.
    Prints& saved = prints_[s.name];
    QList<size_t> prints = setPrints(s);
    const QList<SetParameter>& parameters = s.system.set.parameters();
    // The second test is for the first save: a hash could happen to be 0, which is also what
    // value() gives for an empty list, and the categories would then be left out.
    if (prints.value(0) != saved.set.value(0, 0) || saved.set.isEmpty())
        store_->put(SetRecord, s.name, QString(),
                    bytesOf(QJsonObject{{"setCategories", s.system.set.categoriesJson()}}));
    // Writes parameters that are new or have changed. If the second of three parameters was set,
    // the lists have four entries, only entry 2 differs, and the one record written is "0001".
    for (qsizetype i = 0; i < parameters.size(); ++i)
        if (i + 1 >= saved.set.size() || prints[i + 1] != saved.set[i + 1])
            store_->put(SetParameterRecord, s.name, parameterName(i),
                        bytesOf(SetParameters::toJson(parameters[i])));
    // Records need clearing away only when the number of parameters changed. Going from five to
    // three keeps "0000" to "0002" and drops the rest, which would otherwise be read back as
    // parameters.
    if (parameters.size() + 1 != saved.set.size()) {
        QSet<QString> names;
        for (qsizetype i = 0; i < parameters.size(); ++i)
            names.insert(parameterName(i));
        store_->removeOthers(SetParameterRecord, s.name, names);
    }
    saved.set = prints;
}

void SimState::putConnections(const Server& s)
{
    // Writes the present connections and drops the records of those that are gone, so the list in
    // memory decides. For one changed connection saveConnection does less work.
    QSet<QString> numbers;
    for (const ServerConnection& c : s.connections) {
        QString number = QString::number(c.number);
        numbers.insert(number);
        store_->put(ConnectionRecord, s.name, number, bytesOf(connectionJson(c)));
    }
    store_->removeOthers(ConnectionRecord, s.name, numbers);
}

void SimState::putTable(const QString& localUser, const WorkstationTable& t)
{
    QSet<QString> refs;
    for (const WorkstationConnection& c : t.connections) {
        QString ref = QString::number(c.ref);
        refs.insert(ref);
        store_->put(RefRecord, localUser, ref, bytesOf(refJson(c)));
    }
    store_->removeOthers(RefRecord, localUser, refs);
    // The table's own record is needed for nextRef: the next number cannot be worked out from the
    // references left, since those that were handed out and closed are gone.
    store_->put(TableRecord, localUser, QString(), bytesOf(tableJson(t, {})));
}

// Does nothing for a state without a store, such as the temporary one in addServer. Inside one
// change it writes the trees, the workstation, the servers and the local users' tables, so a
// reader of the store does not find half of them.
void SimState::save()
{
    if (!store_)
        return;
    Forget forget(prints_);
    StateStore::Change change(*store_);
    QSet<QString> names;
    for (const DirTree& t : trees_) {
        store_->put(TreeRecord, QString(), t.name, bytesOf(treeJson(t)));
        names.insert(t.name);
    }
    store_->removeOthers(TreeRecord, QString(), names);
    store_->put(MetaRecord, QString(), QStringLiteral("workstation"), bytesOf(workstationJson()));
    for (const Server& s : servers_)
        putServer(s);
    for (auto it = tables_.begin(); it != tables_.end(); ++it)
        putTable(it.key(), *it);
    // The order matters: keep() is reached only if commit() did not throw. The prints stand for
    // what the store holds, so they may be kept only after the records have really been written.
    change.commit();
    forget.keep();
}

void SimState::save(const Server& server)
{
    if (!store_)
        return;
    Forget forget(prints_);
    StateStore::Change change(*store_);
    putServer(server);
    change.commit();
    forget.keep();
}

// Writes the SET records alone, so a SET command on the console does not rewrite the server and
// its connections.
void SimState::saveSet(const Server& server)
{
    if (!store_)
        return;
    Forget forget(prints_);
    StateStore::Change change(*store_);
    putSet(server);
    change.commit();
    forget.keep();
}

// Brings one record in line with the server's list: it is written if the number is there and
// removed if not. Callers therefore change the list first and then call this, in the same way for
// a new, a changed and a closed connection. It opens no change of its own, so callers with several
// records to write put one around it.
void SimState::saveConnection(const Server& server, std::uint32_t number)
{
    if (!store_)
        return;
    for (const ServerConnection& c : server.connections)
        if (c.number == number) {
            store_->put(ConnectionRecord, server.name, QString::number(number), bytesOf(connectionJson(c)));
            return;
        }
    store_->remove(ConnectionRecord, server.name, QString::number(number));
}

void SimState::saveTable(const QString& localUser)
{
    if (!store_)
        return;
    // Looked up with constFind and not through table(), which would create the user's table and
    // open the start connections as a side effect of saving.
    auto it = tables_.constFind(localUser);
    if (it == tables_.constEnd())
        return;
    StateStore::Change change(*store_);
    putTable(localUser, *it);
    change.commit();
}

// The content of the record is not read; open() asks just whether it exists. Until it is written,
// a start from saved records still counts as fresh and the volumes can be filled.
void SimState::markVolumesSeeded()
{
    if (store_)
        store_->put(MetaRecord, QString(), QStringLiteral("seeded"), "true");
    freshStart_ = false;
}

bool SimState::addServer(const QJsonObject& server, QString& error)
{
    QJsonArray trees;
    for (const DirTree& t : trees_)
        trees << treeJson(t);
    try {
        // The new server is read into a temporary state that has copies of this state's trees and
        // no other servers. A mistake in it throws before anything here has changed, and the catch
        // below turns it into the error text.
        SimState read = fromScenario(QJsonObject{{"trees", trees}, {"servers", QJsonArray{server}}});
        if (read.servers_.size() != 1) {
            error = QStringLiteral("not one server");
            return false;
        }
        Server& added = read.servers_.first();
        // The temporary state could not see a clash with the servers of this one, so the name is
        // checked again here.
        if (findServer(added.name)) {
            error = QStringLiteral("%1 exists").arg(added.name);
            return false;
        }
        servers_ << added;
        save(servers_.last());
        return true;
    } catch (const ScenarioError& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

void SimState::readTables(const QJsonObject& tables)
{
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        QJsonObject to = it.value().toObject();
        WorkstationTable t;
        // The fallback serves tables saved without the counter. Otherwise the saved value goes on,
        // so a reference closed before the restart is not handed out again.
        t.nextRef = static_cast<std::uint32_t>(number(to.value(QLatin1String("nextRef")), it.key(), 0x1001));
        for (const QJsonValue& cv : to.value(QLatin1String("connections")).toArray()) {
            QJsonObject co = cv.toObject();
            WorkstationConnection c;
            c.ref = static_cast<std::uint32_t>(number(co.value(QLatin1String("ref")), it.key()));
            c.server = co.value(QLatin1String("server")).toString();
            c.user = co.value(QLatin1String("user")).toString();
            c.connNumber = static_cast<std::uint32_t>(number(co.value(QLatin1String("number")), it.key()));
            c.licensed = co.value(QLatin1String("licensed")).toBool();
            // A table entry has meaning only with its server, so a saved state in which the two do
            // not fit is refused as a whole. This is why the servers have to be read before the
            // tables.
            if (!findServer(c.server))
                fail(QStringLiteral("saved state: the table of %1 names the unknown server %2")
                         .arg(shown(it.key()), shown(c.server)));
            t.connections << c;
        }
        // findConnection searches by halving and needs ascending references, whatever order the
        // entries arrived in.
        std::sort(t.connections.begin(), t.connections.end(),
                  [](const WorkstationConnection& a, const WorkstationConnection& b) { return a.ref < b.ref; });
        tables_.insert(it.key(), t);
    }
}

// The saved records read like a scenario, so that the same checks hold;
// one server at a time, so that only one server's documents are in memory.
SimState SimState::fromStore(StateStore& store)
{
    QJsonArray trees;
    for (const StateStore::Record& r : store.records(TreeRecord))
        trees << objectOf(r.body, QStringLiteral("tree ") + shown(r.name));
    // Checks the trees and gives a state without servers. They are added one by one below, where
    // readServer checks each against the trees and the servers before it.
    SimState s = fromScenario(QJsonObject{{"trees", trees}});
    // What servers run is mostly the same from server to server: each
    // distinct record of it is read once.
    QHash<QByteArray, QJsonObject> alike;
    // The whole body is the key, so two servers share a parsed document only when their records
    // are equal byte for byte. The result is returned by value, so merging it into one server does
    // not touch the stored one.
    const auto alikeOf = [&](const QByteArray& body, const QString& where) {
        auto known = alike.constFind(body);
        if (known != alike.constEnd())
            return *known;
        return *alike.insert(body, objectOf(body, where));
    };
    for (const StateStore::Record& r : store.records(ServerRecord)) {
        QString where = QStringLiteral("server ") + shown(r.name);
        QJsonObject so = objectOf(r.body, where);
        // The parts were written as separate records but hold top-level keys of a server. Put back
        // into one object, they look to readServer like a server in a scenario.
        for (const QString& kind : {SystemRecord, ModulesRecord, SetRecord})
            for (const StateStore::Record& part : store.records(kind, r.name)) {
                QJsonObject parts = alikeOf(part.body, where);
                for (auto it = parts.begin(); it != parts.end(); ++it)
                    so.insert(it.key(), it.value());
            }
        // Named by their positions, they come in order.
        QJsonArray set;
        for (const StateStore::Record& p : store.records(SetParameterRecord, r.name))
            set << alikeOf(p.body, where);
        so.insert("setParameters", set);
        QList<QJsonObject> conns;
        for (const StateStore::Record& c : store.records(ConnectionRecord, r.name))
            conns << objectOf(c.body, QStringLiteral("a connection of ") + shown(r.name));
        // The records are named by the number as plain text, where "10" sorts before "2". Sorting
        // by the number itself makes the order independent of how the store lists them.
        std::sort(conns.begin(), conns.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value(QLatin1String("number")).toDouble() < b.value(QLatin1String("number")).toDouble();
        });
        QJsonArray list;
        for (const QJsonObject& c : conns)
            list << c;
        so.insert("connections", list);
        s.servers_ << s.readServer(so);
    }
    // Read after the servers, because a start connection to an unknown server is an error. The
    // "seeded" record of the same kind has no object to read and is passed over.
    for (const StateStore::Record& r : store.records(MetaRecord))
        if (r.name == QLatin1String("workstation"))
            s.readWorkstation(objectOf(r.body, QStringLiteral("the workstation")));
    QJsonObject tables;
    for (const StateStore::Record& r : store.records(TableRecord)) {
        QString where = QStringLiteral("the table of ") + shown(r.owner);
        QJsonObject t = objectOf(r.body, where);
        QJsonArray list;
        for (const StateStore::Record& e : store.records(RefRecord, r.owner))
            list << objectOf(e.body, where);
        // Replaces the empty list that the table's record was written with.
        t.insert("connections", list);
        tables.insert(r.owner, t);
    }
    s.readTables(tables);
    // What was just read is what the records hold.
    for (const Server& srv : s.servers_)
        s.prints_.insert(srv.name, Prints{modulesPrint(srv), setPrints(srv)});
    return s;
}

// Chooses one of three sources: the saved records, else the older state.json, else the scenario.
// With reset the first two are ignored. Whatever did not come from the records is then written to
// them whole, so the next start without reset finds a saved state.
SimState SimState::open(const QString& scenarioPath, const QString& dataFolder, bool reset, int loopbackNet)
{
    if (!QDir().mkpath(dataFolder))
        fail(QStringLiteral("cannot make the data folder %1").arg(dataFolder));
    QDir folder(dataFolder);
    const QString statePath = folder.filePath(QStringLiteral("state.db"));
    auto store = std::make_unique<StateStore>(statePath);
    // It holds the users' password hashes: a file of an earlier run that
    // others could read is closed to them.
    QFile::setPermissions(statePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(dataFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The whole-file state of earlier versions is read once, then dropped.
    QString legacyPath = folder.filePath(QStringLiteral("state.json"));
    // The records go first: state.json is looked at only when the store is empty, so a leftover
    // file cannot replace newer records.
    bool saved = !reset && !store->isEmpty();
    bool legacy = !reset && !saved && QFileInfo::exists(legacyPath);
    SimState s;
    if (saved) {
        s = fromStore(*store);
        // A run that ended after the state was saved but before the volumes were filled has no
        // "seeded" record, so this start still counts as fresh.
        s.freshStart_ = !store->contains(MetaRecord, QString(), QStringLiteral("seeded"));
    } else if (legacy) {
        s = loadScenarioFile(legacyPath);
        QFile f(legacyPath);
        // The file is read a second time for "tables", which fromScenario does not know. That has
        // to follow the load, since readTables looks up the servers.
        if (f.open(QIODevice::ReadOnly))
            s.readTables(QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("tables")).toObject());
        s.freshStart_ = false;
    } else {
        if (scenarioPath.isEmpty())
            fail(QStringLiteral("no scenario given and no saved state in %1").arg(dataFolder));
        // Read before anything saved is dropped: a scenario with a mistake
        // leaves the saved state as it was.
        s = loadScenarioFile(scenarioPath, loopbackNet);
        s.freshStart_ = true;
    }
    // Attached only after the reading is done, so nothing is written back while the state is still
    // being put together. From here on the save methods take effect.
    s.store_ = std::move(store);
    s.dataFolder_ = QFileInfo(dataFolder).absoluteFilePath();
    if (!saved) {
        // Clearing and writing anew belong to one change: if the run ends between them, the
        // earlier records are still there instead of an empty store.
        StateStore::Change change(*s.store_);
        s.store_->clear();
        s.save();
        if (legacy)
            s.markVolumesSeeded();
        change.commit();
    }
    // Comes after the commit, so a run that stops earlier still finds the old file. A reset
    // removes it too, although it was not read.
    if (QFileInfo::exists(legacyPath))
        QFile::remove(legacyPath);
    // A state just written whole would otherwise be replayed from the log
    // by every start until the writer had folded it.
    if (saved)
        s.store_->foldLog();
    else
        s.store_->foldLogNow();
    return s;
}

// The pointer leads into servers_ and is good only until that list changes, for instance when a
// server is added. The index is a shortcut that may be out of date; the list itself decides.
Server* SimState::findServer(const QString& name)
{
    // Names are kept upper case; the index follows servers added through
    // servers() as well.
    QString key = name.toUpper();
    // An index entry counts only if its position still exists and the server there has the wanted
    // name. After a removal or a rename a stale entry thus reads as not found and not as the wrong
    // server.
    auto hit = [&]() -> Server* {
        auto it = serverIndex_.constFind(key);
        if (it == serverIndex_.constEnd() || *it >= servers_.size() || servers_[*it].name != key)
            return nullptr;
        return &servers_[*it];
    };
    if (Server* s = hit())
        return s;
    // Servers are added at the end: those past the indexed ones are indexed
    // first, so that reading many servers in a row does not index them all
    // again for each.
    for (qsizetype i = serverIndex_.size(); i < servers_.size(); ++i)
        serverIndex_.insert(servers_[i].name.toUpper(), i);
    if (Server* s = hit())
        return s;
    // If the index has as many entries as there are servers and lacks the name, the server is
    // taken as unknown without a rebuild. Asking for unknown names again and again therefore stays
    // cheap.
    if (serverIndex_.size() == servers_.size() && !serverIndex_.contains(key))
        return nullptr;
    // Reached when the sizes differ or the entry for the name was stale, as after servers were
    // removed or moved. Positions may then be wrong throughout, so the index is built from
    // nothing.
    serverIndex_.clear();
    for (qsizetype i = 0; i < servers_.size(); ++i)
        serverIndex_.insert(servers_[i].name.toUpper(), i);
    return hit();
}

// Trailing underscores and letter case do not count on either side, so "LAB", "lab" and "LAB____"
// are one tree, and a scenario with two of them is refused as naming a tree twice. An empty name,
// or one of underscores alone, finds nothing.
DirTree* SimState::findTree(const QString& name)
{
    auto unpadded = [](QString n) {
        while (n.endsWith(u'_'))
            n.chop(1);
        return n;
    };
    QString wanted = unpadded(name);
    if (wanted.isEmpty())
        return nullptr;
    for (DirTree& t : trees_)
        if (unpadded(t.name).compare(wanted, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// storedName receives the attribute's spelling in the directory, for callers that asked in another
// letter case. It is left untouched when there is no such attribute. The empty list is also the
// answer for an attribute stored without values, so storedName is what tells the two apart.
QStringList DirObject::valuesOf(const QString& attribute, QString* storedName) const
{
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        if (it.key().compare(attribute, Qt::CaseInsensitive) == 0) {
            if (storedName)
                *storedName = it.key();
            return it.value();
        }
    return {};
}

// The workstation's own tree if one is set, else the first of the scenario. The result is null
// when there are no trees.
DirTree* SimState::defaultTree()
{
    if (!workstationTree_.isEmpty())
        return findTree(workstationTree_);
    return trees_.isEmpty() ? nullptr : &trees_.first();
}

QString SimState::nameContextOf(const DirTree& tree) const
{
    // An empty saved context counts as none, so the answer is "[Root]" and not an empty text.
    for (auto it = nameContexts_.begin(); it != nameContexts_.end(); ++it)
        if (it.key().compare(tree.name, Qt::CaseInsensitive) == 0 && !it.value().isEmpty())
            return it.value();
    return QStringLiteral("[Root]");
}

DirObject* SimState::findObject(const QString& tree, const QString& name)
{
    DirTree* t = findTree(tree);
    if (!t)
        return nullptr;
    QString wanted = stripDot(name);
    for (DirObject& o : t->objects)
        if (o.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

DirObject* SimState::findObjectById(const QString& tree, std::uint32_t id)
{
    DirTree* t = findTree(tree);
    if (!t)
        return nullptr;
    for (DirObject& o : t->objects)
        if (o.id == id)
            return &o;
    return nullptr;
}

DirObject* SimState::findObjectById(const Server& server, std::uint32_t id)
{
    // The id is one this server shows, so the offset is taken off before the search: with an
    // offset of 0x100, id 0x01000105 finds the tree object 0x01000005. A server without a tree has
    // no such objects, and its bindery is not searched here.
    return server.tree.isEmpty() ? nullptr : findObjectById(server.tree, id - server.idOffset);
}

std::uint32_t SimState::userId(const Server& server, const QString& user)
{
    if (user.isEmpty())
        return 0;
    // The tree goes before the bindery, so a name in both gets the directory object's id in this
    // server's own numbering. authState keeps the same order; if the two differed, id and login
    // kind would not match.
    if (!server.tree.isEmpty())
        if (DirObject* o = findObject(server.tree, user))
            return serverObjectId(server, *o);
    for (const BinderyObject& b : server.bindery)
        if (b.name.compare(user, Qt::CaseInsensitive) == 0)
            return b.id;
    return 0;
}

// Gives 2 for a user of the server's tree, 1 for one found in its bindery and 0 for nobody or an
// unknown name. It is worked out from the name each time; treeLogout uses the 2 to pick the
// connections it clears.
std::uint32_t SimState::authState(const Server& server, const QString& user)
{
    if (user.isEmpty())
        return 0;
    if (!server.tree.isEmpty() && findObject(server.tree, user))
        return 2;
    return userId(server, user) ? 1 : 0;
}

void SimState::setConnectionUser(const QString& localUser, WorkstationConnection& conn, const QString& user)
{
    conn.user = user;
    // A licence does not outlast the login. Logging in does not set it either; that is left to the
    // caller.
    if (user.isEmpty())
        conn.licensed = false;
    Server* srv = findServer(conn.server);
    // The server's side of the same connection has to show the same user. The login time is set on
    // a login only, so after a logout the last one stays.
    if (srv)
        for (ServerConnection& c : srv->connections)
            if (c.number == conn.connNumber) {
                c.user = user;
                if (!user.isEmpty())
                    c.details.loginTime = QDateTime::currentDateTime();
            }
    if (store_) {
        // Both records go in one change, so the table and the server cannot disagree about the
        // user after a restart. saveConnection reads the server's list, which is why the list was
        // changed first.
        StateStore::Change change(*store_);
        if (srv)
            saveConnection(*srv, conn.connNumber);
        store_->put(RefRecord, localUser, QString::number(conn.ref), bytesOf(refJson(conn)));
        change.commit();
    }
}

// Saves one table entry that a caller has changed in place, such as its licence mark. The server's
// side is not written.
void SimState::saveEntry(const QString& localUser, const WorkstationConnection& conn)
{
    if (!store_)
        return;
    StateStore::Change change(*store_);
    store_->put(RefRecord, localUser, QString::number(conn.ref), bytesOf(refJson(conn)));
    change.commit();
}

namespace {

bool inTree(const Server& server, const DirTree& tree)
{
    return !server.tree.isEmpty() && server.tree.compare(tree.name, Qt::CaseInsensitive) == 0;
}

} // namespace

std::int32_t SimState::connectToTree(const QString& localUser, const QString& tree, std::uint32_t& ref)
{
    DirTree* t = findTree(tree);
    if (!t)
        return codes::ERR_NO_SERVER_FOUND;
    // A connection to any server of the tree will do and is reused. Asking table() can itself open
    // the start connections on the user's first use, and those count here too.
    for (const WorkstationConnection& c : table(localUser).connections)
        if (const Server* srv = findServer(c.server); srv && inTree(*srv, *t)) {
            ref = c.ref;
            return 0;
        }
    // Otherwise the first server of the tree is taken, without a user. Its answer is passed on as
    // it is, so if it has no free connection the call fails without trying the next server.
    for (const Server& srv : servers_)
        if (inTree(srv, *t))
            return attach(localUser, srv.name, QString(), ref);
    return codes::ERR_NO_SERVER_FOUND;
}

// The user and password are checked before any connection is made, so a refused login leaves no
// new connection behind. On success objectId is the id in the tree, without a server's offset.
std::int32_t SimState::treeLogin(const QString& localUser, const QString& tree, const QString& user,
                                 const QString& password, std::uint32_t& objectId)
{
    DirTree* t = findTree(tree);
    if (!t)
        return codes::ERR_NO_SERVER_FOUND;
    DirObject* object = findObject(t->name, stripDot(user));
    // Only users log in (a container has no password to check).
    if (!object || object->className.compare(QLatin1String("User"), Qt::CaseInsensitive) != 0)
        return codes::ERR_NO_SUCH_ENTRY;
    // A user without a stored hash is let in with an empty password and refused with another one.
    bool accepted = object->password ? object->password->matches(password) : password.isEmpty();
    if (!accepted)
        return codes::ERR_FAILED_AUTHENTICATION;
    std::uint32_t ref = 0;
    // After this there is at least one connection to the tree for the loop below to give the
    // identity to.
    if (std::int32_t code = connectToTree(localUser, t->name, ref))
        return code;
    // Connections someone is logged in to keep their identity until the
    // tree is logged out.
    for (WorkstationConnection& c : table(localUser).connections)
        if (const Server* srv = findServer(c.server); srv && inTree(*srv, *t) && c.user.isEmpty())
            setConnectionUser(localUser, c, object->name);
    objectId = object->id;
    return 0;
}

std::int32_t SimState::treeLogout(const QString& localUser, const QString& tree)
{
    DirTree* t = findTree(tree);
    if (!t)
        return codes::ERR_NO_SERVER_FOUND;
    // Only logins through the tree end here. A connection to one of its servers that carries a
    // bindery user has state 1 and keeps it. The connections themselves stay open without a user.
    for (WorkstationConnection& c : table(localUser).connections)
        if (const Server* srv = findServer(c.server); srv && inTree(*srv, *t) && authState(*srv, c.user) == 2)
            setConnectionUser(localUser, c, QString());
    return 0;
}

// Not a plain lookup: the first call for a local user creates the table, opens the start
// connections on the servers and saves both sides. The reference leads into tables_, so it should
// not be held while tables of other users may be made.
WorkstationTable& SimState::table(const QString& localUser)
{
    auto it = tables_.find(localUser);
    if (it != tables_.end())
        return *it;
    WorkstationTable& t = tables_[localUser];
    QList<std::pair<Server*, std::uint32_t>> added;
    addStartConnections(t, added);
    if (store_) {
        StateStore::Change change(*store_);
        for (const auto& [server, number] : added)
            saveConnection(*server, number);
        putTable(localUser, t);
        change.commit();
    }
    return t;
}

void SimState::addStartConnections(WorkstationTable& t, QList<std::pair<Server*, std::uint32_t>>& added)
{
    for (const QJsonObject& co : startConnections_) {
        Server* srv = findServer(co.value(QLatin1String("server")).toString());
        if (!srv)
            continue;
        WorkstationConnection wc;
        wc.server = srv->name;
        wc.user = stripDot(co.value(QLatin1String("user")).toString());
        // A full server is passed over before a reference is taken, so the others still open and
        // their references stay without a gap. The user's name is not checked against the server
        // here.
        if (addServerConnection(*srv, wc.user, workstationAddress_, wc.connNumber) != 0)
            continue; // the server's table is full
        wc.ref = t.nextRef++;
        t.connections << wc;
        added.append({srv, wc.connNumber});
    }
}

WorkstationConnection* SimState::findConnection(const QString& localUser, std::uint32_t ref)
{
    // References are handed out in ascending order and entries only leave,
    // so the table stays sorted by reference.
    QList<WorkstationConnection>& list = table(localUser).connections;
    // Finds the first entry that is not below ref, which need not be ref itself: with 0x1001 and
    // 0x1003 in the list, asking for 0x1002 stops at 0x1003. Hence the comparison before the
    // pointer is given out. It holds until the list changes.
    auto it = std::lower_bound(list.begin(), list.end(), ref,
                               [](const WorkstationConnection& c, std::uint32_t r) { return c.ref < r; });
    return it != list.end() && it->ref == ref ? &*it : nullptr;
}

void SimState::dropWorkstationConnection(const QString& server, std::uint32_t connNumber)
{
    // The change has to span the loop and the server's record, but can exist only with a store,
    // hence the optional.
    std::optional<StateStore::Change> change;
    if (store_)
        change.emplace(*store_);
    // A server's connection number says nothing about which local user holds it, so the tables are
    // searched one after the other. The record is removed while the entry is still at hand to give
    // its reference.
    for (auto t = tables_.begin(); t != tables_.end(); ++t)
        t->connections.removeIf([&](const WorkstationConnection& c) {
            bool gone = c.connNumber == connNumber && c.server.compare(server, Qt::CaseInsensitive) == 0;
            if (gone && store_)
                store_->remove(RefRecord, t.key(), QString::number(c.ref));
            return gone;
        });
    // Writes or removes the server's record according to its list, so a caller that ended the
    // connection has to have taken it out of that list before.
    if (Server* srv = findServer(server))
        saveConnection(*srv, connNumber);
    if (change)
        change->commit();
}

std::int32_t SimState::attach(const QString& localUser, const QString& serverName, const QString& user,
                              std::uint32_t& ref)
{
    Server* srv = findServer(serverName);
    if (!srv)
        return codes::NO_SERVER_ERROR; // no such server
    QString who = stripDot(user);
    // A name the server does not know is refused before anything is opened. An empty name is
    // allowed and gives a connection without a login.
    if (!who.isEmpty() && userId(*srv, who) == 0)
        return codes::NO_SUCH_OBJECT;
    // Fetched before the server connection is made: on first use this opens the start connections,
    // which then get their connection numbers ahead of the new one.
    WorkstationTable& t = table(localUser);
    std::uint32_t number = 0;
    // The server assigns the number. If it answers with a code, the table has not been touched and
    // no reference is used up.
    if (std::int32_t code = addServerConnection(*srv, who, workstationAddress_, number))
        return code;
    WorkstationConnection wc{t.nextRef++, srv->name, who, number};
    t.connections << wc;
    ref = wc.ref;
    if (store_) {
        StateStore::Change change(*store_);
        saveConnection(*srv, number);
        store_->put(RefRecord, localUser, QString::number(wc.ref), bytesOf(refJson(wc)));
        // Saved because nextRef has moved on. Without it a restart could hand out this reference a
        // second time.
        store_->put(TableRecord, localUser, QString(), bytesOf(tableJson(t, {})));
        change.commit();
    }
    return 0;
}

std::int32_t SimState::detach(const QString& localUser, std::uint32_t ref)
{
    WorkstationTable& t = table(localUser);
    auto it = std::find_if(t.connections.begin(), t.connections.end(),
                           [&](const WorkstationConnection& c) { return c.ref == ref; });
    if (it == t.connections.end())
        return codes::INVALID_CONNECTION;
    // Copied before the erase, which makes the iterator invalid; server and number are still
    // needed to close the other side.
    WorkstationConnection gone = *it;
    t.connections.erase(it);
    Server* srv = findServer(gone.server);
    if (srv)
        srv->connections.removeIf([&](const ServerConnection& c) { return c.number == gone.connNumber; });
    if (store_) {
        StateStore::Change change(*store_);
        store_->remove(RefRecord, localUser, QString::number(ref));
        // The connection has already left the server's list, so this call removes its record. The
        // table's own record stays as it is, because nextRef does not go back.
        if (srv)
            saveConnection(*srv, gone.connNumber);
        change.commit();
    }
    return 0;
}

} // namespace nwsim
