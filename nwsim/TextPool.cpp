/*
 * Gives equal texts and lists shared data: a list's texts are pooled one by one, then the list as
 * a whole.
 */
#include "nwsim/TextPool.h"

#include <QSet>

namespace nwsim {

QString pooled(const QString& text)
{
    static QSet<QString> pool;
    auto it = pool.constFind(text);
    if (it != pool.constEnd())
        return *it;
    pool.insert(text);
    return text;
}

QStringList pooled(const QStringList& texts)
{
    QStringList out;
    out.reserve(texts.size());
    for (const QString& t : texts)
        out << pooled(t);
    // The hash only narrows the search; pooledValue still compares whole lists with ==.
    return pooledValue(out, [](const QStringList& l) { return std::size_t(qHash(l.join(QChar(1)))); });
}

} // namespace nwsim
