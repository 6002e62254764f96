#pragma once
// One NetWare Loadable Module running on a server, as the Running NLM List
// page shows, prints and charts it.
#include <QDate>
#include <QString>
#include <cstdint>

// Classification of a module.
enum TNlmKind : int { nkNlm = 0, nkLanDriver = 1, nkPatch = 2, nkDiskDriver = 3, nkNameSpace = 4 };

struct TNlmObject {
    QString Name; // upper case, "SERVER.NLM"; the key of the list
    QString Description;
    QString Copyright;
    std::uint32_t Major = 0, Minor = 0, Revision = 0;
    QDate Date; // invalid when the server gave none
    qint64 Code = 0; // bytes
    qint64 Data = 0; // static data, bytes
    qint64 AllocMem = 0; // dynamically allocated, bytes
    int Utilization = 0; // tenths of a percent; 0 when not profiled
    int NlmType = nkNlm;
    int NlmNum = -1; // the server's module number; -1 when not in its list
    bool Novell = false;

    // major x 10000 + minor x 100 + revision.
    qint64 Version() const { return qint64(Major) * 10000 + qint64(Minor) * 100 + Revision; }
    void SetVersion(qint64 v);
    // "%d.%.2d %s": the revision as a letter ("A" for 1), a blank for 0.
    QString VersionAsStr() const;
    qint64 TotalMem() const { return AllocMem + Code + Data; }
    // ".NLM" of "SERVER.NLM"; "" without a dot.
    QString Extension() const;
    bool IsNovell() const { return Novell; }
};

// The version text of a version value (an empty or unreadable one counts
// as 0).
QString FormatModuleVersion(qint64 version);
