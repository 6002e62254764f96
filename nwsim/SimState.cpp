#include "nwsim/SimState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace nwsim {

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

SimState SimState::fromScenario(const QJsonObject& root)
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
        for (const QJsonValue& ov : arrayOf(to, "objects", where)) {
            QJsonObject oo = ov.toObject();
            DirObject obj;
            obj.name = stripDot(text(oo, "name", where + QStringLiteral(" object"), true));
            obj.className = text(oo, "class", QStringLiteral("object %1").arg(obj.name), true);
            obj.id = static_cast<std::uint32_t>(number(oo.value(QLatin1String("id")), obj.name, nextDirId));
            nextDirId = std::max(nextDirId, obj.id + 1);
            QJsonObject attrs = oo.value(QLatin1String("attributes")).toObject();
            for (auto it = attrs.begin(); it != attrs.end(); ++it)
                obj.attributes.insert(it.key(), texts(it.value(), obj.name + QStringLiteral(" ") + it.key()));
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
        std::uint32_t nextBinderyId = 0x00000001;
        for (const QJsonValue& bv : arrayOf(so, "bindery", where)) {
            QJsonObject bo = bv.toObject();
            BinderyObject b;
            b.name = text(bo, "name", where + QStringLiteral(" bindery object"), true).toUpper();
            b.type = static_cast<std::uint16_t>(number(bo.value(QLatin1String("type")), b.name, 0x0100));
            b.id = static_cast<std::uint32_t>(number(bo.value(QLatin1String("id")), b.name, nextBinderyId));
            nextBinderyId = std::max(nextBinderyId, b.id + 1);
            srv.bindery << b;
        }
        for (const QJsonValue& cv : arrayOf(so, "connections", where)) {
            QJsonObject co = cv.toObject();
            ServerConnection c;
            c.number = static_cast<std::uint32_t>(number(co.value(QLatin1String("number")), where));
            if (c.number == 0)
                fail(where + QStringLiteral(": connection numbers start at 1"));
            c.user = stripDot(text(co, "user", where));
            c.address = text(co, "address", where);
            srv.connections << c;
        }
        srv.system = ServerSystem::fromJson(so, srv.major, srv.minor, !srv.tree.isEmpty(), where);
        s.servers_ << srv;
    }

    QJsonObject ws = root.value(QLatin1String("workstation")).toObject();
    if (ws.contains(QLatin1String("address")))
        s.workstationAddress_ = text(ws, "address", QStringLiteral("workstation"));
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
    return fromScenario(doc.object());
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
        trees << QJsonObject{{"name", t.name}, {"objects", objects}};
    }
    QJsonArray servers;
    for (const Server& s : servers_) {
        QJsonArray bindery, conns;
        for (const BinderyObject& b : s.bindery)
            bindery << QJsonObject{{"name", b.name}, {"type", b.type}, {"id", double(b.id)}};
        for (const ServerConnection& c : s.connections)
            conns << QJsonObject{{"number", double(c.number)}, {"user", c.user}, {"address", c.address}};
        servers << QJsonObject{{"name", s.name},
                               {"tree", s.tree},
                               {"version", versionText(s.major, s.minor)},
                               {"revision", s.revision},
                               {"oes", s.oes},
                               {"address", s.address},
                               {"directoryName", s.directoryName},
                               {"operators", QJsonArray::fromStringList(s.operators)},
                               {"managers", QJsonArray::fromStringList(s.managers)},
                               {"bindery", bindery},
                               {"connections", conns}};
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
                       {"workstation", QJsonObject{{"address", workstationAddress_}, {"connections", start}}},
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
    s.savePath_ = statePath;
    s.save();
    return s;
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
    for (DirTree& t : trees_)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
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
        std::uint32_t number = 1;
        for (const ServerConnection& c : srv->connections)
            number = std::max(number, c.number + 1);
        WorkstationConnection wc;
        wc.ref = t.nextRef++;
        wc.server = srv->name;
        wc.user = stripDot(co.value(QLatin1String("user")).toString());
        wc.connNumber = number;
        srv->connections << ServerConnection{number, wc.user, workstationAddress_};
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

std::int32_t SimState::attach(const QString& localUser, const QString& serverName, const QString& user,
                              std::uint32_t& ref)
{
    Server* srv = findServer(serverName);
    if (!srv)
        return 0x8847; // no such server
    QString who = stripDot(user);
    if (!who.isEmpty() && userId(*srv, who) == 0)
        return 0x89FC; // no such object
    WorkstationTable& t = table(localUser);
    std::uint32_t number = 1;
    for (const ServerConnection& c : srv->connections)
        number = std::max(number, c.number + 1);
    WorkstationConnection wc{t.nextRef++, srv->name, who, number};
    srv->connections << ServerConnection{number, who, workstationAddress_};
    t.connections << wc;
    ref = wc.ref;
    save();
    return 0;
}

} // namespace nwsim
