#pragma once
// The pool job that reads one server XML file for a collection of XML
// counters (NWXMLCounters.h) and updates every counter of that file. A
// file named "Volume_Inventory.xml" is a volume inventory: its job also
// asks the server's portal for a fresh inventory on the schedule of
// VolumeInventory.h, moving the old file aside while the portal writes the
// new one and putting it back when the run fails.
#include "monitor/jobs/MonitoringJob.h"
#include "monitor/health/NWXMLCounters.h"
#include "monitor/health/VolumeInventory.h"

#include <QDomElement>

class INWXMLFileData {
public:
    virtual ~INWXMLFileData() = default;
    // Takes the counter over; an inventory file updates it at once.
    virtual void AddCounter(std::unique_ptr<TCounterData> counter) = 0;
    // Frees the counter; false when this job does not hold it.
    virtual bool RemoveCounter(TCounterData* counter) = 0;
    virtual int CounterCount() = 0;
    virtual QString GetFileName() const = 0;
    virtual bool IsInventoryFile() const = 0;
};

class TXMLFileData : public IMonitoringJob, public INWXMLFileData {
public:
    // fileName: "\\SERVER\VOL\...\name.xml".
    TXMLFileData(const QString& fileName, std::shared_ptr<TNWXMLCollectionState> state);
    ~TXMLFileData() override;

    // IMonitoringJob
    void Execute() override;
    void Abort() override { stop_ = true; }
    int IntervalSeconds() override;
    quint8 Flags() override;

    // INWXMLFileData
    void AddCounter(std::unique_ptr<TCounterData> counter) override;
    bool RemoveCounter(TCounterData* counter) override;
    int CounterCount() override;
    QString GetFileName() const override { return fileName_; }
    bool IsInventoryFile() const override { return inventory_; }

    // The folder holding the file: the volume of an inventory file.
    QString VolumeName() const;
    QString ServerName() const;
    TInventorySchedule Schedule();
    QDateTime LastInventoryStart();

    // The steps of a run, public for tests.
    void Refresh();
    void ReloadInventorySettings();
    bool InventoryDue();
    bool RunInventory();

private:
    bool ReadFile();
    void Update(TCounterData& counter) const; // under the file lock
    void RunInventorySequence();
    bool FileExists(QDateTime* modified = nullptr) const;

    const QString fileName_;
    const std::shared_ptr<TNWXMLCollectionState> state_;
    const bool inventory_;
    TXCriticalSection lock_{QStringLiteral("NWXMLFileData.Lock")};
    std::vector<std::unique_ptr<TCounterData>> counters_; // guarded by lock_
    QDomDocument document_;                               // likewise
    QDomElement root_;                                    // likewise; null: none
    QDateTime fileAge_;
    qint64 largestRead_ = 0;
    bool readBefore_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> changeable_{true};
    std::atomic<bool> busy_{false};
    // The inventory's schedule and bookkeeping, used by the running job only
    // (Schedule and LastInventoryStart copy them under lock_).
    TInventorySchedule schedule_;
    QDateTime lastInventoryStart_;
    QDateTime settingsStamp_;
    bool inventoryStarted_ = false;
};
