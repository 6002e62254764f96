/*
 * Adds up file sizes and counts, overall and per group, and writes the sums as XML.
 * MakeReportGroups picks the class for a kind; the base class holds the sums and asks the derived
 * InGroup about each group for every file. The derived classes parse one definition line per group
 * in their constructors, so index i means the same line in their own lists and in the base's sums.
 * AddFile calls come first, WriteXml after them.
 */
#include "tasks/ReportGroups.h"

#include "foundation/Exception.h"
#include "foundation/XMLWriter.h"
#include "netware/FileMatch.h"
#include "netware/filescore/FileProcessBlocks.h"
#include "netware/NDSObjects.h"
#include "tasks/NDSUsers.h"

namespace {

// " *.doc ; ;*.xls" gives "*.doc" and "*.xls": empty and blank items are dropped.
QStringList SplitTrimmed(const QString& line)
{
    QStringList items;
    for (const QString& item : line.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items << trimmed;
    }
    return items;
}

// Full names are compared without a leading '.'.
QString PlainName(const QString& name)
{
    QString plain = name.trimmed();
    while (plain.startsWith(QLatin1Char('.')))
        plain.remove(0, 1);
    return plain;
}

QString DecimalText(std::uint64_t value)
{
    return QString::number(value);
}

// Totals without groups.
class TTotalsOnly : public TReportGroups {
public:
    // With a group count of 0 the base never calls the two overrides below.
    TTotalsOnly() : TReportGroups(0) {}

protected:
    bool InGroup(int, const QString&, const TNWEntryInfo&) override { return false; }
    void AddGroupAttributes(int, TXMLProducer&) const override {}
};

} // namespace

// Two is a minimum width, not a limit: 0 gives "$00", 1023 gives "$3FF".
QString ReportHex(std::uint32_t value)
{
    return QLatin1Char('$') + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

void TReportGroups::AddFile(const QString& path, const TNWEntryInfo& entry)
{
    totalSize_ += entry.dataStreamSize;
    ++totalCount_;
    // No break after a hit: groups may overlap, so their sums can exceed the totals, and a file in
    // no group still counts in the totals.
    for (int i = 0; i < GroupCount(); ++i)
        if (InGroup(i, path, entry)) {
            sizes_[i] += entry.dataStreamSize;
            ++counts_[i];
        }
}

void TReportGroups::WriteXml(TXMLProducer& producer) const
{
    // Attributes are added before the tag they belong to is opened. The same order holds for each
    // group below, where the derived class puts its own attributes first.
    producer.AddAttr(QStringLiteral("size"), DecimalText(totalSize_));
    producer.AddAttr(QStringLiteral("filescount"), DecimalText(totalCount_));
    producer.OpenTag(QStringLiteral("reporttotal"), true);
    for (int i = 0; i < GroupCount(); ++i) {
        AddGroupAttributes(i, producer);
        producer.AddAttr(QStringLiteral("size"), DecimalText(sizes_[i]));
        producer.AddAttr(QStringLiteral("filescount"), DecimalText(counts_[i]));
        producer.OpenTag(QStringLiteral("reportgroup"), true);
    }
}

TOwnerGroups::TOwnerGroups(const QStringList& definitions, ConnRef ref)
    : TReportGroups(int(definitions.size())), definitions_(definitions)
{
    SetConnection(ref);
    TNDSUsers directory;
    bool directoryRead = false;
    for (const QString& line : definitions) {
        QStringList users;
        auto add = [&users](const QString& name) {
            const QString plain = PlainName(name);
            if (!plain.isEmpty() && !users.contains(plain, Qt::CaseInsensitive))
                users << plain;
        };
        for (const QString& item : SplitTrimmed(line)) {
            if (item.startsWith(QLatin1String("*."))) {
                // The tree is looked up at the first container item only; definitions that list
                // single users never need it.
                if (!directoryRead) {
                    directory.SetServer(ref);
                    directoryRead = true;
                }
                QStringList members;
                // Dropping the star turns "*.SALES.ACME" into ".SALES.ACME", the dotted form
                // GetContainerUsers expects.
                directory.GetContainerUsers(item.mid(1), members);
                for (const QString& member : members)
                    add(member);
            } else {
                add(item);
            }
        }
        // Added even when no user was found, or the lists would shift against the group indexes.
        users_.push_back(users);
    }
}

// Names are cached by id alone, so one object must keep to the ids of one server. InGroup asks
// again for every group, and the last-id shortcut answers those repeats without a hash lookup.
QString TOwnerGroups::OwnerOf(std::uint32_t id)
{
    // Files of one owner tend to come in runs; the hash covers the rest.
    if (id == lastId_ && !lastOwner_.isNull())
        return lastOwner_;
    auto found = ownerNames_.constFind(id);
    QString name = found != ownerNames_.constEnd() ? *found : PlainName(GetObjectFullNameByRef(Connection(), id));
    if (found == ownerNames_.constEnd())
        ownerNames_.insert(id, name);
    lastId_ = id;
    // A null lastOwner_ means nothing is remembered yet, so an unresolved name is kept as empty
    // but not null. Otherwise the shortcut would miss for each such file.
    lastOwner_ = name.isNull() ? QStringLiteral("") : name;
    return lastOwner_;
}

bool TOwnerGroups::InGroup(int index, const QString&, const TNWEntryInfo& entry)
{
    const QString owner = OwnerOf(entry.creatorId);
    // A file whose owner has no name falls into no group.
    return !owner.isEmpty() && users_[index].contains(owner, Qt::CaseInsensitive);
}

void TOwnerGroups::AddGroupAttributes(int index, TXMLProducer& producer) const
{
    producer.AddAttr(QStringLiteral("type"), QStringLiteral("owners"));
    // The line goes out as it was defined, not as the list of users it was resolved to.
    producer.AddAttr(QStringLiteral("users"), definitions_[index]);
}

TTypeGroup::TTypeGroup(const QStringList& definitions) : TReportGroups(int(definitions.size()))
{
    for (const QString& line : definitions)
        patterns_.push_back(SplitTrimmed(line));
}

bool TTypeGroup::InGroup(int index, const QString&, const TNWEntryInfo& entry)
{
    // An empty pattern list would match every name; a group without
    // patterns holds nothing.
    return !patterns_[index].isEmpty() && MatchesMaskList(patterns_[index], fileblocks::EntryName(entry));
}

void TTypeGroup::AddGroupAttributes(int index, TXMLProducer& producer) const
{
    producer.AddAttr(QStringLiteral("type"), QStringLiteral("filetypes"));
    // Rebuilt from the trimmed patterns: "*.doc;*.xls" is written as "*.doc; *.xls".
    producer.AddAttr(QStringLiteral("filetypes"), patterns_[index].join(QStringLiteral("; ")));
}

// "0::1023" gives 0 and 1023. A missing bound reads as an empty text and throws like any other bad
// number, as does a value above 4294967295. Parts after the second are ignored, and the order of
// the two is not checked.
void ParseGroupBounds(const QString& line, std::uint32_t& low, std::uint32_t& high)
{
    const QStringList parts = line.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    auto number = [](const QString& text) {
        bool ok = false;
        const std::uint32_t value = text.trimmed().toUInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text.trimmed()));
        return value;
    };
    low = number(parts.value(0));
    high = number(parts.value(1));
}

TSizeGroups::TSizeGroups(const QStringList& definitions) : TReportGroups(int(definitions.size()))
{
    for (const QString& line : definitions) {
        std::uint32_t low = 0, high = 0;
        ParseGroupBounds(line, low, high);
        bounds_.emplace_back(low, high);
    }
}

bool TSizeGroups::InGroup(int index, const QString&, const TNWEntryInfo& entry)
{
    // Both ends belong to the group: 0:1023 takes a file of 1023 bytes but not one of 1024. With
    // low above high nothing fits.
    return bounds_[index].first <= entry.dataStreamSize && entry.dataStreamSize <= bounds_[index].second;
}

void TSizeGroups::AddGroupAttributes(int index, TXMLProducer& producer) const
{
    producer.AddAttr(QStringLiteral("type"), QStringLiteral("filesizes"));
    producer.AddAttr(QStringLiteral("sizelo"), ReportHex(bounds_[index].first));
    producer.AddAttr(QStringLiteral("sizehi"), ReportHex(bounds_[index].second));
}

TTimeGroups::TTimeGroups(const QStringList& definitions) : TReportGroups(int(definitions.size()))
{
    for (const QString& line : definitions) {
        std::uint32_t first = 0, last = 0;
        ParseGroupBounds(line, first, last);
        // The upper 16 bits of a packed DOS date-time are the date: 673251328 >> 16 is 10273, 1
        // January 2000. The time of day is dropped, so both end days count in full.
        dates_.emplace_back(std::uint16_t(first >> 16), std::uint16_t(last >> 16));
    }
}

bool TTimeGroups::InGroup(int index, const QString&, const TNWEntryInfo& entry)
{
    // DOS dates hold year, month and day from the highest bits down, so comparing them as numbers
    // compares them in time.
    return dates_[index].first <= entry.creationDate && entry.creationDate <= dates_[index].second;
}

void TTimeGroups::AddGroupAttributes(int index, TXMLProducer& producer) const
{
    producer.AddAttr(QStringLiteral("type"), QStringLiteral("creationtimes"));
    // Only the 16-bit date is written, so 10273 appears as "$2821".
    producer.AddAttr(QStringLiteral("timestart"), ReportHex(dates_[index].first));
    producer.AddAttr(QStringLiteral("timeend"), ReportHex(dates_[index].second));
}

// The range has to match the values of TReportGroupKind and the cases in MakeReportGroups.
bool IsReportGroupKind(std::int32_t kind)
{
    return kind >= 0 && kind <= 3;
}

std::unique_ptr<TReportGroups> MakeReportGroups(std::int32_t kind, const QStringList& definitions, ConnRef ref)
{
    std::unique_ptr<TReportGroups> groups;
    // The enum has a fixed underlying type, so casting a number outside its named values is well
    // defined and ends in the default case, where the definitions are ignored.
    switch (TReportGroupKind(kind)) {
    case TReportGroupKind::Owners:
        // The owner groups need the connection while being built, because they read the directory
        // in the constructor; the others get it only from the call after the switch.
        groups = std::make_unique<TOwnerGroups>(definitions, ref);
        break;
    case TReportGroupKind::FileTypes:
        groups = std::make_unique<TTypeGroup>(definitions);
        break;
    case TReportGroupKind::Sizes:
        groups = std::make_unique<TSizeGroups>(definitions);
        break;
    case TReportGroupKind::CreationDates:
        groups = std::make_unique<TTimeGroups>(definitions);
        break;
    default:
        groups = std::make_unique<TTotalsOnly>();
        break;
    }
    groups->SetConnection(ref);
    return groups;
}
