#pragma once
// Listing and searching the subordinates of a directory container, the way
// the client library reads them: a result buffer of a bounded size filled
// reply by reply, an iteration handle that starts at NoMoreIterations and
// holds where the next reply goes on, NoMoreIterations again after the
// last one.
//
// Names come back as the context's flags say (DirectoryClient.h): full
// names with the name context "[Root]". With the flag DerefBaseClass an
// alias reports the base class of the object it names.
#include "netware/client/DirectoryClient.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace nwclient {

// Entry flags of a listed object.
namespace dsentry {
constexpr std::uint32_t Alias = 0x01;
constexpr std::uint32_t PartitionRoot = 0x02;
constexpr std::uint32_t Container = 0x04;
constexpr std::uint32_t ContainerAlias = 0x08;
} // namespace dsentry

struct DSEntryInfo {
    QString name;
    QString baseClass;
    std::uint32_t entryFlags = 0;
    std::uint32_t subordinateCount = 0;
};

// The objects of one reply.
struct DSResultBuffer {
    QList<DSEntryInfo> entries;
};

// The immediate subordinates of container ("[Root]" for the top); only the
// containers with containersOnly. codes::ERR_NO_SUCH_ENTRY for an unknown
// container, codes::ERR_INSUFFICIENT_BUFFER when an entry does not fit.
NWCCODE ListSubordinates(DSContext context, const QString& container, bool containersOnly,
                         std::uint32_t& iteration, std::uint32_t bufferSize, DSResultBuffer& result);
// The immediate subordinates of container one of whose object classes is
// among classes (compared ignoring case).
NWCCODE SearchSubordinates(DSContext context, const QString& container, const QStringList& classes,
                           std::uint32_t& iteration, std::uint32_t bufferSize, DSResultBuffer& result);

// How many objects a result holds.
NWCCODE GetObjectCount(const DSResultBuffer& result, std::uint32_t& count);
// The index-th object of a result (from 0); codes::ERR_BUFFER_EMPTY past
// the last.
NWCCODE GetObjectName(const DSResultBuffer& result, std::uint32_t index, QString& name, DSEntryInfo& info);

} // namespace nwclient
