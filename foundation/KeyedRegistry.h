#pragma once
// A table of entries by id, for what a program registers at its start (page
// kinds, task kinds, sub-page factories). Registration is fixed by the code,
// so an id registered twice is a programming error: it is refused with
// EDuplicateRegistration instead of one entry silently winning.
//
// Not locked: a registry read from several threads is guarded by its owner.
#include <QList>
#include <QString>

#include <concepts>
#include <map>
#include <stdexcept>
#include <utility>

// An id registered a second time; the message names the registry and the id.
class EDuplicateRegistration : public std::logic_error {
public:
    EDuplicateRegistration(const QString& registry, const QString& id)
        : std::logic_error(QStringLiteral("%1: id %2 is registered twice").arg(registry, id).toStdString())
    {
    }
};

template <class Id, class Entry>
class TKeyedRegistry {
public:
    // name: how the registry is called in the error of a duplicate id.
    explicit TKeyedRegistry(QString name) : name_(std::move(name)) {}

    const QString& Name() const { return name_; }

    // Throws EDuplicateRegistration, registering nothing, when id is taken.
    void Add(const Id& id, Entry entry)
    {
        if (entries_.contains(id))
            throw EDuplicateRegistration(name_, IdText(id));
        entries_.emplace(id, std::move(entry));
    }
    // False when nothing had that id; the id may be registered again after.
    bool Remove(const Id& id) { return entries_.erase(id) > 0; }
    void Clear() { entries_.clear(); }

    bool Contains(const Id& id) const { return entries_.contains(id); }
    // Null when nothing has that id; valid until the entry is removed.
    const Entry* Find(const Id& id) const
    {
        const auto it = entries_.find(id);
        return it == entries_.end() ? nullptr : &it->second;
    }
    // In ascending id order.
    QList<Entry> Entries() const
    {
        QList<Entry> list;
        list.reserve(qsizetype(entries_.size()));
        for (const auto& [id, entry] : entries_)
            list.append(entry);
        return list;
    }
    QList<Id> Ids() const
    {
        QList<Id> list;
        list.reserve(qsizetype(entries_.size()));
        for (const auto& [id, entry] : entries_)
            list.append(id);
        return list;
    }

private:
    static QString IdText(const Id& id)
    {
        if constexpr (std::integral<Id>)
            return QString::number(qlonglong(id));
        else
            return QString(id);
    }

    QString name_;
    std::map<Id, Entry> entries_;
};
