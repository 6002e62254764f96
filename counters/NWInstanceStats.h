#pragma once
// The groups sampled per named instance: "Volume" (a volume's space and
// entries), "User" (the traffic of a user's connections) and "Processor"
// (one processor's utilization). Each can list its instances, and
// GetStatsInstances does that for the counter source.
#include "counters/NWCustomCountersList.h"

class TVolumeStats : public TNWCustomCountersList {
public:
    TVolumeStats();
    void Retrieve(ConnHandle handle) override;
    // The server's volumes; the list stays as it was when no handle opens.
    void GetInstances(ConnRef ref, QStringList& list) override;
    // part / total x 100 rounded (ties to even); -1 for a total of 0.
    static qint64 Percent(std::int64_t part, std::int64_t total);
};

class TUserStats : public TNWCustomCountersList {
public:
    TUserStats();
    void Retrieve(ConnHandle handle) override;
    // The logged-in users by full name; empty when no handle opens.
    void GetInstances(ConnRef ref, QStringList& list) override;

    static constexpr std::uint16_t DirectoryConnMax = 126;
    static constexpr std::uint16_t BinderyConnMax = 50;
};

class TProcessorStats : public TNWCustomCountersList {
public:
    TProcessorStats();
    void Retrieve(ConnHandle handle) override;
    // "0" to "n-1" for n processors; empty when no handle opens.
    void GetInstances(ConnRef ref, QStringList& list) override;
};

// For "Volume", "User" and "Processor" (any letter case): the instances of
// the group on the server, and true; false and the list untouched for any
// other object.
bool GetStatsInstances(const QString& objectName, ConnRef ref, QStringList& list);
