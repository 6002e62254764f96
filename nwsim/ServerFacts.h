#pragma once
// What a simulated server tells of itself beyond its statistics: its
// description (SFT and TTS levels), serial number, whether logins are
// enabled, its processor, its clock and the media manager's objects. From
// the scenario key "facts" of a server; defaults for what it leaves out.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <cstdint>

namespace nwsim {

// One object of the media manager (adapter, changer, device, partition...).
struct MediaObject {
    std::uint32_t id = 0; // numbered from 1 in tree order when read
    std::uint32_t parent = 0; // 0 for the top level
    std::uint32_t type = 0; // object type number (0 adapter, 2 device, ...)
    std::uint32_t deviceType = 0;
    QString name;
};

struct ServerFacts {
    std::uint32_t serialNumber = 0x12345678; // as the server stores it
    std::uint16_t applicationNumber = 1;
    bool loginEnabled = true;
    std::uint8_t sftLevel = 2;
    std::uint8_t ttsLevel = 1;
    bool ttsRunning = true; // with a TTS level above 0
    // The active LAN boards: how many, numbered from firstLanBoard on.
    std::uint32_t lanBoards = 2;
    std::uint32_t firstLanBoard = 0;
    // Bytes cut from each known-server reply (tests; not saved).
    int knownServersCut = 0;
    std::uint32_t processorType = 0x67; // the agent's processor code
    std::uint32_t processorSpeed = 933;
    std::int64_t clockOffsetSeconds = 0; // the server clock minus the host's
    QList<MediaObject> media;

    // The server's local time now.
    QDateTime now() const;
    // Sets the clock; false for a date that does not exist.
    bool setClock(int yearSince1900, int month, int day, int hour, int minute, int second);

    // The objects directly under parent (0: the top level) of one type.
    QList<std::uint32_t> children(std::uint32_t parent, std::uint32_t type) const;
    const MediaObject* find(std::uint32_t id) const;
    std::uint32_t childCount(std::uint32_t id) const;

    // Throws ScenarioError naming where.
    static ServerFacts fromJson(const QJsonObject& facts, const QString& where);
    QJsonObject toJson() const;
};

// The resource-tag reply of a module from index start: u32 total at 12,
// u32 count at 16, then from 20 per tag u32 id, u32 signature, u32 count
// and the NUL-terminated name (13 bytes plus the name); as many as fit
// capacity bytes.
QByteArray resourceTagReply(const QStringList& tags, std::uint32_t start, int capacity);

} // namespace nwsim
