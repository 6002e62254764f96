#include "nwsim/SimState.h"

#include "nwsim/DirectorySchema.h"
#include "nwsim/StandardModules.h"
#include "platform/nwwire/CompletionCodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

namespace nwsim {

namespace codes = nwwire::codes;

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw ScenarioError(text.toStdString());
}

// A number given as a JSON number or as a text ("0x89FC", "-601").
std::int64_t number(const QJsonValue& v, const QString& what, std::int64_t fallback = 0)
{
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (v.isDouble())
        return static_cast<std::int64_t>(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        std::int64_t n = v.toString().toLongLong(&ok, 0);
        if (ok)
            return n;
    }
    fail(QStringLiteral("%1: not a number").arg(what));
}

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

QJsonArray arrayOf(const QJsonObject& o, const char* key, const QString& what)
{
    QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        fail(QStringLiteral("%1: \"%2\" must be a list").arg(what, QLatin1String(key)));
    return v.toArray();
}

QString stripDot(QString name)
{
    if (name.startsWith(u'.'))
        name.remove(0, 1);
    return name;
}

QString versionText(int major, int minor)
{
    return QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0'));
}

const char* const nameSpaceNames[] = {"DOS", "MAC", "NFS", "FTAM", "LONG", "NAFS"};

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
    v.name = text(vo, "name", server + QStringLiteral(" volume"), true).toUpper();
    QString where = QStringLiteral("volume %1:%2").arg(server, v.name);
    static const QRegularExpression valid(QStringLiteral("^[A-Z0-9_$-]{2,15}$"));
    if (!valid.match(v.name).hasMatch())
        fail(where + QStringLiteral(": a volume name has 2 to 15 letters, digits, '_', '$' or '-'"));
    v.sizeMB = static_cast<int>(number(vo.value(QLatin1String("sizeMB")), where, 1024));
    v.blockKB = static_cast<int>(number(vo.value(QLatin1String("blockKB")), where, 4));
    v.usedMB = static_cast<int>(number(vo.value(QLatin1String("usedMB")), where, 0));
    if (v.sizeMB < 1 || v.sizeMB > 16 * 1024 * 1024)
        fail(where + QStringLiteral(": sizeMB must be 1 to 16777216"));
    if (v.blockKB != 4 && v.blockKB != 8 && v.blockKB != 16 && v.blockKB != 32 && v.blockKB != 64)
        fail(where + QStringLiteral(": blockKB must be 4, 8, 16, 32 or 64"));
    if (v.usedMB < 0 || v.usedMB >= v.sizeMB)
        fail(where + QStringLiteral(": usedMB must be below sizeMB"));
    v.nameSpaces = parseNameSpaces(vo.value(QLatin1String("nameSpaces")), where, major);
    v.mounted = vo.value(QLatin1String("mounted")).toBool(true);
    for (const char* key : {"files", "trustees", "userLimits", "dirLimits"})
        if (vo.contains(QLatin1String(key)))
            v.seed.insert(QLatin1String(key), vo.value(QLatin1String(key)));
    return v;
}

NcpExtension parseExtension(const QJsonValue& ev, const QString& where, std::uint32_t& nextId)
{
    NcpExtension e;
    if (ev.isString()) {
        e.name = ev.toString();
    } else {
        QJsonObject eo = ev.toObject();
        e.name = text(eo, "name", where + QStringLiteral(" NCP extension"), true);
        QStringList version = text(eo, "version", where).split(u'.');
        e.major = version.value(0).toInt();
        e.minor = version.value(1).toInt();
        e.revision = version.value(2).toInt();
        e.id = static_cast<std::uint32_t>(number(eo.value(QLatin1String("id")), where, 0));
    }
    if (e.name.isEmpty() || e.name.size() > 32)
        fail(where + QStringLiteral(": an NCP extension name has 1 to 32 characters"));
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
    for (auto s = root.begin(); s != root.end(); ++s) {
        Server* server = nullptr;
        for (Server& candidate : servers)
            if (candidate.name.compare(s.key(), Qt::CaseInsensitive) == 0)
                server = &candidate;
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
            QJsonObject files = volume->seed.value(QLatin1String("files")).toObject();
            QJsonObject more = v.value().toObject();
            for (auto it = more.begin(); it != more.end(); ++it)
                if (!files.contains(it.key()))
                    files.insert(it.key(), it.value());
            volume->seed.insert(QStringLiteral("files"), files);
        }
    }
}

} // namespace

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

SimState SimState::fromScenario(const QJsonObject& root, const QString& baseFolder)
{
    SimState s;
    std::uint32_t nextDirId = 0x01000001;
    for (const QJsonValue& tv : arrayOf(root, "trees", QStringLiteral("scenario"))) {
        if (!tv.isObject())
            fail(QStringLiteral("trees: every tree must be an object"));
        QJsonObject to = tv.toObject();
        DirTree tree;
        tree.name = text(to, "name", QStringLiteral("tree"), true);
        QString where = QStringLiteral("tree %1").arg(tree.name);
        if (tree.name.isEmpty() || tree.name.size() > 32)
            fail(where + QStringLiteral(": the name must have 1 to 32 characters"));
        if (s.findTree(tree.name))
            fail(where + QStringLiteral(": named twice"));
        QJsonObject syntaxes = to.value(QLatin1String("syntaxes")).toObject();
        for (auto it = syntaxes.begin(); it != syntaxes.end(); ++it) {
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
            obj.id = static_cast<std::uint32_t>(number(oo.value(QLatin1String("id")), what, nextDirId));
            nextDirId = std::max(nextDirId, obj.id + 1);
            for (const DirObject& other : tree.objects) {
                if (other.name.compare(obj.name, Qt::CaseInsensitive) == 0)
                    fail(what + QStringLiteral(": named twice"));
                if (other.id == obj.id)
                    fail(what + QStringLiteral(": id 0x%1 is taken by %2")
                                    .arg(obj.id, 8, 16, QLatin1Char('0'))
                                    .arg(other.name));
            }
            QJsonValue attrsValue = oo.value(QLatin1String("attributes"));
            if (!attrsValue.isUndefined() && !attrsValue.isObject())
                fail(what + QStringLiteral(": \"attributes\" must map names to values"));
            QJsonObject attrs = attrsValue.toObject();
            for (auto it = attrs.begin(); it != attrs.end(); ++it) {
                QStringList values = valueTexts(it.value(), what + QStringLiteral(", ") + it.key());
                std::uint32_t syntax = attributeSyntax(tree, it.key());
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
        QJsonObject so = sv.toObject();
        Server srv;
        srv.name = text(so, "name", QStringLiteral("server"), true).toUpper();
        QString where = QStringLiteral("server %1").arg(srv.name);
        if (srv.name.isEmpty() || srv.name.size() > 47)
            fail(where + QStringLiteral(": the name must have 1 to 47 characters"));
        if (s.findServer(srv.name))
            fail(where + QStringLiteral(": named twice"));
        if (!parseVersion(text(so, "version", where, true), srv.major, srv.minor))
            fail(where + QStringLiteral(": the version must read like 4.11"));
        srv.revision = static_cast<int>(number(so.value(QLatin1String("revision")), where));
        srv.oes = so.value(QLatin1String("oes")).toBool();
        srv.tree = text(so, "tree", where);
        if (!srv.tree.isEmpty() && !s.findTree(srv.tree))
            fail(where + QStringLiteral(": unknown tree %1").arg(srv.tree));
        srv.address = text(so, "address", where);
        srv.directoryName = stripDot(text(so, "directoryName", where));
        srv.operators = texts(so.value(QLatin1String("operators")), where);
        srv.managers = texts(so.value(QLatin1String("managers")), where);
        srv.connSettings = ServerConnSettings::fromJson(so, where);
        std::uint32_t nextBinderyId = 0x00000001;
        for (const QJsonValue& bv : arrayOf(so, "bindery", where)) {
            QJsonObject bo = bv.toObject();
            BinderyObject b;
            b.name = text(bo, "name", where + QStringLiteral(" bindery object"), true).toUpper();
            b.type = static_cast<std::uint16_t>(number(bo.value(QLatin1String("type")), b.name, 0x0100));
            b.id = static_cast<std::uint32_t>(number(bo.value(QLatin1String("id")), b.name, nextBinderyId));
            nextBinderyId = std::max(nextBinderyId, b.id + 1);
            b.members = texts(bo.value(QLatin1String("members")), b.name);
            srv.bindery << b;
        }
        for (const QJsonValue& cv : arrayOf(so, "connections", where)) {
            QJsonObject co = cv.toObject();
            ServerConnection c;
            c.number = static_cast<std::uint32_t>(number(co.value(QLatin1String("number")), where));
            if (c.number == 0)
                fail(where + QStringLiteral(": connection numbers start at 1"));
            if (c.number > srv.connSettings.maxConnections)
                fail(where + QStringLiteral(": connection %1 is above the maximum of %2")
                                 .arg(c.number)
                                 .arg(srv.connSettings.maxConnections));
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
            for (const VolumeConfig& other : srv.volumes)
                if (other.name == v.name)
                    fail(QStringLiteral("volume %1:%2: named twice").arg(srv.name, v.name));
            srv.volumes << v;
        }
        std::uint32_t nextExtensionId = 0x00010001;
        for (const QJsonValue& ev : arrayOf(so, "ncpExtensions", where))
            srv.ncpExtensions << parseExtension(ev, where, nextExtensionId);
        srv.system = ServerSystem::fromJson(so, srv.major, srv.minor, !srv.tree.isEmpty(), where);
        // A server said to run the agent's processes runs the agent: its
        // services come from the loaded module like every other's.
        if (srv.connSettings.agent.present && !srv.system.nlms.findLoaded(QStringLiteral("KLAGENT"))) {
            QList<SimNlm> modules = srv.system.nlms.loaded();
            modules << *knownModule(QStringLiteral("KLAGENT.NLM"));
            srv.system.nlms.setLoaded(modules);
        }
        s.servers_ << srv;
    }
    QJsonValue seedFiles = root.value(QLatin1String("seedFiles"));
    if (seedFiles.isString())
        mergeSeedFiles(s.servers_, QDir(baseFolder.isEmpty() ? QStringLiteral(".") : baseFolder)
                                       .filePath(seedFiles.toString()));

    QJsonObject ws = root.value(QLatin1String("workstation")).toObject();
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
        s.nameContexts_.insert(tree->name, stripDot(it.value().toString()));
    }
    for (const QJsonValue& cv : arrayOf(ws, "connections", QStringLiteral("workstation"))) {
        QJsonObject co = cv.toObject();
        QString server = text(co, "server", QStringLiteral("workstation connection"), true);
        if (!s.findServer(server))
            fail(QStringLiteral("workstation connection: unknown server %1").arg(server));
        s.startConnections_ << co;
    }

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

SimState SimState::loadScenarioFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError)
        fail(QStringLiteral("%1: %2 at offset %3").arg(path, err.errorString()).arg(err.offset));
    if (!doc.isObject())
        fail(QStringLiteral("%1: the scenario must be a JSON object").arg(path));
    return fromScenario(doc.object(), QFileInfo(path).absolutePath());
}

QJsonObject SimState::toJson() const
{
    QJsonArray trees;
    for (const DirTree& t : trees_) {
        QJsonArray objects;
        for (const DirObject& o : t.objects) {
            QJsonObject attrs;
            for (auto it = o.attributes.begin(); it != o.attributes.end(); ++it)
                attrs.insert(it.key(), QJsonArray::fromStringList(it.value()));
            objects << QJsonObject{{"name", o.name}, {"class", o.className}, {"id", double(o.id)}, {"attributes", attrs}};
        }
        QJsonObject syntaxes;
        for (auto it = t.syntaxes.begin(); it != t.syntaxes.end(); ++it)
            syntaxes.insert(it.key(), double(it.value()));
        trees << QJsonObject{{"name", t.name}, {"objects", objects}, {"syntaxes", syntaxes}};
    }
    QJsonArray servers;
    for (const Server& s : servers_) {
        QJsonArray bindery, conns;
        for (const BinderyObject& b : s.bindery)
            bindery << QJsonObject{{"name", b.name}, {"type", b.type}, {"id", double(b.id)},
                                   {"members", QJsonArray::fromStringList(b.members)}};
        for (const ServerConnection& c : s.connections) {
            QJsonObject co{{"number", double(c.number)}, {"user", c.user}, {"address", c.address}};
            c.details.writeJson(co);
            conns << co;
        }
        QJsonArray volumes, extensions;
        for (const VolumeConfig& v : s.volumes) {
            QJsonArray nameSpaces;
            for (int n : v.nameSpaces)
                nameSpaces << QLatin1String(nameSpaceNames[n]);
            volumes << QJsonObject{{"name", v.name},         {"sizeMB", v.sizeMB},   {"blockKB", v.blockKB},
                                   {"usedMB", v.usedMB},     {"nameSpaces", nameSpaces}, {"mounted", v.mounted}};
        }
        for (const NcpExtension& e : s.ncpExtensions)
            extensions << QJsonObject{
                {"name", e.name},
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
                       {"connections", conns},
                       {"volumes", volumes},
                       {"ncpExtensions", extensions}};
        s.connSettings.writeJson(so);
        servers << so;
    }
    // What each server runs, beside its own keys.
    for (qsizetype i = 0; i < servers.size(); ++i) {
        QJsonObject server = servers[i].toObject();
        servers_[i].system.writeJson(server);
        servers[i] = server;
    }
    QJsonArray start;
    for (const QJsonObject& c : startConnections_)
        start << c;
    QJsonObject contexts;
    for (auto it = nameContexts_.begin(); it != nameContexts_.end(); ++it)
        contexts.insert(it.key(), it.value());
    QJsonObject tables;
    for (auto it = tables_.begin(); it != tables_.end(); ++it) {
        QJsonArray conns;
        for (const WorkstationConnection& c : it->connections)
            conns << QJsonObject{{"ref", double(c.ref)}, {"server", c.server}, {"user", c.user},
                                 {"number", double(c.connNumber)}};
        tables.insert(it.key(), QJsonObject{{"nextRef", double(it->nextRef)}, {"connections", conns}});
    }
    return QJsonObject{{"trees", trees},
                       {"servers", servers},
                       {"workstation", QJsonObject{{"address", workstationAddress_},
                                                   {"tree", workstationTree_},
                                                   {"nameContexts", contexts},
                                                   {"connections", start}}},
                       {"tables", tables}};
}

void SimState::save() const
{
    if (savePath_.isEmpty())
        return;
    QSaveFile f(savePath_);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QJsonDocument(toJson()).toJson(QJsonDocument::Indented));
    f.commit();
}

SimState SimState::open(const QString& scenarioPath, const QString& dataFolder, bool reset)
{
    QDir().mkpath(dataFolder);
    QString statePath = QDir(dataFolder).filePath(QStringLiteral("state.json"));
    SimState s;
    if (!reset && QFileInfo::exists(statePath)) {
        s = loadScenarioFile(statePath);
        QFile f(statePath);
        f.open(QIODevice::ReadOnly);
        QJsonObject tables = QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("tables")).toObject();
        for (auto it = tables.begin(); it != tables.end(); ++it) {
            QJsonObject to = it.value().toObject();
            WorkstationTable t;
            t.nextRef = static_cast<std::uint32_t>(number(to.value(QLatin1String("nextRef")), it.key(), 0x1001));
            for (const QJsonValue& cv : to.value(QLatin1String("connections")).toArray()) {
                QJsonObject co = cv.toObject();
                WorkstationConnection c;
                c.ref = static_cast<std::uint32_t>(number(co.value(QLatin1String("ref")), it.key()));
                c.server = co.value(QLatin1String("server")).toString();
                c.user = co.value(QLatin1String("user")).toString();
                c.connNumber = static_cast<std::uint32_t>(number(co.value(QLatin1String("number")), it.key()));
                t.connections << c;
            }
            s.tables_.insert(it.key(), t);
        }
    } else {
        if (scenarioPath.isEmpty())
            fail(QStringLiteral("no scenario given and no saved state in %1").arg(dataFolder));
        s = loadScenarioFile(scenarioPath);
    }
    s.freshStart_ = reset || !QFileInfo::exists(statePath);
    s.savePath_ = statePath;
    s.save();
    return s;
}

QString SimState::dataFolder() const
{
    return savePath_.isEmpty() ? QString() : QFileInfo(savePath_).absolutePath();
}

Server* SimState::findServer(const QString& name)
{
    for (Server& s : servers_)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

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

DirTree* SimState::defaultTree()
{
    if (!workstationTree_.isEmpty())
        return findTree(workstationTree_);
    return trees_.isEmpty() ? nullptr : &trees_.first();
}

QString SimState::nameContextOf(const DirTree& tree) const
{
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

std::uint32_t SimState::userId(const Server& server, const QString& user)
{
    if (user.isEmpty())
        return 0;
    if (!server.tree.isEmpty())
        if (DirObject* o = findObject(server.tree, user))
            return o->id;
    for (const BinderyObject& b : server.bindery)
        if (b.name.compare(user, Qt::CaseInsensitive) == 0)
            return b.id;
    return 0;
}

WorkstationTable& SimState::table(const QString& localUser)
{
    auto it = tables_.find(localUser);
    if (it != tables_.end())
        return *it;
    WorkstationTable& t = tables_[localUser];
    addStartConnections(t);
    save();
    return t;
}

void SimState::addStartConnections(WorkstationTable& t)
{
    for (const QJsonObject& co : startConnections_) {
        Server* srv = findServer(co.value(QLatin1String("server")).toString());
        if (!srv)
            continue;
        WorkstationConnection wc;
        wc.server = srv->name;
        wc.user = stripDot(co.value(QLatin1String("user")).toString());
        if (addServerConnection(*srv, wc.user, workstationAddress_, wc.connNumber) != 0)
            continue; // the server's table is full
        wc.ref = t.nextRef++;
        t.connections << wc;
    }
}

WorkstationConnection* SimState::findConnection(const QString& localUser, std::uint32_t ref)
{
    for (WorkstationConnection& c : table(localUser).connections)
        if (c.ref == ref)
            return &c;
    return nullptr;
}

void SimState::dropWorkstationConnection(const QString& server, std::uint32_t connNumber)
{
    for (WorkstationTable& t : tables_)
        t.connections.removeIf([&](const WorkstationConnection& c) {
            return c.connNumber == connNumber && c.server.compare(server, Qt::CaseInsensitive) == 0;
        });
    save();
}

std::int32_t SimState::attach(const QString& localUser, const QString& serverName, const QString& user,
                              std::uint32_t& ref)
{
    Server* srv = findServer(serverName);
    if (!srv)
        return codes::NO_SERVER_ERROR; // no such server
    QString who = stripDot(user);
    if (!who.isEmpty() && userId(*srv, who) == 0)
        return codes::NO_SUCH_OBJECT;
    WorkstationTable& t = table(localUser);
    std::uint32_t number = 0;
    if (std::int32_t code = addServerConnection(*srv, who, workstationAddress_, number))
        return code;
    WorkstationConnection wc{t.nextRef++, srv->name, who, number};
    t.connections << wc;
    ref = wc.ref;
    save();
    return 0;
}

} // namespace nwsim
