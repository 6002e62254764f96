#include "monitor/trenddb/SetFolderIndex.h"

#include "monitor/trenddb/TrendFiles.h"
#include "foundation/WatchedStamps.h"

namespace {
const QString DayFileSuffix = QStringLiteral(".trd");
// A few hundred sets; beyond it the kept lists start over.
constexpr qsizetype MaxSets = 1024;
} // namespace

void TSetFolderIndex::List(const QString& folder, Listing& listing) const
{
    listing.folder = folder;
    listing.dayFiles.clear();
    if (folder.isEmpty())
        return;
    for (const QString& name : trendfiles::FilesEndingIn(folder, DayFileSuffix)) {
        const QString stem = name.left(name.size() - DayFileSuffix.size()).toCaseFolded();
        // Day keys are plain ASCII: other names are no day of a query.
        bool ascii = true;
        for (const QChar c : stem)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            listing.dayFiles.insert(stem.toLatin1(), name);
    }
}

const TSetFolderIndex::Listing& TSetFolderIndex::Find(const QString& set)
{
    const QString exact = trendsFolder_ + QLatin1Char('/') + set;
    // Stamped before listing: a change while it is listed shows next time.
    const QByteArray stamp = stamps_ ? stamps_->Stamp(exact, trendfiles::FolderStamp) : trendfiles::FolderStamp(exact);
    if (!stamp.isEmpty()) {
        auto found = entries_.find(set);
        if (found != entries_.end() && found->settled && found->stamp == stamp)
            return found->listing;
        if (found == entries_.end()) {
            if (entries_.size() >= MaxSets)
                entries_.clear();
            found = entries_.insert(set, Entry{});
        }
        found->stamp = stamp;
        found->settled = trendfiles::StampSettled(stamp);
        List(exact, found->listing);
        return found->listing;
    }
    // No folder of that exact name: the one of another spelling, if any.
    entries_.remove(set);
    const QString other = trendfiles::FindEntry(trendsFolder_, set, true);
    List(other.isEmpty() ? QString() : trendsFolder_ + QLatin1Char('/') + other, scratch_);
    return scratch_;
}
