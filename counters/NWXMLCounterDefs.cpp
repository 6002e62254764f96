/*
 * Turns the XML definition file into read-only lists of objects, instance levels and counters, and
 * answers name lookups on them ignoring case. Text or file bytes go through parseDocument to
 * FromDocument, which builds the object list and then derives the sorted key list from it. One
 * process-wide result is kept under globalLock, loaded on first demand and shared through a
 * pointer to const. Load errors travel as exceptions until LoadNWXMLCounterDefsLogged turns them
 * into log lines and a null pointer.
 */
#include "counters/NWXMLCounterDefs.h"

#include "foundation/MessageLog.h"
#include "platform/Paths.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace {

// A missing child or a null parent gives an empty string, since QDomElement answers both with null
// elements; callers need no checks.
QString childText(const QDomElement& parent, const QString& name)
{
    return parent.firstChildElement(name).text();
}

// Reads 64 bits first and then checks the range of Int, so an oversized number gives the fallback
// rather than a truncated value: 3000000000 read as int with fallback 1 gives 1. Empty text and
// fractions such as 1.5 fall back too.
template <class Int>
Int parseInteger(const QString& text, Int fallback)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < qlonglong(std::numeric_limits<Int>::min()) || value > qlonglong(std::numeric_limits<Int>::max()))
        return fallback;
    return Int(value);
}

TNWXMLCounter readCounter(const QDomElement& e, const QString& objectName)
{
    TNWXMLCounter c;
    c.name = e.attribute(QStringLiteral("name"));
    c.forbiddenValue = parseInteger<qint64>(e.attribute(QStringLiteral("forbiddenvalue")), -1);
    c.perSec = ParseDefsBool(e.attribute(QStringLiteral("persec"))).value_or(false);
    const QString divider = e.attribute(QStringLiteral("valuedivider"));
    // An absent or unreadable divider already becomes 1 here, so the warning below is raised just
    // for numbers that do parse, such as 0 or -5.
    c.valueDivider = parseInteger<int>(divider, 1);
    if (c.valueDivider <= 0) {
        // Dividing by zero or a negative number has no sensible meaning:
        // the counter is shown unscaled.
        LogMessage(tmsWarning, QStringLiteral("NetWare XML Counter Definitions"),
                   QStringLiteral("Counter \"%1|%2\" has the value divider %3; 1 is used.")
                       .arg(objectName, c.name, divider));
        c.valueDivider = 1;
    }
    c.description = childText(e, QStringLiteral("description"));
    c.filePath = childText(e, QStringLiteral("filepath"));
    c.tagPath = childText(e, QStringLiteral("tagpath"));
    return c;
}

TNWXMLInstance readInstance(const QDomElement& e)
{
    TNWXMLInstance i;
    i.type = e.attribute(QStringLiteral("type"));
    i.handlerName = e.attribute(QStringLiteral("handlername"));
    i.sort = ParseDefsBool(e.attribute(QStringLiteral("sort"))).value_or(false);
    i.filePath = childText(e, QStringLiteral("filepath"));
    i.tagPath = childText(e, QStringLiteral("tagpath"));
    const QDomElement names = e.firstChildElement(QStringLiteral("staticnames"));
    for (QDomElement n = names.firstChildElement(QStringLiteral("name")); !n.isNull();
         n = n.nextSiblingElement(QStringLiteral("name")))
        i.staticNames << n.text();
    return i;
}

TNWXMLCounterObject readObject(const QDomElement& e)
{
    TNWXMLCounterObject o;
    o.name = e.attribute(QStringLiteral("name"));
    const QDomElement condition = e.firstChildElement(QStringLiteral("accesscondition"));
    o.accessCondition.directoryExists = childText(condition, QStringLiteral("directoryexists"));
    o.accessCondition.fileExists = childText(condition, QStringLiteral("fileexists"));
    const QDomElement instances = e.firstChildElement(QStringLiteral("instances"));
    for (QDomElement i = instances.firstChildElement(QStringLiteral("instance")); !i.isNull();
         i = i.nextSiblingElement(QStringLiteral("instance")))
        o.instances << readInstance(i);
    const QDomElement counters = e.firstChildElement(QStringLiteral("counters"));
    // The object's name has to be read before this loop, because readCounter quotes it in its
    // warning.
    for (QDomElement c = counters.firstChildElement(QStringLiteral("counter")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("counter")))
        o.counters << readCounter(c, o.name);
    return o;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::mutex globalLock;
QString globalFileName; // guarded by globalLock
std::shared_ptr<const TNWXMLCounterDefs> globalDefs; // likewise

} // namespace

// The words are tried before the number. "0" and "0.0" give false, "2" gives true, and "yes" or
// empty text gives nullopt, which the readers above turn into false.
std::optional<bool> ParseDefsBool(const QString& text)
{
    const QString t = text.trimmed();
    if (sameName(t, QStringLiteral("True")))
        return true;
    if (sameName(t, QStringLiteral("False")))
        return false;
    bool ok = false;
    const double number = t.toDouble(&ok);
    if (ok)
        return number != 0;
    return std::nullopt;
}

namespace {

// Source is either a QString, already decoded, or the raw bytes of a file. A parse failure becomes
// a runtime_error carrying the parser's message with line and column.
template <class Source>
QDomDocument parseDocument(const Source& source)
{
    QDomDocument document;
    QString message;
    int line = 0, column = 0;
    if (!document.setContent(source, &message, &line, &column))
        throw std::runtime_error(
            QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column).toStdString());
    return document;
}

} // namespace

std::shared_ptr<const TNWXMLCounterDefs> TNWXMLCounterDefs::FromDocument(const QDomDocument& document)
{
    auto defs = std::make_shared<TNWXMLCounterDefs>();
    const QDomElement objects = document.documentElement().firstChildElement(QStringLiteral("counterobjects"));
    for (QDomElement o = objects.firstChildElement(QStringLiteral("counterobject")); !o.isNull();
         o = o.nextSiblingElement(QStringLiteral("counterobject")))
        defs->objects_ << readObject(o);
    for (const TNWXMLCounterObject& o : defs->objects_)
        for (const TNWXMLCounter& c : o.counters)
            defs->keys_ << o.name + QLatin1Char('|') + c.name;
    // HasCounter searches this list by bisection with the same comparison; changing one without
    // the other would make it miss keys. Duplicate keys are kept.
    std::sort(defs->keys_.begin(), defs->keys_.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return defs;
}

std::shared_ptr<const TNWXMLCounterDefs> TNWXMLCounterDefs::LoadFromText(const QString& text)
{
    return FromDocument(parseDocument(text));
}

std::shared_ptr<const TNWXMLCounterDefs> TNWXMLCounterDefs::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    // A definition file is a few kilobytes; anything far larger is not one.
    constexpr qint64 MaxBytes = 16 * 1024 * 1024;
    // Checked before readAll, so that an oversized file is not pulled into memory first.
    if (file.size() > MaxBytes)
        throw std::runtime_error("The file is too large.");
    // The bytes go to the parser, which honours the declared encoding.
    return FromDocument(parseDocument(file.readAll()));
}

// The result points into this object's own list, so the caller must keep the definitions alive
// while using it.
const TNWXMLCounterObject* TNWXMLCounterDefs::FindObject(const QString& name) const
{
    for (const TNWXMLCounterObject& o : objects_)
        if (sameName(o.name, name))
            return &o;
    return nullptr;
}

bool TNWXMLCounterDefs::HasCounter(const QString& object, const QString& counter) const
{
    const QString key = object + QLatin1Char('|') + counter;
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key, [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // lower_bound gives the first key not less than the wanted one, which may be a different key
    // or the end; hence both tests.
    return at != keys_.end() && sameName(*at, key);
}

const TNWXMLCounter* TNWXMLCounterDefs::FindCounter(const QString& object, const QString& counter) const
{
    // Goes on to later objects of the same name when one lacks the counter; stopping at the first,
    // as FindObject does, could miss a counter that HasCounter reports.
    for (const TNWXMLCounterObject& o : objects_) {
        if (!sameName(o.name, object))
            continue;
        for (const TNWXMLCounter& c : o.counters)
            if (sameName(c.name, counter))
                return &c;
    }
    return nullptr;
}

QString NWXMLCounterDefsFileName()
{
    std::lock_guard guard(globalLock);
    if (!globalFileName.isEmpty())
        return globalFileName;
    return QDir(platform::paths::programDataFolder()).filePath(QStringLiteral("NWXMLCntDefs.xml"));
}

void SetNWXMLCounterDefsFileName(const QString& fileName)
{
    std::lock_guard guard(globalLock);
    globalFileName = fileName;
    // The next GetNWXMLCounterDefs loads afresh; whoever still holds the old definitions keeps
    // them alive through their own pointer.
    globalDefs.reset();
}

std::shared_ptr<const TNWXMLCounterDefs> GetNWXMLCounterDefs()
{
    // Fetched before the lock is taken: NWXMLCounterDefsFileName locks the same non-recursive
    // mutex, so calling it under the guard would deadlock.
    const QString fileName = NWXMLCounterDefsFileName();
    std::lock_guard guard(globalLock);
    if (!globalDefs)
        globalDefs = TNWXMLCounterDefs::LoadFromFile(fileName); // a throw leaves none, so the next call retries
    return globalDefs;
}

std::shared_ptr<const TNWXMLCounterDefs> LoadNWXMLCounterDefsLogged(const QString& logSource, int logLevel)
{
    const QString fileName = NWXMLCounterDefsFileName();
    // Tested apart from loading so that a missing file gets its own message.
    if (!QFileInfo::exists(fileName)) {
        LogMessage(TMessageLevel(logLevel), logSource,
                   QStringLiteral("Configuration file \"%1\" missing.").arg(fileName));
        return nullptr;
    }
    try {
        return GetNWXMLCounterDefs();
    } catch (const std::exception& e) {
        LogMessage(TMessageLevel(logLevel), logSource,
                   QStringLiteral("Cannot load configuration file \"%1\". %2").arg(fileName, QString::fromUtf8(e.what())));
    }
    return nullptr;
}
