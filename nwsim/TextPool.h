#pragma once
// One copy of the texts and tables that hundreds of servers repeat (module
// paths, SET parameter names and descriptions, whole module and parameter
// lists read from the saved state): the value returned shares the pool's
// data, and a server that changes its copy detaches only its own. Used from
// the simulator's one thread.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>

namespace nwsim {

QString pooled(const QString& text);
QStringList pooled(const QStringList& texts);

// The pool's copy of an implicitly shared container equal to value
// (compared with ==), keeping value itself when none is; hashOf tells
// values apart cheaply. A list is squeezed first so that it keeps no spare
// capacity.
template <class Container, class Hash>
Container pooledValue(Container value, Hash hashOf)
{
    static QMultiHash<std::size_t, Container> pool;
    std::size_t key = hashOf(value);
    for (auto it = pool.constFind(key); it != pool.constEnd() && it.key() == key; ++it)
        if (*it == value)
            return *it;
    if constexpr (requires { value.squeeze(); })
        value.squeeze();
    pool.insert(key, value);
    return value;
}

} // namespace nwsim
