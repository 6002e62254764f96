/*
 * Keeps named counters in a vector sorted without regard to letter case, plus a hash that leads
 * from exact spellings straight to the same counter objects. A cycle calls BeginSample before the
 * setters, because it moves the current values to the previous ones that later changes are
 * measured against. SetSampleTick shifts the sample times in the same way and belongs to the cycle
 * once, so that GetRate divides a change by the time it took. The hash holds bare pointers into
 * the vector's items, so both must change together.
 */
#include "counters/CustomCountersList.h"

#include "counters/CountFormat.h"
#include "netware/TickUtils.h"

#include <cmath>

void TStatData::SetNumber(qint64 newValue)
{
    // The first value counts as a value even when it equals the initial 0.
    if (!hasValue) {
        // Filling both keeps a first value of 500 from showing as a jump from 0: the difference is
        // 0 until a later cycle brings another value.
        value = previousValue = newValue;
        hasValue = true;
        highlight = 0;
    } else if (newValue != value) {
        // previousValue stays as it is here; only BeginSample moves it, so several sets within one
        // cycle are still compared with the cycle before.
        highlight = HighlightCycles;
        value = newValue;
    }
    updated = true;
}

void TStatData::SetText(const QString& newText)
{
    if (!hasValue) {
        text = previousText = newText;
        hasValue = true;
        highlight = 0;
    } else if (newText != text) {
        highlight = HighlightCycles;
        text = newText;
    }
    updated = true;
}

TCustomCountersList::TCustomCountersList() : accessTick_(platform::ticks::now()) {}

TCustomCountersList::~TCustomCountersList() { Clear(); }

void TCustomCountersList::SetSampleTick(platform::ticks::Tick tick)
{
    previousSampleTick_ = sampleTick_;
    sampleTick_ = tick;
}

// Gives the first position whose name is not less than the one sought, which is also where a new
// name belongs. The result equals the list size when all names are smaller, so callers check it
// before use.
int TCustomCountersList::LowerBound(const QString& name) const
{
    int low = 0;
    int high = int(items_.size());
    while (low < high) {
        const int middle = (low + high) / 2;
        if (QString::compare(items_[middle].name, name, Qt::CaseInsensitive) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int TCustomCountersList::IndexOf(const QString& name) const
{
    const int at = LowerBound(name);
    if (at < int(items_.size()) && QString::compare(items_[at].name, name, Qt::CaseInsensitive) == 0)
        return at;
    return -1;
}

// The kind counts only when the counter is created; a known name keeps the kind it was made with.
TStatData& TCustomCountersList::Find(const QString& name, TStatKind kind)
{
    if (TStatData* known = spelled_.value(name))
        return *known;
    const int at = LowerBound(name);
    if (at < int(items_.size()) && QString::compare(items_[at].name, name, Qt::CaseInsensitive) == 0) {
        // Another spelling of a known counter, such as "cpu" after "CPU", gets its own hash entry
        // to the same data; the displayed name stays the first one.
        spelled_.insert(name, items_[at].data.get());
        return *items_[at].data;
    }
    // Allocated separately so that its address holds when the vector moves its items; the hash
    // relies on that.
    auto data = std::make_unique<TStatData>();
    data->kind = kind;
    auto& item = *items_.insert(items_.begin() + at, Item{name, name.toCaseFolded(), std::move(data)});
    spelled_.insert(name, item.data.get());
    return *item.data;
}

void TCustomCountersList::SetValue(const QString& name, qint64 value) { Find(name, TStatKind::Number).SetNumber(value); }

void TCustomCountersList::SetText(const QString& name, const QString& text) { Find(name, TStatKind::Text).SetText(text); }

void TCustomCountersList::SetTicks(const QString& name, qint32 ticks)
{
    Find(name, TStatKind::TickTime).SetNumber(ticks);
}

void TCustomCountersList::SetValueFloat(const QString& name, double value)
{
    // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    SetValue(name, qint64(std::nearbyint(value)));
}

void TCustomCountersList::BeginSample()
{
    cost_ = 0;
    {
        TXLocker hold(lock_);
        for (auto& item : items_) {
            TStatData& data = *item.data;
            // The count is unsigned, so going below 0 would wrap to 255 and show an old value as
            // changed.
            if (data.highlight > 0)
                --data.highlight;
            data.previousValue = data.value;
            data.previousText = data.text;
            data.updated = false;
        }
    }
    cycleTick_ = platform::ticks::now();
}

void TCustomCountersList::Touch() { accessTick_ = platform::ticks::now(); }

QString TCustomCountersList::GetName(int index) const { return items_.at(size_t(index)).name; }

const QString& TCustomCountersList::FoldedName(int index) const { return items_.at(size_t(index)).foldedName; }

const TStatData& TCustomCountersList::Data(int index) const { return *items_.at(size_t(index)).data; }

QString TCustomCountersList::GetValueText(int index)
{
    Touch();
    const TStatData& data = Data(index);
    switch (data.kind) {
    case TStatKind::Number:
        return FormatCount(data.value);
    case TStatKind::Text:
        return data.text;
    case TStatKind::TickTime:
        return TicksToText(qint32(data.value));
    }
    return {};
}

double TCustomCountersList::GetRate(int index)
{
    Touch();
    const TStatData& data = Data(index);
    // A previous time of 0 means that no two samples have been timed yet.
    if (previousSampleTick_ == 0 || data.kind == TStatKind::Text)
        return 0;
    // The distance is taken in whichever direction is positive, so a source clock that went back
    // does not turn the sign of the rate.
    const quint32 span = sampleTick_ > previousSampleTick_ ? sampleTick_ - previousSampleTick_
                                                           : previousSampleTick_ - sampleTick_;
    // Ticks are milliseconds: samples at 1000 and 6000 give 5 seconds, and a value that grew by
    // 250 gives a rate of 50.
    const double elapsed = span / 1000.0;
    if (elapsed == 0)
        return 0;
    // Deliberately no wrap correction: a 32-bit source that wrapped shows a
    // negative rate for one cycle.
    const qint64 delta = (data.kind == TStatKind::Number && data.hasValue) ? data.value - data.previousValue : 0;
    return delta != 0 ? double(delta) / elapsed : 0;
}

QString TCustomCountersList::GetRateText(int index)
{
    const double rate = GetRate(index);
    // Rates between -0.5 and 0.5 show as empty; 0.5 itself rounds away from zero and is shown.
    if (std::round(rate) == 0)
        return {};
    return FormatCount(rate);
}

QString TCustomCountersList::GetLine(int index)
{
    return GetName(index) + QLatin1Char('|') + GetValueText(index) + QLatin1Char('|') + GetRateText(index);
}

qint64 TCustomCountersList::GetNumber(int index)
{
    Touch();
    if (index < 0 || index >= Count())
        return 0;
    const TStatData& data = Data(index);
    return data.kind == TStatKind::Text ? 0 : data.value;
}

// A change sets 5 and each BeginSample takes 1, so this turns false at the fifth cycle start after
// the change.
bool TCustomCountersList::IsChanged(int index) const { return Data(index).highlight != 0; }

// Turns false one cycle earlier than IsChanged, at the fourth.
bool TCustomCountersList::IsRecentlyChanged(int index) const { return Data(index).highlight > 1; }

void TCustomCountersList::Clear()
{
    TXLocker hold(lock_);
    spelled_.clear();
    items_.clear();
}

void TCustomCountersList::Delete(int index)
{
    TXLocker hold(lock_);
    if (index < 0 || index >= Count())
        return;
    const TStatData* gone = items_[size_t(index)].data.get();
    // Removed by pointer, since several spellings may lead to this counter, and before the erase
    // below frees it.
    spelled_.removeIf([gone](const auto& entry) { return entry.value() == gone; });
    items_.erase(items_.begin() + index);
}

int TCustomCountersList::GetParam() const
{
    bool ok = false;
    const int value = parameter_.toInt(&ok);
    return ok ? value : 0;
}

void TCustomCountersList::SetParam(int value) { parameter_ = QString::number(value); }
