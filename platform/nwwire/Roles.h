#pragma once
// Role numbers of the simulator's wire. The high byte names the facility
// (one simulator module each), the low byte the role within it. New roles
// are appended; numbers are never reused. See nwsim/README.md.
#include <cstdint>

namespace nwwire {

enum class Role : std::uint16_t {
    // Session
    Hello = 0x0001,

    // Workstation connections (connection table, handles, records)
    ScanConnRefs = 0x0101,
    OpenConnByRef = 0x0102,
    CloseConn = 0x0103,
    ConnRefOfHandle = 0x0104,
    CheckConn = 0x0105,
    ConnInfoByHandle = 0x0106,
    ConnInfoByRef = 0x0107,
    ConnAddress = 0x0108,
    AttachToServer = 0x0109,
    DetachFromServer = 0x010A,
    // Takes a licence for the handle's connection
    LicenseConn = 0x010B,
    // The scan of the connection table that skips to the next connection
    // to a server of the given name
    ScanConnRefsByName = 0x010C,
    // Several items of a reference's information in one request
    ConnInfoItemsByRef = 0x010D,

    // Bindery
    BinderyIdByName = 0x0201,
    BinderyNameById = 0x0202,

    // Server rights
    ConsoleRights = 0x0301,
    ServerMgmtRights = 0x0302,

    // Directory (eDirectory): values of an object's attribute, its base
    // class, ids and names, the server's own object, a tree's name context
    DirReadAttribute = 0x0401,
    DirObjectClass = 0x0402,
    DirIdToName = 0x0403,
    DirNameToId = 0x0404,
    DirServerName = 0x0405,
    DirTreeContext = 0x0406,
    // Tree logins of the workstation: log in (the local user's connections
    // to the tree's servers become authenticated as the user), log out,
    // and a connection to a tree by its name
    DirLogin = 0x0407,
    DirLogout = 0x0408,
    DirConnectToTree = 0x0409,
    // The immediate subordinates of a container (all, or containers only),
    // and those of them whose object class is one of a list; replies are
    // bounded by the caller's buffer and go on by iteration handle
    DirListSubordinates = 0x040A,
    DirSearchSubordinates = 0x040B,

    // Volumes, directory handles, entries, trustees and space restrictions
    VolumeNameByNumber = 0x0501,
    VolumeNumberByName = 0x0502,
    VolumeInfo = 0x0503,
    ExtendedVolumeInfo = 0x0504,
    NameSpacesLoaded = 0x0505,
    ScanMountedVolumes = 0x0506,
    MountVolume = 0x0507,
    DismountVolume = 0x0508,
    UserVolumeRestriction = 0x0509,
    SetUserVolumeRestriction = 0x050A,
    // Up to 16 of a volume's restricted objects from a sequence number on
    ScanVolumeRestrictions = 0x050B,
    AllocDirHandle = 0x0510,
    DeallocDirHandle = 0x0511,
    EntryInfo = 0x0512,
    ScanEntries = 0x0513,
    ModifyDosInfo = 0x0514,
    EffectiveRights = 0x0515,
    ScanTrustees = 0x0516,
    AddTrustee = 0x0517,
    DeleteTrustee = 0x0518,
    DirSpaceLimits = 0x0519,
    RenameFile = 0x051A,
    RenameDirectory = 0x051B,
    ConvertPath = 0x051C,

    // Server files (the workstation's redirector)
    OpenFile = 0x0581,
    ReadFile = 0x0582,
    WriteFile = 0x0583,
    SetFileSize = 0x0584,
    CloseFile = 0x0585,
    DeleteFile = 0x0586,
    CreateDirectory = 0x0587,
    RemoveDirectory = 0x0588,

    // Server connections: limits, information, users, lists, clearing,
    // broadcasts, opening by name and authentication, bindery properties,
    // object names
    ServerConnLimits = 0x0911,
    ConnectionInformation = 0x0912,
    ConnectionUserInfo = 0x0913,
    ConnListOfObject = 0x0914,
    ConnListOfName = 0x0915,
    ClearConnection = 0x0916,
    BroadcastToConns = 0x0917,
    BroadcastToAll = 0x0918,
    OpenConnByName = 0x0919,
    AuthenticateConn = 0x091A,
    ReadPropertyValue = 0x091B,
    // The server's information record (its clock is ServerDateTime below).
    ServerInformation = 0x091C,
    // The file-server-environment record of a connection: status, login
    // time, lock counts, traffic totals, requests
    ConnectionUsage = 0x091E,

    // Open files, locks and semaphores of server connections
    OpenFilesOfConn = 0x0931,
    ConnsUsingFile = 0x0932,
    OpenFileVolumeName = 0x0933,
    OpenFileEntryPath = 0x0934,
    OpenFilePathForm = 0x0935,
    LogicalLocksOfConn = 0x0936,
    SemaphoresOfConn = 0x0937,
    PhysicalLocksOfConnFile = 0x0938,
    PhysicalLocksOfFile = 0x0939,

    // Simulator control of server connections (tests)
    SimAddServer = 0x0AF1,
    SimConnInbox = 0x0AF2,
    SimBroadcastLog = 0x0AF3,
    SimOpenFile = 0x0AF4,
    // Gives a connection number to another user between two scans
    SimReassignConn = 0x0AF5,

    // Server management, modules and the NCP-extension registry. The
    // NCP-extension cache looks services up with NcpExtensionLookup; agent
    // requests travel as NcpExtensionRequest.
    NcpExtensionLookup = 0x0701,
    NcpExtensionRequest = 0x0702,
    ExecuteNcfFile = 0x0703,
    LoadNlm = 0x0704,
    UnloadNlm = 0x0705,
    LoadedNlmList = 0x0706,
    NlmInfo = 0x0707,
    ServerStatistics = 0x0708,
    ScanBinderyObject = 0x0709,
    // As ExecuteNcfFile, and the console's answers to the file's commands.
    ExecuteNcfFileAnswers = 0x070A,

    // Statistics of the server, one role per group (StatsTables.h gives
    // the record of each): the handle, for boards, stacks and connections
    // a number after it.
    CacheInfo = 0x0720,
    CpuInfo = 0x0721,
    DirCacheInfo = 0x0722,
    FileServerInfo = 0x0723,
    GarbageCollectionInfo = 0x0724,
    IpxSpxInfo = 0x0725,
    LanConfigInfo = 0x0726,
    LanCommonCounters = 0x0727,
    LslInfo = 0x0728,
    PacketBurstInfo = 0x0729,
    ProtocolStackStats = 0x072A,
    ProtocolStackCustom = 0x072B,
    ProtocolsOfBoard = 0x072C,
    ProtocolName = 0x072D,
    NcpExtensionList = 0x072E,
    ConnUsageStats = 0x072F,

    // What the server tells of itself: its description (name, version,
    // SFT and TTS levels), serial number, login status, its clock (read and
    // set), the media manager's objects, and a module's resource tags.
    FileServerDescription = 0x0730,
    NetworkSerialNumber = 0x0731,
    LoginStatus = 0x0732,
    ServerDateTime = 0x0733,
    SetServerDateTime = 0x0734,
    MediaObjectList = 0x0735,
    MediaChildList = 0x0736,
    MediaObjectInfo = 0x0737,
    NlmResourceTags = 0x0738,

    // SET parameters (servers from 4.10): the category and parameter
    // enumerations by sequence number, and setting a value by name
    SetCategoryScan = 0x0740,
    SetParameterScan = 0x0741,
    SetNumericValue = 0x0742,
    SetTextValue = 0x0743,

    // Whole-server control and what the server knows of its network:
    // logins on or off, the transaction tracking system (ask, on, off), down
    // with a force flag, the known networks and servers (packed entries),
    // the protocol stacks and their configuration text, the active LAN
    // boards (64 a reply)
    SetLoginStatus = 0x0780,
    TtsControl = 0x0781,
    DownServer = 0x0782,
    KnownNetworks = 0x0783,
    KnownServers = 0x0784,
    ProtocolStackList = 0x0785,
    ProtocolStackConfig = 0x0786,
    ActiveLanBoards = 0x0787,

    // Deleted files kept for salvage, folder by folder through a directory
    // handle: the next one from a sequence, and its purge
    ScanDeletedEntries = 0x07A0,
    PurgeDeletedEntry = 0x07A1,

    // Server-side copy between two files open on one server: source and
    // destination handles and offsets, up to 32 KB; the bytes copied
    ServerFileCopy = 0x07B0,

    // The server console and server files as tests reach them (until the
    // volume module serves files)
    SimConsoleLog = 0x0801,
    SimLastAgentRequest = 0x0802,
    SimConsoleCommand = 0x0803,
    SimWriteServerFile = 0x0810,
    SimReadServerFile = 0x0811,
    SimDeleteServerFile = 0x0812,
    // Pins one field of a statistics record to a value (tests).
    SimPinStatistic = 0x0820,
    // A server's LAN boards (how many, the first number), and known-server
    // replies cut short by a number of bytes (tests)
    SimSetLanBoards = 0x0B50,
    SimCutKnownServers = 0x0B51,

    // The agent's file services under test: a server's mode, the last
    // parameter block of a kind, the folder listings a server made.
    SimFileAgentMode = 0x0B60,
    SimFileAgentBlock = 0x0B61,
    SimFolderReads = 0x0B62,
    // The scheduler module's clock (tests): the server clock set or moved
    // on, and the events that came due run
    SimSchedulerClock = 0x0B78,
    // Sets the deletion date and owner of a path's deleted files (tests)
    SimSetDeletedFacts = 0x0B88,
    // A generated tree of files and folders on a volume (tests, benchmarks)
    SimGenerateTree = 0x0B80,
    // A server's file writes fail once N more bytes were written (0 ends
    // the fault); a server-side copy stops short at that point (tests)
    SimWriteFault = 0x0B98,

    // Simulator control (tests)
    SetFault = 0xF001,
    ClearFaults = 0xF002,
    SimMarkRole = 0xF003,
    SimRoleCount = 0xF004,
};

} // namespace nwwire
