/*
 * Wraps DOM elements in small value types, so that callers read and edit settings by method and
 * not by tag name. TXMLNode holds one element handle and the shared lookups; the derived types add
 * the names, defaults and conversions. A caller goes from the loaded config to a list, from the
 * list to an item by index, and from the item to its children, each step returning a new wrapper
 * by value. Copies of a wrapper act on the same element. Keep the config alive while its wrappers
 * are in use, since it holds the document they belong to.
 */
#pragma once
// The binding of "loganalyzer.xml": one class per element over its DOM
// node, with typed accessors. Reading rules: an absent attribute or element
// reads as empty text; booleans take "true"/"false" in any case or a number
// (0 false); integers are decimal, -1 otherwise; a one-character setting is
// the text's first character. Collections count and index only their item
// elements. Setters write attributes (booleans as "-1"/"0") or the text of
// the child element.
//
//   config
//     analyzerlist / analyzer (name, displayname, separator, bufflength)
//       column (type, name, mandatory, visible, filtering, grouping, sorting)
//         expression, value, format (dateseparator, dateformat,
//         timeseparator, timeamstring, timepmstring, timeformat,
//         decimalseparator)
//     filelist / file (name, analyzer)
#include <QChar>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <memory>

// A null node is a normal state that stands for a missing element: its texts read as empty, its
// count is 0 and its items are null. A chain of getters therefore needs no test at each step, but
// a caller that must tell missing from empty has to ask IsNull.
class TXMLNode {
public:
    // The derived types inherit this constructor; being explicit, it keeps a bare element from
    // turning into some node type unnoticed.
    explicit TXMLNode(QDomElement element) : element_(std::move(element)) {}
    // The reference is valid while this wrapper lives; a copy of the element still refers to the
    // same DOM node.
    const QDomElement& Element() const { return element_; }
    bool IsNull() const { return element_.isNull(); }

protected:
    QString Attr(const QString& name) const { return element_.attribute(name); }
    bool BoolAttr(const QString& name, bool fallback) const;
    int IntAttr(const QString& name) const;
    // Joins the text of all nested nodes, CDATA sections included, so an expression with "<" or
    // "&" may stand in a CDATA section.
    QString ChildText(const QString& name) const;
    // The fallback serves both an absent child and one without text.
    QChar ChildChar(const QString& name, QChar fallback) const;
    // Looks at direct children only. Of several with the same tag the first is used, for reading
    // and for writing alike.
    QDomElement Child(const QString& name) const { return element_.firstChildElement(name); }
    // Appends the child only when there is none, so repeated setter calls keep one element per
    // setting.
    QDomElement EnsureChild(const QString& name);
    void SetChildText(const QString& name, const QString& text);
    void SetBoolAttr(const QString& name, bool value);
    int CountOf(const QString& name) const;
    QDomElement ItemOf(const QString& name, int index) const;
    QDomElement AddItem(const QString& name);
    QDomElement InsertItem(const QString& name, int index);

    // Protected rather than private because the derived setters write attributes on it directly.
    QDomElement element_;
};

class TXMLFormatType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    // The three separators take the caller's own character as the default, while the other format
    // texts come back empty when unset. A text of "./" gives '.'.
    QChar Get_Dateseparator(QChar workstation) const { return ChildChar(QStringLiteral("dateseparator"), workstation); }
    QString Get_Dateformat() const { return ChildText(QStringLiteral("dateformat")); }
    QChar Get_Timeseparator(QChar workstation) const { return ChildChar(QStringLiteral("timeseparator"), workstation); }
    QString Get_Timeamstring() const { return ChildText(QStringLiteral("timeamstring")); }
    QString Get_Timepmstring() const { return ChildText(QStringLiteral("timepmstring")); }
    QString Get_Timeformat() const { return ChildText(QStringLiteral("timeformat")); }
    QChar Get_Decimalseparator(QChar workstation) const
    {
        return ChildChar(QStringLiteral("decimalseparator"), workstation);
    }
    // The setters create their own child element but not the format itself. On a null format the
    // new child has no parent to join and the text is lost, so check IsNull first.
    void Set_Dateseparator(QChar c) { SetChildText(QStringLiteral("dateseparator"), QString(c)); }
    void Set_Dateformat(const QString& t) { SetChildText(QStringLiteral("dateformat"), t); }
    void Set_Timeseparator(QChar c) { SetChildText(QStringLiteral("timeseparator"), QString(c)); }
    void Set_Timeamstring(const QString& t) { SetChildText(QStringLiteral("timeamstring"), t); }
    void Set_Timepmstring(const QString& t) { SetChildText(QStringLiteral("timepmstring"), t); }
    void Set_Timeformat(const QString& t) { SetChildText(QStringLiteral("timeformat"), t); }
    void Set_Decimalseparator(QChar c) { SetChildText(QStringLiteral("decimalseparator"), QString(c)); }
};

class TXMLColumnType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    QString Get_Type() const { return Attr(QStringLiteral("type")); }
    QString Get_Name() const { return Attr(QStringLiteral("name")); }
    QString Get_Expression() const { return ChildText(QStringLiteral("expression")); }
    // A null element when the column has no format.
    TXMLFormatType Get_Format() const { return TXMLFormatType(Child(QStringLiteral("format"))); }
    QString Get_Value() const { return ChildText(QStringLiteral("value")); }
    // These defaults make a column with no flags mandatory, visible and sortable, but neither
    // grouped nor filtered.
    bool Get_Mandatory() const { return BoolAttr(QStringLiteral("mandatory"), true); }
    bool Get_Visible() const { return BoolAttr(QStringLiteral("visible"), true); }
    bool Get_Grouping() const { return BoolAttr(QStringLiteral("grouping"), false); }
    bool Get_Filtering() const { return BoolAttr(QStringLiteral("filtering"), false); }
    bool Get_Sorting() const { return BoolAttr(QStringLiteral("sorting"), true); }
    void Set_Type(const QString& t) { element_.setAttribute(QStringLiteral("type"), t); }
    void Set_Name(const QString& t) { element_.setAttribute(QStringLiteral("name"), t); }
    void Set_Expression(const QString& t) { SetChildText(QStringLiteral("expression"), t); }
    void Set_Value(const QString& t) { SetChildText(QStringLiteral("value"), t); }
    // Writes the flag even when it equals the default, so the attribute no longer depends on the
    // fallback of its getter.
    void Set_Mandatory(bool v) { SetBoolAttr(QStringLiteral("mandatory"), v); }
    void Set_Visible(bool v) { SetBoolAttr(QStringLiteral("visible"), v); }
    void Set_Grouping(bool v) { SetBoolAttr(QStringLiteral("grouping"), v); }
    void Set_Filtering(bool v) { SetBoolAttr(QStringLiteral("filtering"), v); }
    void Set_Sorting(bool v) { SetBoolAttr(QStringLiteral("sorting"), v); }
};

class TXMLAnalyzerType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    QString Get_Name() const { return Attr(QStringLiteral("name")); }
    QString Get_Displayname() const { return Attr(QStringLiteral("displayname")); }
    QString Get_Separator() const { return Attr(QStringLiteral("separator")); }
    // The index counts from 0 over column elements only; one past the end gives a null column, not
    // an error.
    TXMLColumnType Get_Column(int index) const { return TXMLColumnType(ItemOf(QStringLiteral("column"), index)); }
    // An absent or malformed length gives -1. TRecordLogAnalyzer::SetBufferLength ignores values
    // below 1024, so passing the -1 on keeps the length already set there.
    int Get_Bufflength() const { return IntAttr(QStringLiteral("bufflength")); }
    // Duplicates are not checked: of two names that differ only in case, FindAnalyzer returns the
    // first in the document.
    void Set_Name(const QString& t) { element_.setAttribute(QStringLiteral("name"), t); }
    void Set_Displayname(const QString& t) { element_.setAttribute(QStringLiteral("displayname"), t); }
    void Set_Separator(const QString& t) { element_.setAttribute(QStringLiteral("separator"), t); }
    void Set_Bufflength(int v) { element_.setAttribute(QStringLiteral("bufflength"), QString::number(v)); }
    // The new column has no attributes yet, so its getters give empty texts and the default flags
    // until the setters are called.
    TXMLColumnType Add() { return TXMLColumnType(AddItem(QStringLiteral("column"))); }
    TXMLColumnType Insert(int index) { return TXMLColumnType(InsertItem(QStringLiteral("column"), index)); }
    int Count() const { return CountOf(QStringLiteral("column")); }
};

class TXMLAnalyzerlistType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    int Count() const { return CountOf(QStringLiteral("analyzer")); }
    // Each call walks the list from its start, so a loop over Count() items costs quadratic time,
    // which matters only for long lists.
    TXMLAnalyzerType Get_Analyzer(int index) const
    {
        return TXMLAnalyzerType(ItemOf(QStringLiteral("analyzer"), index));
    }
    TXMLAnalyzerType Add() { return TXMLAnalyzerType(AddItem(QStringLiteral("analyzer"))); }
    TXMLAnalyzerType Insert(int index) { return TXMLAnalyzerType(InsertItem(QStringLiteral("analyzer"), index)); }
};

class TXMLFileType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    QString Get_Name() const { return Attr(QStringLiteral("name")); }
    // Plain text that is not checked against the analyzer list here; a lookup by this name may
    // come back null.
    QString Get_Analyzer() const { return Attr(QStringLiteral("analyzer")); }
    void Set_Name(const QString& t) { element_.setAttribute(QStringLiteral("name"), t); }
    void Set_Analyzer(const QString& t) { element_.setAttribute(QStringLiteral("analyzer"), t); }
};

class TXMLFileListType : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    int Count() const { return CountOf(QStringLiteral("file")); }
    TXMLFileType Get_File(int index) const { return TXMLFileType(ItemOf(QStringLiteral("file"), index)); }
    TXMLFileType Add() { return TXMLFileType(AddItem(QStringLiteral("file"))); }
    // Insert(0) goes before the first file; an index at or past the count appends. Inserting
    // shifts the indexes of the files after it, but wrappers already held stay on their elements.
    TXMLFileType Insert(int index) { return TXMLFileType(InsertItem(QStringLiteral("file"), index)); }
};

// The document and its root element.
class TXMLConfigType : public TXMLNode {
public:
    explicit TXMLConfigType(QDomDocument document);
    // Null when the config has no such element. Reading it then gives a count of 0, but Add on it
    // creates an item that never joins the document.
    TXMLAnalyzerlistType Get_Analyzerlist() const { return TXMLAnalyzerlistType(Child(QStringLiteral("analyzerlist"))); }
    TXMLFileListType Get_Filelist() const { return TXMLFileListType(Child(QStringLiteral("filelist"))); }
    // The first analyzer element of that name (ignoring case); null when none.
    TXMLAnalyzerType FindAnalyzer(const QString& name) const;

private:
    // The base holds only the root element; this handle keeps the whole document alive, which the
    // nodes need as the maker of new elements.
    QDomDocument document_;
};

using IXMLConfig = std::shared_ptr<TXMLConfigType>;

// Parses the file; throws ELogAnalyzer with the parser's line, column and
// text, or when the root element is not "config".
IXMLConfig LoadConfig(const QString& fileName);
