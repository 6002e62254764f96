#pragma once
// The objects chosen in each container of the object browser, so that a
// selection survives moving between containers. The key of a container is
// empty for "[Root]" and in bindery mode, else "." and the container's
// context; names are kept sorted, each once (case ignored), with their kind.
#include <QList>
#include <QMap>
#include <QString>
#include <utility>

class TSelectionList {
public:
    using Objects = QMap<QString, std::pair<QString, int>>; // upper-case name -> name, kind

    void Clear() { containers_.clear(); }
    void AddObj(const QString& name, const QString& container, int kind);
    // The container's objects, made empty when missing.
    Objects& GetContainerObjects(const QString& container) { return containers_[container]; }
    bool HasContainer(const QString& container) const { return containers_.contains(container); }
    void ClrContainer(const QString& container);
    // Every object as its name followed by its container key, with its kind.
    QList<std::pair<QString, int>> GetAllObjects() const;
    int ObjectsCount() const;

private:
    QMap<QString, Objects> containers_;
};
