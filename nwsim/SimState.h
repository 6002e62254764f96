#pragma once
// Everything the simulator knows: the servers and trees of the scenario,
// the workstation's connection table of each local user, and the faults set
// for tests. Loaded from a scenario file (see nwsim/README.md) or from
// the state saved in the data folder (StateStore), where every change
// writes the records it touched.
#include "nwsim/DirPasswords.h"
#include "nwsim/PortalPages.h"
#include "nwsim/ServerConnectionModel.h"
#include "nwsim/ServerSystem.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

namespace nwsim {

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BinderyObject {
    std::uint32_t id = 0;
    QString name;
    std::uint16_t type = 0;
    QStringList members; // a group's members (GROUP_MEMBERS)
    std::optional<PasswordHash> password; // none: only an empty password logs in
};

// An eDirectory object; name is the distinguished name without a leading
// dot ("admin.sales.corp"). Attribute values are kept as the scenario's
// texts; the directory module encodes them when read.
struct DirObject {
    std::uint32_t id = 0;
    QString name;
    QString className;
    QMap<QString, QStringList> attributes;
    // A user's password; none: only an empty password logs in.
    std::optional<PasswordHash> password;

    // The values of an attribute, its name compared ignoring case; the name
    // as stored goes to storedName when given.
    QStringList valuesOf(const QString& attribute, QString* storedName = nullptr) const;
};

struct DirTree {
    QString name;
    QList<DirObject> objects;
    // Attributes whose syntax differs from the built-in schema.
    QMap<QString, std::uint32_t> syntaxes;
};

// A connection on a server's own connection table.
struct ServerConnection {
    std::uint32_t number = 0;
    QString user; // object name, empty: nobody logged in
    QString address; // "127.0.0.20" or "IPX:01020304:00001B2C3D4E"
    ConnectionDetails details; // login time, statistics, open files, locks, inbox
};

// A volume of a server, backed by a folder of the data folder (see
// VolumeStore). seed holds what a fresh start puts on it (files, trustees,
// restrictions), read by the volume store.
struct VolumeConfig {
    QString name;
    int sizeMB = 1024;
    int blockKB = 4;
    int usedMB = 0; // space counted as used beyond the volume's files
    QList<int> nameSpaces; // 0 DOS, 1 MAC, 2 NFS, 3 FTAM, 4 LONG, 5 NAFS
    bool mounted = true;
    bool sizeUnknown = false; // the volume records report a size of 0
    bool infoFails = false;   // both volume information records are refused
    QJsonObject seed;
};

// A service a server registers for NCP-extension requests.
struct NcpExtension {
    QString name;
    std::uint32_t id = 0;
    int major = 0, minor = 0, revision = 0;
};

struct Server {
    QString name;
    QString tree; // empty: bindery only
    int major = 0;
    int minor = 0; // as the version text shows it: 4.11 -> 11, 5.00 -> 0
    int revision = 0;
    bool oes = false;
    QString address; // IPv4 of the server
    QString directoryName; // the server's object in the tree
    // The server's own ids of the tree's objects are the tree's ids plus
    // this: servers of one tree know the same object under ids of their own.
    std::uint32_t idOffset = 0;
    QList<BinderyObject> bindery;
    QList<ServerConnection> connections;
    QStringList operators; // users with console rights
    QStringList managers; // users with server-management rights
    QList<VolumeConfig> volumes; // in volume-number order, SYS first
    QList<NcpExtension> ncpExtensions;
    ServerConnSettings connSettings; // limits, busy opens, agent processes
    ServerSystem system; // modules, SET parameters, console, ...
    PortalSettings portal; // the web portal (WebPortal)
};

// One entry of a local user's connection table.
struct WorkstationConnection {
    std::uint32_t ref = 0;
    QString server;
    QString user; // empty: attached, nobody logged in
    std::uint32_t connNumber = 0;
    bool licensed = false; // licensed explicitly (a logged-in connection always is)
};

struct WorkstationTable {
    std::uint32_t nextRef = 0x1001;
    QList<WorkstationConnection> connections;
};

struct Fault {
    std::int32_t code = 0;
    std::uint32_t delayMs = 0;
    bool dropLink = false;
    std::uint32_t remaining = 0; // 0: until cleared
    std::uint32_t after = 0; // requests of the role that pass before it acts
};

class StateStore;

class SimState {
public:
    SimState();
    ~SimState();
    SimState(SimState&&) noexcept;
    SimState& operator=(SimState&&) noexcept;

    // Reads a scenario document; a ScenarioError names what is wrong.
    // baseFolder: where files the scenario names relative to it are found.
    static SimState fromScenario(const QJsonObject& scenario, const QString& baseFolder = {});
    // loopbackNet: the scenario's loopback addresses 127.0.x.y are read as
    // 127.<loopbackNet>.x.y (0 keeps them), so that several simulators of
    // one machine each answer at addresses of their own.
    static SimState loadScenarioFile(const QString& path, int loopbackNet = 0);

    // The data folder's saved state, or the scenario when there is none or
    // reset is set; the state is saved there from then on. Throws
    // ScenarioError (also for a saved state that no longer reads) or
    // StorageError.
    // loopbackNet applies to a scenario read here (a saved state keeps the
    // addresses it was saved with).
    static SimState open(const QString& scenarioPath, const QString& dataFolder, bool reset, int loopbackNet = 0);

    QJsonObject toJson() const;

    // Saving writes the records whose bytes changed, one transaction per
    // call; a state without a data folder saves nothing. Throws
    // StorageError when the file cannot be written.
    // Everything (compares every record: for rare, wide changes).
    void save();
    // One server: its configuration, what it runs and its connections.
    void save(const Server& server);
    // Only the SET categories and parameters of a server: for a change
    // that touched nothing else (its traffic totals go with its next
    // whole save).
    void saveSet(const Server& server);
    // One connection of a server, removed from the file when it is gone.
    void saveConnection(const Server& server, std::uint32_t number);
    // One local user's connection table.
    void saveTable(const QString& localUser);

    // Adds a server given as a scenario's server object (the trees it
    // names must exist) and saves it; false with the reason in error.
    bool addServer(const QJsonObject& server, QString& error);

    QList<Server>& servers() { return servers_; }
    const QList<Server>& servers() const { return servers_; }
    QList<DirTree>& trees() { return trees_; }

    Server* findServer(const QString& name);
    // Trailing '_' (the padding of tree names on the wire) is ignored.
    DirTree* findTree(const QString& name);
    DirObject* findObject(const QString& tree, const QString& name);
    DirObject* findObjectById(const QString& tree, std::uint32_t id);
    // A directory object by the id the server knows it under, and that id.
    DirObject* findObjectById(const Server& server, std::uint32_t id);
    static std::uint32_t serverObjectId(const Server& server, const DirObject& object)
    {
        return object.id + server.idOffset;
    }

    // The tree a workstation context uses when none is preferred: the
    // scenario's workstation tree, else the first tree; null when none.
    DirTree* defaultTree();
    // The workstation's name context for a tree ("[Root]" unless set).
    QString nameContextOf(const DirTree& tree) const;

    // The user's table, created from the scenario's start connections on
    // first use.
    WorkstationTable& table(const QString& localUser);
    WorkstationConnection* findConnection(const QString& localUser, std::uint32_t ref);

    // Attaches a new connection; 0 or a completion code.
    std::int32_t attach(const QString& localUser, const QString& server, const QString& user, std::uint32_t& ref);
    // Ends the connection of the reference: the table entry goes and the
    // server's connection number is free again. 0 or 0x8801.
    std::int32_t detach(const QString& localUser, std::uint32_t ref);

    // Drops the entries of every local user's table that stand for a server
    // connection that was cleared.
    void dropWorkstationConnection(const QString& server, std::uint32_t connNumber);

    // The object id of a user on a server (directory first, then bindery);
    // 0 when unknown.
    std::uint32_t userId(const Server& server, const QString& user);
    // How a user is authenticated on a server: 0 nobody, 1 through the
    // bindery, 2 through the directory.
    std::uint32_t authState(const Server& server, const QString& user);

    // Tree logins of a local user's workstation. login: the user's
    // connections to the tree's servers with nobody logged in become the
    // user's (a connection to the tree's first server is attached when
    // there is none); 0 or the directory's code (-601 no such user, -669
    // wrong password). logout: the user's directory-authenticated
    // connections to the tree's servers keep nobody logged in.
    std::int32_t treeLogin(const QString& localUser, const QString& tree, const QString& user,
                           const QString& password, std::uint32_t& objectId);
    std::int32_t treeLogout(const QString& localUser, const QString& tree);
    // The local user's connection to a server of the tree, attached with
    // nobody logged in when there is none; 0 or a code.
    std::int32_t connectToTree(const QString& localUser, const QString& tree, std::uint32_t& ref);
    // Changes who is logged in on a connection of the table, and saves it.
    void setConnectionUser(const QString& localUser, WorkstationConnection& conn, const QString& user);
    // Saves a changed entry of the table.
    void saveEntry(const QString& localUser, const WorkstationConnection& conn);

    QMap<std::uint16_t, Fault>& faults() { return faults_; }

    // True when the state came from the scenario (no saved state, or reset)
    // or the volumes were never seeded: volumes start from their seeds then.
    bool freshStart() const { return freshStart_; }
    // Where changes are saved; null when nothing is.
    StateStore* store() const { return store_.get(); }
    // After a change the store could not write (reported later, by the
    // store's writer): nothing counts as saved, so the next change of each
    // record writes it again.
    void forgetSaved() { prints_.clear(); }
    // Records that the volumes hold their seeds.
    void markVolumesSeeded();
    // The data folder ("" for a state that is not saved).
    QString dataFolder() const { return dataFolder_; }

private:
    void addStartConnections(WorkstationTable& table, QList<std::pair<Server*, std::uint32_t>>& added);
    static SimState fromStore(StateStore& store);
    Server readServer(const QJsonObject& server);
    void readWorkstation(const QJsonObject& workstation);
    void readTables(const QJsonObject& tables);
    QJsonObject treeJson(const DirTree& tree) const;
    QJsonObject serverJson(const Server& server) const;
    QJsonObject systemJson(const Server& server) const;
    static size_t modulesPrint(const Server& server);
    // The categories' print first, then one per parameter.
    static QList<size_t> setPrints(const Server& server);
    QJsonObject workstationJson() const;
    void putServer(const Server& server);
    void putSet(const Server& server);
    void putConnections(const Server& server);
    void putTable(const QString& localUser, const WorkstationTable& table);

    QList<Server> servers_;
    QList<DirTree> trees_;
    QList<QJsonObject> startConnections_;
    QString workstationAddress_ = QStringLiteral("127.0.0.1");
    QString workstationTree_;
    QMap<QString, QString> nameContexts_; // tree name -> name context
    QMap<QString, WorkstationTable> tables_;
    QMap<std::uint16_t, Fault> faults_;
    QHash<QString, qsizetype> serverIndex_; // upper-case name -> position
    // What the module and SET records of each server were made from.
    struct Prints {
        size_t modules = 0;
        QList<size_t> set;
    };
    QHash<QString, Prints> prints_;
    // Forgets them unless kept: after a failed save nothing counts as saved.
    class Forget {
    public:
        explicit Forget(QHash<QString, Prints>& prints) : prints_(prints) {}
        ~Forget()
        {
            if (!kept_)
                prints_.clear();
        }
        void keep() { kept_ = true; }

    private:
        QHash<QString, Prints>& prints_;
        bool kept_ = false;
    };
    std::unique_ptr<StateStore> store_;
    QString dataFolder_;
    bool freshStart_ = true;
};

// Parses "6.50", "4.11", "5.00", "3.12" into major and minor as shown.
bool parseVersion(const QString& text, int& major, int& minor);

} // namespace nwsim
