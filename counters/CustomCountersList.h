#pragma once
// One group of named counters sampled from one source: each keeps its
// current and previous value, a short change highlight and the sample
// times that give a per-second rate.
//
// Sampling runs on worker threads and display on the main thread:
// BeginSample, Clear and Delete take the list's lock themselves; a reader
// that walks the list while it may be sampled brackets the walk with
// Lock/Unlock, and the sampler holds the lock (or owns the list) while it
// sets values.
#include "foundation/XCriticalSection.h"
#include "platform/Ticks.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

enum class TStatKind : quint8 { Number = 0, Text = 1, TickTime = 2 };

// One counter value.
struct TStatData {
    static constexpr quint8 HighlightCycles = 5;

    quint8 highlight = 0;  // cycles left to show the value as changed
    bool hasValue = false; // false until the first value arrives
    TStatKind kind = TStatKind::Number;
    qint64 value = 0;
    QString text;
    qint64 previousValue = 0;
    QString previousText;
    bool updated = false; // set in the current cycle

    // A number (or tick count) and a text alike: a new value restarts the
    // highlight; the very first one is the previous value too and does not
    // count as a change.
    void SetNumber(qint64 newValue);
    void SetText(const QString& newText);
};

class TCustomCountersList {
public:
    TCustomCountersList();
    virtual ~TCustomCountersList();
    TCustomCountersList(const TCustomCountersList&) = delete;
    TCustomCountersList& operator=(const TCustomCountersList&) = delete;

    // The newest sample's time becomes the previous one. Samplers pass the
    // server's own time in milliseconds or the workstation's tick count.
    virtual void SetSampleTick(platform::ticks::Tick tick);
    platform::ticks::Tick SampleTick() const { return sampleTick_; }
    platform::ticks::Tick PreviousSampleTick() const { return previousSampleTick_; }

    // Set a counter, creating it under the name with the call's kind first.
    void SetValue(const QString& name, qint64 value);
    void SetText(const QString& name, const QString& text);
    void SetTicks(const QString& name, qint32 ticks);
    void SetValueFloat(const QString& name, double value); // to nearest, ties to even

    // A new cycle: highlights count down, current values become previous.
    void BeginSample();

    int Count() const { return int(items_.size()); }
    // -1 when there is no counter of that name (ignoring letter case).
    int IndexOf(const QString& name) const;
    QString GetName(int index) const;
    // The name case-folded, as kept when the counter was made.
    const QString& FoldedName(int index) const;
    const TStatData& Data(int index) const;
    // Number: "###,###,###,##0"; text: itself; tick time: as an interval.
    QString GetValueText(int index);
    double GetRate(int index);
    // The rate as a whole number; empty when it rounds to 0.
    QString GetRateText(int index);
    // name|value text|rate text
    QString GetLine(int index);
    // 0 for a text counter and an index outside the list.
    qint64 GetNumber(int index);
    bool IsChanged(int index) const;
    bool IsRecentlyChanged(int index) const;

    void Clear();
    void Delete(int index);
    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }

    // The group's name: "Unknown" until a derived list names it.
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    // The instance the list is sampled for (a board number, a volume name).
    const QString& Parameter() const { return parameter_; }
    void SetParameterText(const QString& parameter) { parameter_ = parameter; }
    int GetParam() const; // 0 when the parameter is no integer
    void SetParam(int value);
    // Statistics calls add what they cost; a cycle starts it at 0.
    quint32 Cost() const { return cost_; }
    void AddCost(quint32 amount) { cost_ += amount; }
    platform::ticks::Tick CycleTick() const { return cycleTick_; }
    platform::ticks::Tick AccessTick() const { return accessTick_; }

private:
    struct Item {
        QString name;
        QString foldedName;
        std::unique_ptr<TStatData> data;
    };
    TStatData& Find(const QString& name, TStatKind kind);
    int LowerBound(const QString& name) const;
    void Touch();

    std::vector<Item> items_; // sorted by name, ignoring letter case
    // The names samplers used, exactly as spelled, to their counters: each
    // cycle sets the same names again, and the search ignoring case costs
    // far more than this look-up.
    QHash<QString, TStatData*> spelled_;
    platform::ticks::Tick sampleTick_ = 0;
    platform::ticks::Tick previousSampleTick_ = 0;
    QString name_ = QStringLiteral("Unknown");
    TXCriticalSection lock_{QStringLiteral("CustomCounterList.Lock")};
    platform::ticks::Tick cycleTick_ = 0;
    platform::ticks::Tick accessTick_ = 0;
    QString parameter_;
    quint32 cost_ = 0;
};
