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

} // namespace nwsim
