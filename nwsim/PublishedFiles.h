#pragma once
// The XML files NetWare servers publish on their volumes for monitoring
// programs, as the simulator writes them (paths in nwsim/README.md,
// "Published XML files"): every few seconds each NetWare server with a SYS
// volume rewrites its statistics and volume files with moving values, in
// place and padded with zero bytes to a whole 4 KB block, as servers do.
// The volume inventory is written on request (the portal's
// "/VolumeStatus/<vol>/INVENTORY1") from the volume's real content.
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <utility>

class QTimer;

namespace nwsim {

class SimState;
class VolumeStore;
class VolumeServerFiles;
struct Server;

// Server paths of the published files.
extern const char* const ServerStatsPath; // "SYS:SYSTEM\KLSTATS\server_stats.xml"
extern const char* const VolumeListPath;  // "SYS:SYSTEM\KLSTATS\volumes.xml"
// "<VOL>:Volume_Inventory.xml"
QString volumeInventoryPath(const QString& volume);

// The texts at a time (seconds since the epoch), without the padding.
QByteArray serverStatsXml(const Server& server, qint64 seconds);
QByteArray volumeListXml(const Server& server, qint64 seconds);
// Zero bytes up to the next multiple of 4096 (at least one).
QByteArray padLikeServer(const QByteArray& text);

class PublishedFiles : public QObject {
public:
    static constexpr int DefaultPeriodMs = 3000;

    PublishedFiles(SimState& state, std::shared_ptr<VolumeStore> volumes, QObject* parent = nullptr);
    ~PublishedFiles() override;

    // Writing slices of a round end after this long (a slice writes at
    // least one server); the pause after one is twice its length, at
    // least PauseMs.
    static constexpr int SliceMs = 10;
    static constexpr int PauseMs = 10;

    // Writes the files now, then a round every periodMs (or, when a round
    // takes longer, as soon as the last one ended).
    void start(int periodMs = DefaultPeriodMs);
    void writeAll();
    // Counts the mounted volume's files, folders and bytes into a fresh
    // "Volume_Inventory.xml" on it; false when the server or volume is
    // unknown or not mounted.
    bool writeInventory(const QString& server, const QString& volume);

private:
    // Files of one volume of the server, each a path and its text.
    bool publish(Server& server, const QList<std::pair<QString, QByteArray>>& files);
    void publishServer(Server& server, qint64 now);
    void writeSlice();

    SimState& state_;
    std::shared_ptr<VolumeStore> volumes_;
    std::unique_ptr<VolumeServerFiles> files_;
    QTimer* timer_ = nullptr;
    int periodMs_ = DefaultPeriodMs;
    qsizetype next_ = 0; // the next server of the round in progress
    QElapsedTimer round_;
};

} // namespace nwsim
