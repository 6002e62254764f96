/*
 * Saves and loads the viewer's list of counters as XML, and turns the kinds, ranges, colours and
 * period starts used with it into text and back. WriteCounterList builds the whole document before
 * it touches the file. ReadCounterList finds elements and attributes by name without regard to
 * case, skips elements it does not know, and throws an Exception for a file it cannot use, so a
 * caller gets a complete list or none.
 */
#include "trendviewer/CounterListFile.h"

#include "foundation/Exception.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

#include <array>

namespace {

// Indexed by kind and read both ways, by FunctionName and FunctionKind. A changed spelling would
// make FunctionKind return -1 for texts stored with the old one.
const std::array<const char*, TrendKindCount> FunctionNames = {"Average", "Minimum", "Maximum", "Availibility"};
const std::array<const char*, TrendKindCount> ShortNames = {"Avg", "Min", "Max", "Avail"};
const std::array<const char*, 3> RangeNames = {"Day", "Week", "Month"};
// 16 MiB, checked before parsing, because QDomDocument holds the whole file in memory.
constexpr qint64 MaxCounterListSize = 16 * 1024 * 1024;

// Any other text counts as false, also the empty one that Attribute returns when the attribute is
// missing.
bool ReadBool(const QString& text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1")
           || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

QString BoolText(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

// Qt's own search by tag name minds the case, so the children are compared one by one. Without a
// match the element returned is null; its text and attributes read as empty, so callers need no
// check.
QDomElement FirstChild(const QDomElement& parent, const QString& name)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.tagName().compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

// Compares without regard to case, which QDomElement::attribute does not. A missing attribute and
// an empty one look the same to the caller.
QString Attribute(const QDomElement& element, const QString& name)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (attribute.name().compare(name, Qt::CaseInsensitive) == 0)
            return attribute.value();
    }
    return {};
}

} // namespace

QString FunctionName(int kind)
{
    return kind >= 0 && kind < TrendKindCount ? QLatin1String(FunctionNames[size_t(kind)]) : QString();
}

int FunctionKind(const QString& name)
{
    for (int kind = 0; kind < TrendKindCount; ++kind)
        if (name.compare(QLatin1String(FunctionNames[size_t(kind)]), Qt::CaseInsensitive) == 0)
            return kind;
    return -1;
}

QString KindShortName(int kind)
{
    return kind >= 0 && kind < TrendKindCount ? QLatin1String(ShortNames[size_t(kind)]) : QString();
}

// Range kinds count from 1, so 2 gives RangeNames[1], "Week". Outside 1 to 3 the text is empty,
// and RangeKindOfName answers an unknown name with 0.
QString RangeTypeName(int rangeKind)
{
    return rangeKind >= 1 && rangeKind <= 3 ? QLatin1String(RangeNames[size_t(rangeKind - 1)]) : QString();
}

int RangeKindOfName(const QString& name)
{
    for (int kind = 1; kind <= 3; ++kind)
        if (name.compare(QLatin1String(RangeNames[size_t(kind - 1)]), Qt::CaseInsensitive) == 0)
            return kind;
    return 0;
}

// Written as eight hex digits from the unsigned value, so a colour with its top bit set gets no
// minus sign: 0xFF0000 becomes "$00FF0000".
QString ColorText(TColor color)
{
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

// Takes "$" or "0x" for hex and anything else for decimal. It reads into 64 bits because the same
// colour may come unsigned or negative: "$FF000005" is 4278190085, beyond a signed 32-bit number,
// and "-16777211" ends in the same 32 bits.
TColor ReadColorText(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    qint64 value = 0;
    if (trimmed.startsWith(QLatin1Char('$')))
        value = trimmed.mid(1).toLongLong(&ok, 16);
    else if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = trimmed.mid(2).toLongLong(&ok, 16);
    else
        value = trimmed.toLongLong(&ok, 10);
    // Text that is no number, is empty or does not fit 32 bits gives 0xFF0000 instead of an error,
    // so a bad colour does not stop the loading.
    if (!ok || value < INT32_MIN || value > UINT32_MAX)
        return TColor(0xFF0000);
    return TColor(quint32(value));
}

QString PeriodValueText(const QDateTime& start)
{
    if (start.time() == QTime(0, 0))
        return start.toString(QStringLiteral("dd-MM-yyyy"));
    return start.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
}

// Tries the long form first and then the date alone, the two forms PeriodValueText writes. On
// failure start keeps its old value.
bool ReadPeriodValue(const QString& text, QDateTime& start)
{
    const QString trimmed = text.trimmed();
    QDateTime value = QDateTime::fromString(trimmed, QStringLiteral("dd-MM-yyyy hh:mm:ss"));
    if (!value.isValid()) {
        const QDate date = QDate::fromString(trimmed, QStringLiteral("dd-MM-yyyy"));
        if (!date.isValid())
            return false;
        // The first moment of the day, which is not 0:00 where a clock change skips midnight.
        value = date.startOfDay();
    }
    start = value;
    return true;
}

void WriteCounterList(const QString& fileName, const TCounterList& list)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\"")));
    QDomElement root = doc.createElement(QStringLiteral("TrendViewCntList"));
    root.setAttribute(QStringLiteral("ShowMinMax"), BoolText(list.showMinMax));
    doc.appendChild(root);
    QDomElement date = doc.createElement(QStringLiteral("Date"));
    date.setAttribute(QStringLiteral("RangeType"), list.rangeType);
    date.setAttribute(QStringLiteral("Value"), list.value);
    root.appendChild(date);
    for (const TCounterListEntry& entry : list.counters) {
        QDomElement counter = doc.createElement(QStringLiteral("Counter"));
        QDomElement name = doc.createElement(QStringLiteral("Name"));
        name.appendChild(doc.createTextNode(entry.counter));
        QDomElement server = doc.createElement(QStringLiteral("Server"));
        server.appendChild(doc.createTextNode(entry.server));
        counter.appendChild(name);
        counter.appendChild(server);
        for (const TCounterListFunction& function : entry.functions) {
            QDomElement f = doc.createElement(QStringLiteral("Function"));
            f.setAttribute(QStringLiteral("Name"), function.name);
            f.setAttribute(QStringLiteral("Enabled"), BoolText(function.enabled));
            f.setAttribute(QStringLiteral("Color"), ColorText(function.color));
            counter.appendChild(f);
        }
        root.appendChild(counter);
    }
    // QSaveFile writes to a temporary file and replaces the real one in commit(), so a failed save
    // leaves the old list as it was. An error in write() also makes commit() fail, which is why
    // only commit() is checked.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    file.write(doc.toByteArray(2));
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

TCounterList ReadCounterList(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    if (file.size() > MaxCounterListSize)
        throw Exception(QStringLiteral("File \"%1\" is too large.").arg(fileName));
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(&file, &error, &line, &column))
        throw Exception(QStringLiteral("%1 (line %2, column %3)").arg(error).arg(line).arg(column));
    const QDomElement root = doc.documentElement();
    if (root.tagName().compare(QLatin1String("TrendViewCntList"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("The root element is not TrendViewCntList."));
    TCounterList list;
    list.showMinMax = ReadBool(Attribute(root, QStringLiteral("ShowMinMax")));
    // Without a Date element this is a null element, and rangeType and value stay empty; that is
    // not an error here.
    const QDomElement date = FirstChild(root, QStringLiteral("Date"));
    list.rangeType = Attribute(date, QStringLiteral("RangeType"));
    list.value = Attribute(date, QStringLiteral("Value"));
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName().compare(QLatin1String("Counter"), Qt::CaseInsensitive) != 0)
            continue;
        TCounterListEntry entry;
        entry.counter = FirstChild(c, QStringLiteral("Name")).text().trimmed();
        entry.server = FirstChild(c, QStringLiteral("Server")).text().trimmed();
        // A trend needs both; the file is not loaded by halves.
        const int number = int(list.counters.size()) + 1;
        // The number in the message counts Counter elements only: after two good ones the next is
        // 3, whatever other elements stand between.
        if (entry.counter.isEmpty())
            throw Exception(QStringLiteral("Counter %1 has no \"Name\" (line %2).").arg(number).arg(c.lineNumber()));
        if (entry.server.isEmpty())
            throw Exception(QStringLiteral("Counter %1 has no \"Server\" (line %2).").arg(number).arg(c.lineNumber()));
        for (QDomElement f = c.firstChildElement(); !f.isNull(); f = f.nextSiblingElement()) {
            if (f.tagName().compare(QLatin1String("Function"), Qt::CaseInsensitive) != 0)
                continue;
            // The name is kept as it was read, without checking it against FunctionNames. A
            // missing Enabled reads as false, a missing Color as 0xFF0000.
            entry.functions.push_back({Attribute(f, QStringLiteral("Name")),
                                       ReadBool(Attribute(f, QStringLiteral("Enabled"))),
                                       ReadColorText(Attribute(f, QStringLiteral("Color")))});
        }
        list.counters.push_back(std::move(entry));
    }
    return list;
}
