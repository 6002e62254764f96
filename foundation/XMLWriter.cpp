/*
 * Builds an XML text as a list of lines and writes it out as UTF-8. Attributes are gathered first
 * and go into the next tag opened, or on request into the start tag of the element being closed. A
 * stack of open elements, each with the index of its start line, supplies the names for the end
 * tags. Values and element texts are escaped as they are added, so the stored lines are final
 * markup and output only joins them.
 */
#include "foundation/XMLWriter.h"

#include "foundation/Exception.h"
#include "foundation/HTMLEntities.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Characters XML 1.0 allows (surrogate pairs are checked as pairs).
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Characters XML does not allow, such as U+0001 or half a surrogate pair, are dropped without
// notice, so the result can be shorter than the text.
QString StrictEscape(QStringView text, bool attribute)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Pairs are copied whole here because the check below sees single UTF-16 units and would
        // drop both halves.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate() || !IsXmlChar(c.unicode()))
            continue;
        switch (c.unicode()) {
        case u'<': out += QLatin1StringView("&lt;"); break;
        case u'>': out += QLatin1StringView("&gt;"); break;
        case u'&': out += QLatin1StringView("&amp;"); break;
        case u'"': out += QLatin1StringView("&quot;"); break;
        case u'\'': out += QLatin1StringView("&#39;"); break;
        // A parser turns CR LF into LF in text and every break into a
        // blank in attributes; references keep them.
        case u'\r': out += QLatin1StringView("&#13;"); break;
        // Line feeds as references too, so every line of the output ends
        // with the writer's own line break.
        case u'\n': out += QLatin1StringView("&#10;"); break;
        // A tab survives parsing in element text, so only attributes need the reference.
        case u'\t': out += attribute ? QLatin1StringView("&#9;") : QLatin1StringView("\t"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QString XmlBoolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The attribute flag matters to strict escaping alone; the other mode encodes both kinds of text
// alike.
QString EscapeMarkup(QStringView text, TXmlEscaping escaping, bool attribute)
{
    if (escaping == TXmlEscaping::Strict)
        return StrictEscape(text, attribute);
    return HTMLEncode(text, true);
}

void TTagParamList::Add(const QString& name, const QString& value)
{
    names_.append(name);
    values_.append(value);
}

void TTagParamList::Clear()
{
    names_.clear();
    values_.clear();
}

// Values go in as they are, so they must be escaped before Add. A pair with an empty name or value
// is left out.
QString TTagParamList::Text() const
{
    QString text;
    for (int i = 0; i < names_.size(); ++i) {
        if (names_[i].isEmpty() || values_[i].isEmpty())
            continue;
        text += QLatin1Char(' ') + names_[i] + QLatin1StringView("=\"") + values_[i] + QLatin1Char('"');
    }
    return text;
}

void TXMLProducer::Clear()
{
    lines_.clear();
    openTags_.clear();
}

QString TXMLProducer::Indentation(int level) const
{
    if (!Indent || IndentSize <= 0 || level <= 0)
        return QString();
    return QString(level * IndentSize, QLatin1Char(' '));
}

// An empty value adds no attribute at all, not an empty one.
void TXMLProducer::AddAttr(const QString& name, const QString& value)
{
    if (!value.isEmpty())
        attributes_.Add(name, EscapeMarkup(value, Escaping, true));
}

void TXMLProducer::AddIntAttr(const QString& name, qint32 value)
{
    attributes_.Add(name, QString::number(value));
}

// Padded to two digits: 10 becomes "$0A".
void TXMLProducer::AddHexByteAttr(const QString& name, quint8 value)
{
    attributes_.Add(name, QLatin1Char('$') + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

void TXMLProducer::AddHexWordAttr(const QString& name, quint16 value)
{
    attributes_.Add(name, QLatin1Char('$') + QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

void TXMLProducer::AddBoolAttr(const QString& name, bool value)
{
    attributes_.Add(name, XmlBoolText(value));
}

void TXMLProducer::OpenTag(const QString& name, bool closed)
{
    // The indentation is taken before the element joins the stack, so the tag lines up with its
    // siblings.
    const QString line = Indentation(Depth()) + QLatin1Char('<') + name + attributes_.Text()
                         + (closed ? QLatin1StringView("/>") : QLatin1StringView(">"));
    attributes_.Clear();
    lines_.append(line);
    // The line index lets CloseTag find this start tag again. A self-closed element is not
    // recorded and must not get a CloseTag.
    if (!closed)
        openTags_.emplace_back(name, int(lines_.size()) - 1);
}

// Pending attributes are not written on this element: they are dropped, or with clearAttributes
// false kept for a later tag.
void TXMLProducer::AddElement(const QString& name, const QString& text, bool clearAttributes)
{
    // All three arguments are filled in by one call, so a "%1" inside the text is not taken for a
    // placeholder.
    lines_.append(QStringLiteral("%1<%2>%3</%2>").arg(Indentation(Depth()), name, EscapeMarkup(text, Escaping)));
    if (clearAttributes)
        attributes_.Clear();
}

// The text is not escaped, so the caller passes finished markup.
void TXMLProducer::AddText(const QString& text)
{
    lines_.append(Indentation(Depth()) + text);
}

void TXMLProducer::CloseTag(bool moveAttributes)
{
    if (openTags_.empty())
        throw Exception(QStringLiteral("CloseTag: no element is open"));
    // A copy, since the name is still needed after the stack entry is popped.
    const auto [name, startLine] = openTags_.back();
    if (moveAttributes && attributes_.Count() > 0) {
        QString& start = lines_[startLine];
        // Recorded start lines end with the closing bracket, so inserting before the last
        // character puts the late attributes inside the tag.
        start.insert(start.size() - 1, attributes_.Text());
    }
    // Popped before the indentation is computed, so that the end tag lines up with its start tag.
    openTags_.pop_back();
    lines_.append(Indentation(Depth()) + QLatin1StringView("</") + name + QLatin1Char('>'));
    attributes_.Clear();
}

// May be called while elements are open; their end tags are then simply not there yet.
QString TXMLProducer::GetText() const
{
    QString text;
    for (const QString& line : lines_)
        text += line + QLatin1StringView("\r\n");
    return text;
}

void TXMLProducer::SaveToFile(const QString& fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    file.write(GetText().toUtf8());
    // QSaveFile replaces the target only on commit, so a failure leaves an existing file as it
    // was. Commit also reports errors of the writes above, which is why their results are not
    // tested.
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

void TXMLProducer::AppendToFile(const QString& fileName) const
{
    // Only a new file gets the XML declaration; later calls add just the lines, since a
    // declaration may stand only at the very start.
    if (!QFileInfo::exists(fileName)) {
        SaveToFile(fileName);
        return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = GetText().toUtf8();
    // QFile buffers, so some write errors show only at the flush.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}
