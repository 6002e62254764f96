/*
 * Keeps a tree of key and value elements in a QDomDocument, loads it from a file and writes it
 * back through TRegXMLWriter in a layout of its own. Open loads the document by way of Activate,
 * OpenKey moves the current key, and the value methods act on that key and do nothing without one.
 * Changes set modified_, and Save writes the file only when it is set. active_ becomes true only
 * once a document was loaded or newly made; while it is false, OpenKey refuses and Save skips the
 * file.
 */
#include "monitor/settings/RegXML.h"

#include "foundation/MessageLog.h"

#include <QDomNamedNodeMap>
#include <QDomNode>
#include <QDomProcessingInstruction>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace {

const QString LogSource = QStringLiteral("Registry XML");
const QString KeyTag = QStringLiteral("key");
const QString ValueTag = QStringLiteral("value");
const QString NameAttr = QStringLiteral("name");
const QString TypeAttr = QStringLiteral("type");
const QString ValueAttr = QStringLiteral("value");
// A settings file is small; anything larger is not one of ours.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

QString NewFileText(const QString& rootName)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><") + rootName + QStringLiteral("/>");
}

// An attribute value as XML text; line breaks and tabs as character
// references, so that they read back unchanged.
QString Escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Going through the text once means that the ampersand that starts an escape is not itself
    // escaped again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        default: out += c;
        }
    }
    return out;
}

// The document as text. The DOM does not keep the order of attributes, so
// they are written in a fixed one: name, type, value first (the layout of
// the file), then any others by name.
class TRegXMLWriter {
public:
    QByteArray Write(const QDomDocument& document)
    {
        out_ = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
        // A loaded file's own XML declaration is skipped, as one has just been written and a
        // second would make the file unreadable to a parser. The other top-level nodes, such as
        // comments beside the root, go through WriteNode.
        for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling())
            if (!(node.isProcessingInstruction() && node.nodeName().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0))
                WriteNode(node, 0);
        return out_.toUtf8();
    }

private:
    void WriteNode(const QDomNode& node, int depth)
    {
        const QString indent(depth * 2, QLatin1Char(' '));
        if (node.isElement()) {
            WriteElement(node.toElement(), depth);
        } else if (node.isComment()) {
            out_ += indent + QStringLiteral("<!--") + node.nodeValue() + QStringLiteral("-->\n");
        } else if (node.isProcessingInstruction()) {
            const QDomProcessingInstruction pi = node.toProcessingInstruction();
            out_ += indent + QStringLiteral("<?") + pi.target() + QLatin1Char(' ') + pi.data() + QStringLiteral("?>\n");
        }
    }

    void WriteElement(const QDomElement& element, int depth)
    {
        const QString indent(depth * 2, QLatin1Char(' '));
        out_ += indent + QLatin1Char('<') + element.tagName();
        const QDomNamedNodeMap attributes = element.attributes();
        QStringList names;
        for (int i = 0; i < attributes.count(); ++i)
            names.append(attributes.item(i).nodeName());
        // The three known names rank 0 to 2 and any other ranks 3, so value, foo, name, bar come
        // out as name, value, bar, foo. The fixed order gives an unchanged document the same text
        // at each save.
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            static const QStringList first{QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("value")};
            const qsizetype ra = first.indexOf(a), rb = first.indexOf(b);
            if (ra != rb)
                return (ra < 0 ? first.size() : ra) < (rb < 0 ? first.size() : rb);
            return a < b;
        });
        for (const QString& name : names)
            out_ += QLatin1Char(' ') + name + QStringLiteral("=\"") + Escaped(element.attribute(name)) + QLatin1Char('"');
        if (!element.hasChildNodes()) {
            out_ += QStringLiteral("/>\n");
            return;
        }
        // One text child anywhere among the children switches the whole element to the exact form,
        // since added indentation would become part of its content.
        bool hasText = false;
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
            hasText = hasText || child.isText() || child.isCDATASection();
        if (hasText) {
            // Text keeps its exact content: no line breaks or indentation added.
            out_ += QLatin1Char('>');
            QTextStream stream(&out_);
            for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
                child.save(stream, 0);
            stream.flush();
            out_ += QStringLiteral("</") + element.tagName() + QStringLiteral(">\n");
            return;
        }
        out_ += QStringLiteral(">\n");
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
            WriteNode(child, depth + 1);
        out_ += indent + QStringLiteral("</") + element.tagName() + QStringLiteral(">\n");
    }

    QString out_;
};

} // namespace

QString TRegXML::TypeName(int type)
{
    // TypeOf tries the numbers 1 to 4 against these names, so a type added here needs that loop
    // extended too.
    switch (type) {
    case 1:
        return QStringLiteral("REG_SZ");
    case 2:
        return QStringLiteral("REG_EXPAND_SZ");
    case 3:
        return QStringLiteral("REG_DWORD");
    case 4:
        return QStringLiteral("REG_BINARY");
    default:
        return QStringLiteral("REG_NONE");
    }
}

int TRegXML::TypeOf(const QString& name)
{
    for (int type = 1; type <= 4; ++type)
        if (name.compare(TypeName(type), Qt::CaseInsensitive) == 0)
            return type;
    return 0;
}

TRegXML::TRegXML() = default;

TRegXML::TRegXML(const QString& fileName) { Open(fileName); }

TRegXML::~TRegXML()
{
    if (!fileName_.isEmpty())
        Close();
}

bool TRegXML::Open(const QString& fileName)
{
    auto lock = Lock();
    // The old document is saved under the old name, so this must come before fileName_ changes. It
    // also leaves active_ false, which Activate relies on: it sets the flag only on success.
    if (active_)
        Close();
    fileName_ = fileName;
    Activate();
    // Cleared for a new empty document as well, so just opening a missing file does not create it.
    modified_ = false;
    return active_;
}

void TRegXML::Activate()
{
    document_ = QDomDocument();
    // The element handle points into the old document, so it has to go together with it.
    currentKey_ = QDomElement();
    currentPath_.clear();
    QFile file(fileName_);
    // A folder of that name is no file: the save will say why it fails.
    if (!QFileInfo(fileName_).isFile()) {
        // The root takes the name of the file loaded last by this object, or the default when none
        // was.
        document_.setContent(NewFileText(rootName_));
        currentKey_ = document_.documentElement();
        active_ = true;
        return;
    }
    QString error;
    int line = 0, column = 0;
    // Each test runs only when those before it passed, so the size is checked before readAll
    // brings the content into memory.
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
    } else if (file.size() > MaxFileSize) {
        error = QStringLiteral("the file is larger than %1 bytes").arg(MaxFileSize);
    } else if (!document_.setContent(file.readAll(), &error, &line, &column)) {
        error = QStringLiteral("%1 (line %2, column %3)").arg(error).arg(line).arg(column);
    } else if (document_.documentElement().isNull()) {
        error = QStringLiteral("no root element");
    } else {
        rootName_ = document_.documentElement().tagName();
        currentKey_ = document_.documentElement();
        active_ = true;
        return;
    }
    document_ = QDomDocument();
    LogMessage(tmsError, LogSource, QStringLiteral("Cannot read %1: %2").arg(fileName_, error));
}

void TRegXML::Deactivate()
{
    // Nothing is saved here; Close does that first. fileName_ and rootName_ stay, so FileName and
    // RootName still answer afterwards.
    active_ = false;
    currentKey_ = QDomElement();
    currentPath_.clear();
    document_ = QDomDocument();
}

void TRegXML::Close()
{
    auto lock = Lock();
    if (!active_)
        return;
    Save();
    Deactivate();
}

bool TRegXML::Save()
{
    auto lock = Lock();
    // With nothing to write the call counts as a success. An object without a file name drops its
    // pending mark here, as it has nowhere to save.
    if (!active_ || fileName_.isEmpty() || !modified_) {
        modified_ = false;
        return true;
    }
    QSaveFile file(fileName_);
    QString error;
    if (QFileInfo(fileName_).isDir()) {
        error = QStringLiteral("it is a folder");
    } else if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
    } else {
        const QByteArray text = TRegXMLWriter().Write(document_);
        // A short write skips the commit, and QSaveFile then discards its temporary file.
        if (file.write(text) != text.size() || !file.commit())
            error = file.errorString();
    }
    if (!error.isEmpty()) {
        LogMessage(tmsError, LogSource, QStringLiteral("Cannot save %1: %2").arg(fileName_, error));
        return false;
    }
    modified_ = false;
    return true;
}

bool TRegXML::Active() const
{
    // The getters return copies made under the lock; the answer can be out of date at once unless
    // the caller holds Lock() itself.
    auto lock = Lock();
    return active_;
}

QString TRegXML::FileName() const
{
    auto lock = Lock();
    return fileName_;
}

QString TRegXML::RootName() const
{
    auto lock = Lock();
    return rootName_;
}

bool TRegXML::Modified() const
{
    auto lock = Lock();
    return modified_;
}

QString TRegXML::CurrentPath() const
{
    auto lock = Lock();
    return currentPath_;
}

QDomElement TRegXML::FindChild(const QDomElement& parent, const QString& tag, const QString& name)
{
    // Only direct children are searched, and the first match wins when names repeat. The element
    // returned shares its node with the document, so a change made through it changes the
    // document.
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement() || node.nodeName() != tag)
            continue;
        const QDomElement element = node.toElement();
        if (element.attribute(NameAttr).compare(name, Qt::CaseInsensitive) == 0)
            return element;
    }
    return {};
}

bool TRegXML::OpenKey(const QString& path, bool create)
{
    auto lock = Lock();
    if (!active_)
        return false;
    // currentPath_ holds the path as it was passed in, so "\options" straight after "\Options"
    // ends here without a walk through the tree.
    if (!currentKey_.isNull() && path.compare(currentPath_, Qt::CaseInsensitive) == 0)
        return true;
    // Empty parts are dropped, so "\Options\" gives just Options, and "\" alone gives no parts,
    // which selects the root.
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QDomElement key = (currentKey_.isNull() || path.startsWith(QLatin1Char('\\'))) ? document_.documentElement()
                                                                                  : currentKey_;
    for (const QString& part : parts) {
        QDomElement child = FindChild(key, KeyTag, part);
        if (child.isNull()) {
            if (!create) {
                currentKey_ = QDomElement();
                return false;
            }
            child = document_.createElement(KeyTag);
            child.setAttribute(NameAttr, part);
            key.appendChild(child);
            // A new key is a change by itself, even when no value follows.
            modified_ = true;
        }
        key = child;
    }
    currentKey_ = key;
    currentPath_ = path;
    return true;
}

void TRegXML::CloseKey()
{
    auto lock = Lock();
    currentKey_ = QDomElement();
    currentPath_.clear();
}

QStringList TRegXML::GetValueNames() const
{
    auto lock = Lock();
    QStringList names;
    if (currentKey_.isNull())
        return names;
    for (QDomNode node = currentKey_.firstChild(); !node.isNull(); node = node.nextSibling())
        if (node.isElement() && node.nodeName().compare(ValueTag, Qt::CaseInsensitive) == 0)
            names.append(node.toElement().attribute(NameAttr));
    return names;
}

QString TRegXML::ReadString(const QString& name) const
{
    auto lock = Lock();
    if (currentKey_.isNull())
        return {};
    // A missing value gives a null element, whose attribute reads as an empty string. The type
    // attribute is not looked at.
    return FindChild(currentKey_, ValueTag, name).attribute(ValueAttr);
}

void TRegXML::WriteString(const QString& name, const QString& text)
{
    auto lock = Lock();
    if (currentKey_.isNull())
        return;
    if (text.isEmpty()) {
        DeleteValue(name); // an empty string is never stored
        return;
    }
    modified_ = true;
    QDomElement value = FindChild(currentKey_, ValueTag, name);
    if (!value.isNull()) {
        // An existing value keeps its type and the spelling of its name; only the text changes.
        value.setAttribute(ValueAttr, text);
        return;
    }
    value = document_.createElement(ValueTag);
    value.setAttribute(NameAttr, name);
    value.setAttribute(TypeAttr, TypeName(RegSz));
    value.setAttribute(ValueAttr, text);
    // Until it is appended, the new element is not part of the tree and would not be saved.
    currentKey_.appendChild(value);
}

bool TRegXML::DeleteValue(const QString& name)
{
    auto lock = Lock();
    if (currentKey_.isNull())
        return false;
    const QDomElement value = FindChild(currentKey_, ValueTag, name);
    if (value.isNull())
        return false;
    currentKey_.removeChild(value);
    // Set only after a real removal, so deleting a missing name causes no save.
    modified_ = true;
    return true;
}

bool TRegXML::NameExists(const QString& name) const
{
    auto lock = Lock();
    if (currentKey_.isNull())
        return false;
    // Keys and values are searched separately, so a subkey and a value can share one name.
    return !FindChild(currentKey_, KeyTag, name).isNull() || !FindChild(currentKey_, ValueTag, name).isNull();
}
