/*
 * Converts a server's facts between scenario JSON and ServerFacts, and answers questions about its
 * clock and media objects. The media objects are a nested tree in JSON but a flat list in memory,
 * where each one names its parent by id; readMedia flattens the tree, writeMedia rebuilds it, and
 * the lookups scan the list. The clock is held as an offset from the host's, so it keeps running
 * without being updated. The resource tag reply is built apart from all this, from the tags it is
 * given.
 */
#include "nwsim/ServerFacts.h"

#include "nwsim/ScenarioNumbers.h"

#include <algorithm>

#include "nwsim/SimState.h"

#include <QJsonArray>

namespace nwsim {

namespace {

// Writes v low byte first over bytes that are already there, so b must reach at least offset + 4.
void put32(QByteArray& b, int offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Text is read with base 0, so a scenario can write "0x67" for 103; text that is no number gives
// the fallback, as does a missing value or one of another kind.
std::uint32_t number(const QJsonValue& v, std::uint32_t fallback)
{
    if (v.isString()) {
        bool ok = false;
        uint n = v.toString().toUInt(&ok, 0);
        return ok ? n : fallback;
    }
    return v.isDouble() ? scenarioUInt32(v, QStringLiteral("a count of the server facts")) : fallback;
}

void readMedia(const QJsonArray& list, std::uint32_t parent, QList<MediaObject>& out, const QString& where, int depth)
{
    // This also runs for the empty child list of a leaf, so an object at depth 8 already fails:
    // eight levels, depths 0 to 7, are accepted.
    if (depth > 8)
        throw ScenarioError((where + QStringLiteral(": media objects nest deeper than 8")).toStdString());
    for (const QJsonValue& v : list) {
        QJsonObject o = v.toObject();
        MediaObject m;
        // An object is appended before its children are read, so ids follow tree order and a
        // parent's id is lower than its children's. Adapter A with disk D, followed by adapter B,
        // become 1, 2 and 3.
        m.id = std::uint32_t(out.size()) + 1;
        m.parent = parent;
        m.type = number(o.value(QLatin1String("type")), 0);
        m.deviceType = number(o.value(QLatin1String("deviceType")), 0);
        m.name = o.value(QLatin1String("name")).toString();
        if (m.name.isEmpty() || m.name.size() > 63)
            throw ScenarioError((where + QStringLiteral(": a media object needs a name of 1-63 characters")).toStdString());
        out << m;
        readMedia(o.value(QLatin1String("children")).toArray(), m.id, out, where, depth + 1);
    }
}

// Collects the objects under parent, in list order, and calls itself for the children of each. Ids
// are not written, as readMedia numbers the objects again from their order.
QJsonArray writeMedia(const QList<MediaObject>& media, std::uint32_t parent)
{
    QJsonArray list;
    for (const MediaObject& m : media)
        if (m.parent == parent) {
            QJsonObject o{{"name", m.name}, {"type", double(m.type)}, {"deviceType", double(m.deviceType)}};
            QJsonArray kids = writeMedia(media, m.id);
            if (!kids.isEmpty())
                o.insert("children", kids);
            list << o;
        }
    return list;
}

// A small default: one adapter with a disk and its partition.
QList<MediaObject> defaultMedia()
{
    // Written out with the ids and parents that readMedia would give this tree.
    return {{1, 0, 0, 0, QStringLiteral("Adaptec AHA-2940 SCSI")},
            {2, 1, 2, 0, QStringLiteral("SEAGATE ST39236LW")},
            {3, 2, 5, 0, QStringLiteral("NetWare Partition")}};
}

} // namespace

QDateTime ServerFacts::now() const
{
    return QDateTime::currentDateTime().addSecs(clockOffsetSeconds);
}

bool ServerFacts::setClock(int year, int month, int day, int hour, int minute, int second)
{
    // The year counts from 1900, so 99 means 1999. A date such as 30 February is refused and
    // leaves the old offset in place.
    QDateTime wanted(QDate(1900 + year, month, day), QTime(hour, minute, second));
    if (!wanted.isValid())
        return false;
    // If the host shows 12:00:00 and 12:05:00 is wanted, the offset becomes 300, which now() adds
    // to each later reading.
    clockOffsetSeconds = QDateTime::currentDateTime().secsTo(wanted);
    return true;
}

QList<std::uint32_t> ServerFacts::children(std::uint32_t parent, std::uint32_t type) const
{
    QList<std::uint32_t> ids;
    for (const MediaObject& m : media)
        if (m.parent == parent && m.type == type)
            ids << m.id;
    return ids;
}

const MediaObject* ServerFacts::find(std::uint32_t id) const
{
    for (const MediaObject& m : media)
        if (m.id == id)
            return &m;
    return nullptr;
}

// Counts direct children of every type, so the result can be larger than the list children() gives
// for one type.
std::uint32_t ServerFacts::childCount(std::uint32_t id) const
{
    std::uint32_t n = 0;
    for (const MediaObject& m : media)
        n += m.parent == id ? 1 : 0;
    return n;
}

ServerFacts ServerFacts::fromJson(const QJsonObject& o, const QString& where)
{
    ServerFacts f;
    f.serialNumber = number(o.value(QLatin1String("serialNumber")), f.serialNumber);
    f.applicationNumber = static_cast<std::uint16_t>(number(o.value(QLatin1String("applicationNumber")), 1));
    f.loginEnabled = o.value(QLatin1String("loginEnabled")).toBool(true);
    f.sftLevel = static_cast<std::uint8_t>(number(o.value(QLatin1String("sftLevel")), 2));
    f.ttsLevel = static_cast<std::uint8_t>(number(o.value(QLatin1String("ttsLevel")), 1));
    f.ttsRunning = o.value(QLatin1String("ttsRunning")).toBool(true);
    f.lanBoards = std::min<std::uint32_t>(number(o.value(QLatin1String("lanBoards")), 2), 4096);
    f.firstLanBoard = number(o.value(QLatin1String("firstLanBoard")), 0);
    f.processorType = number(o.value(QLatin1String("processorType")), f.processorType);
    f.processorSpeed = number(o.value(QLatin1String("processorSpeed")), f.processorSpeed);
    // A missing key keeps the offset at 0; a given one is read with bounds of 100 years of 365
    // days, in seconds, either way.
    if (const QJsonValue offset = o.value(QLatin1String("clockOffsetSeconds")); !offset.isUndefined())
        f.clockOffsetSeconds = scenarioNumber(offset, QStringLiteral("clockOffsetSeconds"), -3153600000LL, 3153600000LL);
    // Only a missing key brings the default objects. An empty list means a server without media,
    // and toJson writes the key even then, so that such a server reads back the same.
    if (o.contains(QLatin1String("media")))
        readMedia(o.value(QLatin1String("media")).toArray(), 0, f.media, where, 0);
    else
        f.media = defaultMedia();
    return f;
}

QJsonObject ServerFacts::toJson() const
{
    return {{"serialNumber", double(serialNumber)},
            {"applicationNumber", double(applicationNumber)},
            {"loginEnabled", loginEnabled},
            {"sftLevel", double(sftLevel)},
            {"ttsLevel", double(ttsLevel)},
            {"ttsRunning", ttsRunning},
            {"lanBoards", double(lanBoards)},
            {"firstLanBoard", double(firstLanBoard)},
            {"processorType", double(processorType)},
            {"processorSpeed", double(processorSpeed)},
            {"clockOffsetSeconds", double(clockOffsetSeconds)},
            {"media", writeMedia(media, 0)}};
}

QByteArray resourceTagReply(const QStringList& tags, std::uint32_t start, int capacity)
{
    // The 20 header bytes are reserved first and filled in at the end, when the count is known.
    // They count towards capacity.
    QByteArray r(20, '\0');
    std::uint32_t total = std::uint32_t(tags.size());
    std::uint32_t count = 0;
    for (std::uint32_t i = start; i < total; ++i) {
        QByteArray name = tags[int(i)].toLatin1();
        // Each tag is counted by how often the module allocated under it.
        QByteArray entry(12, '\0');
        put32(entry, 0, 0x5200 + i);
        put32(entry, 4, 0x544C4D4E); // "NMLT"
        put32(entry, 8, 3 + 7 * i);
        entry += name + '\0';
        // Stops at the first entry that does not fit instead of trying shorter ones, so the tags
        // sent are consecutive and the next request can start at start + count. With capacity 50
        // and two 3-letter tags, the first makes 36 bytes and the second would make 52, so count
        // is 1 and total 2.
        if (r.size() + entry.size() > capacity)
            break;
        r += entry;
        ++count;
    }
    put32(r, 12, total);
    put32(r, 16, count);
    return r;
}

} // namespace nwsim
