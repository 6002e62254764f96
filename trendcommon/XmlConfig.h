#pragma once
// A small XML configuration file read into the tag parser's tree, and the
// questions the trend viewer asks of it: the sections under a root
// element, the items of a section by a key attribute, and the attributes
// of the item with a given key. It never writes.
//
// Files are Windows-1252 text of at most MaxXmlConfigSize bytes; a file
// that cannot be read, or a larger one, raises EXmlConfigError naming it.
// A missing file is an empty configuration.
#include "foundation/Exception.h"
#include "foundation/HTMLParser.h"
#include "foundation/ParamList.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <utility>

class TTagNode;

class EXmlConfigError : public Exception {
public:
    using Exception::Exception;
};

inline constexpr qint64 MaxXmlConfigSize = 16 * 1024 * 1024;

// One item of a section: its key and its element.
struct TXmlConfigItem {
    QString key;
    TTagNode* node = nullptr;
};

class TXmlConfig : public THTMLParser {
public:
    // Loads the file when it exists and selects the root element.
    TXmlConfig(const QString& fileName, const QString& rootName);

    void LoadFromFile(const QString& fileName, bool trimText);
    // The first top-level element of that name becomes the root (none when
    // there is no such element).
    void SelectRoot(const QString& rootName);
    TTagNode* CurrentRoot() const { return root_; }
    // What keeps the loaded text from being a well-formed XML document
    // ("the file is empty", the first syntax error with its line); empty
    // when it is one. The tolerant tree is read all the same.
    QString SyntaxProblem() const { return syntaxProblem_; }
    // The first child element of the root with that name.
    TTagNode* FindSection(const QString& name) const;
    // Appends one item per direct child element of the section (the root
    // for an empty name) named tagName, or of any name for "*".
    void GetItems(const QString& sectionName, const QString& tagName, QList<TXmlConfigItem>& items,
                  const QString& keyAttr) const;
    // The attributes of the first element below the section, depth first
    // in document order, named tagName (any for "" or "*") whose keyAttr
    // equals keyValue ignoring case; null when none. The list belongs to
    // the tree.
    const TParamList* FindItemParams(const QString& sectionName, const QString& tagName, const QString& keyValue,
                                     const QString& keyAttr) const;

private:
    TTagNode* root_ = nullptr;
    QString syntaxProblem_;
};

// Sets an enumeration from a parameter by the names of its values
// (compared ignoring case). An empty or unknown name leaves value as it
// is. paramName empty: the property's own name is the parameter's.
template <class E>
using TXmlEnumNames = std::initializer_list<std::pair<const char*, E>>;

template <class E>
void SetEnumPropFromParam(const TParamList& params, E& value, const QString& propName, TXmlEnumNames<E> names,
                          const QString& paramName = {})
{
    const QString text = params.GetValue(paramName.isEmpty() ? propName : paramName);
    if (text.isEmpty())
        return;
    for (const auto& [name, item] : names) {
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            value = item;
            return;
        }
    }
}
