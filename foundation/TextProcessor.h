#pragma once
// Expands variables written as a marker ("$") followed by a name in a
// text: "$Server" becomes the value its callback gives. Names are looked
// up ignoring case. A name with no value stays in the text without its
// marker, a doubled marker gives one marker, and a marker at the very end
// of a text stays.
#include "foundation/ObjIndex.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <bitset>
#include <functional>

class TTextProcessor;

// Gives the value of a name; Value starts empty.
using TTextVariable = std::function<void(TTextProcessor& processor, const QString& name, QString& value)>;

// A named entry: its callback's value when it has one, else its text.
struct TPreProcValue {
    QString Name;
    QString Text;
    TTextVariable Callback;
};

class TTextProcessor {
public:
    explicit TTextProcessor(qint32 userValue = 0);

    // Adds the name, or replaces the callback of the name already there.
    void SetVariable(const QString& name, TTextVariable callback);
    // The same for a fixed text.
    void SetVariableText(const QString& name, const QString& text);
    // The named variable's value; else the fallback's; else empty.
    void GetValue(const QString& name, QString& value);
    void ProcessText(const QString& text, QString& result);
    QString ProcessText(const QString& text);
    void ProcessLines(QStringList& lines);

    // Asked for names that have no variable of their own.
    TTextVariable Fallback;
    QChar Marker = u'$';
    // None by default: a name ends at the first character that is no
    // identifier character.
    QChar Terminator = QChar(0);
    // When set, a name whose value is empty is replaced by nothing.
    bool ReplaceWhenEmpty = false;
    qint32 UserValue = 0;

    bool IsIdentifierChar(QChar c) const;
    void SetIdentifierChar(QChar c, bool on);

private:
    void EndName(const QString& name, QString& output, const QChar* ending);

    TPreProcValue* FindOrAdd(const QString& name);

    std::bitset<256> identifierChars_;
    // Sorted by name ignoring case, under the index's own lock; owned.
    TStrObjIndex<TPreProcValue> variables_;
};
