#pragma once
// What a simulated server runs beside its connections: the module table
// and its NCP-extension services, SET parameters, search paths, the DOS
// partition, the console's record of the commands it executed, the
// activity of its connections and its load profile. Read from and written
// to the server's object of the scenario (keys in nwsim/README.md).
#include "nwsim/NlmTable.h"
#include "nwsim/ServerFacts.h"
#include "nwsim/ServerFiles.h"
#include "nwsim/ServerStats.h"
#include "nwsim/SetParameters.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace nwsim {

// One command the console executed and what it answered.
struct ConsoleEntry {
    QString command;
    QString response;
};

struct ConnActivity {
    std::uint32_t idleMinutes = 0;
    std::uint32_t openFiles = 0;
};

struct ServerSystem {
    NlmTable nlms;
    SetParameters set;
    QStringList searchPaths; // normalized server paths or DOS paths
    QMap<QString, ServerFile> dosFiles; // "C:\NWSERVER\STARTUP.NCF"
    QList<ConsoleEntry> console; // not saved; bounded, oldest dropped first
    qsizetype consoleChars = 0; // of the commands and answers in console
    QMap<std::uint32_t, ConnActivity> activity; // by connection number
    LoadProfile load;
    ServerFacts facts; // description, serial number, clock, media
    bool moduleFilesGiven = false; // saved only when the scenario lists them
    // The agent's last request and reply buffer size (tests; not saved).
    QByteArray lastAgentRequest;
    std::uint16_t lastAgentReplyCapacity = 0;
    // Statistics fields pinned by tests ("role:field" -> value; not saved).
    QMap<QString, std::uint32_t> pinnedStats;

    // The server's facilities from its scenario object, defaults for what
    // it does not give. Throws ScenarioError naming where.
    static ServerSystem fromJson(const QJsonObject& server, int major, int minor, bool hasTree,
                                 const QString& where);
    // Adds the facilities' keys to the server's object: all of them, or
    // those of the modules, of the SET parameters, or the others.
    void writeJson(QJsonObject& server) const;
    void writeModulesJson(QJsonObject& server) const;
    void writeSetJson(QJsonObject& server) const;
    void writeOthersJson(QJsonObject& server) const;

    // A search path as the server lists it: "C:\SERVER.312" for the DOS
    // partition, "SYS:JAVA\BIN" for a volume; empty when not a path.
    static QString searchPathText(const QString& text);
};

// Longest search-path list a server keeps.
constexpr int MaxSearchPaths = 100;

} // namespace nwsim
