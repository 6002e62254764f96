/*
 * Stores name=value parameters in one vector that is either in insertion order or sorted by name,
 * with sorted_ deciding how Find searches and where new entries go. Settings by name and non-const
 * lookups first apply auto sort, while const lookups leave the order alone. Text comes in through
 * LoadFromStream, which cuts it into lines for AddLine, and that hands the parts to SetParam or
 * Remove. An index stays valid only until the next insertion, deletion or sort.
 */
#include "foundation/ParamList.h"

#include "platform/CodePages.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace {

// The count must exceed this: four entries are still searched linearly, and with five the next
// non-const lookup sorts them.
constexpr int AutoSortThreshold = 4;
const QChar EscapedCR(1);
const QChar EscapedLF(2);

int compareNames(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

QString decodeText(const QByteArray& bytes)
{
    // The UTF-8 mark is cut off by hand, while the UTF-16 decoder needs its mark left in place to
    // learn the byte order. UTF-8 text without a mark is taken as ANSI.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringConverter::Utf16);
        return decoder(bytes);
    }
    return platform::codepages::fromAnsi(bytes);
}

} // namespace

TParamList::~TParamList() = default;

void TParamList::Clear()
{
    entries_.clear();
    // With auto sort off, an order chosen through SetSorted stays in force, so later additions
    // still go to their sorted places.
    if (autoSort_)
        sorted_ = false;
}

const TParamList::Entry& TParamList::At(int index) const
{
    if (index < 0 || index >= Count())
        throw EParamListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return entries_[size_t(index)];
}

TParamList::Entry& TParamList::At(int index)
{
    // Casting const away is valid because this overload is called only on a non-const list; it
    // shares the bounds check that way.
    return const_cast<Entry&>(std::as_const(*this).At(index));
}

void TParamList::Delete(int index)
{
    At(index);
    entries_.erase(entries_.begin() + index);
}

// Stability matters when an unsorted list holds a name twice: the copies keep their order, so the
// binary search still finds the one the linear search found. Switching sorting off only clears the
// flag and leaves the entries where they are.
void TParamList::SetSorted(bool sorted)
{
    if (sorted && !sorted_)
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return compareNames(a.name, b.name) < 0; });
    sorted_ = sorted;
}

void TParamList::ApplyAutoSort()
{
    if (!sorted_ && autoSort_ && Count() > AutoSortThreshold)
        SetSorted(true);
}

int TParamList::Find(const QString& name, bool& found) const
{
    if (sorted_) {
        const auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                                         [](const Entry& e, const QString& n) { return compareNames(e.name, n) < 0; });
        // lower_bound gives only the first name not less than the key, so equality is tested
        // separately; otherwise a missing name would pass for its successor.
        found = it != entries_.end() && compareNames(it->name, name) == 0;
        return int(it - entries_.begin());
    }
    for (int i = 0; i < Count(); ++i) {
        if (compareNames(entries_[size_t(i)].name, name) == 0) {
            found = true;
            return i;
        }
    }
    found = false;
    return Count();
}

QString TParamList::GetValue(const QString& name)
{
    ApplyAutoSort();
    // as_const selects the const overload; without it this method would call itself without end.
    return std::as_const(*this).GetValue(name);
}

QString TParamList::GetValue(const QString& name) const
{
    bool found = false;
    const int index = Find(name, found);
    return found ? entries_[size_t(index)].value.Value : QString();
}

int TParamList::IndexOf(const QString& name)
{
    ApplyAutoSort();
    return std::as_const(*this).IndexOf(name);
}

int TParamList::IndexOf(const QString& name) const
{
    bool found = false;
    const int index = Find(name, found);
    return found ? index : -1;
}

void TParamList::SetValue(const QString& name, const QString& value)
{
    // Sorting has to come before Find, because the index found is used below to replace, erase or
    // insert.
    ApplyAutoSort();
    bool found = false;
    const int index = Find(name, found);
    const bool store = !value.isEmpty() || keepEmptyValues_;
    if (found) {
        if (store)
            entries_[size_t(index)].value.Value = value;
        else
            entries_.erase(entries_.begin() + index);
    } else if (store) {
        // In an unsorted list the index of a missing name is Count(), so this appends; in a sorted
        // one it is the place that keeps the order. A new entry starts with tag 0, while replacing
        // a value keeps the old tag.
        entries_.insert(entries_.begin() + index, Entry{name, {value, 0}});
    }
}

void TParamList::Remove(const QString& name)
{
    const int index = IndexOf(name);
    if (index >= 0)
        entries_.erase(entries_.begin() + index);
}

// Auto sort is not applied here, so a run of additions to an unsorted list stays in insertion
// order until a lookup sorts it.
int TParamList::SetParam(const QString& name, const QString& value)
{
    const bool store = !value.isEmpty() || keepEmptyValues_;
    if (!sorted_) {
        if (!store)
            return -1;
        entries_.push_back(Entry{name, {value, 0}});
        return Count() - 1;
    }
    bool found = false;
    const int index = Find(name, found);
    if (found) {
        if (store) {
            entries_[size_t(index)].value.Value = value;
            return index;
        }
        entries_.erase(entries_.begin() + index);
        return -1;
    }
    if (!store)
        return -1;
    entries_.insert(entries_.begin() + index, Entry{name, {value, 0}});
    return index;
}

int TParamList::AddLine(const QString& text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('=')))
        return -1;
    QString line = text;
    if (escapeValues_)
        line.replace(EscapedCR, QLatin1Char('\r')).replace(EscapedLF, QLatin1Char('\n'));
    // Only the first equals sign separates: "a=b=c" gives the name "a" and the value "b=c".
    const int equals = line.indexOf(QLatin1Char('='));
    const QString name = equals < 0 ? line : line.left(equals);
    const QString value = equals < 0 ? QString() : line.mid(equals + 1);
    if (!value.isEmpty() || keepEmptyValues_)
        return SetParam(name, value);
    // Remove looks the name up through the non-const IndexOf, so even a line that stores nothing
    // may sort the list.
    Remove(name);
    return -1;
}

void TParamList::Merge(const TParamList& other, bool withTags)
{
    // Merging a list into itself would change the vector while the loop walks it.
    if (&other == this)
        return;
    for (const Entry& entry : other.entries_) {
        SetValue(entry.name, entry.value.Value);
        if (withTags) {
            // The name can be missing even after SetValue, because an empty value is not stored
            // unless this list keeps empty values.
            const int index = std::as_const(*this).IndexOf(entry.name);
            if (index >= 0)
                entries_[size_t(index)].value.Tag = entry.value.Tag;
        }
    }
}

void TParamList::AddParams(const TParamList& other)
{
    Merge(other, false);
}

void TParamList::AddList(const TParamList& other)
{
    Merge(other, true);
}

// The sorting, empty-value and escaping options are not copied; this list's own apply. A name the
// source holds twice ends up here once, with its last value. Assigning a list to itself must
// return early, since Clear would empty the source.
void TParamList::Assign(const TParamList* other)
{
    if (other == this)
        return;
    Clear();
    if (other)
        AddList(*other);
}

const QString& TParamList::GetName(int index) const
{
    return At(index).name;
}

const QString& TParamList::GetValueAt(int index) const
{
    return At(index).value.Value;
}

std::int32_t TParamList::GetTag(int index) const
{
    return At(index).value.Tag;
}

void TParamList::SetTag(int index, std::int32_t tag)
{
    At(index).value.Tag = tag;
}

QString TParamList::GetLine(int index) const
{
    const Entry& entry = At(index);
    QString line = entry.name + QLatin1Char('=') + entry.value.Value;
    if (escapeValues_)
        line.replace(QLatin1Char('\r'), EscapedCR).replace(QLatin1Char('\n'), EscapedLF);
    return line;
}

QString TParamList::Text() const
{
    QString text;
    for (int i = 0; i < Count(); ++i)
        text += GetLine(i) + QLatin1String("\r\n");
    return text;
}

QString TParamList::NameOfValue(const QString& value) const
{
    for (const Entry& entry : entries_) {
        if (entry.value.Value.compare(value, Qt::CaseInsensitive) == 0)
            return entry.name;
    }
    return QString();
}

void TParamList::LoadFromStream(QIODevice& stream)
{
    Clear();
    const QString text = decodeText(stream.readAll());
    // Lines end at CR LF, LF or a lone CR.
    qsizetype start = 0;
    // The loop runs one step past the last character so that a final line without a line end is
    // added too. For "a=1", the step at i = 3 adds the line from 0 to 3.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        if (i < text.size() || start < i)
            AddLine(text.mid(start, i - start));
        // Skipping the LF of a CR LF pair makes the two count as one line end.
        if (i + 1 < text.size() && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
}
