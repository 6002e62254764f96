#pragma once
// What the server health monitor asks of a server's XML-file counters
// (the collection of the counters that servers publish as XML files):
// registration on first read, values once collected, the switches and the
// portal access the collection reads files with.
#include <QDateTime>
#include <QString>

class IXMLCounterCollection {
public:
    virtual ~IXMLCounterCollection() = default;

    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetInterval(int seconds) = 0;
    virtual void SetServerName(const QString& name) = 0;
    virtual void SetPortalAccess(const QString& url, const QString& user, const QString& password) = 0;
    // Drops the counters nobody read recently (all with all).
    virtual void Purge(bool all) = 0;

    // Whether the definitions know the object's counter.
    virtual bool IsDefined(const QString& object, const QString& counter) const = 0;
    virtual bool IsCollected(const QString& object, const QString& counter, const QString& instance) = 0;
    virtual void AddCounter(const QString& object, const QString& counter, const QString& instance) = 0;
    // -1 when there is no value yet.
    virtual void GetValue(const QString& object, const QString& counter, const QString& instance, qint64& value,
                          QDateTime& time) = 0;
    virtual void GetRate(const QString& object, const QString& counter, const QString& instance, qint64& value,
                         QDateTime& time) = 0;
};
