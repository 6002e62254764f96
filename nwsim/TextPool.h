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

// The pool's copy of a list equal to list (elements compared with ==),
// keeping list itself when none is; hashOf tells lists apart cheaply. The
// list is squeezed first so that it keeps no spare capacity.
template <class T, class Hash>
QList<T> pooledList(QList<T> list, Hash hashOf)
{
    static QMultiHash<std::size_t, QList<T>> pool;
    std::size_t key = hashOf(list);
    for (auto it = pool.constFind(key); it != pool.constEnd() && it.key() == key; ++it)
        if (*it == list)
            return *it;
    list.squeeze();
    pool.insert(key, list);
    return list;
}

} // namespace nwsim
