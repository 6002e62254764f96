/*
 * Keeps one server's loaded modules and their NCP extensions, and turns module descriptions to and
 * from text. fromJson reads a scenario entry on top of the built-in table; parseNlmMarker reads a
 * marker file. load takes the first word of a command, resolve finds the module for it, and
 * loadModule loads the missing dependencies before it registers the services and gives the number.
 * setLoaded fills the lists directly, without looking up files or dependencies. loaded_ and
 * extensions_ must change together, since an extension knows its module only by file name. The
 * find methods return pointers into these lists, good only until the next change.
 */
#include "nwsim/NlmTable.h"


#include "nwsim/ServerFiles.h"
#include "nwsim/SimState.h"
#include "nwsim/StandardModules.h"
#include "nwsim/TextPool.h"

#include <QRegularExpression>

namespace nwsim {

namespace {

// Dependencies are followed this deep; a longer chain fails to load.
constexpr int MaxDependencyDepth = 10;

// Tells module lists apart by their files and numbers.
std::size_t moduleListHash(const QList<SimNlm>& modules)
{
    // The hash takes in the count, file names and numbers only: two lists whose modules differ
    // just in version or description get the same value.
    std::size_t h = std::size_t(modules.size());
    for (const SimNlm& m : modules)
        h = h * 31 + qHash(m.fileName) + m.id;
    return h;
}
constexpr qsizetype MaxMarkerSize = 64 * 1024;

[[noreturn]] void fail(const QString& text)
{
    throw ScenarioError(text.toStdString());
}

QString versionText(const SimNlm& m)
{
    return QStringLiteral("%1.%2.%3").arg(m.major).arg(m.minor).arg(m.revision);
}

bool parseVersionTriple(const QString& text, std::uint32_t& major, std::uint32_t& minor, std::uint32_t& revision)
{
    // One to three parts are taken and missing ones count as 0, so "5.70" gives 5, 70, 0. The
    // results are written after the whole text has parsed, so a failed call leaves the caller's
    // values as they were.
    QStringList parts = text.trimmed().split(u'.');
    if (parts.isEmpty() || parts.size() > 3)
        return false;
    std::uint32_t values[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = parts[i].toUInt(&ok);
        if (!ok)
            return false;
    }
    major = values[0];
    minor = values[1];
    revision = values[2];
    return true;
}

// "TOVIK:STD5 7.0.4"
std::optional<SimService> parseService(const QString& text)
{
    QStringList parts = text.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2 || parts[0].size() > 32)
        return std::nullopt;
    // The name is stored in upper case while findExtension compares exactly, so a service read
    // here is found only by its upper-case name.
    SimService s{parts[0].toUpper()};
    std::uint32_t a = 0, b = 0, c = 0;
    // A name alone is accepted and gets version 0.0.0. Each number must fit the one-byte fields of
    // SimService: "7.0.256" is refused here rather than cut to 7.0.0 by the casts below.
    if (parts.size() == 2 && (!parseVersionTriple(parts[1], a, b, c) || a > 255 || b > 255 || c > 255))
        return std::nullopt;
    s.major = std::uint8_t(a);
    s.minor = std::uint8_t(b);
    s.revision = std::uint8_t(c);
    return s;
}

QStringList moduleNames(const QString& list)
{
    // Reduces each entry to the form dependencies are kept in: "ds.nlm, sys:system\clib" becomes
    // DS and CLIB. unload compares these with moduleName(), so both must drop the extension in the
    // same way.
    QStringList out;
    for (const QString& n : list.split(u',', Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            out << moduleFileName(n.trimmed(), false).section(u'.', 0, 0);
    return out;
}

QJsonArray toArray(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

} // namespace

QString moduleFileName(const QString& nameOrPath, bool addExtension)
{
    QString t = nameOrPath.trimmed();
    // lastIndexOf gives -1 for a separator that is absent, so a bare name has cut -1 and is taken
    // from position 0. "sys:system\ds" is cut after the backslash and becomes "DS.NLM"; "SYS:"
    // leaves an empty name, which gets no extension.
    qsizetype cut = std::max({t.lastIndexOf(u'\\'), t.lastIndexOf(u'/'), t.lastIndexOf(u':')});
    QString file = t.mid(cut + 1).toUpper();
    if (addExtension && !file.isEmpty() && !file.contains(u'.'))
        file += QStringLiteral(".NLM");
    return file;
}

QString SimNlm::moduleName() const
{
    return fileName.section(u'.', 0, 0);
}

namespace {

// Compares what describes a module and leaves out id and loadedFrom, which belong to one loading
// of it. toJson drops the details when this returns true, so a field added to SimNlm must be
// compared here too, or a changed value would be lost on saving.
bool sameDescription(const SimNlm& a, const SimNlm& b)
{
    auto sameServices = [&] {
        if (a.services.size() != b.services.size())
            return false;
        for (int i = 0; i < a.services.size(); ++i)
            if (a.services[i].name != b.services[i].name || a.services[i].major != b.services[i].major ||
                a.services[i].minor != b.services[i].minor || a.services[i].revision != b.services[i].revision)
                return false;
        return true;
    };
    return a.fileName == b.fileName && a.description == b.description && a.copyright == b.copyright &&
           a.major == b.major && a.minor == b.minor && a.revision == b.revision && a.date == b.date &&
           a.type == b.type && a.codeSize == b.codeSize && a.dataSize == b.dataSize && a.allocated == b.allocated &&
           a.resourceTags == b.resourceTags && a.dependencies == b.dependencies && sameServices();
}

} // namespace

QJsonObject SimNlm::toJson() const
{
    // A module of the built-in table is saved by its name alone.
    if (std::optional<SimNlm> known = knownModule(fileName); known && sameDescription(*this, *known)) {
        // The number and the path are not part of the comparison and are saved beside the name. A
        // zero id is left out; setLoaded gives such a module a new number.
        QJsonObject o{{"file", fileName}};
        if (id)
            o.insert("id", double(id));
        if (!loadedFrom.isEmpty())
            o.insert("loadedFrom", loadedFrom);
        return o;
    }
    QJsonArray services;
    for (const SimService& s : this->services)
        services << QJsonObject{{"name", s.name},
                                {"version", QStringLiteral("%1.%2.%3").arg(s.major).arg(s.minor).arg(s.revision)}};
    // These keys must stay the ones fromJson reads: "memory" is allocated and "requires" is
    // dependencies. A double holds any 32-bit number exactly. An invalid date is written as an
    // empty text, which fromJson treats as not given.
    QJsonObject o{{"file", fileName},
                  {"description", description},
                  {"copyright", copyright},
                  {"version", versionText(*this)},
                  {"date", date.toString(Qt::ISODate)},
                  {"type", double(type)},
                  {"codeSize", double(codeSize)},
                  {"dataSize", double(dataSize)},
                  {"memory", double(allocated)},
                  {"resourceTags", toArray(resourceTags)},
                  {"requires", toArray(dependencies)},
                  {"services", services}};
    if (id)
        o.insert("id", double(id));
    if (!loadedFrom.isEmpty())
        o.insert("loadedFrom", loadedFrom);
    return o;
}

SimNlm SimNlm::fromJson(const QJsonObject& o, const QString& where)
{
    QString file = moduleFileName(o.value(QLatin1String("file")).toString());
    // The length is tested after ".NLM" has been added: "ABCDEFGH" makes 12 characters and passes,
    // "ABCDEFGHI" makes 13 and fails.
    if (file.isEmpty() || file.size() > 12)
        fail(where + QStringLiteral(": a module needs a \"file\" name of 1 to 12 characters"));
    // A known module's values, overridden by what the scenario gives.
    SimNlm m = knownModule(file).value_or(SimNlm{});
    m.fileName = file;
    QString what = where + QStringLiteral(" module ") + file;
    // The three readers below leave the field alone when the key is absent, which keeps the
    // built-in table's value, and throw when the value has the wrong type.
    auto text = [&](const char* key, QString& field) {
        QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        if (!v.isString())
            fail(what + QStringLiteral(": \"%1\" must be a text").arg(QLatin1String(key)));
        field = v.toString();
    };
    auto number = [&](const char* key, std::uint32_t& field) {
        QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        // The range is tested before the cast, because converting a double outside the 32-bit
        // range is undefined. A fraction is dropped: 10.7 is read as 10.
        if (!v.isDouble() || v.toDouble() < 0 || v.toDouble() > 4294967295.0)
            fail(what + QStringLiteral(": \"%1\" must be a number").arg(QLatin1String(key)));
        field = static_cast<std::uint32_t>(v.toDouble());
    };
    auto list = [&](const char* key, QStringList& field) {
        QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return;
        if (!v.isArray())
            fail(what + QStringLiteral(": \"%1\" must be a list").arg(QLatin1String(key)));
        field.clear();
        for (const QJsonValue& e : v.toArray())
            field << e.toString();
    };
    text("description", m.description);
    text("copyright", m.copyright);
    // Version and date are read into local texts first, so that an absent or empty one leaves the
    // known module's value in place.
    QString version, date;
    text("version", version);
    if (!version.isEmpty() && !parseVersionTriple(version, m.major, m.minor, m.revision))
        fail(what + QStringLiteral(": the version must read like 5.70.4"));
    text("date", date);
    if (!date.isEmpty()) {
        m.date = QDate::fromString(date, Qt::ISODate);
        if (!m.date.isValid())
            fail(what + QStringLiteral(": the date must read like 2006-10-16"));
    }
    number("type", m.type);
    number("codeSize", m.codeSize);
    number("dataSize", m.dataSize);
    number("memory", m.allocated);
    number("id", m.id);
    text("loadedFrom", m.loadedFrom);
    list("resourceTags", m.resourceTags);
    QStringList deps;
    if (o.contains(QLatin1String("requires"))) {
        list("requires", deps);
        // Joining and splitting again brings the names to upper case without path or extension,
        // the form that unload compares.
        m.dependencies = moduleNames(deps.join(u','));
    }
    if (o.contains(QLatin1String("services"))) {
        m.services.clear();
        for (const QJsonValue& sv : o.value(QLatin1String("services")).toArray()) {
            QJsonObject so = sv.toObject();
            // Name and version are joined into the "NAME 7.0.4" form so that both sources of
            // modules share one parser; a missing version becomes "0", that is 0.0.0.
            auto s = parseService(so.value(QLatin1String("name")).toString() + u' ' +
                                  so.value(QLatin1String("version")).toString(QStringLiteral("0")));
            if (!s)
                fail(what + QStringLiteral(": a service needs a name and a version like 7.0.4"));
            m.services << *s;
        }
    }
    // Hundreds of servers load the same modules: keep one copy of the texts.
    m.description = pooled(m.description);
    m.copyright = pooled(m.copyright);
    m.loadedFrom = pooled(m.loadedFrom);
    m.resourceTags = pooled(m.resourceTags);
    m.dependencies = pooled(m.dependencies);
    return m;
}

std::optional<SimNlm> parseNlmMarker(const QByteArray& bytes)
{
    // The size is tested before the split, so a large file that is no marker costs no parsing.
    if (bytes.size() > MaxMarkerSize)
        return std::nullopt;
    SimNlm m;
    bool header = false;
    for (QByteArray raw : bytes.split('\n')) {
        QString line = QString::fromLatin1(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        // The first line that is neither blank nor a comment must be the header, so other files
        // are turned away early.
        if (!header) {
            if (line != QLatin1String("NWSIM-NLM 1"))
                return std::nullopt;
            header = true;
            continue;
        }
        // A line without '=' or with nothing before it spoils the whole marker. An unknown key
        // does not: it matches no branch and ok stays true.
        qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            return std::nullopt;
        QString key = line.left(eq).trimmed().toLower();
        QString value = line.mid(eq + 1).trimmed();
        bool ok = true;
        if (key == QLatin1String("file"))
            m.fileName = moduleFileName(value);
        else if (key == QLatin1String("description"))
            m.description = value;
        else if (key == QLatin1String("copyright"))
            m.copyright = value;
        else if (key == QLatin1String("version"))
            ok = parseVersionTriple(value, m.major, m.minor, m.revision);
        else if (key == QLatin1String("date"))
            ok = (m.date = QDate::fromString(value, Qt::ISODate)).isValid();
        else if (key == QLatin1String("type"))
            m.type = value.toUInt(&ok);
        else if (key == QLatin1String("codesize"))
            m.codeSize = value.toUInt(&ok);
        else if (key == QLatin1String("datasize"))
            m.dataSize = value.toUInt(&ok);
        else if (key == QLatin1String("memory"))
            m.allocated = value.toUInt(&ok);
        else if (key == QLatin1String("resourcetags"))
            for (const QString& t : value.split(u',', Qt::SkipEmptyParts))
                m.resourceTags << t.trimmed();
        else if (key == QLatin1String("requires"))
            m.dependencies = moduleNames(value);
        else if (key == QLatin1String("services"))
            for (const QString& s : value.split(u';', Qt::SkipEmptyParts)) {
                auto service = parseService(s);
                if (!service)
                    return std::nullopt;
                // Services and resource tags add up when their key is repeated, while a second
                // "requires" line replaces the first.
                m.services << *service;
            }
        if (!ok)
            return std::nullopt;
    }
    // An empty file or one of comments only gets here without a header and is refused, as is a
    // marker that gives no file name.
    if (!header || m.fileName.isEmpty())
        return std::nullopt;
    return m;
}

void NlmTable::setLoaded(const QList<SimNlm>& modules)
{
    // The extensions must go before the loop, because registerServices refuses a name that is
    // still listed. The two number counters are not reset, so numbers given earlier are not handed
    // out again.
    loaded_.clear();
    extensions_.clear();
    for (SimNlm m : modules) {
        // A given number is kept and moves the counter past it: on a new table, modules with ids
        // 0, 7 and 0 end up as 1, 7 and 8.
        if (m.id == 0)
            m.id = nextId_++;
        else
            nextId_ = std::max(nextId_, m.id + 1);
        m.loadedFrom = pooled(m.loadedFrom.isEmpty() ? QStringLiteral("SYS:SYSTEM\\") + m.fileName : m.loadedFrom);
        registerServices(m);
        loaded_ << m;
    }
    loaded_ = pooledValue(loaded_, moduleListHash);
    extensions_ = pooledValue(extensions_, [](const QList<RegisteredExtension>& list) {
        std::size_t h = std::size_t(list.size());
        for (const RegisteredExtension& e : list)
            h = h * 31 + qHash(e.service.name) + e.id;
        return h;
    });
}

void NlmTable::setModuleFiles(const QList<SimNlm>& files)
{
    moduleFiles_ = pooledValue(files, moduleListHash);
}

const SimNlm* NlmTable::findLoaded(const QString& name) const
{
    // The path is dropped before comparing, so a module counts as loaded whichever folder the
    // caller names.
    QString file = moduleFileName(name);
    for (const SimNlm& m : loaded_)
        if (m.fileName == file)
            return &m;
    return nullptr;
}

const SimNlm* NlmTable::findById(std::uint32_t id) const
{
    for (const SimNlm& m : loaded_)
        if (m.id == id)
            return &m;
    return nullptr;
}

const RegisteredExtension* NlmTable::findExtension(const QString& name) const
{
    for (const RegisteredExtension& e : extensions_)
        if (e.service.name == name) // as the server compares them: letter case counts
            return &e;
    return nullptr;
}

const RegisteredExtension* NlmTable::findExtension(std::uint32_t id) const
{
    for (const RegisteredExtension& e : extensions_)
        if (e.id == id)
            return &e;
    return nullptr;
}

bool NlmTable::registerServices(const SimNlm& module)
{
    // The names are checked in a pass of their own so that a module registers either its whole
    // list or nothing; a clash at the second service must not leave the first one behind.
    for (const SimService& s : module.services)
        if (findExtension(s.name))
            return false;
    for (const SimService& s : module.services)
        extensions_ << RegisteredExtension{s, nextExtensionId_++, module.fileName};
    return true;
}

std::optional<SimNlm> NlmTable::resolve(const QString& word, const QStringList& searchPaths,
                                        const FileLookup& files, QString& path) const
{
    // A word with a ':' is a server path and the only place looked at; a bare name gives one
    // candidate for each usable search path, tried in the given order.
    QStringList candidates;
    QString file = moduleFileName(word);
    if (word.contains(u':')) {
        QString p = normalizeServerPath(word);
        if (p.isEmpty())
            return std::nullopt;
        // Only the file part is tested for a dot, so a dot in a folder name does not keep ".NLM"
        // from being added.
        if (!moduleFileName(p, false).contains(u'.'))
            p += QStringLiteral(".NLM");
        candidates << p;
    } else {
        for (const QString& dir : searchPaths)
            if (QString p = normalizeServerPath(dir + u'\\' + file); !p.isEmpty())
                candidates << p;
    }
    for (const QString& candidate : candidates) {
        // An empty files function is allowed and counts as finding nothing, which leaves the
        // server's own module files.
        std::optional<QByteArray> bytes = files ? files(candidate) : std::nullopt;
        if (!bytes)
            continue;
        // A file that is there but is no module ends the search, as the
        // server's loader does.
        std::optional<SimNlm> m = parseNlmMarker(*bytes);
        if (!m)
            return std::nullopt;
        // The name of the file found replaces the one written in the marker, so findLoaded will
        // later match the name the module was loaded by.
        m->fileName = moduleFileName(candidate);
        path = candidate;
        return m;
    }
    // The server's own module files.
    bool inSystemFolder = !word.contains(u':') || normalizeServerPath(word) == QStringLiteral("SYS:SYSTEM\\") + file;
    // This table is reached only when no candidate file was there. A bare name may match whatever
    // the search paths are; a word with a path must point to SYS:SYSTEM.
    for (const SimNlm& m : moduleFiles_)
        if (inSystemFolder && m.fileName == file) {
            path = QStringLiteral("SYS:SYSTEM\\") + file;
            return m;
        }
    return std::nullopt;
}

std::int32_t NlmTable::load(const QString& commandLine, const QStringList& searchPaths, const FileLookup& files)
{
    // Whatever follows the first word is ignored.
    QString word = commandLine.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    if (word.isEmpty())
        return nlmcodes::NotFound;
    if (findLoaded(word))
        return nlmcodes::InUse;
    QStringList chain;
    return loadModule(word, searchPaths, files, chain);
}

std::int32_t NlmTable::loadModule(const QString& word, const QStringList& searchPaths, const FileLookup& files,
                                  QStringList& chain)
{
    QString path;
    std::optional<SimNlm> module = resolve(word, searchPaths, files, path);
    if (!module)
        return nlmcodes::NotFound;
    // chain holds the modules now being loaded, from the one asked for down to this one. It serves
    // both the depth limit and the search for cycles.
    chain << module->fileName;
    for (const QString& dep : module->dependencies) {
        if (findLoaded(dep))
            continue;
        // If A requires B and B requires A, loading A reaches B with A.NLM in the chain and fails
        // instead of recursing without end. The size test lets a line of ten modules load and
        // refuses an eleventh.
        if (chain.size() >= MaxDependencyDepth || chain.contains(moduleFileName(dep)))
            return nlmcodes::NotFound;
        if (std::int32_t code = loadModule(dep, searchPaths, files, chain); code != 0)
            return code;
    }
    // The module leaves the chain once its dependencies are done, so that a sibling needing the
    // same module is not taken for a cycle.
    chain.removeLast();
    if (findLoaded(module->fileName))
        return 0; // loaded meanwhile as another module's dependency
    // Registration comes before the module is listed: when another module holds one of the service
    // names, this one takes no number and does not appear as loaded.
    if (!registerServices(*module))
        return nlmcodes::InUse;
    // The number is taken last, so dependencies loaded on the way have lower numbers than the
    // module that needed them.
    module->id = nextId_++;
    module->loadedFrom = path;
    loaded_ << *module;
    return 0;
}

std::int32_t NlmTable::unload(const QString& name)
{
    const SimNlm* m = findLoaded(name);
    if (!m)
        return nlmcodes::NotLoaded;
    QString moduleName = m->moduleName();
    // Dependencies are kept without extension, hence moduleName() and not the file name; with
    // "DS.NLM" this test would match nothing.
    for (const SimNlm& other : loaded_)
        if (other.dependencies.contains(moduleName))
            return nlmcodes::InUse;
    // A copy is needed: m points into loaded_, whose elements are moved and destroyed while
    // removeIf runs.
    QString file = m->fileName;
    extensions_.removeIf([&](const RegisteredExtension& e) { return e.owner == file; });
    loaded_.removeIf([&](const SimNlm& x) { return x.fileName == file; });
    return 0;
}

} // namespace nwsim
