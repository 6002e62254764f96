/*
 * Parses help texts into tables keyed by normalised name and answers look-ups from them. The two
 * tables, the installed statistics text and the mutex over them form one object for the whole
 * process. A look-up takes the lock, fills whichever table is not loaded and copies the lines out,
 * so freeing or replacing a table later does not touch a result already handed out.
 */
#include "netware/setparams/SetHelp.h"

#include "platform/CodePages.h"

#include <QDebug>
#include <QMutex>

#include <optional>

// The SET help, compiled in from SetHelp.txt (generated source).
extern const unsigned char kalSetHelpData[];
extern const unsigned int kalSetHelpSize;

namespace {

// An optional without a value means not read yet; an empty table means read but without entries,
// and is not parsed again.
struct HelpTables {
    QMutex mutex;
    std::optional<QHash<QString, QStringList>> sets;
    std::optional<QHash<QString, QStringList>> stats;
    QByteArray statText;
};

HelpTables& tables()
{
    static HelpTables t;
    return t;
}

// The caller must hold t.mutex; it is not recursive, so locking it again here would deadlock.
void loadLocked(HelpTables& t)
{
    if (!t.sets) {
        QStringList duplicates;
        t.sets = ParseHelpText(QByteArray::fromRawData(reinterpret_cast<const char*>(kalSetHelpData),
                                                       int(kalSetHelpSize)),
                               &duplicates);
        for (const QString& d : duplicates)
            qDebug().noquote() << "Duplicate description of:" << d;
    }
    if (!t.stats)
        t.stats = ParseHelpText(t.statText);
}

QStringList lookup(bool sets, const QString& name)
{
    HelpTables& t = tables();
    QMutexLocker lock(&t.mutex);
    loadLocked(t);
    const QHash<QString, QStringList>& table = sets ? *t.sets : *t.stats;
    return table.value(NormalizeSetName(name));
}

} // namespace

QString NormalizeSetName(const QString& name)
{
    QString n = name.trimmed().toUpper();
    n.remove(u' ');
    return n;
}

QHash<QString, QStringList> ParseHelpText(const QByteArray& text, QStringList* duplicates)
{
    QHash<QString, QStringList> out;
    QString current;
    QStringList lines;
    bool inEntry = false;
    auto close = [&] {
        if (!inEntry)
            return;
        QString key = NormalizeSetName(current);
        if (out.contains(key)) {
            // The list gets the name as the text writes it, not the normalised key.
            if (duplicates)
                *duplicates << current;
        } else {
            out.insert(key, lines);
        }
        inEntry = false;
    };
    qsizetype start = 0;
    // The step past a terminator may put start beyond the end, which ends the loop; a last line
    // without a terminator is still read.
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '\0' && text[end] != '\n')
            ++end;
        QByteArray raw = text.mid(start, end - start);
        start = end + 1;
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty())
            continue;
        QString line = platform::codepages::fromAnsi(raw);
        if (line.startsWith(u' ') || line.startsWith(u'\t')) {
            // Help lines before the first entry or after a heading belong to no entry and are
            // dropped.
            if (inEntry)
                lines << line.trimmed();
            continue;
        }
        close();
        if (line.startsWith(u'.'))
            continue;
        current = line.trimmed();
        lines.clear();
        inEntry = true;
    }
    return out; // an entry not closed by a later line is not kept
}

void LoadSetDescriptions()
{
    HelpTables& t = tables();
    QMutexLocker lock(&t.mutex);
    loadLocked(t);
}

void FreeSetDescriptions()
{
    HelpTables& t = tables();
    QMutexLocker lock(&t.mutex);
    // statText stays, so the next look-up parses the installed statistics text again.
    t.sets.reset();
    t.stats.reset();
}

QStringList GetSetDescription(const QString& name)
{
    return lookup(true, name);
}

QStringList GetStatDescription(const QString& name)
{
    return lookup(false, name);
}

void SetStatHelpText(const QByteArray& text)
{
    HelpTables& t = tables();
    QMutexLocker lock(&t.mutex);
    t.statText = text;
    t.stats.reset();
}
