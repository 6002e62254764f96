#pragma once
// What the add-counters dialog and the chart pages ask of a source of
// counter definitions: the servers it describes, the objects (counter
// groups) of the selected server, their counters and instances, and a help
// text per counter. Sources give no values; those come from the monitor.
//
// Lists are the caller's; a method fills (and first clears) them.
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class ICounterSource {
public:
    virtual ~ICounterSource() = default;

    virtual void GetServerList(QStringList& list) = 0;
    virtual void SetServerName(const QString& name) = 0;
    virtual QString GetServerName() = 0;
    // With withCountersOnly only objects that have counters.
    virtual void GetObjects(QStringList& list, bool withCountersOnly) = 0;
    // Callers pass false for reserved.
    virtual void GetCounters(const QString& object, QStringList& list, bool reserved) = 0;
    // Level 1 is the first instance level.
    virtual void GetInstances(const QString& object, QStringList& list, int level) = 0;
    // The result has no meaning for callers; text is what they use.
    virtual int GetCounterHelp(const QString& object, const QString& counter, QString& text) = 0;
    virtual bool CanEditInstances() = 0;
    virtual bool CanSelectServer() = 0;
    virtual QString GetDefaultObject() = 0;
    // Instance levels of the object; -1 when the source does not know.
    virtual int GetObjectInstanceCount(const QString& object) = 0;
    virtual bool HasInstances(const QString& object, const QString& counter) = 0;
    // "xmlsrc", "nwsrc", "nwxml", ...
    virtual QString GetSourceName() = 0;
    virtual void SaveChanges() = 0;
    virtual void AddInstance(const QString& object, const QString& instance) = 0;
    virtual void RemoveInstance(const QString& object, const QString& instance) = 0;
    // Two values the source keeps for its owner.
    virtual std::pair<qint32, qint32> GetOwnerData() = 0;
    virtual void SetOwnerData(qint32 a, qint32 b) = 0;
};
using CounterSourcePtr = std::shared_ptr<ICounterSource>;

// What takes chosen counters: a chart area adds a chart for the path
// ("Object|Counter[|Instance][/sec]").
class ICounterContainer {
public:
    virtual ~ICounterContainer() = default;
    virtual void AddCounter(qint32 context, const QString& path) = 0;
};
