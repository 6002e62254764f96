/*
 * Turns the atlas's lookup, which fills a passed list, into a returned list.
 */
#include "reporter/model/AtlasCounterSource.h"

QStringList TAtlasCounterSource::ListMatchingCounters(const QString& server, const QString& pattern)
{
    QStringList counters;
    atlas_.ListMatchingCounters(server, pattern, counters);
    return counters;
}
