/*
 * Reads a configuration file into the inherited parser's tree and answers lookups by walking that
 * tree. Loading decodes the bytes, runs a strict syntax check whose result is only recorded, and
 * then parses the same text. Section lookups start from the selected root, which each load clears,
 * so SelectRoot has to follow every LoadFromFile. Lookups hand out pointers to the tree's nodes
 * and attributes, not copies.
 */
#include "trendcommon/XmlConfig.h"

#include "foundation/HierarchyNode.h"
#include "foundation/TagNode.h"
#include "platform/CodePages.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace {

bool IsElement(const THierarchyNode* node, const QString& name)
{
    // The kind test comes first because callers cast a match to TTagNode; "*" skips only the name
    // comparison, so text and other kinds still fail.
    return node && node->Kind() == TagKind::Element
           && (name == QLatin1String("*") || node->Name().compare(name, Qt::CaseInsensitive) == 0);
}

TTagNode* FirstChildElement(const THierarchyNode& parent, const QString& name)
{
    for (int n = 0; n < parent.ChildCount(); ++n) {
        THierarchyNode* child = parent.GetChild(n);
        if (IsElement(child, name))
            return static_cast<TTagNode*>(child);
    }
    return nullptr;
}

QString XmlSyntaxProblem(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("the file is empty");
    QXmlStreamReader reader(text);
    // atEnd() also turns true at the first error, so the loop stops there and the reader's line
    // and column still point at it.
    while (!reader.atEnd())
        reader.readNext();
    if (!reader.hasError())
        return {};
    return QStringLiteral("it is not well-formed XML (line %1, column %2: %3)")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

} // namespace

TXmlConfig::TXmlConfig(const QString& fileName, const QString& rootName)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    LoadFromFile(fileName, false);
    SelectRoot(rootName);
}

void TXmlConfig::LoadFromFile(const QString& fileName, bool trimText)
{
    // Cleared before anything can throw, so a failed load leaves no section to be found through
    // the earlier root.
    root_ = nullptr;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EXmlConfigError(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString()));
    if (file.size() > MaxXmlConfigSize)
        throw EXmlConfigError(
            QStringLiteral("\"%1\" is larger than %2 bytes").arg(fileName).arg(MaxXmlConfigSize));
    // Asks for one byte over the limit: a file that grew after the size check, or reports too
    // small a size, yields 16777217 bytes and is refused below instead of being cut short
    // unnoticed.
    const QByteArray bytes = file.read(MaxXmlConfigSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw EXmlConfigError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString()));
    if (bytes.size() > MaxXmlConfigSize)
        throw EXmlConfigError(
            QStringLiteral("\"%1\" is larger than %2 bytes").arg(fileName).arg(MaxXmlConfigSize));
    const QString text = platform::codepages::fromAnsi(bytes);
    syntaxProblem_ = XmlSyntaxProblem(text);
    ParseEx(text, trimText);
}

void TXmlConfig::SelectRoot(const QString& rootName) { root_ = FirstChildElement(Root(), rootName); }

TTagNode* TXmlConfig::FindSection(const QString& name) const
{
    return root_ ? FirstChildElement(*root_, name) : nullptr;
}

void TXmlConfig::GetItems(const QString& sectionName, const QString& tagName, QList<TXmlConfigItem>& items,
                          const QString& keyAttr) const
{
    // With no root selected, both branches give null and items stays as passed in.
    const TTagNode* section = sectionName.isEmpty() ? root_ : FindSection(sectionName);
    if (!section)
        return;
    for (int n = 0; n < section->ChildCount(); ++n) {
        THierarchyNode* child = section->GetChild(n);
        if (IsElement(child, tagName))
            items.append({child->Attributes().GetValue(keyAttr), static_cast<TTagNode*>(child)});
    }
}

const TParamList* TXmlConfig::FindItemParams(const QString& sectionName, const QString& tagName,
                                             const QString& keyValue, const QString& keyAttr) const
{
    // Unlike in GetItems, an empty section name does not stand for the root here.
    TTagNode* section = FindSection(sectionName);
    if (!section)
        return nullptr;
    TTagNodeList found;
    section->FindNodesByAttr(tagName, found, keyValue, keyAttr);
    for (int n = 0; n < found.Count(); ++n) {
        const THierarchyNode* node = found.GetItem(n);
        // Matches of another kind are passed over, so the first element wins even if it is not
        // first in the list.
        if (node && node->Kind() == TagKind::Element)
            return &node->Attributes();
    }
    return nullptr;
}
