/*
 * Builds a server's facilities from its scenario object and writes them back. Reading starts with
 * the module table and the SET parameters, then applies single SET values on top, and goes on to
 * search paths, DOS files, connection activity, load and facts; a key that is absent gets a
 * default that often depends on the server's major version. Input that breaks a rule checked here
 * ends the load with a ScenarioError naming the server's place in the scenario. Because scenarios
 * hold many similar servers, finished tables are reused and equal lists are pooled.
 */
#include "nwsim/ServerSystem.h"

#include "nwsim/ScenarioNumbers.h"

#include "nwsim/SimState.h"
#include "nwsim/StandardModules.h"
#include "nwsim/TextPool.h"

#include <QJsonArray>

#include <optional>

namespace nwsim {

namespace {

// Does not return, so the checks that call it need no return or else of their own.
[[noreturn]] void fail(const QString& text)
{
    throw ScenarioError(text.toStdString());
}

QJsonArray arrayAt(const QJsonObject& o, const char* key, const QString& where)
{
    QJsonValue v = o.value(QLatin1String(key));
    // An absent key means an empty list, but a key that is present with another type, null
    // included, is an error.
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        fail(where + QStringLiteral(": \"%1\" must be a list").arg(QLatin1String(key)));
    return v.toArray();
}

QList<SimNlm> modulesAt(const QJsonObject& o, const char* key, const QString& where)
{
    QList<SimNlm> out;
    for (const QJsonValue& e : arrayAt(o, key, where))
        out << SimNlm::fromJson(e.isString() ? QJsonObject{{"file", e.toString()}} : e.toObject(), where);
    return out;
}

// Most servers of a scenario or a saved state are alike: what was built
// for the last server is taken again when its source is the same. The
// sources compare far faster than the tables are built.
template <typename Source, typename Built>
class LastBuilt {
public:
    template <typename Build>
    Built get(const Source& source, Build build)
    {
        // Compares with the one source kept, so alike servers profit when they follow each other;
        // two kinds that alternate are built anew each time.
        if (built_ && source == source_)
            return *built_;
        Built made = build(); // a source that fails is not kept
        source_ = source;
        built_ = made;
        return made;
    }

private:
    Source source_{};
    std::optional<Built> built_;
};

// Holds the inputs that decide the module table. Anything more the builder comes to read must be
// added here, or a server could get the table of a different one. The error location is left out
// because it appears in messages and not in the table.
struct ModuleSource {
    QJsonValue nlms, addNlms, moduleFiles;
    int major = 0;
    bool hasTree = false;
    bool operator==(const ModuleSource&) const = default;
};

NlmTable moduleTableOf(const QJsonObject& so, int major, bool hasTree, const QString& where)
{
    // One cache for each thread, so it needs no lock.
    thread_local LastBuilt<ModuleSource, NlmTable> last;
    const ModuleSource source{so.value(QLatin1String("nlms")), so.value(QLatin1String("addNlms")),
                              so.value(QLatin1String("moduleFiles")), major, hasTree};
    return last.get(source, [&] {
        // "nlms" replaces the standard modules, and an empty list means none of them; "addNlms" is
        // appended in either case.
        QList<SimNlm> modules = so.contains(QLatin1String("nlms")) ? modulesAt(so, "nlms", where)
                                                                    : standardModules(major, hasTree);
        modules << modulesAt(so, "addNlms", where);
        NlmTable table;
        table.setLoaded(modules);
        table.setModuleFiles(so.contains(QLatin1String("moduleFiles")) ? modulesAt(so, "moduleFiles", where)
                                                                         : standardModuleFiles(major, hasTree));
        return table;
    });
}

// The version numbers belong to the key because two servers that list no parameters still get
// different standard tables when their major versions differ.
struct SetSource {
    QJsonValue categories, parameters;
    int major = 0, minor = 0;
    bool operator==(const SetSource&) const = default;
};

SetParameters setParametersOf(const QJsonObject& so, int major, int minor, const QString& where)
{
    thread_local LastBuilt<SetSource, SetParameters> last;
    const SetSource source{so.value(QLatin1String("setCategories")), so.value(QLatin1String("setParameters")),
                           major, minor};
    return last.get(source, [&] {
        // Given parameters replace the standard table as a whole, together with its categories. To
        // change single values of the standard table a scenario uses "setValues".
        if (so.contains(QLatin1String("setParameters")))
            return SetParameters::fromJson(arrayAt(so, "setCategories", where), arrayAt(so, "setParameters", where),
                                           where);
        return SetParameters::standard(major, minor);
    });
}

QString dosKey(const QString& text)
{
    QString n = normalizeServerPath(text);
    // A colon at index 1 means a one-letter volume. "c:/nwserver/startup.ncf" is normalized to
    // "C:NWSERVER\STARTUP.NCF" and gets its "\" back here. A volume path such as
    // "SYS:SYSTEM\X.NCF", or a text that cannot be normalized, gives an empty key.
    return n.indexOf(u':') == 1 ? n.left(2) + u'\\' + n.mid(2) : QString();
}

QMap<QString, ServerFile> standardDosFiles(int major)
{
    // A fixed time keeps the files of alike servers equal, which lets them be pooled; the current
    // time would make them differ.
    QDateTime when = QDateTime(QDate(2009, 4, 2), QTime(9, 30));
    if (major < 4)
        return {{QStringLiteral("C:\\SERVER.312\\STARTUP.NCF"),
                 {QByteArray("LOAD ISADISK PORT=1F0 INT=E\r\nSET MINIMUM PACKET RECEIVE BUFFERS = 100\r\n"), when}},
                {QStringLiteral("C:\\AUTOEXEC.BAT"), {QByteArray("CD SERVER.312\r\nSERVER\r\n"), when}}};
    return {{QStringLiteral("C:\\NWSERVER\\STARTUP.NCF"),
             {QByteArray("LOAD ACPIDRV.PSM\r\nLOAD IDEATA.HAM\r\nLOAD SCSIHD.CDM\r\n"
                         "SET Minimum Packet Receive Buffers = 500\r\n"),
              when}},
            {QStringLiteral("C:\\AUTOEXEC.BAT"), {QByteArray("CD NWSERVER\r\nSERVER\r\n"), when}}};
}

QStringList standardSearchPaths(int major)
{
    if (major < 4)
        return {QStringLiteral("SYS:SYSTEM"), QStringLiteral("SYS:PUBLIC"), QStringLiteral("C:\\SERVER.312")};
    if (major < 5)
        return {QStringLiteral("SYS:SYSTEM"), QStringLiteral("C:\\NWSERVER")};
    return {QStringLiteral("SYS:SYSTEM"), QStringLiteral("SYS:JAVA\\BIN"), QStringLiteral("C:\\NWSERVER")};
}

} // namespace

ServerSystem ServerSystem::fromJson(const QJsonObject& so, int major, int minor, bool hasTree, const QString& where)
{
    ServerSystem s;
    // Remembered because writeModulesJson writes the module files only when the scenario gave
    // them.
    s.moduleFilesGiven = so.contains(QLatin1String("moduleFiles"));
    s.nlms = moduleTableOf(so, major, hasTree, where);
    s.set = setParametersOf(so, major, minor, where);
    // Values that differ from the set's own, as the console's SET would give them.
    const QJsonObject values = so.value(QLatin1String("setValues")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        bool ok = false;
        // Passed as start-up input, so parameters reserved for STARTUP.NCF are taken too. An entry
        // with the value 6000 becomes "Maximum Packet Receive Buffers = 6000" and meets the same
        // range checks as a typed command.
        s.set.apply(it.key() + QStringLiteral(" = ") + it.value().toVariant().toString(), true, ok);
        if (!ok)
            fail(where + QStringLiteral(": SET value \"%1\" is not taken").arg(it.key()));
    }

    // The key's presence decides, not its content: an empty list leaves the server without search
    // paths instead of giving it the standard ones.
    if (so.contains(QLatin1String("searchPaths"))) {
        for (const QJsonValue& v : arrayAt(so, "searchPaths", where)) {
            QString p = ServerSystem::searchPathText(v.toString());
            if (p.isEmpty())
                fail(where + QStringLiteral(": search path \"%1\" is not a server path").arg(v.toString()));
            s.searchPaths << p;
        }
    } else {
        s.searchPaths = standardSearchPaths(major);
    }
    if (s.searchPaths.size() > MaxSearchPaths)
        fail(where + QStringLiteral(": more than %1 search paths").arg(MaxSearchPaths));

    if (so.contains(QLatin1String("dosFiles"))) {
        QJsonObject files = so.value(QLatin1String("dosFiles")).toObject();
        for (auto it = files.begin(); it != files.end(); ++it) {
            QString key = dosKey(it.key());
            if (key.isEmpty())
                fail(where + QStringLiteral(": DOS file \"%1\" must read like C:\\NWSERVER\\STARTUP.NCF").arg(it.key()));
            // Two spellings of one path end in the same key, and the one iterated last replaces
            // the other.
            s.dosFiles.insert(key, {it.value().toString().toLatin1(), QDateTime(QDate(2009, 4, 2), QTime(9, 30))});
        }
    } else {
        s.dosFiles = standardDosFiles(major);
    }
    // Most servers keep the same paths and files: one copy for all of them.
    s.searchPaths = pooled(s.searchPaths);
    // The hash leaves out the modification time. That is allowed, since equal maps still hash
    // alike.
    s.dosFiles = pooledValue(s.dosFiles, [](const QMap<QString, ServerFile>& files) {
        std::size_t h = std::size_t(files.size());
        for (auto it = files.begin(); it != files.end(); ++it)
            h = h * 31 + qHash(it.key()) + qHash(it.value().data);
        return h;
    });

    for (const QJsonValue& v : arrayAt(so, "connectionActivity", where)) {
        QJsonObject a = v.toObject();
        // A missing figure is 0.
        const auto figure = [&](const char* key) {
            const QJsonValue value = a.value(QLatin1String(key));
            return value.isUndefined()
                       ? 0u
                       : scenarioUInt32(value, where + QStringLiteral(": connectionActivity.") + QLatin1String(key));
        };
        const std::uint32_t number = figure("number");
        // Also catches an entry without "number", as a missing figure is 0.
        if (number == 0)
            fail(where + QStringLiteral(": connection activity needs a connection number"));
        // A connection number listed twice keeps its last entry.
        s.activity.insert(number, {figure("idleMinutes"), figure("openFiles")});
    }
    s.load = serverstats::fromJson(so.value(QLatin1String("processorLoad")).toObject(), major);
    s.facts = ServerFacts::fromJson(so.value(QLatin1String("facts")).toObject(), where);
    return s;
}

void ServerSystem::writeJson(QJsonObject& so) const
{
    writeModulesJson(so);
    writeSetJson(so);
    writeOthersJson(so);
}

void ServerSystem::writeModulesJson(QJsonObject& so) const
{
    QJsonArray modules;
    for (const SimNlm& m : nlms.loaded())
        modules << m.toJson();
    // The loaded table is written whole, with the modules that came from "addNlms", so reading it
    // back needs no "addNlms".
    so.insert("nlms", modules);
    if (moduleFilesGiven) {
        QJsonArray files;
        for (const SimNlm& m : nlms.moduleFiles())
            files << m.toJson();
        so.insert("moduleFiles", files);
    }
}

// Writes the full table with its current values, so changes made through "setValues" or the
// console are already in it.
void ServerSystem::writeSetJson(QJsonObject& so) const
{
    so.insert("setCategories", set.categoriesJson());
    so.insert("setParameters", set.toJson());
}

void ServerSystem::writeOthersJson(QJsonObject& so) const
{
    so.insert("searchPaths", QJsonArray::fromStringList(searchPaths));
    QJsonObject dos;
    for (auto it = dosFiles.begin(); it != dosFiles.end(); ++it)
        dos.insert(it.key(), QString::fromLatin1(it->data));
    so.insert("dosFiles", dos);
    QJsonArray activityList;
    // The figures go out as doubles, which hold any 32-bit number exactly.
    for (auto it = activity.begin(); it != activity.end(); ++it)
        activityList << QJsonObject{{"number", double(it.key())},
                                    {"idleMinutes", double(it->idleMinutes)},
                                    {"openFiles", double(it->openFiles)}};
    so.insert("connectionActivity", activityList);
    so.insert("processorLoad", serverstats::toJson(load));
    so.insert("facts", facts.toJson());
}

QString ServerSystem::searchPathText(const QString& text)
{
    QString n = normalizeServerPath(text);
    if (n.isEmpty())
        return {};
    // Same rule as dosKey for the DOS partition: "c:server.312" gives "C:\SERVER.312". A volume
    // path stays as normalized, without a "\" after the colon.
    if (n.indexOf(u':') == 1)
        return n.left(2) + u'\\' + n.mid(2);
    return n;
}

} // namespace nwsim
