#pragma once
// The counters of one Linux/OES server as the collection script reports
// them: objects ("Memory", "Processor", ...), each with its instances
// ("-" for single-instance objects, "_Total" for sums), each a counter
// list with its sample times. Parse reads one output of the script.
//
// One lock guards the whole table: the collecting worker parses into it
// while client threads read values and list instances, so a listing never
// walks a table that a pass is changing. Parsing the text itself happens
// outside the lock; only filing the numbers holds it.
#include "counters/CustomCountersList.h"
#include "foundation/XCriticalSection.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class TTagNode;

// One (object, instance) of the table: the list's name is the object, its
// parameter the instance.
class TLinuxCountersList : public TCustomCountersList {
public:
    TLinuxCountersList(const QString& object, const QString& instance);
    // The counter's current value; false when it was never set.
    bool Value(const QString& counter, qint64& value) const;
    // The per-second change of the last pass, on the server's clock.
    bool Rate(const QString& counter, qint64& rate) const;
};

class TLinuxCounterTable {
public:
    TLinuxCounterTable();
    ~TLinuxCounterTable();
    TLinuxCounterTable(const TLinuxCounterTable&) = delete;
    TLinuxCounterTable& operator=(const TLinuxCounterTable&) = delete;

    // Files one output of the script; false (and nothing changed) when it
    // holds no "stats" element.
    bool Parse(const QString& output);
    // Empties the table and the system texts.
    void Reset();

    // "Object|Counter[|Instance]" (instance "-" when left out): the
    // current value, -1 when unknown.
    qint64 GetValue(const QString& path) const;
    // The same path with "/sec" (the first one is removed): the rate, -1
    // when unknown.
    qint64 GetRate(const QString& path) const;
    // The object's instance names, sorted ignoring letter case; cleared
    // first, nothing for an unknown object.
    void GetInstances(const QString& object, QStringList& list) const;

    // The server's uptime clock of the newest pass (ms modulo 2^32 - 1).
    quint32 SampleTime() const;
    QString Distribution() const;
    QString Kernel() const;
    QString HostName() const;

    // Half to even of the exact quotient (den > 0).
    static qint64 RoundDiv(qint64 num, qint64 den);

private:
    struct Object {
        QString name;
        QMap<QString, std::shared_ptr<TLinuxCountersList>> instances; // case-folded key
    };
    class Pass;

    TLinuxCountersList* Find(const QString& object, const QString& instance) const;
    static bool SplitPath(const QString& path, QString& object, QString& counter, QString& instance);

    mutable TXCriticalSection lock_{QStringLiteral("LinuxPerfMon.TableLock")};
    QMap<QString, Object> objects_; // case-folded key
    quint32 sampleTime_ = 0;
    QString distribution_, kernel_, hostName_;
};
