#pragma once
// Shared by the disk tests: the simulator with the demo scenario for the
// whole program, folders of files written straight into a simulated
// volume, and the agent's entry bytes built by hand.
#include "netware/Connections.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/FileAgentControl.h"
#include "testsupport/SimEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <atomic>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace disktest {

testsupport::SimEnvironment& sim();

// One of the access layer's switches (the agent roads) set for a scope.
class SwitchScope {
public:
    SwitchScope(std::atomic<bool>& sw, bool on) : switch_(sw), saved_(sw) { sw = on; }
    ~SwitchScope() { switch_ = saved_; }

private:
    std::atomic<bool>& switch_;
    bool saved_;
};

// The simulated agent's file services on FS1 in a mode (1 a malformed
// batch, 2 a search that never ends, 3 slow replies) for a scope.
class AgentMode {
public:
    explicit AgentMode(std::uint8_t mode) { nwclient::SimSetFileAgentMode("FS1", mode); }
    ~AgentMode() { nwclient::SimSetFileAgentMode("FS1", 0); }
};

// The real folder of a simulated volume ("FS1", "DATA").
inline QString volumeFolder(const QString& server, const QString& volume)
{
    return sim().dir.filePath(QStringLiteral("data/volumes/%1/%2").arg(server, volume));
}

// Writes a file below the volume (folders made on the way).
inline void writeFile(const QString& server, const QString& volume, const QString& relative, const QByteArray& data)
{
    QString path = volumeFolder(server, volume) + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

inline void makeFolder(const QString& server, const QString& volume, const QString& relative)
{
    QDir().mkpath(volumeFolder(server, volume) + u'/' + relative);
}

// The workstation's connection to the server (the demo attaches FS1 as
// admin.corp).
inline ConnRef refOf(const QString& server)
{
    return FindConnRefByServer(server, true);
}

inline void putU16(QByteArray& b, std::uint16_t v)
{
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}

inline void putU32(QByteArray& b, std::uint32_t v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

// One found entry as the agent sends it; length 0 means the true length.
inline QByteArray agentEntry(const QByteArray& name, std::uint32_t dirIndex, std::uint32_t size,
                             std::uint32_t length = 0, bool withNul = true)
{
    QByteArray b;
    putU32(b, length ? length : std::uint32_t(30 + name.size() + (withNul ? 1 : 0)));
    putU32(b, dirIndex);
    putU32(b, 0x20); // attributes
    for (int i = 0; i < 7; ++i)
        putU16(b, std::uint16_t(0x1000 + i));
    putU32(b, size);
    b.append(name);
    if (withNul)
        b.append('\0');
    return b;
}

inline QByteArray batch(const QList<QByteArray>& entries, std::uint32_t count = 0xFFFFFFFF)
{
    QByteArray b;
    putU32(b, count == 0xFFFFFFFF ? std::uint32_t(entries.size()) : count);
    for (const QByteArray& e : entries)
        b += e;
    return b;
}

} // namespace disktest
