#pragma once
// A streaming XML and HTML writer: callers open elements, add attributes,
// text lines and text elements, and close elements; the writer keeps the
// open elements on a stack and indents every line by its depth. Nothing is
// built in memory but the lines themselves.
//
// Two escaping rules for attribute values and element texts:
// - TXmlEscaping::KeepEntities (the default): <, &, >, ", ' and the
//   non-breaking space become entities, but an "&" that already starts one
//   of those six entities is kept, so callers may pass text they escaped
//   themselves. Used for text the program composes (HTML printouts that
//   carry prepared entities).
// - TXmlEscaping::Strict: every "&" is escaped, the non-breaking space
//   stays a character (&nbsp; is no XML entity), carriage returns and
//   line feeds (and tabs in attributes) become character references, and
//   characters XML 1.0 does not allow are dropped. Used for everything that
//   carries server or user data: the grid exports (XML and HTML) and the
//   spreadsheet writer of the table and tree exports.
// AddText writes its text as it stands under both rules: it is for ready
// markup only, never for data.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>
#include <vector>

enum class TXmlEscaping { KeepEntities, Strict };

// "1" or "0".
QString XmlBoolText(bool value);
// Text escaped by the rule; under the strict rule attribute values also
// escape tabs, so they survive attribute normalisation.
QString EscapeMarkup(QStringView text, TXmlEscaping escaping, bool attribute = false);

// The attributes waiting for the next start tag, in the order added.
class TTagParamList {
public:
    void Add(const QString& name, const QString& value);
    void Clear();
    int Count() const { return int(names_.size()); }
    // " name="value"" for each pair with a name and a value.
    QString Text() const;

private:
    QStringList names_;
    QStringList values_;
};

class TXMLProducer {
public:
    TXMLProducer() = default;
    virtual ~TXMLProducer() = default;

    // Indentation: IndentSize spaces per open element when Indent is on.
    bool Indent = true;
    int IndentSize = 2;
    TXmlEscaping Escaping = TXmlEscaping::KeepEntities;

    const QStringList& Lines() const { return lines_; }
    // Empties the lines and the open elements; pending attributes stay.
    void Clear();
    // Number of open elements.
    int Depth() const { return int(openTags_.size()); }
    QString Indentation(int level) const;

    // An empty value adds nothing.
    void AddAttr(const QString& name, const QString& value);
    void AddIntAttr(const QString& name, qint32 value);
    // "$" and at least two upper-case hexadecimal digits ("$0A").
    void AddHexByteAttr(const QString& name, quint8 value);
    void AddHexWordAttr(const QString& name, quint16 value);
    void AddBoolAttr(const QString& name, bool value);

    // A start tag holding the pending attributes, which are then cleared;
    // closed writes the empty-element form and opens nothing.
    void OpenTag(const QString& name, bool closed = false);
    // One line <name>text</name>; the pending attributes are not written
    // into it, and are cleared only with clearAttributes.
    void AddElement(const QString& name, const QString& text, bool clearAttributes = true);
    // One line of ready markup, unescaped.
    void AddText(const QString& text);
    // Closes the innermost open element. With moveAttributes the pending
    // attributes go into its start tag (values learnt while writing its
    // content). Throws an Exception when no element is open.
    void CloseTag(bool moveAttributes = false);

    // The lines, each followed by CR LF.
    virtual QString GetText() const;
    // A UTF-8 file (no byte-order mark) beginning with the line
    // <?xml version="1.0" encoding="UTF-8"?>, written to a temporary file
    // and renamed into place. Throws an Exception naming the file on
    // failure.
    virtual void SaveToFile(const QString& fileName) const;
    // Appends the text in UTF-8 to an existing file (no declaration);
    // SaveToFile when there is none.
    virtual void AppendToFile(const QString& fileName) const;

private:
    QStringList lines_;
    TTagParamList attributes_;
    // Open element names with the index of their start-tag line.
    std::vector<std::pair<QString, int>> openTags_;
};
