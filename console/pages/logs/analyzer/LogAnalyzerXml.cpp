/*
 * Loads the XML settings into a DOM tree and reads or edits them through element handles looked up
 * by tag name. LoadConfig opens, parses and checks a document, and FindAnalyzer then walks its
 * list. The handles share one tree, so an edit through one wrapper shows in the others. Edits need
 * a live node, since new elements and texts come from its owner document.
 */
#include "console/pages/logs/analyzer/LogAnalyzerXml.h"

#include "console/pages/logs/analyzer/LogAnalyzerError.h"

#include <QFile>

// Text that is neither a word nor a number, such as "yes" or an absent attribute, gives the
// fallback; "-1" gives true and "0.0" false.
bool TXMLNode::BoolAttr(const QString& name, bool fallback) const
{
    const QString text = Attr(name).trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? number != 0 : fallback;
}

// Empty text, "4k" and numbers beyond the range of int give -1, the same result as a stored "-1".
int TXMLNode::IntAttr(const QString& name) const
{
    bool ok = false;
    const int value = Attr(name).trimmed().toInt(&ok, 10);
    return ok ? value : -1;
}

QString TXMLNode::ChildText(const QString& name) const
{
    return Child(name).text();
}

QChar TXMLNode::ChildChar(const QString& name, QChar fallback) const
{
    const QString text = ChildText(name);
    return text.isEmpty() ? fallback : text[0];
}

QDomElement TXMLNode::EnsureChild(const QString& name)
{
    QDomElement child = Child(name);
    if (child.isNull()) {
        child = element_.ownerDocument().createElement(name);
        element_.appendChild(child);
    }
    return child;
}

void TXMLNode::SetChildText(const QString& name, const QString& text)
{
    QDomElement child = EnsureChild(name);
    // Every child node goes, nested elements included; the first child is asked for anew because
    // each removal shifts it.
    while (!child.firstChild().isNull())
        child.removeChild(child.firstChild());
    child.appendChild(element_.ownerDocument().createTextNode(text));
}

void TXMLNode::SetBoolAttr(const QString& name, bool value)
{
    element_.setAttribute(name, value ? QStringLiteral("-1") : QStringLiteral("0"));
}

int TXMLNode::CountOf(const QString& name) const
{
    int count = 0;
    for (QDomElement e = element_.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        ++count;
    return count;
}

// Walks from the first item, so an index at or past the count ends on a null element.
QDomElement TXMLNode::ItemOf(const QString& name, int index) const
{
    QDomElement e = element_.firstChildElement(name);
    for (int i = 0; i < index && !e.isNull(); ++i)
        e = e.nextSiblingElement(name);
    return e;
}

QDomElement TXMLNode::AddItem(const QString& name)
{
    QDomElement e = element_.ownerDocument().createElement(name);
    element_.appendChild(e);
    return e;
}

// With two items, index 1 puts the new one between them; index 2 finds no item and appends it
// after all the parent's children.
QDomElement TXMLNode::InsertItem(const QString& name, int index)
{
    QDomElement before = ItemOf(name, index);
    QDomElement e = element_.ownerDocument().createElement(name);
    if (before.isNull())
        element_.appendChild(e);
    else
        element_.insertBefore(e, before);
    return e;
}

// The base is initialised before document_, so the root is read before the document is moved from.
TXMLConfigType::TXMLConfigType(QDomDocument document)
    : TXMLNode(document.documentElement()), document_(std::move(document))
{
}

TXMLAnalyzerType TXMLConfigType::FindAnalyzer(const QString& name) const
{
    const TXMLAnalyzerlistType list = Get_Analyzerlist();
    if (!list.IsNull()) {
        for (int i = 0; i < list.Count(); ++i) {
            TXMLAnalyzerType analyzer = list.Get_Analyzer(i);
            if (analyzer.Get_Name().compare(name, Qt::CaseInsensitive) == 0)
                return analyzer;
        }
    }
    return TXMLAnalyzerType(QDomElement());
}

IXMLConfig LoadConfig(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ELogAnalyzer(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    QDomDocument document;
    QString message;
    int line = 0, column = 0;
    if (!document.setContent(&file, &message, &line, &column))
        throw ELogAnalyzer(QStringLiteral("%1(%2,%3): %4").arg(fileName).arg(line).arg(column).arg(message));
    // The comparison is case-sensitive, so a root named "Config" is refused.
    if (document.documentElement().tagName() != QLatin1String("config"))
        throw ELogAnalyzer(QStringLiteral("%1: the root element is not \"config\"").arg(fileName));
    return std::make_shared<TXMLConfigType>(std::move(document));
}
